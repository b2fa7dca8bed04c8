// The floor of the frame benchmark: a bare Direct3D 9 program with the player's test window and windowed device
// (its present parameters, depth buffer and creation flags, at the same idle priority and with the same message
// loop) that clears and draws one full-window textured quad of a picture at its own size every frame.
#include "BenchReport.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>

namespace {

// Positions are already in window pixels and rhw is 1, so no matrix takes part in the draw. The
// members must stay in the order that kFvf states: four position floats, then one texture pair.
struct Vertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Closing the window destroys it through DefWindowProcW. The WM_QUIT posted here is what ends the
// frame loop in wmain.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateTestWindow(const bench::Options& options)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"BareBenchWindow";
    RegisterClassW(&wc);
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
    // This is the client area. AdjustWindowRect moves the edges outward by the frame and caption,
    // so 600x400 keeps a client area from 50 to 650 across and 50 to 450 down.
    RECT r = {50, 50, 50 + options.width, 50 + options.height};
    AdjustWindowRect(&r, style, FALSE);
    return CreateWindowExW(0, wc.lpszClassName, L"bare", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

// The player's windowed device: the desktop format, one back buffer sized by the window, a copy swap, a 16-bit
// depth buffer, the default interval, hardware vertex processing on a pure device.
IDirect3DDevice9* CreateDevice(IDirect3D9* d3d, HWND window, D3DPRESENT_PARAMETERS& pp, DWORD& behaviour)
{
    D3DDISPLAYMODE desktop = {};
    if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)))
        return nullptr;
    // The back-buffer size stays zero, which makes a windowed device take it from the client area
    // of hDeviceWindow. Device creation writes the values it settled on back into pp, and the
    // caller hands them to DeviceText.
    pp = {};
    pp.BackBufferFormat = desktop.Format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour, &pp, &device)))
        return nullptr;
    return device;
}

// Returns a buffer that the caller must release, or null if it cannot be created or locked.
IDirect3DVertexBuffer9* CreateQuad(IDirect3DDevice9* device, int width, int height)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &buffer,
                                          nullptr)))
        return nullptr;
    Vertex* v = nullptr;
    if (FAILED(buffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0))) {
        buffer->Release();
        return nullptr;
    }
    // Direct3D 9 puts pixel centres at whole coordinates and texel centres at halves, so the quad
    // is shifted by half a pixel. At width 600 it runs from -0.5 to 599.5, and pixel 0 samples u =
    // 0.5/600, the middle of the first of 600 texels. Without the shift, linear filtering would
    // blend neighbouring texels.
    const float w = static_cast<float>(width) - 0.5f;
    const float h = static_cast<float>(height) - 0.5f;
    // Strip order is bottom left, top left, bottom right, top right. The first triangle is then
    // clockwise on the screen, which the default cull mode keeps.
    v[0] = {-0.5f, h, 0, 1, 0, 1};
    v[1] = {-0.5f, -0.5f, 0, 1, 0, 0};
    v[2] = {w, h, 0, 1, 1, 1};
    v[3] = {w, -0.5f, 0, 1, 1, 0};
    buffer->Unlock();
    return buffer;
}

void DrawFrame(IDirect3DDevice9* device, IDirect3DTexture9* texture, IDirect3DVertexBuffer9* quad)
{
    // Depth is left uncleared, which is fine while wmain keeps depth testing off.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        device->SetTexture(0, texture);
        device->SetFVF(kFvf);
        device->SetStreamSource(0, quad, 0, sizeof(Vertex));
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    if (options.picture.empty()) {
        std::fprintf(stderr, "bare: --picture is needed\n");
        return 2;
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    HWND window = CreateTestWindow(options);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = {};
    DWORD behaviour = 0;
    // Each step runs only if the one before gave a pointer, so a failure travels down as null to
    // the single test on quad.
    IDirect3DDevice9* device = window && d3d ? CreateDevice(d3d, window, pp, behaviour) : nullptr;
    IDirect3DTexture9* texture = nullptr;
    // The texture keeps the file's dimensions instead of rounding them to powers of two, and has
    // one mip level. On failure texture stays null.
    if (device)
        D3DXCreateTextureFromFileExW(device, options.picture.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1,
                                     0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_NONE, 0,
                                     nullptr, nullptr, &texture);
    IDirect3DVertexBuffer9* quad = texture ? CreateQuad(device, options.width, options.height) : nullptr;
    if (!quad) {
        std::fprintf(stderr, "bare: no device, picture or quad\n");
        return 1;
    }
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A device with an automatic depth buffer starts with depth testing on, so it has to be
    // switched off here.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);

    bench::FrameClock clock;
    const int total = options.warmup + options.frames;
    int drawn = 0;
    double seconds = 0;
    MSG msg = {};
    // The bound is inclusive so that one extra pass can stop the clock. With 30 warm-up and 1200
    // timed frames, the clock starts at drawn = 30 and stops at 1230, with 1200 draws between.
    // Waiting messages are handled first, one per pass, and do not count as frames.
    while (drawn <= total) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        if (drawn == options.warmup)
            clock.Start();
        if (drawn == total) {
            seconds = clock.Stop();
            break;
        }
        DrawFrame(device, texture, quad);
        ++drawn;
    }
    // A window closed early leaves drawn below total, and no report line is printed for a partial
    // run.
    if (drawn != total) {
        std::fprintf(stderr, "bare: the window closed before the timed frames were drawn\n");
        return 1;
    }
    // The report comes before the releases because DeviceText asks the live device for its back
    // buffer.
    bench::Report("bare", options, clock, seconds, bench::DeviceText(device, pp, behaviour));
    quad->Release();
    texture->Release();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
    return 0;
}
