#pragma once
// Pictures and compiled effects filed in a test's document store under the keys layers name.
#include "support/TestPaths.h"

#include "archive/KR_DocResManager.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

// The picture filed under the key also as its frames, which the store hands to the layers that draw frames (the
// particle settings, sprites): the same textures, at the picture's size, both scales 1.
inline void FilePictureFrames(KR_DocResManager& document, const ResourceKey& key)
{
    document.frameRecords[key] = TextureFrames(document.pictureRecords[key]);
}

// A picture of one colour (a 1 x 1 texture) that counts as width x height design pixels, filed as a picture and as
// its frames.
inline void FileOneColourPicture(IDirect3DDevice9* device, KR_DocResManager& document, const ResourceKey& key,
                                 std::uint32_t argb, unsigned width = 1, unsigned height = 1)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<std::uint32_t*>(locked.pBits) = argb;
    texture->UnlockRect(0);
    PictureTextures& record = document.pictureRecords[key];
    record.textures.emplace_back(texture);
    record.width = width;
    record.height = height;
    record.aspect = static_cast<float>(height) / static_cast<float>(width);
    FilePictureFrames(document, key);
}

// The compiled effect of a fixture (effects\name.fxo) made on the device.
inline void FileEffectFixture(IDirect3DDevice9* device, KR_DocResManager& document, const ResourceKey& key,
                              const wchar_t* fixture)
{
    std::ifstream file(std::filesystem::path(FixturePath(fixture)), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "no fixture";
    ID3DXEffect* made = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, nullptr,
                               &made, nullptr),
              D3D_OK);
    document.effects[key].Attach(made);
}

// The compiled effect bytes of a fixture (effects\name.fxo) stored in the project under the key, as a project
// without the module has them: the document makes the effect when a layer first asks for it.
inline void StoreEffectFixture(KR_DocResManager& document, const ResourceKey& key, const wchar_t* fixture,
                               int resourceId = 0)
{
    std::ifstream file(std::filesystem::path(FixturePath(fixture)), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "no fixture";
    std::vector<StoredResource>& stored = document.storedResources[key];
    stored.clear();
    stored.emplace_back(resourceId, key.name);
    stored.back().SetData(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace testsupport
