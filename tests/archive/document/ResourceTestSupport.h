#pragma once
// Shared helpers of the resource tests: a device fixture that publishes its device as the current one, textures of
// one colour, reference counts, fixture bytes, picture textures as D3DX makes them and texel comparisons.
#include "archive/document/DocumentBlock.h"
#include "render/RenderGlobals.h"
#include "render/TextureInfo.h"
#include "support/DeviceFixture.h"
#include "support/TestPaths.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace resourcetest {

class CurrentDeviceTest : public testsupport::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        CurrentDevice = device();
    }
    void TearDown() override
    {
        CurrentDevice = nullptr;
        DeviceTest::TearDown();
    }
};

// The reference count an object has besides the one this call takes and gives back.
inline ULONG RefCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// A managed texture of one level filled with one A8R8G8B8 colour (0xAARRGGBB).
inline IDirect3DTexture9* SolidTexture(IDirect3DDevice9* device, UINT width, UINT height, std::uint32_t argb,
                                       D3DFORMAT format = D3DFMT_A8R8G8B8)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (UINT y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x)
                row[x] = argb;
        }
        texture->UnlockRect(0);
    }
    return texture;
}

// The first pixel of a managed A8R8G8B8 texture's top level.
inline std::uint32_t FirstPixel(IDirect3DTexture9* texture)
{
    D3DLOCKED_RECT locked = {};
    if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEADBEEF;
    const std::uint32_t pixel = *static_cast<const std::uint32_t*>(locked.pBits);
    texture->UnlockRect(0);
    return pixel;
}

inline std::vector<unsigned char> FixtureBytes(const std::wstring& name)
{
    std::ifstream file(std::filesystem::path(testsupport::FixturePath(L"resources\\" + name)), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// COM on the test's thread for its lifetime.
struct ComApartment {
    ComApartment() : ready(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (ready)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    const bool ready;
};

// A picture texture as D3DX makes it from encoded bytes: one level, the image's format, managed, no colour key.
struct Reference {
    SafeRelease<IDirect3DTexture9> texture;
    D3DXIMAGE_INFO image = {};
};

inline Reference D3DXPicture(IDirect3DDevice9* device, const std::vector<unsigned char>& bytes, UINT extent,
                             DWORD filter = D3DX_FILTER_TRIANGLE)
{
    Reference made;
    D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), extent, extent, 1, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, filter, D3DX_FILTER_NONE, 0, &made.image,
                                        nullptr, made.texture.Out());
    return made;
}

inline UINT BytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_P8: return 1;
    case D3DFMT_A8L8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 2;
    default: return 4;
    }
}

// Same levels, format, pool, size and every texel's bytes as the reference, and the same size reported.
inline void ExpectSameTexture(const Reference& expected, const TextureInfo& actual)
{
    ASSERT_TRUE(actual.texture);
    EXPECT_EQ(actual.width, expected.image.Width);
    EXPECT_EQ(actual.height, expected.image.Height);
    D3DSURFACE_DESC want = {};
    D3DSURFACE_DESC got = {};
    ASSERT_TRUE(SUCCEEDED(expected.texture->GetLevelDesc(0, &want)));
    ASSERT_TRUE(SUCCEEDED(actual.texture->GetLevelDesc(0, &got)));
    EXPECT_EQ(actual.texture->GetLevelCount(), expected.texture->GetLevelCount());
    EXPECT_EQ(got.Format, want.Format);
    EXPECT_EQ(got.Pool, want.Pool);
    EXPECT_EQ(got.Usage, want.Usage);
    ASSERT_EQ(got.Width, want.Width);
    ASSERT_EQ(got.Height, want.Height);
    D3DLOCKED_RECT a = {};
    D3DLOCKED_RECT b = {};
    ASSERT_TRUE(SUCCEEDED(expected.texture->LockRect(0, &a, nullptr, D3DLOCK_READONLY)));
    ASSERT_TRUE(SUCCEEDED(actual.texture->LockRect(0, &b, nullptr, D3DLOCK_READONLY)));
    const UINT texel = BytesPerTexel(want.Format);
    int differing = 0;
    for (UINT y = 0; y < want.Height; ++y)
        for (UINT x = 0; x < want.Width; ++x) {
            const auto* p = static_cast<const std::uint8_t*>(a.pBits) + y * a.Pitch + x * texel;
            const auto* q = static_cast<const std::uint8_t*>(b.pBits) + y * b.Pitch + x * texel;
            if (std::memcmp(p, q, texel) != 0 && differing++ < 3) {
                std::uint32_t pv = 0, qv = 0;
                std::memcpy(&pv, p, texel);
                std::memcpy(&qv, q, texel);
                ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << qv << " instead of " << pv;
            }
        }
    EXPECT_EQ(differing, 0);
    actual.texture->UnlockRect(0);
    expected.texture->UnlockRect(0);
}

// The five staging maps a document block loads into.
struct StagingMaps {
    StoredResourceMap images;
    FrameDelayMap delays;
    StoredResourceMap effects;
    GuidPictureSet guidPictures;
    FrameListMap frameLists;
    DocumentBlockMaps Refs() { return {images, delays, effects, guidPictures, frameLists}; }
    bool Empty() const
    {
        return images.empty() && delays.empty() && effects.empty() && guidPictures.empty() && frameLists.empty();
    }
};

} // namespace resourcetest
