// Fountain, burst and vortex layers on a real device over a grey picture, each through a device reset.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "support/AllocationCounter.h"

#include "effects/particle/ZEL_BurstPtclSys.h"
#include "effects/particle/ZEL_VortexPtclSys.h"

#include <gtest/gtest.h>

#include <functional>


namespace {

// Design pixel centres of the 16 x 8 picture: one design pixel is 8 x 8 screen pixels, 16 rows down.
struct DesignPoint {
    float x, y;
};

// SetUp files the picture under this key and White() asks for it by the same key, so the two must
// stay equal or the particles have no picture to draw.
const ResourceKey kWhitePicture{L"C:\\pictures\\white.png", 11};

class ParticleEffectsDeviceTest : public particletest::ParticleEffectDeviceTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the filing below needs its device and document.
        ParticleEffectDeviceTest::SetUp();
        // A fatal failure inside a called function only leaves that function, so it has to be
        // asked for here before the document is dereferenced.
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kWhitePicture, 1, 1, {0xFFFFFFFF},
                                 testsupport::Filed::AsPictureAndFrames);
    }
    // Screen pixels brighter than the grey picture (0x20) whose design point passes the test.
    int Lit(const std::function<bool(DesignPoint)>& where)
    {
        // The image is fetched once per call and not kept, so each call to Lit reflects the last
        // frame drawn.
        const testsupport::CpuImage image = Image();
        int lit = 0;
        // Rows 16 to 79 hold the picture, so y runs over 0 .. 8 in design pixels. Screen pixel
        // (20, 50) becomes (20.5 / 8, 34.5 / 8) = (2.56, 4.31).
        for (int y = 16; y < 80; ++y)
            for (int x = 0; x < 128; ++x)
                if (Channel(image.At(x, y), 8) > 0x60 && where(DesignPoint{(x + 0.5f) / 8.0f, (y - 16 + 0.5f) / 8.0f}))
                    ++lit;
        return lit;
    }
    // Compared with the count for a region, an equal result proves that no pixel outside that
    // region is lit.
    int LitAnywhere()
    {
        return Lit([](DesignPoint) { return true; });
    }
    // Goes before Add in each test. Pure white keeps the particles well above the 0x60 threshold
    // of Lit, which the grey background stays below.
    void White(ParticleSettings& settings)
    {
        Describe(settings, kWhitePicture, 1);
        settings.colour.colours.value = {0xFFFFFF};
    }
};

} // namespace

TEST_F(ParticleEffectsDeviceTest, AFountainDrawsAStreamFromItsEmitterAlongItsDirection)
{
    ZEL_FontainPtclSys fountain;
    White(fountain.settings);
    fountain.emitter.point.value = D3DXVECTOR3(2, 4, 0);
    fountain.launchSpeed.SetValue(1);  // 4 design pixels a second
    fountain.distance.value = 10;      // 2.5 s
    fountain.rate.rate.SetValue(500);  // 100 a second
    ZEL_ParticleSystemMech* mech = Add(fountain);
    // 100 a second living 2.5 s make about 250 particles. The check stands before the first
    // Update, so they can only come from the pre-warming.
    EXPECT_GT(mech->controller->particles.size(), 200u) << "pre-warmed";
    mech->Update(0.1f);
    Frame();
    // The emitter at (2, 4) and the end of the flight at x = 2 + 10 = 12 both lie inside this
    // window.
    const auto onTheStream = [](DesignPoint p) { return p.x > 1.5f && p.x < 14.5f && p.y > 3.0f && p.y < 7.0f; };
    const int stream = Lit(onTheStream);
    EXPECT_GT(stream, 8 * 8 * 6) << "a line at least eight design pixels long";
    EXPECT_EQ(LitAnywhere(), stream) << "nothing behind the emitter, beyond the distance or off the axis";

    // The particles must survive the loss of the device resources. Half the earlier count is
    // enough below, as the stream has moved on by then.
    ResetSlide();
    if (HasFatalFailure())
        return;
    mech->Update(0.2f);
    Frame();
    EXPECT_GT(Lit(onTheStream), stream / 2);
    EXPECT_EQ(LitAnywhere(), Lit(onTheStream));
}

