#pragma once
// Classic particle layers on the sprite swarms' 128 x 96 test slide: a grey 16 x 8 picture (8 x 8 screen pixels per
// design pixel, starting 16 rows down), a white picture for the particles to draw, the particle and glow blur
// effects of the fixtures in the document, layers described and added to the slide, and the pixels read back at
// design points.
#include "scene/SpriteSwarmDeviceFixture.h"

#include "support/CpuImage.h"
#include "support/DocumentFixtures.h"

#include "particles/classic/ParticleSettings.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace testsupport {

inline const ResourceKey kGreyPicture{L"C:\\pictures\\grey.png", 12};
inline const ResourceKey kWhitePicture{L"C:\\pictures\\white.png", 11};
inline const ResourceKey kParticleEffect{L"common_res.dll", 185};

constexpr std::uint32_t kPictureGrey = 0x202020;

// What the rig files: the grey picture's colour and the side of the white picture.
struct ClassicPictures {
    std::uint32_t grey = kPictureGrey;
    int whiteSide = 8;
};

class ClassicParticleDeviceTest : public scenetest::SpriteSwarmDeviceTest {
protected:
    explicit ClassicParticleDeviceTest(ClassicPictures filed = {}) : pictures(filed) {}

    void SetUp() override
    {
        SpriteSwarmDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        FilePicture(device(), *document, kGreyPicture, 16, 8, {0xFF000000 | pictures.grey},
                    Filed::AsPictureAndFrames);
        FilePicture(device(), *document, kWhitePicture, pictures.whiteSide, pictures.whiteSide, {0xFFFFFFFF},
                    Filed::AsPictureAndFrames);
        light->image.key = kGreyPicture;
        light->OnPictureChanged();
        FileEffect(kParticleEffect, L"effects\\particle_system.fxo");
        FileEffect(GlowBlurEffectKey(), L"effects\\blur_effect.fxo");
    }
    // Compiled effect bytes of a fixture, made into an effect of the document under the key.
    void FileEffect(const ResourceKey& key, const wchar_t* fixture)
    {
        FileEffectFixture(device(), *document, key, fixture);
    }
    // The settings draw the picture with the particle effect.
    static void Describe(ParticleSettings& settings, const ResourceKey& picture, unsigned size)
    {
        settings.textureLink.value.links.emplace_back();
        settings.textureLink.value.links.back().key = picture;
        settings.effectLink.key = kParticleEffect;
        settings.size.value = size;
    }
    // The description's runtime object, last in the slide's list.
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
    static int Channel(const CpuImage& image, int x, int y, int shift) { return Channel(image.At(x, y), shift); }

    const ClassicPictures pictures;
};

} // namespace testsupport
