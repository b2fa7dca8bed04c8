#pragma once
// The test device on a hidden window, read-back of its surfaces and pixel checks.
#include "CpuImage.h"

#include <d3d9.h>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// A HAL device on a small hidden window. A missing display or Direct3D is a failure, never a skip.
class TestDevice {
public:
    TestDevice() = default;
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // Creates window and device; on failure returns false and fills error.
    bool Create(int width, int height, std::string& error, DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    void Destroy();

    IDirect3D9* D3D() const { return m_d3d; }
    IDirect3DDevice9* Device() const { return m_device; }
    HWND Window() const { return m_window; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_presentParams; }

private:
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    HWND m_window = nullptr;
    int m_width = 0;
    int m_height = 0;
    D3DPRESENT_PARAMETERS m_presentParams = {};
};

// Copies a render-target surface (or a texture's level 0) into a CPU image; empty on failure.
CpuImage ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface);
CpuImage ReadTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture);
CpuImage ReadBackBuffer(IDirect3DDevice9* device);

// Fixture: one device per test, 128 x 128 unless the test suite overrides the size.
class DeviceTest : public ::testing::Test {
protected:
    virtual int TargetWidth() const { return 128; }
    virtual int TargetHeight() const { return 128; }
    void SetUp() override;
    void TearDown() override;

    IDirect3DDevice9* device() const { return m_device.Device(); }
    // Resets the device with the parameters it was created with, as the player does after a loss.
    HRESULT ResetDevice()
    {
        D3DPRESENT_PARAMETERS parameters = m_device.PresentParameters();
        return device()->Reset(&parameters);
    }
    TestDevice m_device;
};

// A managed A8R8G8B8 texture of w x h holding the texels given row by row (a new reference); null when it cannot be
// made.
inline IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, int w, int h, const D3DCOLOR* texels)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked = {};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texels[y * w + x];
    texture->UnlockRect(0);
    return texture;
}

// Checks one pixel against an expected colour; on failure the image is written as PNG and its path reported.
::testing::AssertionResult PixelNear(const CpuImage& image, int x, int y, uint32_t expected, int tolerance,
                                     bool withAlpha = false);

} // namespace testsupport

#define EXPECT_PIXEL_NEAR(image, x, y, color, tol) EXPECT_TRUE(::testsupport::PixelNear(image, x, y, color, tol))
#define ASSERT_PIXEL_NEAR(image, x, y, color, tol) ASSERT_TRUE(::testsupport::PixelNear(image, x, y, color, tol))
