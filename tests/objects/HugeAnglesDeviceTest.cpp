// Swarms whose angles, sway amplitudes or clock speeds are huge, infinite or not a number (a damaged or odd
// project): frames draw on the real device, every sprite keeps a finite place and axes, and a sway that is not a
// number leaves the flower standing as a sway of 0 does.
#include "PinnedSwarmDeviceTest.h"

#include "objects/KR_FlowSwarms.h"
#include "objects/KR_StaticSwarms.h"
#include "scene/KR_SpriteArrayObj.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace objectstest;

namespace
{
using HugeAnglesDevice = PinnedSwarmDeviceTest;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr unsigned int kHugeDegrees = 4294967295u;

bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool FiniteSprite(const SpriteParticle& s)
{
    return Finite(s.position) && Finite(s.widthAxis) && Finite(s.heightAxis) && std::isfinite(s.halfWidth) &&
           std::isfinite(s.halfHeight);
}
} // namespace

TEST_F(HugeAnglesDevice, OddAnglesAndSpeedsDrawFiniteSprites)
{
    const struct {
        const char* name;
        std::function<KR_ParticleSystemCtrl*()> make;
    } cases[] = {
        {"static object turned by the largest angle", [] {
             auto* still = new KR_StatObjConstructor;
             still->angle.SetValue(kHugeDegrees);
             return still;
         }},
        {"flower swaying by a huge amplitude", [] {
             auto* flower = new KR_FlowerConstructor;
             flower->swayAmplitude = 3e38f;
             return flower;
         }},
        {"flower swaying by an infinite amplitude", [] {
             auto* flower = new KR_FlowerConstructor;
             flower->swayAmplitude = kInf;
             return flower;
         }},
        {"flower swaying on the fastest frame clock", [] {
             auto* flower = new KR_FlowerConstructor;
             flower->frameSpeed.SetValue(kHugeDegrees);
             flower->angle.SetValue(kHugeDegrees);
             return flower;
         }},
        {"flow along the largest direction", [] {
             auto* flow = new KR_FlowConstructor;
             flow->direction.SetValue(kHugeDegrees);
             return flow;
         }},
        {"grass swaying by a NaN amplitude", [] {
             auto* grass = new KR_GrassConstructor;
             grass->swayAmplitude = kNaN;
             return grass;
         }},
        {"grass on the fastest clock", [] {
             auto* grass = new KR_GrassConstructor;
             grass->speed.SetValue(kHugeDegrees);
             return grass;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        std::unique_ptr<KR_ParticleSystemCtrl> description(c.make());
        if (auto* still = dynamic_cast<KR_StatObjConstructor*>(description.get())) {
            still->bounding.extraA.value = 8;
            still->bounding.extraB.value = 4;
        }
        KR_SpriteArrayObj& swarm = Add(*description);
        for (int i = 1; i <= 4; ++i) {
            swarm.Update(0.1f * static_cast<float>(i));
            Frame();
            for (const SpriteParticle& s : swarm.sprites)
                EXPECT_TRUE(FiniteSprite(s)) << "frame " << i;
        }
        EXPECT_EQ(Image().width, 128);
    }
}

// A sway that is not a number sways by nothing: the flower's picture stands where a sway of 0 puts it.
TEST_F(HugeAnglesDevice, AFlowerSwayingByNaNStandsLikeOneSwayingByNothing)
{
    testsupport::CpuImage pictures[2];
    for (int k = 0; k < 2; ++k) {
        layers.clear();
        KR_FlowerConstructor flower;
        flower.bounding.extraA.value = 8;
        flower.bounding.extraB.value = 4;
        flower.swayAmplitude = k == 0 ? 0.0f : kNaN;
        KR_SpriteArrayObj& swarm = Add(flower);
        swarm.Update(0.05f);
        swarm.Update(0.15f);
        Frame();
        pictures[k] = Image();
    }
    const int top = ScreenY(2.0f) + 3, bottom = ScreenY(6.0f) - 4;
    EXPECT_PIXEL_NEAR(pictures[0], ScreenX(7.0f), top, kRed, 8);
    EXPECT_PIXEL_NEAR(pictures[0], ScreenX(9.0f), bottom, kBlue, 8);
    EXPECT_EQ(testsupport::DifferingPixels(pictures[1], pictures[0], 0, 0, 128, 96, 2), 0);
}

// Whole turns more make no difference, however many: a static object and a flow turned by 90 degrees plus the
// most whole turns a stored angle holds show as turned by 90 degrees.
TEST_F(HugeAnglesDevice, WholeTurnsMoreTurnAsTheRest)
{
    const unsigned int kManyTurnsAndAQuarter = 360u * 11930464u + 90u;
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "static object" : "flow");
        testsupport::CpuImage pictures[2];
        for (int k = 0; k < 2; ++k) {
            layers.clear();
            const unsigned int angle = k == 0 ? 90u : kManyTurnsAndAQuarter;
            KR_StatObjConstructor still;
            still.bounding.extraA.value = 8;
            still.bounding.extraB.value = 4;
            still.angle.SetValue(angle);
            KR_FlowConstructor flow;
            flow.orientation.SetValue(KR_FlowConstructor::AlongDirection);
            flow.direction.SetValue(angle);
            KR_SpriteArrayObj& swarm = kind == 0 ? Add(still) : Add(flow);
            swarm.Update(0.05f);
            Frame();
            pictures[k] = Image();
        }
        EXPECT_EQ(testsupport::DifferingPixels(pictures[1], pictures[0], 0, 0, 128, 96, 2), 0);
        // The quarter turn stands the red and blue columns of the sprite one above the other.
        const testsupport::CpuImage& p = pictures[0];
        EXPECT_NE(p.At(ScreenX(8.0f), ScreenY(3.0f)) & 0xFFFFFF, p.At(ScreenX(8.0f), ScreenY(5.0f)) & 0xFFFFFF);
    }
}
