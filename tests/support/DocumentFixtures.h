#pragma once
// Pictures and compiled effects filed in a test's document store under the keys layers name.
#include "support/DeviceFixture.h"
#include "support/TestPaths.h"

#include "archive/document/KR_DocResManager.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace testsupport {

// The texels of one frame of a test picture: columns x rows, row by row.
struct Texels {
    // All of one colour.
    Texels(D3DCOLOR colour, int columns = 1, int rows = 1)
        : columns(columns), rows(rows), argb(static_cast<std::size_t>(columns * rows), colour)
    {
    }
    Texels(int columns, int rows, std::vector<D3DCOLOR> argb) : columns(columns), rows(rows), argb(std::move(argb)) {}
    // Made texel by texel.
    Texels(int columns, int rows, const std::function<D3DCOLOR(int x, int y)>& texel) : columns(columns), rows(rows)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                argb.push_back(texel(x, y));
    }

    int columns;
    int rows;
    std::vector<D3DCOLOR> argb;
};

// Where a test picture is filed: as a picture (what the store hands out as the image of a link), as its frames (what
// the layers that draw frames take: particle settings, sprites, text pictures), or as both.
enum class Filed { AsPicture, AsFrames, AsPictureAndFrames };

// A picture of width x height design pixels filed under the key in place of what the key held there: one texture a
// frame, shown for the delays (none for a still picture). Its frames are the picture's textures at the picture's
// size, both scales 1.
inline void FilePicture(IDirect3DDevice9* device, KR_DocResManager& document, const ResourceKey& key, unsigned width,
                        unsigned height, const std::vector<Texels>& frames, Filed filed = Filed::AsPicture,
                        std::vector<float> delays = {})
{
    PictureTextures picture;
    for (const Texels& frame : frames) {
        ASSERT_EQ(frame.argb.size(), static_cast<std::size_t>(frame.columns * frame.rows));
        IDirect3DTexture9* texture = MakeTexture(device, frame.columns, frame.rows, frame.argb.data());
        ASSERT_NE(texture, nullptr);
        picture.textures.emplace_back(texture);
    }
    picture.delays = std::move(delays);
    picture.width = width;
    picture.height = height;
    picture.aspect = static_cast<float>(height) / static_cast<float>(width);
    if (filed != Filed::AsPicture)
        document.frameRecords[key] = TextureFrames(picture);
    if (filed != Filed::AsFrames)
        document.pictureRecords[key] = std::move(picture);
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

// The bytes of a fixture file (effects\name.fxo); empty when there is none.
inline std::vector<std::uint8_t> FixtureBytes(const wchar_t* fixture)
{
    std::ifstream file(std::filesystem::path(FixturePath(fixture)), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Compiled effect bytes stored in the project under the key, as a project without the module has them: the
// document makes the effect when a layer first asks for it.
inline void StoreEffectBytes(KR_DocResManager& document, const ResourceKey& key, const std::vector<std::uint8_t>& bytes,
                             int resourceId = 0)
{
    std::vector<StoredResource>& stored = document.storedResources[key];
    stored.clear();
    stored.emplace_back(resourceId, key.name);
    stored.back().SetData(bytes.data(), static_cast<int>(bytes.size()));
}

// The compiled effect bytes of a fixture (effects\name.fxo) stored in the project under the key.
inline void StoreEffectFixture(KR_DocResManager& document, const ResourceKey& key, const wchar_t* fixture,
                               int resourceId = 0)
{
    const std::vector<std::uint8_t> bytes = FixtureBytes(fixture);
    ASSERT_FALSE(bytes.empty()) << "no fixture";
    StoreEffectBytes(document, key, bytes, resourceId);
}

} // namespace testsupport
