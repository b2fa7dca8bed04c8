// Classic particle effects whose stored angles are huge or whose clocks run at the highest speed (a damaged or odd
// project): frames draw on the real device, every particle keeps a finite place and orientation, and the layers
// still light the picture.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/ZEL_BurstPtclSys.h"
#include "effects/particle/ZEL_VortexPtclSys.h"
#include "effects/particle/ZEL_WavingLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Runs six particle layers with fields set to the largest 32-bit unsigned value and checks that
// nothing becomes infinite or NaN. A table pairs a maker of a controller with a flag; the loop
// puts the controller into a layer, moves the layer's clock, draws, and after each frame passes
// the live particles through the Finite overloads. Lit pixels are summed over the frames of a case
// and judged at its end, where the flag asks for it. The fixture's layer list is shared by the
// cases, so it is emptied before each one.
constexpr unsigned int kHuge = 4294967295u;

bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const D3DXMATRIX& m)
{
    // The index walks the 4 x 4 matrix row by row: 6 is row 1, column 2. One NaN or infinity is
    // enough to fail.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.m[i / 4][i % 4]))
            return false;
    return true;
}

class ParticleHugeAnglesDeviceTest : public particletest::ParticleEffectDeviceTest {
public:
    // Screen pixels of the picture brighter than its grey.
    int Lit()
    {
        // Reads the drawn picture back, so a frame has to be drawn first. A pixel above the
        // threshold (0x60, 96 of 255) adds 1 through the bool; rows outside 16 to 79 are not
        // counted.
        const testsupport::CpuImage image = Image();
        int lit = 0;
        for (int y = 16; y < 80; ++y)
            for (int x = 0; x < 128; ++x)
                lit += Channel(image.At(x, y), 8) > 0x60;
        return lit;
    }
    // White is what lets Lit tell particles from the grey behind them: a dark colour could draw
    // and still count as nothing.
    void White(ParticleSettings& settings)
    {
        Describe(settings, particletest::kWhitePicture, 1);
        settings.colour.colours.value = {0xFFFFFF};
    }
    // Spinning at the highest speed from the largest angle and spread.
    static void Spinning(ParticleSettings& settings)
    {
        settings.rotationMode.value = 2;
        settings.spinSpeed.SetValue(kHuge);
        settings.rotationAngle.value = kHuge;
        settings.rotationSpread.value = kHuge;
    }
};

} // namespace

TEST_F(ParticleHugeAnglesDeviceTest, HugeAnglesAndSpeedsDrawFiniteParticles)
{
    // make returns a controller created with new, and the caller takes ownership. It receives the
    // fixture because White is an instance method, while Spinning is static.
    const struct {
        const char* name;
        std::function<ZEL_ParticleSystemCtrl*(ParticleHugeAnglesDeviceTest&)> make;
        bool lights;   // draws with the plain particle effect
    } cases[] = {
        {"fountain spinning", [](ParticleHugeAnglesDeviceTest& t) {
             auto* fountain = new ZEL_FontainPtclSys;
             t.White(fountain->settings);
             Spinning(fountain->settings);
             fountain->emitter.point.value = D3DXVECTOR3(8, 4, 0);
             fountain->direction.value = kHuge;
             fountain->direction.spread.value = kHuge;
             return fountain;
         }, true},
        {"burst from a disc", [](ParticleHugeAnglesDeviceTest& t) {
             auto* burst = new ZEL_BurstPtclSys;
             t.White(burst->settings);
             burst->emitter.point.value = D3DXVECTOR3(8, 4, 0);
             burst->count.value = 60;
             burst->launchSpeed.SetValue(2);
             burst->distance.value = 4;
             burst->discStart.value = 1;
             burst->startRadius.value = 2;
             burst->direction.value = kHuge;
             burst->direction.spread.value = kHuge;
             return burst;
         }, true},
        {"burst in a cone", [](ParticleHugeAnglesDeviceTest& t) {
             auto* burst = new ZEL_BurstPtclSys;
             t.White(burst->settings);
             burst->emitter.point.value = D3DXVECTOR3(8, 4, 0);
             burst->count.value = 60;
             burst->launchSpeed.SetValue(2);
             burst->distance.value = 4;
             burst->cone.value = 1;
             // 4294967288, which as a float rounds to 4294967296 just as kHuge does: the two
             // differ in integer or double arithmetic but not in float.
             burst->direction.value = kHuge - 7u;
             burst->direction.spread.value = kHuge;
             return burst;
         }, true},
        {"vortex with arms turning at the highest speed", [](ParticleHugeAnglesDeviceTest& t) {
             auto* vortex = new ZEL_VortexPtclSys;
             t.White(vortex->settings);
             vortex->centre.point.value = D3DXVECTOR3(8, 4, 0);
             vortex->armCount.value = 3;
             vortex->radialSpeed.SetValue(1);
             vortex->distance.value = 6;
             vortex->rate.rate.SetValue(250);
             vortex->armRotation.SetValue(kHuge);
             vortex->arms.value = kHuge;
             return vortex;
         }, true},
        {"rain turned by the largest angles", [](ParticleHugeAnglesDeviceTest& t) {
             auto* rain = new KR_RainOnGlass;
             t.White(rain->settings);
             rain->settings.rotationAngle.value = kHuge;
             rain->settings.rotationSpread.value = kHuge;
             // A reference, so the corners land in the controller itself. They run in column
             // pairs, x 0 at y 0 and 8, then x 16 at y 0 and 8, and not round the edge of the
             // area.
             MediaQuad& q = rain->emitter.geometry.region;
             q.corners[0].value = D3DXVECTOR3(0, 0, 0);
             q.corners[1].value = D3DXVECTOR3(0, 8, 0);
             q.corners[2].value = D3DXVECTOR3(16, 0, 0);
             q.corners[3].value = D3DXVECTOR3(16, 8, 0);
             rain->direction.SetValue(kHuge);
             return rain;
         }, false},
        {"waving line at the highest speed", [](ParticleHugeAnglesDeviceTest& t) {
             auto* line = new ZEL_WavingLine;
             // The strip has its own settings inside the line member, apart from the settings the
             // controller keeps for its particles.
             t.White(line->line.settings);
             line->speed.SetValue(kHuge);
             line->amplitude.value = 2;
             return line;
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        std::unique_ptr<ZEL_ParticleSystemCtrl> description(c.make(*this));
        ZEL_ParticleSystemMech* mech = Add(*description);
        int lit = 0;
        for (int i = 1; i <= 6; ++i) {
            // Update takes the time on the clock, not a step: 0.05, 0.10 and so on up to 0.30 s.
            mech->Update(0.05f * static_cast<float>(i));
            Frame();
            lit += Lit();
            for (const auto& particle : mech->controller->particles) {
                const InnerParticle& p = *particle;
                // A failed ASSERT leaves the whole test, so later cases do not run after a bad
                // particle. The EXPECT on the lit pixels lets them go on.
                ASSERT_TRUE(Finite(p.position) && Finite(p.velocity)) << "frame " << i;
                ASSERT_TRUE(Finite(p.orientation)) << "frame " << i;
                ASSERT_TRUE(Finite(mech->controller->settings.QuadOrientation(p, D3DXVECTOR3(1, 0, 0))));
            }
        }
        if (c.lights) {
            EXPECT_GT(lit, 0) << "the particles are drawn";
        }
    }
}
