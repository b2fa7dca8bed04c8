// Classic particle layers at the most quads a record keeps, each of a huge size (a damaged project), draw within
// their fill budget on the real device: the pixels their drawing writes, counted by the device with an occlusion
// query, are the budget's worth of whole quads, however many the layer holds. A quad counts what of it lies on the
// target, so the most quads that show little of themselves all draw.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "effects/particle/KR_RayOfLight.h"
#include "effects/particle/ZEL_BurstPtclSys.h"
#include "effects/particle/ZEL_WavingLine.h"
#include "particles/classic/FixedParticles.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "render/FillBudget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr unsigned int kHugeSize = 8355711;
constexpr DWORD kTargetPixels = 128 * 96;
constexpr DWORD kPicturePixels = 128 * 64; // the 16 x 8 picture, 16 rows down
constexpr DWORD kBudgetPixels = static_cast<DWORD>(FillBudget::kFrames) * kTargetPixels;

class ParticleFillDeviceTest : public particletest::ParticleEffectDeviceTest {
protected:
    // The description's runtime object, alone in the slide, stepped twice; the random draws start alike each time.
    ZEL_ParticleSystemMech* Play(ZEL_ParticleSystemCtrl& description)
    {
        layers.clear();
        std::srand(1);
        ZEL_ParticleSystemMech* mech = Add(description);
        mech->Update(0.05f);
        mech->Update(0.1f);
        return mech;
    }
    void White(ParticleSettings& settings, unsigned size)
    {
        Describe(settings, particletest::kWhitePicture, size);
        settings.colour.colours.value = {0xFFFFFF};
    }
};

// A layer of the most quads, each a huge size: made with the count it keeps at most, and the pixels one of its quads
// writes (the whole target, or for rays the picture's rows they cross).
struct HugeCase {
    const char* name;
    std::function<ZEL_ParticleSystemCtrl*(bool most)> make;
    DWORD quadPixels;
};

} // namespace

TEST_F(ParticleFillDeviceTest, ClassicLayersOfTheMostQuadsOfAHugeSizeDrawTheirBudgetOfWholeQuads)
{
    const HugeCase cases[] = {
        {"rays of light",
         [this](bool most) {
             auto* rays = new KR_RayOfLight();
             rays->quad.corners[1].value = D3DXVECTOR3(0, 8, 0);
             rays->quad.corners[2].value = D3DXVECTOR3(16, 0, 0);
             rays->quad.corners[3].value = D3DXVECTOR3(16, 8, 0);
             rays->rayCount.value = most ? 0x8000000Au : 1u; // read as huge: the most rays a batch holds
             rays->life.SetValue(20);
             rays->width.SetValue(kHugeSize); // a band across the picture, from its top to its bottom
             White(rays->settings, 1);
             return rays;
         },
         kPicturePixels},
        {"fountain",
         [this](bool most) {
             auto* fountain = new ZEL_FontainPtclSys();
             fountain->emitter.point.value = D3DXVECTOR3(8, 4, 0);
             fountain->launchSpeed.SetValue(1);
             fountain->distance.value = 10;
             fountain->rate.rate.SetValue(most ? 0xFFFFFFFFu : 5u);
             White(fountain->settings, kHugeSize);
             return fountain;
         },
         kTargetPixels},
        {"flight through space",
         [this](bool most) {
             auto* flight = new ZEL_ThroughSpaceCtrl();
             flight->emitter.counter.rate.SetValue(most ? 0xFFFFFFFFu : 10u);
             White(flight->settings, kHugeSize);
             return flight;
         },
         kTargetPixels},
    };
    Frame();
    const testsupport::CpuImage background = Image();
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZEL_ParticleSystemCtrl> few(c.make(false));
        Play(*few);
        const DWORD one = LayerSamples();
        EXPECT_GE(one, c.quadPixels) << "a few huge quads";
        std::unique_ptr<ZEL_ParticleSystemCtrl> most(c.make(true));
        ZEL_ParticleSystemMech* mech = Play(*most);
        ASSERT_EQ(mech->counts[0], static_cast<unsigned>(kMaxQuadsPerBuffer)) << "the most quads a batch holds";
        const DWORD samples = LayerSamples();
        EXPECT_LE(samples, kBudgetPixels) << "pixels covered";
        EXPECT_NEAR(static_cast<double>(samples) / c.quadPixels, static_cast<double>(kBudgetPixels) / c.quadPixels, 1.0)
            << "quads drawn";
        EXPECT_GT(testsupport::DifferingPixels(Image(), background, 0, 16, 128, 80, 16), 0) << "the quads show";
    }
}

// A quad counts the part of it on the target. A waving line a huge size wide draws its 100 segments across the
// picture, a column of the whole target each: one target in all. The most particles a batch holds, standing where a
// quarter of each lies on the target's corner, cover a third of the budget there and all draw.
TEST_F(ParticleFillDeviceTest, QuadsCountWhatOfThemLiesOnTheTargetAndAllDrawWithinTheBudget)
{
    ZEL_WavingLine line;
    line.start.value = D3DXVECTOR3(0, 4, 0);
    line.end.value = D3DXVECTOR3(16, 4, 0);
    line.width.SetValue(kHugeSize);
    White(line.line.settings, 1);
    ZEL_ParticleSystemMech* wave = Play(line);
    ASSERT_EQ(wave->counts[0], static_cast<unsigned>(ZEL_WavingLine::kSegments));
    EXPECT_NEAR(static_cast<double>(LayerSamples()), kTargetPixels, 96.0 * 2) << "the whole line";

    FixedParticles still;
    // Drawn a design pixel left of and below its point: about the target's top left corner.
    still.points.assign(kMaxQuadsPerBuffer, D3DXVECTOR3(1, -3, 0));
    White(still.settings, 1); // 8 x 8 screen pixels about the corner: 4 x 4 of them on the target
    ASSERT_EQ(Play(still)->counts[0], static_cast<unsigned>(kMaxQuadsPerBuffer));
    EXPECT_EQ(LayerSamples(), static_cast<DWORD>(kMaxQuadsPerBuffer) * 16) << "every particle";
}
