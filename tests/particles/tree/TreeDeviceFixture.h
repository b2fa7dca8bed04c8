#pragma once
// A slide on a real device for the tree engines: the sprite-swarm slide (a 16 x 8 design picture, 8 x 8 screen
// pixels per design pixel, starting 16 rows down) showing a dark grey picture, the particle effect (185) and the
// blur effect (202) in the document, and one-colour frame records for texture sources.
#include "scene/SpriteSwarmDeviceFixture.h"

#include "support/AllocationCounter.h"
#include "support/DocumentFixtures.h"

#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "render/TextureFrames.h"
#include "render/ZEL_TextureSRC.h"

#include <gtest/gtest.h>

namespace treetest {

inline const ResourceKey kGrey{L"C:\\pictures\\grey.png", 12};
inline const ResourceKey kParticleEffect{L"common_res.dll", 185};
inline const ResourceKey kBlurEffect{L"common_res.dll", 202};

class TreeDeviceTest : public scenetest::SpriteSwarmDeviceTest {
protected:
    void SetUp() override
    {
        SpriteSwarmDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kGrey, 16, 8, {0xFF202020},
                                 testsupport::Filed::AsPictureAndFrames);
        light->image.key = kGrey;
        light->OnPictureChanged();
        FileEffect(kParticleEffect, L"effects\\particle_system.fxo");
        FileEffect(kBlurEffect, L"effects\\blur_effect.fxo");
    }

    void FileEffect(const ResourceKey& key, const wchar_t* fixture)
    {
        testsupport::FileEffectFixture(device(), *document, key, fixture);
    }

    // A texture source over the keys (filed as frames), with its premultiplied flag.
    static ZEL_TextureSRC* Source(std::initializer_list<ResourceKey> keys, unsigned char flag = 0)
    {
        auto* source = new ZEL_ResIDTex();
        source->value.links.clear();
        for (const ResourceKey& key : keys) {
            source->value.links.emplace_back();
            source->value.links.back().key = key;
        }
        source->value.flag = flag;
        return source;
    }

    // A point geometry whose particles keep scale 1.
    static KR_SafePtr<ZEL_PtclSys_Geometry> PointGeometry()
    {
        auto* point = new ZEL_PSGeometry_Point();
        point->size.SetValue(100);
        point->opacity.SetValue(0);
        return KR_SafePtr<ZEL_PtclSys_Geometry>(point);
    }

    static int Channel(const testsupport::CpuImage& image, int x, int y, int shift)
    {
        return static_cast<int>((image.At(x, y) >> shift) & 0xFF);
    }
    // The screen pixel of a design point.
    static int ScreenX(float x) { return static_cast<int>(x * 8.0f); }
    static int ScreenY(float y) { return 16 + static_cast<int>(y * 8.0f); }

    // Lets the document's losable objects and the slide go through a real device reset.
    ::testing::AssertionResult ResetThrough()
    {
        document->ReleaseDeviceResources();
        light->ReleaseDeviceResources();
        const HRESULT hr = ResetDevice();
        if (FAILED(hr))
            return ::testing::AssertionFailure() << "Reset failed: a default-pool object is alive (" << hr << ")";
        document->ResetDeviceResources();
        light->ResetDeviceResources();
        return ::testing::AssertionSuccess();
    }
};

} // namespace treetest