TEST_F(ParticleEffectsDeviceTest, ABurstFiresARingOnceAndNothingAfterItsParticlesDie)
{
    ZEL_BurstPtclSys burst;
    White(burst.settings);
    burst.emitter.point.value = D3DXVECTOR3(8, 4, 0);
    burst.count.value = 60;
    burst.direction.spread.value = 360;
    burst.launchSpeed.SetValue(2);  // 8 design pixels a second
    burst.distance.value = 4;       // 0.5 s
    ZEL_ParticleSystemMech* mech = Add(burst);
    // The ring is fired by the first update instead, so the two updates below first create the
    // particles and then move them.
    EXPECT_TRUE(mech->controller->particles.empty()) << "a burst is not pre-warmed";
    mech->Update(0.1f);
    mech->Update(0.25f);
    Frame();
    // The flight ends 4 design pixels from the emitter, so a radius of 5.5 leaves room for the
    // size of the particles.
    const auto nearTheEmitter = [](DesignPoint p) {
        const float dx = p.x - 8.0f, dy = p.y - 4.0f;
        return dx * dx + dy * dy < 5.5f * 5.5f;
    };
    const auto atTheCentre = [](DesignPoint p) { return std::abs(p.x - 8.0f) < 0.4f && std::abs(p.y - 4.0f) < 0.4f; };
    const int ring = Lit(nearTheEmitter);
    EXPECT_GT(ring, 100);
    EXPECT_EQ(LitAnywhere(), ring);
    EXPECT_EQ(Lit(atTheCentre), 0) << "the particles have left the emitter";

    ResetSlide();
    if (HasFatalFailure())
        return;
    // The same time as the last update before the reset, so the ring should look as it did then.
    mech->Update(0.25f);
    Frame();
    EXPECT_GT(Lit(nearTheEmitter), ring / 2) << "drawn again after the reset";

    // The times run on to 1.05 while a particle lives 0.5 s, so the whole ring has died and a
    // second firing would still be visible.
    for (float t : {0.45f, 0.65f, 0.85f, 1.05f})
        mech->Update(t);
    Frame();
    EXPECT_EQ(LitAnywhere(), 0) << "all died and none fired again";
    EXPECT_EQ(mech->counts[0], 0u);
}

TEST_F(ParticleEffectsDeviceTest, AVortexSpiralsOutOfItsCentreOnlyWhenItSwirls)
{
    int offAxis[2] = {};
    int lit[2] = {};
    // The straight arm runs to the right from the centre at (8, 4). Leaving 2 design pixels free
    // on both sides of 4.5 excludes its full thickness.
    const auto awayFromTheArm = [](DesignPoint p) { return std::abs(p.y - 4.5f) > 2.0f; };
    for (int swirl : {0, 1}) {
        ZEL_VortexPtclSys vortex;
        White(vortex.settings);
        vortex.centre.point.value = D3DXVECTOR3(8, 4, 0);
        vortex.armCount.value = 1;
        vortex.radialSpeed.SetValue(1);  // 2 design pixels a second
        vortex.distance.value = 6;       // 3 s
        vortex.rate.rate.SetValue(250);  // 50 a second
        vortex.swirl.SetValue(swirl ? 100 : 0);
        // Without this the straight arm of the first pass would still be drawn in the second and
        // add to its counts.
        layers.clear();
        ZEL_ParticleSystemMech* mech = Add(vortex);
        mech->Update(0.1f);
        Frame();
        lit[swirl] = LitAnywhere();
        offAxis[swirl] = Lit(awayFromTheArm);
        // Only the spiral goes through the reset. Its earlier count is stored first, because the
        // check after the reset compares against it.
        if (swirl) {
            ResetSlide();
            if (HasFatalFailure())
                return;
            mech->Update(0.2f);
            Frame();
            EXPECT_GT(Lit(awayFromTheArm), offAxis[1] / 2) << "the spiral after the reset";
        }
    }
    EXPECT_GT(lit[0], 8 * 8 * 4);
    EXPECT_EQ(offAxis[0], 0) << "without swirl the arm is a straight line";
    EXPECT_GT(lit[1], 8 * 8 * 4);
    EXPECT_GT(offAxis[1], 8 * 8) << "the swirl turns the arm into a spiral";
}

// 4000 a second over 2.5 s settle at 10000 particles, and the tolerance of 300 is 3 % of that.
TEST_F(ParticleEffectsDeviceTest, ASteadyFrameOfAFountainOfTenThousandAllocatesNothing)
{
    ZEL_FontainPtclSys fountain;
    White(fountain.settings);
    fountain.emitter.point.value = D3DXVECTOR3(0, 4, 0);
    fountain.direction.spread.value = 60;
    fountain.launchSpeed.SetValue(1);
    fountain.distance.value = 10;        // 2.5 s
    fountain.rate.rate.SetValue(20000);  // 4000 a second
    ZEL_ParticleSystemMech* mech = Add(fountain);
    auto frame = LayerAloneFrames(*mech);
    // These frames let buffers grow to their working size and the count settle, so that the
    // measured frames show only the steady state.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_NEAR(static_cast<double>(mech->counts[0]), 10000.0, 300.0);
    testsupport::ExpectSteadyFramesAllocateNothing(frame, 0, 20);
}
