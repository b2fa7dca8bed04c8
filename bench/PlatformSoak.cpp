// The platform's part of the long run: a bare Direct3D 9 and D3DX program, with the player's windowed device, that
// makes, draws with and releases one kind of object round after round as a slide does when it comes and goes (an
// effect from compiled bytes, a managed picture texture, a render-target texture, dynamic and managed vertex
// buffers, indexed quads, also in buffers growing from 64 to 4,096 quads as a layer's do, a picture through D3DX
// from PNG and DDS bytes and through WIC; "kept" makes the effect once and only draws with it; "show" plays 21
// slides' pictures, targets and buffers, each slide's released once the next is made). After a warm-up it prints,
// per kind, what every 100 rounds left behind in the process: the busy blocks and bytes of its heaps, their
// committed bytes, the process heap's own, and the private committed memory; with --kind it plays that kind alone
// and prints the process heap every 10 rounds. The player's own heap is not involved: whatever grows here is the
// platform's.
// Usage: bench_platform_soak EFFECT.fxo PICTURE.png [--rounds N] [--kind KIND]
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 400;

// The order and types must match kFvf: four floats of position, then one pair of texture
// coordinates, 24 bytes in all.
struct Vertex {
    float x, y, z, rhw;
    float u, v;
};
// XYZRHW marks positions that are already in screen pixels, so no matrices have to be set.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// The process's heaps (busy blocks and bytes, committed bytes) and its private committed memory.
struct Memory {
    // Sums over the heaps. The heaps' own pages are private memory too, so privateCommitted
    // overlaps heapCommitted and the two must not be added up.
    long long blocks = 0, busyBytes = 0, heapCommitted = 0, privateCommitted = 0;
    long long processHeapBusy = 0, processHeapCommitted = 0; // the process heap's own
};

Memory MeasureMemory()
{
    Memory memory;
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    // count can be more than the 64 handles that fit.
    for (DWORD i = 0; i < count && i < 64; ++i) {
        const bool processHeap = heaps[i] == GetProcessHeap();
        // A zeroed entry tells HeapWalk to start at the heap's beginning.
        PROCESS_HEAP_ENTRY entry = {};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry)) {
            // A region entry stands for a whole segment and carries its committed size; busy
            // entries are single blocks. Free and uncommitted entries add nothing.
            if (entry.wFlags & PROCESS_HEAP_REGION) {
                memory.heapCommitted += entry.Region.dwCommittedSize;
                memory.processHeapCommitted += processHeap ? entry.Region.dwCommittedSize : 0;
            } else if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                ++memory.blocks;
                memory.busyBytes += entry.cbData;
                memory.processHeapBusy += processHeap ? entry.cbData : 0;
            }
        }
        HeapUnlock(heaps[i]);
    }
    MEMORY_BASIC_INFORMATION region;
    // Steps through the address space one region at a time from address 0; the loop ends when
    // VirtualQuery no longer knows the address.
    for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;) {
        // Leaves out program images and mapped files, which have other types, and memory that is
        // only reserved.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            memory.privateCommitted += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // At the very top of the address space the sum can wrap to 0, and without this the walk
        // would start over.
        if (next <= address)
            break;
        address = next;
    }
    return memory;
}

HWND CreateHiddenWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PlatformSoakWindow";
    // The result is not needed: without the class no window is made, and wmain checks for that.
    RegisterClassW(&wc);
    // Without WS_VISIBLE the window stays hidden; Direct3D only needs its handle.
    return CreateWindowExW(0, wc.lpszClassName, L"platform soak", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

// The player's windowed device: desktop format, copy swap, 16-bit depth, hardware vertex processing, pure.
IDirect3DDevice9* CreateDevice(IDirect3D9* d3d, HWND window)
{
    D3DDISPLAYMODE desktop = {};
    if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)))
        return nullptr;
    // Zeroed first, so fields not set below keep their defaults, such as no multisampling.
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = desktop.Format;
    // The copy swap effect allows exactly one back buffer.
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &pp, &device)))
        return nullptr;
    return device;
}

