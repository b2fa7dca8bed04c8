#include "scene/SpriteSwarmDeviceFixture.h"
#include "support/AllocationCounter.h"

#include "objects/KR_PulseSwarms.h"
#include "scene/KR_SpriteArrayObj.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using scenetest::SpriteSwarmDeviceTest;

namespace
{
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// One picture pixel is 8 x 8 screen pixels, the picture starting 16 rows down.
int ScreenX(float x)
{
    return static_cast<int>(x * 8.0f);
}
int ScreenY(float y)
{
    return 16 + static_cast<int>(y * 8.0f);
}

class PulseSwarmsDevice : public SpriteSwarmDeviceTest
{
protected:
    // One opaque, still sprite 4 pixels wide at full life, in a placement of no width at the picture's centre
    // (and of the given height around it).
    KR_SpriteArrayObj& Add(KR_ParticleSystemCtrl& description, float top, float bottom)
    {
        description.spriteSize.value = 4;
        description.spriteCount.value = 1;
        description.transparency.SetValue(0);
        description.rate = 0.0f;
        description.leftFraction = description.rightFraction = 0.5f;
        description.topFraction = top;
        description.bottomFraction = bottom;
        description.picture.key = kSpritePicture;
        auto* swarm = static_cast<KR_SpriteArrayObj*>(description.CreateObject());
        layers.emplace_back(swarm);
        swarm->sprites[0].velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        swarm->sprites[0].life = 1.0f;
        return *swarm;
    }

    void ResetAll()
    {
        document->ReleaseDeviceResources();
        light->ReleaseDeviceResources();
        ASSERT_EQ(ResetDevice(), D3D_OK);
        document->ResetDeviceResources();
        light->ResetDeviceResources();
    }
};
}

TEST_F(PulseSwarmsDevice, UprightGodRaysAndFogShowTheirPictureThroughADeviceReset)
{
    KR_GodRayConstructor rays;
    rays.rayAngle.SetValue(90);
    KR_FogConstructor fog;
    fog.horizontalSpeed = 0.0f;
    fog.verticalSpeed = 0.0f;
    const struct {
        const char* name;
        KR_ParticleSystemCtrl* description;
        float placementTop, placementBottom;
        float top, bottom;   // the sprite's rows in picture pixels
    } cases[] = {
        {"god rays", &rays, 0.0f, 1.0f, 0.0f, 8.0f},   // the full height of the design area
        {"fog", &fog, 0.5f, 0.5f, 2.0f, 6.0f},
    };
    Frame();
    const testsupport::CpuImage background = Image();
    ASSERT_EQ(KR_ViewObjCtrl::DesignWidth(), 16.0f);
    ASSERT_EQ(KR_ViewObjCtrl::DesignHeight(), 8.0f);
    EXPECT_PIXEL_NEAR(background, 22, 40, kRed, 8) << "the background";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        KR_SpriteArrayObj& swarm = Add(*c.description, c.placementTop, c.placementBottom);
        const int top = ScreenY(c.top) + 3, bottom = ScreenY(c.bottom) - 4;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetAll();
            swarm.Update(0.05f + 0.05f * static_cast<float>(pass));
            Frame();
            const testsupport::CpuImage image = Image();
            EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), top, kRed, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), bottom, kRed, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), top, kBlue, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), bottom, kBlue, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(3.0f), top, background.At(ScreenX(3.0f), top), 8) << "outside the sprite";
            if (c.top > 0.0f)
                EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), ScreenY(1.0f), background.At(ScreenX(7.0f), ScreenY(1.0f)), 8);
        }
    }
}

TEST_F(PulseSwarmsDevice, SteadyFramesOfEveryKindAllocateNothing)
{
    KR_GodRayConstructor rays;
    KR_SparkleConstructor sparkles;
    KR_FogConstructor fog;
    KR_LightingConstructor lighting;
    lighting.pause.low.SetValue(0);
    lighting.pause.high.SetValue(10);
    for (KR_ParticleSystemCtrl* d : {static_cast<KR_ParticleSystemCtrl*>(&rays),
                                     static_cast<KR_ParticleSystemCtrl*>(&sparkles),
                                     static_cast<KR_ParticleSystemCtrl*>(&fog),
                                     static_cast<KR_ParticleSystemCtrl*>(&lighting)}) {
        d->spriteSize.value = 3;
        d->spriteCount.value = 20;
        d->rate = 2.0f;
        d->picture.key = kSpritePicture;
        layers.emplace_back(d->CreateObject());
    }
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->Update(0.05f);
    Frame();
    testsupport::AllocationCounter counter;
    for (int i = 2; i < 40; ++i) {
        const float now = 0.05f * static_cast<float>(i);
        for (KR_SafePtr<KR_ABObj>& layer : layers)
            layer->Update(now);
        Frame(now);
    }
    EXPECT_EQ(counter.Count(), 0);
}
