// Generator layers with the largest stored angles or with clocks at the highest speed (a damaged or odd project):
// frames draw on the real device with finite quads, and whole turns more draw as the turn that is left.
#include "GeneratorDeviceFixture.h"

#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_RadialRays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gentest;

namespace
{
constexpr unsigned int kFastest = 4294967295u;
constexpr unsigned int kManyTurns = 360u * 11930464u;   // the most whole turns a stored angle holds

bool FiniteBounds(const std::vector<FloatRect>& bounds)
{
    for (const FloatRect& r : bounds)
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h))
            return false;
    return !bounds.empty();
}
} // namespace

// A fan turning, turning back or swinging on its fastest clock keeps four finite rays of its length about its origin.
TEST_F(GeneratorDeviceTest, RaysOnTheFastestClockStayFiniteInEveryRotationMode)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        layers.clear();
        KR_RadialRays rays;
        rays.images = {KR_ImageFileLink(kWhite)};
        rays.effectLink = kLayersFx;
        rays.origin.value = D3DXVECTOR3(8.0f, 4.0f, 0.0f);
        rays.length.value = 3;
        rays.width.value = 2;
        rays.count.value = 4;
        rays.rotationMode.value = mode;
        rays.swing.SetValue(kFastest);
        rays.rayClock.SetValue(kFastest);
        KR_ParticlesObj& object = Add(rays);
        for (int i = 1; i <= 3; ++i) {
            Frame(0.1f * static_cast<float>(i));
            std::vector<FloatRect> bounds;
            object.GetBounds(bounds);
            ASSERT_TRUE(FiniteBounds(bounds)) << "frame " << i;
            for (const FloatRect& r : bounds) {
                EXPECT_GE(r.x, 8.0f - 3.5f);
                EXPECT_LE(r.x + r.w, 8.0f + 3.5f);
                EXPECT_GE(r.y, 4.0f - 3.5f);
                EXPECT_LE(r.y + r.h, 4.0f + 3.5f);
            }
        }
        EXPECT_PIXEL_NEAR(Image(), ScreenX(8.0f), ScreenY(4.0f), 0xFFFFFF, 10) << "the rays meet at the origin";
    }
}

// An aurora swaying along its direction draws the same with whole turns more in it, also on its fastest clocks.
TEST_F(GeneratorDeviceTest, AuroraTurnedByWholeTurnsMoreDrawsAsTheTurnThatIsLeft)
{
    for (bool fastest : {false, true}) {
        SCOPED_TRACE(fastest ? "fastest clocks" : "ordinary clocks");
        testsupport::CpuImage pictures[2];
        for (int k = 0; k < 2; ++k) {
            layers.clear();
            std::srand(1);
            KR_Aurora aurora;
            aurora.images = {KR_ImageFileLink(kWhite)};
            aurora.effectLink = kLayersFx;
            aurora.size.value = 2;
            aurora.height.value = 4;
            aurora.colour1.colour.value = 0xFF0000;
            aurora.amplitude3.SetValue(2);   // swaying 2 design pixels along the direction
            aurora.direction.SetValue(k == 0 ? 90u : kManyTurns + 90u);
            if (fastest) {
                aurora.clock1.SetValue(kFastest);
                aurora.clock2.SetValue(kFastest);
                aurora.clock3.SetValue(kFastest);
            }
            aurora.AddPoint(D3DXVECTOR3(8.0f, 4.0f, 0.0f), 1.0f, 1.0f, 0.0f, 0.0f);
            KR_ParticlesObj& object = Add(aurora);
            Frame(0.1f);
            Frame(0.3f);
            std::vector<FloatRect> bounds;
            object.GetBounds(bounds);
            EXPECT_TRUE(FiniteBounds(bounds));
            pictures[k] = Image();
        }
        EXPECT_EQ(testsupport::DifferingPixels(pictures[1], pictures[0], 0, 0, 128, 96, 2), 0);
    }
}
