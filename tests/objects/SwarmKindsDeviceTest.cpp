// The drifting, wandering and static swarms on a real device: each kind shows its picture where its rules put the
// sprite, before and after a real device reset, and steady frames of every kind allocate nothing.
#include "PinnedSwarmDeviceTest.h"
#include "support/AllocationCounter.h"

#include "objects/KR_FishSwarms.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/KR_StaticSwarms.h"
#include "scene/KR_SpriteArrayObj.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace objectstest;

namespace
{
using SwarmKindsDevice = PinnedSwarmDeviceTest;
}

// The picture is red on its left half and blue on its right, so two samples on either side of the
// centre column tell both where the sprite is and whether it is mirrored. Each kind is drawn
// alone, once before and once after the reset.
TEST_F(SwarmKindsDevice, EveryKindShowsItsPictureThroughADeviceReset)
{
    KR_FlowConstructor flow;
    KR_RainConstructor rain;
    rain.flowSpeed = 0.0f;   // the runtime copy takes its drift from the speed
    KR_GrassConstructor grass;
    grass.swayAmplitude = 0.0f;
    KR_FishConstructor fish, leftFish;
    // With no speed the fish stays where it was placed, and the expected rows hold for both
    // passes.
    fish.horizontalSpeed = fish.verticalSpeed = 0.0f;
    leftFish.horizontalSpeed = leftFish.verticalSpeed = 0.0f;
    KR_GhostConstructor ghost;
    ghost.horizontalSpeed = ghost.verticalSpeed = 0.0f;
    KR_BirdConstructor birds;
    birds.horizontalSpeed = birds.verticalSpeed = 0.0f;
    KR_StatObjConstructor still;
    KR_FlowerConstructor flower;
    flower.swayAmplitude = 0.0f;
    KR_DischargeConstructor discharge;
    const struct {
        const char* name;
        KR_ParticleSystemCtrl* description;
        // Most kinds are centred on row 4 and cover rows 2 to 6, whereas grass ends at row 4 and
        // covers 0 to 4.
        float top, bottom;   // the sprite's rows in picture pixels
        bool mirrored;
    } cases[] = {
        {"flow", &flow, 2, 6, false},
        {"rain", &rain, 2, 6, false},
        {"grass", &grass, 0, 4, false},   // standing on the placement's bottom edge
        {"fish", &fish, 2, 6, false},
        {"fish swimming left", &leftFish, 2, 6, true},
        {"ghost", &ghost, 2, 6, false},
        {"birds", &birds, 2, 6, false},
        {"static object", &still, 2, 6, false},
        {"flower", &flower, 2, 6, false},
        {"discharge", &discharge, 2, 6, false},
    };
    Frame();
    // Taken while no swarm is drawn, so the samples outside a sprite can be compared with what the
    // scene shows by itself.
    const testsupport::CpuImage background = Image();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        // The cast also matches the flower and the discharge, which derive from the static object.
        // Their centre comes from these two values, and (8, 4) puts them on the spot where the
        // shared samples are taken.
        if (auto* still = dynamic_cast<KR_StatObjConstructor*>(c.description)) {
            still->bounding.extraA.value = 8;
            still->bounding.extraB.value = 4;
        }
        KR_SpriteArrayObj& swarm = Add(*c.description);
        if (c.mirrored) {
            swarm.sprites[0].velocity.x = -1e-6f;   // too slow to move, but swimming left
            // The negative half width flips the picture while keeping its width of 4.
            swarm.sprites[0].halfWidth = -2.0f;
        }
        // Grass blades are mirrored at random.
        const SpriteParticle& s = swarm.sprites[0];
        // The sign of the product decides: a half width of -2 along an axis pointing right is
        // negative, so blue is expected on the left. A negative axis with a negative half width
        // would cancel out.
        const bool mirrored = s.halfWidth * s.widthAxis.x < 0.0f;
        EXPECT_TRUE(mirrored == c.mirrored || c.description == &grass);
        const std::uint32_t left = mirrored ? kBlue : kRed, right = mirrored ? kRed : kBlue;
        // The sample rows lie a few screen pixels inside the sprite, away from edges where
        // filtering or rounding could blend in the background.
        const int top = ScreenY(c.top) + 3, bottom = ScreenY(c.bottom) - 4;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetAll();
            // The time moves on from 0.05 to 0.10, so the second pass also shows that the swarm
            // still updates after the reset.
            swarm.Update(0.05f + 0.05f * static_cast<float>(pass));
            Frame();
            const testsupport::CpuImage image = Image();
            EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), top, left, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(7.0f), bottom, left, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), top, right, 8) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), bottom, right, 8) << "pass " << pass;
            // The sprite spans columns 6 to 10, so columns 3 and 12 must still show the
            // background.
            EXPECT_PIXEL_NEAR(image, ScreenX(3.0f), top, background.At(ScreenX(3.0f), top), 8) << "outside the sprite";
            EXPECT_PIXEL_NEAR(image, ScreenX(12.0f), bottom, background.At(ScreenX(12.0f), bottom), 8);
        }
    }
}

TEST_F(SwarmKindsDevice, SteadyFramesOfEveryKindAllocateNothing)
{
    KR_FlowConstructor flow;
    // Wobble and two different bounce modes are switched on so that the measured frames run this
    // code as well as plain drifting.
    flow.flowSpeed = 40.0f;
    flow.wobble.SetValue(5);
    flow.wobbleFrequency.SetValue(8);
    flow.bounds[KR_BoundControl::Left].mode.SetValue(KR_BoundControl::Bounce);
    flow.bounds[KR_BoundControl::Right].mode.SetValue(KR_BoundControl::BounceWithPause);
    KR_RainConstructor rain;
    KR_GrassConstructor grass;
    KR_FishConstructor fish;
    KR_GhostConstructor ghost;
    KR_BirdConstructor birds;
    KR_StatObjConstructor still;
    KR_FlowerConstructor flower;
    KR_DischargeConstructor discharge;
    // Several frames and a running strip make the discharge change its picture during the
    // measurement.
    discharge.frameCount = 4;
    discharge.stripFlag = 1;
    discharge.stripFrameRate = 30.0f;
    for (KR_ParticleSystemCtrl* d :
         {static_cast<KR_ParticleSystemCtrl*>(&flow), static_cast<KR_ParticleSystemCtrl*>(&rain),
          static_cast<KR_ParticleSystemCtrl*>(&grass), static_cast<KR_ParticleSystemCtrl*>(&fish),
          static_cast<KR_ParticleSystemCtrl*>(&ghost), static_cast<KR_ParticleSystemCtrl*>(&birds),
          static_cast<KR_ParticleSystemCtrl*>(&still), static_cast<KR_ParticleSystemCtrl*>(&flower),
          static_cast<KR_ParticleSystemCtrl*>(&discharge)}) {
        d->spriteSize.value = 3;
        d->spriteCount.value = 20;
        d->rate = 2.0f;
        d->picture.key = kSpritePicture;
        // The new object goes straight into the list of layers, whose smart pointer holds it for
        // the rest of the test.
        layers.emplace_back(d->CreateObject());
    }
    // One update and one frame run before the measurement, so that whatever is set up on first use
    // is not counted against the steady frames.
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        layer->Update(0.05f);
    Frame();
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&](int i) {
            // The warm-up used 0.05, so the measured frames start at 0.05 * 2 = 0.10 and time
            // neither repeats nor runs backwards.
            const float now = 0.05f * static_cast<float>(2 + i);
            for (KR_SafePtr<KR_ABObj>& layer : layers)
                layer->Update(now);
            Frame(now);
        },
        0, 58);
}
