#pragma once
// The classic-engine effects on the sprite swarms' 128 x 96 test slide: a grey 16 x 8 picture (8 x 8 screen pixels
// per design pixel, starting 16 rows down), the particle and blur effects of the fixtures in the document, and
// pictures of our own filed under links.
#include "scene/SpriteSwarmDeviceFixture.h"

#include "support/DocumentFixtures.h"

#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace particletest {

inline const ResourceKey kGreyPicture{L"C:\\pictures\\grey.png", 12};
inline const ResourceKey kWhitePicture{L"C:\\pictures\\white.png", 11};
inline const ResourceKey kParticleEffect{L"common_res.dll", 185};
constexpr std::uint32_t kGrey = 0x202020;

class ParticleEffectDeviceTest : public scenetest::SpriteSwarmDeviceTest {
protected:
    void SetUp() override
    {
        SpriteSwarmDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kGreyPicture, 16, 8, {0xFF000000 | kGrey},
                                 testsupport::Filed::AsPictureAndFrames);
        testsupport::FilePicture(device(), *document, kWhitePicture, 8, 8, {0xFFFFFFFF},
                                 testsupport::Filed::AsPictureAndFrames);
        // The particles draw frames.
        testsupport::FilePicture(device(), *document, kSpritePicture, 2, 2, {kSpriteTexels},
                                 testsupport::Filed::AsPictureAndFrames);
        light->image.key = kGreyPicture;
        light->OnPictureChanged();
        FileEffect(kParticleEffect, L"effects\\particle_system.fxo");
        FileEffect(GlowBlurEffectKey(), L"effects\\blur_effect.fxo");
    }
    // Compiled effect bytes of a fixture, made into an effect of the document under the key.
    void FileEffect(const ResourceKey& key, const wchar_t* fixture)
    {
        testsupport::FileEffectFixture(device(), *document, key, fixture);
    }
    // The settings draw the picture with the particle effect.
    static void Describe(ParticleSettings& settings, const ResourceKey& picture, unsigned size)
    {
        settings.textureLink.value.links.emplace_back();
        settings.textureLink.value.links.back().key = picture;
        settings.effectLink.key = kParticleEffect;
        settings.size.value = size;
    }
    ZEL_ParticleSystemMech* Add(ZEL_ParticleSystemCtrl& description)
    {
        auto* mech = static_cast<ZEL_ParticleSystemMech*>(description.CreateObject());
        layers.emplace_back(mech);
        return mech;
    }
    // The screen pixel at the middle of design pixel (x, y).
    static int ScreenX(float x) { return static_cast<int>(x * 8.0f); }
    static int ScreenY(float y) { return 16 + static_cast<int>(y * 8.0f); }
    static int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
};

} // namespace particletest
