/*
 * Sets up a device scene in which a classic particle layer can draw with pictures made in memory.
 * SetUp files textures and compiled effects in the document under fixed keys, and Describe later
 * writes the white picture's and the particle effect's keys into a layer's settings. A test
 * therefore calls Describe before Add, which builds the drawing object from that description and
 * stores it in the shared layers list. ResetDeviceOnce goes through that same list, so a layer
 * made without Add would keep its device objects and could make the reset fail.
 */
#pragma once
// A classic particle layer's slide on the real device: the sprite-swarm slide over a 16 x 8 grey picture, a white
// particle picture, the particle effect (185) and the glow's blur effect filed in the current document.
#include "scene/SpriteSwarmDeviceFixture.h"

#include "support/TestPaths.h"

#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace classictest {

inline const ResourceKey kWhite{L"C:\\pictures\\white.png", 11};
inline const ResourceKey kGrey{L"C:\\pictures\\grey.png", 12};
inline const ResourceKey kParticleEffect{L"common_res.dll", 185};

class ClassicDeviceTest : public scenetest::SpriteSwarmDeviceTest {
protected:
    void SetUp() override
    {
        scenetest::SpriteSwarmDeviceTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // lines below would go on with a missing device or document.
        if (HasFatalFailure())
            return;
        FilePicture(kWhite, 0xFFFFFFFF);
        FilePicture(kGrey, 0xFF202020, 16, 8);
        light->image.key = kGrey;
        light->OnPictureChanged();
        FileEffect(kParticleEffect, L"effects\\particle_system.fxo");
        FileEffect(GlowBlurEffectKey(), L"effects\\blur_effect.fxo");
    }
    void FileEffect(const ResourceKey& key, const wchar_t* fixture)
    {
        std::ifstream file(std::filesystem::path(testsupport::FixturePath(fixture)), std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        ID3DXEffect* made = nullptr;
        ASSERT_EQ(D3DXCreateEffect(device(), bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0,
                                   nullptr, &made, nullptr),
                  D3D_OK);
        // The reference that creation returned is not released here; it passes to the document's
        // entry for this key.
        document->effects[key].Attach(made);
    }
    // A picture of one colour, width x height design pixels.
    void FilePicture(const ResourceKey& key, std::uint32_t argb, unsigned width = 1, unsigned height = 1)
    {
        IDirect3DTexture9* texture = nullptr;
        // The texture is one texel whatever size is asked for; width and height go into the record
        // alone, so grey counts as 16 x 8 with aspect 0.5. The managed pool lets it outlive a
        // device reset.
        ASSERT_EQ(device()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<std::uint32_t*>(locked.pBits) = argb;
        texture->UnlockRect(0);
        PictureTextures& record = document->pictureRecords[key];
        record.textures.emplace_back(texture);
        record.width = width;
        record.height = height;
        record.aspect = static_cast<float>(height) / static_cast<float>(width);
    }
    void Describe(ParticleSettings& settings, unsigned size)
    {
        settings.textureLink.value.links.emplace_back();
        settings.textureLink.value.links.back().key = kWhite;
        settings.effectLink.key = kParticleEffect;
        settings.size.value = size;
    }
    ZEL_ParticleSystemMech* Add(ZEL_ParticleSystemCtrl& description)
    {
        auto* mech = static_cast<ZEL_ParticleSystemMech*>(description.CreateObject());
        layers.emplace_back(mech);
        return mech;
    }
    // A real device reset as the saver runs it: every device object released, the reset, the stores restored.
    void ResetDeviceOnce()
    {
        // Direct3D 9 refuses a reset while default-pool objects exist, so document, light and
        // layers must all let go first.
        document->ReleaseDeviceResources();
        light->ReleaseDeviceResources();
        for (auto& layer : layers)
            layer->description->ReleaseDeviceObjects();
        ASSERT_EQ(ResetDevice(), D3D_OK) << "no default-pool object of a layer is left";
        document->ResetDeviceResources();
        light->ResetDeviceResources();
    }
    static int Channel(const testsupport::CpuImage& image, int x, int y, int shift)
    {
        return static_cast<int>((image.At(x, y) >> shift) & 0xFF);
    }
};

} // namespace classictest
