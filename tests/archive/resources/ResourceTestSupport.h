#pragma once
// Shared helpers of the resource tests: a device fixture that publishes its device as the current one, textures of
// one colour, reference counts and fixture bytes.
#include "archive/DocumentBlock.h"
#include "render/RenderGlobals.h"
#include "support/DeviceFixture.h"
#include "support/TestPaths.h"

#include <d3d9.h>

#include <cstdint>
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
