/*
 * Feeds the effect tests with inputs and expected colours. Bytes from ReadBytes go to
 * CreateEffect, which makes a D3DX effect on the caller's device, and CreateQuadrantTexture gives
 * that effect something to sample. BlendOver and Scale compute on the CPU the pixel a test then
 * looks for in the target. Failures come back as an empty vector or null, and the caller releases
 * the effect or texture it gets.
 */
#include "EffectTestSupport.h"

#include "archive/EffectCheck.h"

#include <windows.h>

#include <cmath>

namespace fxtest {

std::vector<uint8_t> ReadBytes(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(h, nullptr);
    if (size != INVALID_FILE_SIZE) {
        bytes.resize(size);
        DWORD got = 0;
        // A short read counts as a failure, so the caller gets the whole file or nothing.
        if (!ReadFile(h, bytes.data(), size, &got, nullptr) || got != size)
            bytes.clear();
    }
    CloseHandle(h);
    return bytes;
}

ID3DXEffect* CreateEffect(IDirect3DDevice9* device, const std::vector<uint8_t>& bytes, std::string& error)
{
    // The check runs before D3DX sees the bytes, and the wording of error tells which of the two
    // refused them.
    if (const char* fault = EffectFault(bytes.data(), bytes.size())) {
        error = std::string("the player's effect check refuses it: ") + fault;
        return nullptr;
    }
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0,
                                  nullptr, &effect, &errors);
    if (FAILED(hr)) {
        char text[64];
        wsprintfA(text, "D3DXCreateEffect failed (0x%08lX)", static_cast<unsigned long>(hr));
        error = text;
        if (errors)
            error += std::string(": ") + static_cast<const char*>(errors->GetBufferPointer());
        effect = nullptr;
    }
    // D3DX may also leave warnings here on success, so the buffer is released on both paths.
    if (errors)
        errors->Release();
    return effect;
}

IDirect3DTexture9* CreateQuadrantTexture(IDirect3DDevice9* device, const uint32_t texels[4])
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT rect;
    if (FAILED(texture->LockRect(0, &rect, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    for (int y = 0; y < 2; ++y) {
        // Pitch counts bytes and may exceed the 8 bytes of two texels, so the row is found on a
        // byte pointer.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
        row[0] = texels[y * 2];
        row[1] = texels[y * 2 + 1];
    }
    texture->UnlockRect(0);
    return texture;
}

namespace {

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

int Clamp255(float v) { return v < 0.0f ? 0 : v > 255.0f ? 255 : static_cast<int>(std::lround(v)); }

} // namespace

uint32_t BlendOver(uint32_t src, float a, uint32_t dst)
{
    uint32_t out = 0xFF000000;
    // Red 0xFFFF0000 over 0xFF404040 at a = 128/255: red is 128 + 31.9, rounded to 160, green and
    // blue are 0 + 31.9, rounded to 32, giving 0xFFA02020.
    for (int shift : {16, 8, 0})
        out |= static_cast<uint32_t>(Clamp255(Channel(src, shift) * a + Channel(dst, shift) * (1.0f - a))) << shift;
    return out;
}

uint32_t Scale(uint32_t color, float r, float g, float b, float a)
{
    return static_cast<uint32_t>(Clamp255(Channel(color, 24) * a)) << 24 |
           static_cast<uint32_t>(Clamp255(Channel(color, 16) * r)) << 16 |
           static_cast<uint32_t>(Clamp255(Channel(color, 8) * g)) << 8 | static_cast<uint32_t>(Clamp255(Channel(color, 0) * b));
}

} // namespace fxtest
