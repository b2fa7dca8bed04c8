/*
 * Draws the swarms on a device and compares the resulting picture, or counts allocations while
 * frames run. A layer is built from its description, updated to a time and then drawn by Frame, in
 * that order, since the drawing shows the state of the last update. The picture test repeats this
 * after a device reset to prove that the layers can draw again.
 */
#include "PinnedSwarmDeviceTest.h"
#include "support/AllocationCounter.h"

#include "objects/KR_PulseSwarms.h"
#include "scene/KR_SpriteArrayObj.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace objectstest;

namespace
{
using PulseSwarmsDevice = PinnedSwarmDeviceTest;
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
        // The layer of the previous case has to go first, or its sprite would still cover the
        // sampled pixels.
        layers.clear();
        KR_SpriteArrayObj& swarm = Add(*c.description, c.placementTop, c.placementBottom);
        // Samples a few screen pixels inside the sprite's edges: fog covers rows 2 to 6, so 16 +
        // 16 + 3 = 35 and 16 + 48 - 4 = 60.
        const int top = ScreenY(c.top) + 3, bottom = ScreenY(c.bottom) - 4;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetAll();
            swarm.Update(0.05f + 0.05f * static_cast<float>(pass));
            Frame();
            const testsupport::CpuImage image = Image();
            // The sprite is 4 wide around x = 8 and covers 6 to 10. Columns 7 and 9 hit its red
            // and blue halves, column 3 misses it.
            EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), top, kRed, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), bottom, kRed, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), top, kBlue, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), bottom, kBlue, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(3.0f), top, background.At(ScreenX(3.0f), top), 8) << "outside the sprite";
            if (c.top > 0.0f) {
                EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), ScreenY(1.0f), background.At(ScreenX(7.0f), ScreenY(1.0f)), 8);
            }
        }
    }
}

TEST_F(PulseSwarmsDevice, SteadyFramesOfEveryKindAllocateNothing)
{
    KR_GodRayConstructor rays;
    KR_SparkleConstructor sparkles;
    KR_FogConstructor fog;
    KR_LightingConstructor lighting;
    // Pauses of 0 to 0.1 s let new flashes start during the measured frames too.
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
    // One frame is drawn before counting, so that allocations of the first use are not charged to
    // the steady frames.
    Frame();
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&](int i) {
            const float now = 0.05f * static_cast<float>(2 + i);
            for (KR_SafePtr<KR_ABObj>& layer : layers)
                layer->Update(now);
            Frame(now);
        },
        0, 38);
}