void FillQuad(Vertex* v)
{
    // Direct3D 9 puts pixel centres at whole coordinates. Edges from -0.5 to 639.5 and to 399.5
    // therefore cover the 640 by 400 pixels exactly.
    const float w = kWidth - 0.5f, h = kHeight - 0.5f;
    // Top left, top right, bottom left, bottom right: the order of a two-triangle strip, with its
    // first triangle clockwise so that the default culling keeps it.
    const Vertex quad[4] = {
        {-0.5f, -0.5f, 0, 1, 0, 0}, {w, -0.5f, 0, 1, 1, 0}, {-0.5f, h, 0, 1, 0, 1}, {w, h, 0, 1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        v[i] = quad[i];
}

// Plays rounds on a device that it borrows and that must outlive it. The quad's buffer, the kept
// effect and the last slide of a show last beyond one round; the destructor releases them.
class Rounds {
public:
    Rounds(IDirect3DDevice9* device, std::vector<char> effectBytes, std::vector<char> png)
        : device_(device), effectBytes_(std::move(effectBytes)), png_(std::move(png)), dds_(MakeDds(64, 64))
    {
        // If this fails, the pointer stays null and the destructor passes over it.
        device_->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, quad_.GetAddress(),
                                    nullptr);
    }
    ~Rounds()
    {
        shown_.Release();
        if (kept_)
            kept_->Release();
        if (quad_.p)
            quad_.p->Release();
    }

    // One round of the kind: make, draw three frames with it, release.
    bool Run(const std::wstring& kind)
    {
        // Both kinds share one method; they differ only in whether the effect outlives the round.
        if (kind == L"effect" || kind == L"kept")
            return EffectRound(kind == L"kept");
        if (kind == L"kept-new-texture")
            return EffectTextureRound();
        if (kind == L"indexed")
            return IndexedRound(1);
        if (kind == L"growing-quads") {
            // 64, 128 and so on to 4096: one round of this kind makes seven pairs of buffers and
            // draws 21 frames.
            for (UINT quads = 64; quads <= 4096; quads *= 2)
                if (!IndexedRound(quads))
                    return false;
            return true;
        }
        if (kind == L"show")
            return ShowRound();
        if (kind == L"d3dx-png")
            return D3dxPictureRound(png_);
        if (kind == L"d3dx-dds")
            return D3dxPictureRound(dds_);
        if (kind == L"wic-png")
            return WicRound();
        if (kind == L"texture")
            return TextureRound(false);
        if (kind == L"target")
            return TextureRound(true);
        if (kind == L"dynamic-vb" || kind == L"managed-vb")
            return BufferRound(kind == L"dynamic-vb");
        // An unknown kind counts as a failed round, which ends wmain's loop for it.
        return false;
    }

private:
    // A bare pointer without a destructor; ~Rounds releases it.
    struct Buffer {
        IDirect3DVertexBuffer9* p = nullptr;
        IDirect3DVertexBuffer9** GetAddress() { return &p; }
    };

    // Draws one strip of two triangles and presents it. Without a buffer the vertices come from
    // quad_; without an effect, or when it fails to begin, the fixed pipeline draws.
    void Frame(IDirect3DTexture9* texture, ID3DXEffect* effect, IDirect3DVertexBuffer9* buffer)
    {
        // Only the colour is cleared: the vertices' depth of 0 passes the default less-or-equal
        // test whatever the depth buffer holds.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        if (SUCCEEDED(device_->BeginScene())) {
            device_->SetTexture(0, texture);
            device_->SetFVF(kFvf);
            device_->SetStreamSource(0, buffer ? buffer : quad_.p, 0, sizeof(Vertex));
            UINT passes = 0;
            // The flags of 0 make the effect save the device's state here and restore it in End,
            // so one kind's effect does not colour the next kind's drawing.
            if (effect && SUCCEEDED(effect->Begin(&passes, 0))) {
                for (UINT pass = 0; pass < passes; ++pass) {
                    effect->BeginPass(pass);
                    device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
                    effect->EndPass();
                }
                effect->End();
            } else {
                device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
            }
            // The device holds a reference to a bound texture. Unbinding it here lets the caller's
            // Release really free it.
            device_->SetTexture(0, nullptr);
            device_->EndScene();
        }
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    }

    bool EffectRound(bool keep)
    {
        // With keep, the first round finds kept_ null and makes the effect; later rounds find it
        // and only draw.
        ID3DXEffect* effect = keep ? kept_ : nullptr;
        if (!effect && FAILED(D3DXCreateEffect(device_, effectBytes_.data(), static_cast<UINT>(effectBytes_.size()),
                                               nullptr, nullptr, 0, nullptr, &effect, nullptr)))
            return false;
        for (int i = 0; i < 3; ++i)
            Frame(nullptr, effect, nullptr);
        // kept_ takes over the reference, which is released with this object; otherwise the effect
        // goes now.
        if (keep)
            kept_ = effect;
        else
            effect->Release();
        return true;
    }

    // A DDS picture of A8R8G8B8 texels.
    static std::vector<char> MakeDds(DWORD width, DWORD height)
    {
        // 32 values of 4 bytes: the 4-byte mark and the 124-byte header of the DDS format. Index i
        // stands at byte 4 * i of the file.
        DWORD header[32] = {};
        header[0] = 0x20534444; // "DDS "
        header[1] = 124;
        // Says which fields are given: caps, height, width, pixel format and pitch.
        header[2] = 0x1 | 0x2 | 0x4 | 0x1000 | 0x8;
        header[3] = height;
        header[4] = width;
        // Bytes in a row: 64 texels of 4 bytes make 256.
        header[5] = width * 4;
        // The size of the pixel format part, which runs from here to the alpha mask; below it are
        // the bits in a texel and the masks of red, green, blue and alpha.
        header[19] = 32;
        header[20] = 0x41; // RGB with alpha
        header[22] = 32;
        header[23] = 0x00FF0000;
        header[24] = 0x0000FF00;
        header[25] = 0x000000FF;
        header[26] = 0xFF000000;
        // Marks the surface as a texture.
        header[27] = 0x1000;
        std::vector<char> bytes(reinterpret_cast<const char*>(header), reinterpret_cast<const char*>(header) + 128);
        // The texels follow the header, with each byte 0x40. For 64 by 64 the whole file is 128 +
        // 16384 = 16512 bytes.
        bytes.resize(128 + width * height * 4, '\x40');
        return bytes;
    }

    bool D3dxPictureRound(const std::vector<char>& bytes)
    {
        IDirect3DTexture9* texture = nullptr;
        // One level only, without a mip chain. D3DX_DEFAULT rounds each side up to a power of two,
        // so a 640 by 400 picture becomes 1024 by 512, scaled with the triangle filter.
        if (bytes.empty() || FAILED(D3DXCreateTextureFromFileInMemoryEx(
                                 device_, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_NONE, 0, nullptr,
                                 nullptr, &texture)))
            return false;
        for (int i = 0; i < 3; ++i)
            Frame(texture, nullptr, nullptr);
        texture->Release();
        return true;
    }

    // The WIC decoding of the PNG: a factory, a stream over the bytes, a decoder and its first frame's pixels.
    bool WicRound()
    {
        // All start as null, so after a failure anywhere in the chain below only what was made
        // gets released.
        IWICImagingFactory* factory = nullptr;
        IWICStream* stream = nullptr;
        IWICBitmapDecoder* decoder = nullptr;
        IWICBitmapFrameDecode* frame = nullptr;
        bool done = false;
        // Each step needs the one before it, and the first failure skips the rest. COM must be
        // initialized on this thread, which wmain does. The stream reads png_ in place, so those
        // bytes must stay where they are until it is released.
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(
                stream->InitializeFromMemory(reinterpret_cast<BYTE*>(png_.data()), static_cast<DWORD>(png_.size()))) &&
            SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) &&
            SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame))) {
            UINT width = 0, height = 0;
            frame->GetSize(&width, &height);
            // Widened before the multiplication. A 640 by 400 picture takes 1,024,000 bytes.
            std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 4);
            // Asking for the pixels is what makes the decoder work through the picture; the result
            // decides whether the round counts.
            done = SUCCEEDED(frame->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
        }
        // Released in the reverse order of their making.
        if (frame)
            frame->Release();
        if (decoder)
            decoder->Release();
        if (stream)
            stream->Release();
        if (factory)
            factory->Release();
        return done;
    }

    // Every texture parameter of the kept effect.
    void SetEffectTextures(IDirect3DTexture9* texture)
    {
        D3DXEFFECT_DESC effect = {};
        // kept_ must exist by now; EffectTextureRound sees to that.
        kept_->GetDesc(&effect);
        // A null parent makes GetParameter go through the effect's top-level parameters.
        for (UINT i = 0; i < effect.Parameters; ++i) {
            D3DXHANDLE handle = kept_->GetParameter(nullptr, i);
            D3DXPARAMETER_DESC desc = {};
            if (handle && SUCCEEDED(kept_->GetParameterDesc(handle, &desc)) &&
                (desc.Type == D3DXPT_TEXTURE || desc.Type == D3DXPT_TEXTURE2D))
                kept_->SetTexture(handle, texture);
        }
    }

    // The kept effect drawing a new managed texture, set as its texture parameter, that goes after the round.
    bool EffectTextureRound()
    {
        // When this kind is played alone, no "kept" round has made the effect yet, so one is
        // played here first.
        if (!kept_ && !EffectRound(true))
            return false;
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device_->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
            return false;
        SetEffectTextures(texture);
        for (int i = 0; i < 3; ++i)
            Frame(texture, kept_, nullptr);
        // The effect holds a reference to the texture it was given. Without clearing it, the
        // Release below would not free the texture and it would live on into the next round.
        SetEffectTextures(nullptr);
        texture->Release();
        return true;
    }

    // A managed vertex buffer and 16-bit index buffer of that many quads (all of them the same one), drawn indexed,
    // then released.
    bool IndexedRound(UINT quads)
    {
        IDirect3DVertexBuffer9* vertices = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;
        // A quad takes 4 * 24 = 96 bytes here and 12 bytes of indices: 4096 quads make 393,216 and
        // 49,152 bytes.
        if (FAILED(device_->CreateVertexBuffer(quads * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                               &vertices, nullptr)))
            return false;
        if (FAILED(device_->CreateIndexBuffer(quads * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              &indices, nullptr))) {
            // The vertex buffer already exists and would be left behind.
            vertices->Release();
            return false;
        }
        Vertex* v = nullptr;
        if (SUCCEEDED(vertices->Lock(0, 0, reinterpret_cast<void**>(&v), 0))) {
            FillQuad(v);
            // The others are small, as a layer's sprites are.
            for (UINT q = 1; q < quads; ++q)
                for (int corner = 0; corner < 4; ++corner) {
                    v[4 * q + corner] = v[corner];
                    // Squares of 2 by 2 pixels, 320 to a row of 640 pixels. Quad 321 is the second
                    // in the second row, with corners from (2, 2) to (4, 4). The corner's lowest
                    // bit selects the right side, its next bit the bottom.
                    v[4 * q + corner].x = static_cast<float>(q % 320 * 2 + corner % 2 * 2);
                    v[4 * q + corner].y = static_cast<float>(q / 320 * 2 + corner / 2 * 2);
                }
            vertices->Unlock();
        }
        WORD* w = nullptr;
        if (SUCCEEDED(indices->Lock(0, 0, reinterpret_cast<void**>(&w), 0))) {
            for (UINT q = 0; q < quads; ++q) {
                // 16-bit indices reach 65,536 vertices, which is 16,384 quads; the 4096 used at
                // most stay well below.
                const WORD base = static_cast<WORD>(4 * q);
                // Two clockwise triangles that share a diagonal: quad 1 gives 4, 5, 6 and 6, 5, 7.
                const WORD quad[6] = {base, static_cast<WORD>(base + 1), static_cast<WORD>(base + 2),
                                      static_cast<WORD>(base + 2), static_cast<WORD>(base + 1),
                                      static_cast<WORD>(base + 3)};
                std::memcpy(w + 6 * q, quad, sizeof quad);
            }
            indices->Unlock();
        }
        // The loop of Frame written out again, since Frame draws only strips without indices.
        for (int i = 0; i < 3; ++i) {
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            if (SUCCEEDED(device_->BeginScene())) {
                device_->SetFVF(kFvf);
                device_->SetStreamSource(0, vertices, 0, sizeof(Vertex));
                device_->SetIndices(indices);
                // The vertices from 0 to quads * 4 - 1 are in use, and each quad counts as two
                // triangles.
                device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quads * 4, 0, quads * 2);
                // Takes away the device's reference, so that the Release after the loop can free
                // the index buffer.
                device_->SetIndices(nullptr);
                device_->EndScene();
            }
            device_->Present(nullptr, nullptr, nullptr, nullptr);
        }
        indices->Release();
        vertices->Release();
        return true;
    }

    bool TextureRound(bool target)
    {
        IDirect3DTexture9* texture = nullptr;
        const UINT width = target ? kWidth : 1024, height = target ? kHeight : 1024;
        // Direct3D allows render targets only in the default pool, while the picture texture is
        // managed.
        if (FAILED(device_->CreateTexture(width, height, 1, target ? D3DUSAGE_RENDERTARGET : 0, D3DFMT_A8R8G8B8,
                                          target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &texture, nullptr)))
            return false;
        if (target) {
            IDirect3DSurface9 *surface = nullptr, *back = nullptr;
            texture->GetSurfaceLevel(0, &surface);
            // Adds a reference to the back buffer's surface, which is why back is released below
            // as well.
            device_->GetRenderTarget(0, &back);
            device_->SetRenderTarget(0, surface);
            // A clear is enough to have the target really rendered to.
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
            // The back buffer must be in place again before Frame samples the texture, which
            // cannot be target and source at once.
            device_->SetRenderTarget(0, back);
            surface->Release();
            back->Release();
        } else {
            D3DLOCKED_RECT locked = {};
            if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
                // Rows are Pitch bytes apart, which can be more than width * 4. memset keeps the
                // low byte of y, so the shades repeat after 256 rows.
                for (UINT y = 0; y < height; ++y)
                    std::memset(static_cast<char*>(locked.pBits) + y * locked.Pitch, static_cast<int>(y), width * 4);
                texture->UnlockRect(0);
            }
        }
        for (int i = 0; i < 3; ++i)
            Frame(texture, nullptr, nullptr);
        texture->Release();
        return true;
    }

    // What one slide of a show makes: its picture through D3DX with its whole chain, a render target, and vertex
    // and index buffers of its own size.
    struct Slide {
        IDirect3DTexture9* picture = nullptr;
        IDirect3DTexture9* target = nullptr;
        IDirect3DVertexBuffer9* vertices = nullptr;
        IDirect3DIndexBuffer9* indices = nullptr;

        // Sets the pointers back to null, so a second call does nothing. A slide without a part,
        // as after a failed MakeSlide, can be released too.
        void Release()
        {
            for (IUnknown* object : std::initializer_list<IUnknown*>{picture, target, vertices, indices})
                if (object)
                    object->Release();
            *this = Slide();
        }
    };

    bool MakeSlide(int index, Slide& slide)
    {
        // Even slides take the DDS picture, odd ones the PNG.
        const std::vector<char>& bytes = index % 2 ? png_ : dds_;
        // Runs through 64 to 4096 quads and starts over: slide 6 gets 4096, slide 7 gets 64 again.
        // Against the alternating picture and target size this gives 14 different slides, all of
        // them met within a show's 21.
        const UINT quads = 64u << (index % 7);
        // Stops at the first failure with the later pointers still null; the caller releases what
        // was made. Here D3DX_DEFAULT levels ask for the full mip chain, and odd slides get a
        // target of half size, 320 by 200.
        return SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
                   device_, bytes.data(), static_cast<UINT>(bytes.size()), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX, 0, nullptr, nullptr,
                   &slide.picture)) &&
               SUCCEEDED(device_->CreateTexture(kWidth >> (index % 2), kHeight >> (index % 2), 1,
                                                D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &slide.target,
                                                nullptr)) &&
               SUCCEEDED(device_->CreateVertexBuffer(quads * 4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf,
                                                     D3DPOOL_MANAGED, &slide.vertices, nullptr)) &&
               SUCCEEDED(device_->CreateIndexBuffer(quads * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                    D3DPOOL_MANAGED, &slide.indices, nullptr));
    }

    // A show's loop: 21 slides one after the other, each made (with a WIC decoding of the PNG beside), drawn for
    // three frames and released once the next one is made, as a transition holds both.
    bool ShowRound()
    {
        for (int index = 0; index < 21; ++index) {
            Slide next;
            if (!MakeSlide(index, next) || !WicRound()) {
                // Slide has no destructor, so a partly made one must be released by hand. The
                // slide in shown_ stays.
                next.Release();
                return false;
            }
            for (int i = 0; i < 3; ++i)
                Frame(next.picture, nullptr, nullptr);
            // Only now does the previous slide go, so both were alive while the new one was made
            // and drawn. On the very first slide shown_ is empty.
            shown_.Release();
            // A plain copy of the pointers that hands over their ownership; next must not be
            // released after it. The last slide stays here until the next show's first one, so
            // each completed show ends with one slide alive.
            shown_ = next;
        }
        return true;
    }

    bool BufferRound(bool dynamic)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        // 98,304 bytes, of which each frame writes just the first four vertices, 96 bytes.
        const UINT bytes = 4096 * sizeof(Vertex);
        // Direct3D does not allow dynamic buffers in the managed pool, so the flag and the pool
        // change together.
        if (FAILED(device_->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY | (dynamic ? D3DUSAGE_DYNAMIC : 0), kFvf,
                                               dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &buffer, nullptr)))
            return false;
        for (int i = 0; i < 3; ++i) {
            Vertex* v = nullptr;
            // Discarding gives the processor fresh memory while the last frame may still read the
            // old, and is valid only for a dynamic buffer.
            if (SUCCEEDED(
                    buffer->Lock(0, 4 * sizeof(Vertex), reinterpret_cast<void**>(&v), dynamic ? D3DLOCK_DISCARD : 0))) {
                FillQuad(v);
                buffer->Unlock();
            }
            Frame(nullptr, nullptr, buffer);
        }
        buffer->Release();
        return true;
    }

    // Borrowed: no reference is added or released here.
    IDirect3DDevice9* device_;
    std::vector<char> effectBytes_;
    std::vector<char> png_;
    std::vector<char> dds_;
    Buffer quad_;
    // Null until the first "kept" or "kept-new-texture" round.
    ID3DXEffect* kept_ = nullptr;
    // The slide shown last, with its references.
    Slide shown_;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_platform_soak EFFECT.fxo PICTURE.png [--rounds N] [--kind KIND]\n");
        return 2;
    }
    int rounds = 300;
    std::wstring only;
    // Options come in pairs of name and value. A name without a value at the end is ignored, and
    // so is a pair with an unknown name.
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::wstring(argv[i]) == L"--rounds")
            rounds = std::wcstol(argv[i + 1], nullptr, 10);
        else if (std::wstring(argv[i]) == L"--kind")
            only = argv[i + 1];
    }
    // A file that cannot be opened gives an empty vector. For the effect this is checked below; an
    // empty picture instead fails the rounds that load it.
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<char> effect((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream pictureFile(argv[2], std::ios::binary);
    std::vector<char> picture((std::istreambuf_iterator<char>(pictureFile)), std::istreambuf_iterator<char>());
    // For WIC, whose factory is a COM object.
    CoInitialize(nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    HWND window = CreateHiddenWindow();
    IDirect3DDevice9* device = d3d && window ? CreateDevice(d3d, window) : nullptr;
    if (effect.empty() || !device) {
        std::fprintf(stderr, "bench_platform_soak: no effect bytes or no device\n");
        return 1;
    }
    {
        // The block around this destroys the rounds, with the objects they still hold, before the
        // device is released.
        Rounds run(device, std::move(effect), std::move(picture));
        // "kept" comes first, so in a full run its effect is already alive before the other kinds
        // are measured and does not count as their growth.
        const wchar_t* const kinds[] = {L"kept",     L"effect",     L"kept-new-texture", L"texture",
                                        L"target",   L"dynamic-vb", L"managed-vb",       L"indexed",
                                        L"d3dx-png", L"d3dx-dds",   L"wic-png",          L"growing-quads",
                                        L"show"};
        for (const wchar_t* kind : kinds) {
            if (!only.empty() && only != kind)
                continue;
            // The first rounds fill what the platform keeps for good (its caches, its first chunks).
            for (int i = 0; i < 20; ++i)
                run.Run(kind);
            // Measured after the warm-up, so that only what further rounds add is counted.
            const Memory before = MeasureMemory();
            int done = 0;
            // Ends early at the first failed round; done counts the completed ones, and the
            // figures are scaled by it.
            while (done < rounds && run.Run(kind)) {
                // The count goes up on each completed round; the interim measurement, which walks
                // all the heaps, is made only when a single kind was asked for.
                if (++done % 10 == 0 && !only.empty()) {
                    const Memory now = MeasureMemory();
                    std::printf("platform kind=%ls round=%d process_heap_committed_kib=%lld "
                                "process_heap_busy_kib=%lld heap_blocks=%lld private_kib=%lld\n",
                                kind, done, now.processHeapCommitted / 1024, now.processHeapBusy / 1024, now.blocks,
                                now.privateCommitted / 1024);
                    std::fflush(stdout);
                }
            }
            const Memory after = MeasureMemory();
            // Scales the growth to 100 rounds: 45 more blocks after 300 rounds print as +15. With
            // no completed round the factor is 0, which avoids a division by zero.
            const double per100 = done ? 100.0 / done : 0;
            std::printf("platform kind=%ls rounds=%d per_100_rounds: heap_blocks=%+.0f heap_busy_kib=%+.1f "
                        "heap_committed_kib=%+.0f process_heap_busy_kib=%+.1f process_heap_committed_kib=%+.0f "
                        "private_kib=%+.0f\n",
                        kind, done, (after.blocks - before.blocks) * per100,
                        (after.busyBytes - before.busyBytes) * per100 / 1024,
                        (after.heapCommitted - before.heapCommitted) * per100 / 1024,
                        (after.processHeapBusy - before.processHeapBusy) * per100 / 1024,
                        (after.processHeapCommitted - before.processHeapCommitted) * per100 / 1024,
                        (after.privateCommitted - before.privateCommitted) * per100 / 1024);
            std::fflush(stdout);
        }
    }
    // The device goes before the Direct3D object that made it, and the window after both, since
    // the device presents to it.
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    CoUninitialize();
    return 0;
}
