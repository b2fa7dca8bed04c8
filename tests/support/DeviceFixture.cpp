/*
 * Gives tests a real Direct3D 9 device on a hidden window and a way to look at what it drew.
 * TestDevice builds window, Direct3D object and device in that order and gives them back in
 * reverse. ReadTexture and ReadBackBuffer each fetch a surface and hand it to ReadSurface, which
 * brings the texels to the CPU through a system-memory copy. An image that could not be read comes
 * back empty, and PixelNear turns that into a test failure. DeviceTest ties the device's life to
 * one test, from SetUp to TearDown.
 */
#include "DeviceFixture.h"

#include "TestWindows.h"

#include <cstdio>
#include <cstring>

namespace testsupport {
namespace {

std::string HrText(const char* what, HRESULT hr)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s failed (0x%08lX)", what, static_cast<unsigned long>(hr));
    return buf;
}

} // namespace

TestDevice::~TestDevice()
{
    Destroy();
}

// Begins with Destroy, so it may be called again on a device already made. After a failure the
// parts made so far stay in the members until the next Create, Destroy or the destructor releases
// them.
bool TestDevice::Create(int width, int height, std::string& error, DWORD behaviour)
{
    Destroy();
    m_width = width;
    m_height = height;
    m_window = HiddenWindow(width, height);
    if (!m_window) {
        error = "CreateWindowEx failed: is there an X display (DISPLAY) for Wine?";
        return false;
    }
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_d3d) {
        error = "Direct3DCreate9 returned NULL: the 32-bit GL libraries (libgl1:i386, Mesa DRI) are missing";
        return false;
    }
    // Filled in the member rather than in a local, because DeviceTest::ResetDevice resets the
    // device with a copy of these parameters.
    m_presentParams = {};
    m_presentParams.Windowed = TRUE;
    m_presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_presentParams.BackBufferWidth = static_cast<UINT>(width);
    m_presentParams.BackBufferHeight = static_cast<UINT>(height);
    m_presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_presentParams.EnableAutoDepthStencil = TRUE;
    m_presentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_presentParams.hDeviceWindow = m_window;
    // Present does not wait for the vertical retrace, so the screen's refresh rate does not slow
    // the tests.
    m_presentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    HRESULT hr =
        m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, behaviour, &m_presentParams, &m_device);
    if (FAILED(hr)) {
        error = HrText("IDirect3D9::CreateDevice (HAL)", hr);
        m_device = nullptr;
        return false;
    }
    return true;
}

// The device goes first, since it was made from the Direct3D object and draws to the window. Each
// pointer is nulled after its release, so a second call, such as the destructor's after TearDown,
// does nothing.
void TestDevice::Destroy()
{
    if (m_device) {
        m_device->Release();
        m_device = nullptr;
    }
    if (m_d3d) {
        m_d3d->Release();
        m_d3d = nullptr;
    }
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
}

CpuImage ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface)
{
    CpuImage image;
    if (!device || !surface)
        return image;
    D3DSURFACE_DESC desc = {};
    if (FAILED(surface->GetDesc(&desc)))
        return image;
    // GetRenderTargetData copies only into a system-memory surface of the same size and format,
    // hence the description taken from the source.
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return image;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(device->GetRenderTargetData(surface, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // The size is set only once the copy is locked, so a failure before this point leaves the
        // image empty.
        image.width = static_cast<int>(desc.Width);
        image.height = static_cast<int>(desc.Height);
        image.pixels.resize(static_cast<size_t>(image.width) * image.height);
        for (int y = 0; y < image.height; ++y) {
            // Rows are copied one at a time because the pitch may be larger than the texels of a
            // row: 128 texels are 512 bytes, but the next row starts Pitch bytes on.
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
            uint32_t* dst = &image.pixels[static_cast<size_t>(y) * image.width];
            if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) {
                std::memcpy(dst, row, static_cast<size_t>(image.width) * 4);
                // The top byte of X8R8G8B8 has no defined content, so it is made opaque:
                // 0x00FF0000 becomes 0xFFFF0000, and comparisons with alpha get a steady value.
                if (desc.Format == D3DFMT_X8R8G8B8)
                    for (int x = 0; x < image.width; ++x)
                        dst[x] |= 0xFF000000u;
            }
        }
        copy->UnlockRect();
    }
    copy->Release();
    return image;
}

CpuImage ReadTexture(IDirect3DDevice9* device, IDirect3DTexture9* texture)
{
    CpuImage image;
    IDirect3DSurface9* level = nullptr;
    if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, &level))) {
        image = ReadSurface(device, level);
        // GetSurfaceLevel added a reference; without this release the texture would outlive its
        // owner's release.
        level->Release();
    }
    return image;
}

CpuImage ReadBackBuffer(IDirect3DDevice9* device)
{
    CpuImage image;
    IDirect3DSurface9* back = nullptr;
    if (device && SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        image = ReadSurface(device, back);
        back->Release();
    }
    return image;
}

void DeviceTest::SetUp()
{
    std::string error;
    // A fatal failure here makes GoogleTest skip the test body, so tests need not check the device
    // for null. TearDown still runs and clears what was made.
    ASSERT_TRUE(m_device.Create(TargetWidth(), TargetHeight(), error)) << error;
}

void DeviceTest::TearDown()
{
    m_device.Destroy();
}

::testing::AssertionResult PixelNear(const CpuImage& image, int x, int y, uint32_t expected, int tolerance,
                                     bool withAlpha)
{
    if (image.Empty())
        return ::testing::AssertionFailure() << "no image was read back";
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") outside the " << image.width
                                             << " x " << image.height << " image";
    uint32_t got = image.At(x, y);
    if (ColorDistance(got, expected, withAlpha) <= tolerance)
        return ::testing::AssertionSuccess();
    // Reached only on a mismatch, so passing checks write no files.
    std::wstring path = SaveFailureImage(image);
    char buf[160];
    std::snprintf(buf, sizeof buf, "pixel (%d, %d) is 0x%08lX, expected 0x%08lX within %d", x, y,
                  static_cast<unsigned long>(got), static_cast<unsigned long>(expected), tolerance);
    return ::testing::AssertionFailure() << buf << "; image written to " << std::string(path.begin(), path.end());
}

} // namespace testsupport
