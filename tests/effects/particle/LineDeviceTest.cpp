// The line layers, the Brownian animation and the fireflies on a real device over a grey picture: each kind's
// pixels, the multiplied strip, the composed picture reaching the back buffer, and a device reset.
#include "support/AllocationCounter.h"
#include "support/ClassicParticleDeviceTest.h"
#include "support/DocumentFixtures.h"

#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_WavingLine.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

constexpr unsigned long kRed = 0x0000FF;  // COLORREF

// The particles draw a white picture of one texel over a mid-grey picture.
class LineDeviceTest : public testsupport::ClassicParticleDeviceTest {
protected:
    LineDeviceTest() : ClassicParticleDeviceTest({0x808080, 1}) {}

    static void Describe(ParticleSettings& settings, unsigned long colour)
    {
        settings.textureLink.value.links.emplace_back();
        settings.textureLink.value.links.back().key = testsupport::kWhitePicture;
        settings.effectLink.key = testsupport::kParticleEffect;
        settings.colour.colours.value = {colour};
    }
    // A straight path along the picture's middle row from x0 to x1.
    static void MiddleRow(SplinePath& path, float x0, float x1)
    {
        path.AddPoint(D3DXVECTOR3(x0, 4.5f, 0), nullptr);
        path.AddPoint(D3DXVECTOR3(x1, 4.5f, 0), nullptr);
    }
    template <class T>
    static T& Controller(ZEL_ParticleSystemMech* mech)
    {
        return *static_cast<T*>(mech->controller);
    }
    // The red channel and the green channel at the middle of a design pixel.
    std::pair<int, int> RedGreen(const testsupport::CpuImage& image, float x, float y) const
    {
        const std::uint32_t c = image.At(ScreenX(x), ScreenY(y));
        return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF)};
    }
};

ZEL_GrovingLine GrowingLine()
{
    ZEL_GrovingLine line;
    line.width.SetValue(2);
    return line;
}

} // namespace

// Each kind over the grey picture: red where it draws (design x 8.5), grey where it does not.
TEST_F(LineDeviceTest, EveryKindDrawsOverThePicture)
{
    struct Case {
        const char* name;
        std::function<ZEL_ParticleSystemMech*()> make;
        float inside;   // design x drawn red
        float outside;  // design x left grey
    };
    const Case cases[] = {
        {"growing line",
         [&] {
             ZEL_GrovingLine line = GrowingLine();
             Describe(line.line.settings, kRed);
             MiddleRow(line.path, 1.5f, 15.5f);
             ZEL_ParticleSystemMech* mech = Add(line);
             mech->Update(0.1f);
             return mech;
         },
         8.5f, 0.5f},
        {"sliding line",
         [&] {
             ZEL_SlidingLine line;
             line.width.SetValue(2);
             Describe(line.line.settings, kRed);
             MiddleRow(line.path, 1.5f, 15.5f);
             ZEL_ParticleSystemMech* mech = Add(line);
             Controller<ZEL_SlidingLine>(mech).BuildVisibleLine(4.0f, 10.0f, 0.0f);  // x 5.5 to 11.5
             return mech;
         },
         8.5f, 13.5f},
        {"shooting line",
         [&] {
             ZEL_ShootingLine line;
             line.width.SetValue(2);
             line.travelSpeed.SetValue(50);
             line.tailLength.value = 6;
             line.counter.shortest.value = line.counter.longest.value = 100.0f;
             Describe(line.line.settings, kRed);
             MiddleRow(line.path, 0.5f, 15.5f);
             ZEL_ParticleSystemMech* mech = Add(line);
             ZEL_ShootingLine& shooting = Controller<ZEL_ShootingLine>(mech);
             shooting.particles.Clear();
             shooting.traces.clear();
             shooting.counter.next = shooting.counter.elapsed;  // the pre-run took the first shot: one more now
             shooting.Emit(0.01f, shooting.particles);
             mech->Update(0.1f);
             mech->Update(0.2f);  // the front 10 along, the back 4: x 4.5 to 10.5
             EXPECT_EQ(shooting.traces.size(), 1u);
             return mech;
         },
         8.5f, 12.5f},
        {"waving line",
         [&] {
             ZEL_WavingLine line;
             line.width.SetValue(2);
             line.start.value = D3DXVECTOR3(1.5f, 4.5f, 0);
             line.end.value = D3DXVECTOR3(10.5f, 4.5f, 0);
             Describe(line.line.settings, kRed);
             ZEL_ParticleSystemMech* mech = Add(line);
             mech->Update(0.1f);
             EXPECT_EQ(mech->counts[0], 100u) << "amplitude 0: the whole straight length";
             return mech;
         },
         8.5f, 12.5f},
        {"Brownian animation",
         [&] {
             ZEL_BrownAnimation swarm;
             swarm.count.value = 5;
             swarm.speedFactor.SetValue(0);  // standing still
             swarm.area.region.SetRect(1, 1, D3DXVECTOR3(8.5f, 4.5f, 0));
             swarm.settings.size.value = 400;  // quads of 4 x 4
             Describe(swarm.settings, kRed);
             ZEL_ParticleSystemMech* mech = Add(swarm);
             mech->Update(0.1f);
             EXPECT_EQ(mech->counts[0], 5u);
             return mech;
         },
         8.5f, 13.5f},
        {"fireflies",
         [&] {
             ZEL_Firefly flies;
             flies.count.value = 5;
             flies.speedFactor.SetValue(0);
             flies.area.region.SetRect(1, 1, D3DXVECTOR3(8.5f, 4.5f, 0));
             flies.settings.size.value = 4;
             Describe(flies.settings, kRed);
             Describe(flies.trail.settings, kRed);
             ZEL_ParticleSystemMech* mech = Add(flies);
             mech->Update(0.1f);
             EXPECT_EQ(mech->counts[1], 5u);
             return mech;
         },
         8.5f, 13.5f},
    };
    for (const Case& c : cases) {
        layers.clear();
        c.make();
        Frame();
        EXPECT_EQ(composedLeft, 0) << c.name;
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, ScreenX(c.inside), ScreenY(4.5f), 0xFF0000, 8) << c.name;
        EXPECT_PIXEL_NEAR(image, ScreenX(c.outside), ScreenY(4.5f), 0x808080, 8) << c.name;
        EXPECT_PIXEL_NEAR(image, ScreenX(8.5f), ScreenY(0.5f), 0x808080, 8) << c.name;
    }
}

// A multiplied strip darkens the picture under it by its colour and leaves the rest; the composed picture it asks
// for is composed, alone and with a glow over the composed picture, and the slide reaches the back buffer.
TEST_F(LineDeviceTest, AMultipliedStripDarkensThePictureAndTheSlideReachesTheBackBuffer)
{
    for (int glow : {0, 2}) {
        layers.clear();
        ZEL_GrovingLine line = GrowingLine();
        Describe(line.line.settings, 0x000080);  // half red
        line.line.settings.blendMode.value = 1;
        line.line.settings.glowMode.value = glow;
        line.line.settings.glowColour.value = 0x000000;
        line.line.settings.glowBrightness.SetValue(0);
        MiddleRow(line.path, 1.5f, 15.5f);
        ZEL_ParticleSystemMech* mech = Add(line);
        mech->Update(0.1f);
        EXPECT_EQ(mech->NeedsComposedPicture(), glow == 2 ? 2 : 1);
        Frame();
        EXPECT_EQ(composedLeft, 0) << glow;
        const testsupport::CpuImage image = Image();
        const auto strip = RedGreen(image, 8.5f, 4.5f);
        EXPECT_NEAR(strip.first, 0x40, 8) << "grey 0x80 times half red, glow " << glow;
        EXPECT_NEAR(strip.second, 0, 8) << "times no green";
        EXPECT_PIXEL_NEAR(image, ScreenX(8.5f), ScreenY(0.5f), 0x808080, 8) << "the picture, not a white frame";
        EXPECT_PIXEL_NEAR(image, ScreenX(0.5f), ScreenY(4.5f), 0x808080, 8);
    }
}

// The strip's picture repeats along its length, one copy per width x aspect design pixels: a picture red above
// and green below, on a strip 2 wide, turns red, green, red... every design pixel, to the line's far end.
TEST_F(LineDeviceTest, AStripRepeatsItsPictureAlongItsLength)
{
    const ResourceKey striped{L"C:\\pictures\\striped.png", 13};
    testsupport::FilePicture(device(), *document, striped, 2, 2, {testsupport::Texels(1, 2, {0xFFFF0000, 0xFF00FF00})},
                             testsupport::Filed::AsPictureAndFrames);
    struct Case {
        const char* name;
        std::function<void()> make;
        float headX;   // where v is 0: v = |x - headX| / 2
    };
    const Case cases[] = {
        {"sliding line",
         [&] {
             ZEL_SlidingLine line;
             line.width.SetValue(2);
             Describe(line.line.settings, 0xFFFFFF);
             line.line.settings.textureLink.value.links.back().key = striped;
             MiddleRow(line.path, 1.5f, 15.5f);
             Controller<ZEL_SlidingLine>(Add(line)).BuildVisibleLine(0.0f, 14.0f, 0.0f);
         },
         15.5f},
        {"waving line",
         [&] {
             ZEL_WavingLine wave;
             wave.width.SetValue(2);
             wave.start.value = D3DXVECTOR3(1.5f, 4.5f, 0);
             wave.end.value = D3DXVECTOR3(15.5f, 4.5f, 0);
             Describe(wave.line.settings, 0xFFFFFF);
             wave.line.settings.textureLink.value.links.back().key = striped;
             Add(wave)->Update(0.1f);
         },
         1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        c.make();
        Frame();
        const testsupport::CpuImage image = Image();
        for (float v : {0.25f, 0.75f, 2.25f, 2.75f, 5.25f, 5.75f}) {
            const float x = c.headX < 8.0f ? c.headX + 2.0f * v : c.headX - 2.0f * v;
            const bool red = v - static_cast<float>(static_cast<int>(v)) < 0.5f;
            const auto [r, g] = RedGreen(image, x, 4.5f);
            EXPECT_GT(red ? r : g, 0xC0) << "v " << v << " at design x " << x;
            EXPECT_LT(red ? g : r, 0x40) << "v " << v << " at design x " << x;
        }
    }
}

// Shown particles ride at the head of a growing line in batch 1.
TEST_F(LineDeviceTest, AShownHeadParticleRidesAtTheLinesEnd)
{
    ZEL_GrovingLine line = GrowingLine();
    Describe(line.line.settings, kRed);
    Describe(line.settings, 0xFF0000);  // blue
    line.settings.size.value = 2;
    line.showParticles.value = 1;
    line.along.value = 1.0f;  // one design pixel beyond the end
    MiddleRow(line.path, 1.5f, 10.5f);
    ZEL_ParticleSystemMech* mech = Add(line);
    mech->Update(0.1f);
    EXPECT_EQ(mech->counts[1], 1u);
    Frame();
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, ScreenX(5.5f), ScreenY(4.5f), 0xFF0000, 8) << "the strip";
    // Drawn one pixel along (0, 1) and one along (-1, 0) from its place (the engine's drawn centre): about
    // (10.5, 5.5), 2 x 2 design pixels.
    EXPECT_PIXEL_NEAR(image, ScreenX(10.7f), ScreenY(5.5f), 0x0000FF, 8) << "the head particle";
    EXPECT_PIXEL_NEAR(image, ScreenX(13.5f), ScreenY(4.5f), 0x808080, 8);
}

TEST_F(LineDeviceTest, AMultipliedLineAndFirefliesSurviveADeviceReset)
{
    ZEL_GrovingLine line = GrowingLine();
    Describe(line.line.settings, 0x000080);
    line.line.settings.blendMode.value = 1;
    MiddleRow(line.path, 1.5f, 15.5f);
    ZEL_ParticleSystemMech* lineMech = Add(line);
    ZEL_Firefly flies;
    flies.count.value = 3;
    flies.speedFactor.SetValue(0);
    flies.area.region.SetRect(1, 1, D3DXVECTOR3(4.5f, 2.5f, 0));
    flies.settings.size.value = 2;
    flies.settings.glowMode.value = 1;
    Describe(flies.settings, kRed);
    Describe(flies.trail.settings, kRed);
    ZEL_ParticleSystemMech* flyMech = Add(flies);
    auto frame = [&](float t) {
        lineMech->Update(t);
        flyMech->Update(t);
        Frame();
        EXPECT_EQ(composedLeft, 0);
        const testsupport::CpuImage image = Image();
        EXPECT_NEAR(RedGreen(image, 8.5f, 4.5f).first, 0x40, 8) << "the multiplied strip";
        EXPECT_PIXEL_NEAR(image, ScreenX(3.9f), ScreenY(3.1f), 0xFF0000, 8) << "a firefly";
    };
    frame(0.1f);

    ResetSlide();
    frame(0.2f);
}

// A Brownian swarm and fireflies turning home in 0.02 s, stepped at 20 frames a second for 20 s: both stay on the
// picture about their areas (within two design pixels: a step's and a turn's travel and their quads' size), and
// nothing of them is drawn anywhere else.
TEST_F(LineDeviceTest, AtTwentyFramesASecondTheSwarmsStayInTheirArea)
{
    ZEL_BrownAnimation swarm;
    swarm.count.value = 12;
    swarm.speedFactor.SetValue(1); // 3 to 4 design pixels a second
    swarm.area.region.SetRect(2, 2, D3DXVECTOR3(4, 4, 0));
    swarm.settings.size.value = 100; // quads of 1 x 1
    Describe(swarm.settings, kRed);
    ZEL_Firefly flies;
    flies.count.value = 12;
    flies.speedFactor.SetValue(1);
    flies.area.region.SetRect(2, 2, D3DXVECTOR3(12, 4, 0));
    flies.settings.size.value = 1;
    Describe(flies.settings, kRed);
    Describe(flies.trail.settings, kRed);
    ZEL_ParticleSystemMech* swarmMech = Add(swarm);
    ZEL_ParticleSystemMech* flyMech = Add(flies);
    for (int frame = 1; frame <= 400; ++frame) {
        const float t = static_cast<float>(frame) * 0.05f;
        swarmMech->Update(t);
        flyMech->Update(t);
        if (frame % 100 != 0)
            continue;
        Frame();
        const testsupport::CpuImage image = Image();
        int swarmShown = 0, fliesShown = 0, strays = 0;
        for (int y = ScreenY(0); y < ScreenY(8); ++y)
            for (int x = 0; x < ScreenX(16); ++x) {
                if (testsupport::ColorDistance(image.At(x, y), 0x808080) <= 24)
                    continue;
                const float dx = static_cast<float>(x) / 8.0f, dy = static_cast<float>(y - ScreenY(0)) / 8.0f;
                const bool nearSwarm = std::fabs(dx - 4) <= 3 && std::fabs(dy - 4) <= 3;
                const bool nearFlies = std::fabs(dx - 12) <= 3 && std::fabs(dy - 4) <= 3;
                swarmShown += nearSwarm;
                fliesShown += nearFlies;
                strays += !nearSwarm && !nearFlies;
            }
        EXPECT_GT(swarmShown, 0) << "the swarm at " << t << " s";
        EXPECT_GT(fliesShown, 0) << "the fireflies at " << t << " s";
        EXPECT_EQ(strays, 0) << "pixels drawn away from both areas at " << t << " s";
        if (HasFailure()) {
            testsupport::SaveFailureImage(image);
            break;
        }
    }
}

// Steady frames of a growing line (its head restarted every frame), a waving line, shooting lines and fireflies
// with trails update and draw without allocating.
TEST_F(LineDeviceTest, SteadyFramesOfEveryKindAllocateNothing)
{
    ZEL_GrovingLine growing = GrowingLine();
    Describe(growing.line.settings, kRed);
    growing.line.settings.blendMode.value = 1;
    MiddleRow(growing.path, 1.5f, 15.5f);
    ZEL_WavingLine waving;
    waving.width.SetValue(2);
    waving.amplitude.value = 2;
    waving.start.value = D3DXVECTOR3(1.5f, 2.5f, 0);
    waving.end.value = D3DXVECTOR3(10.5f, 2.5f, 0);
    Describe(waving.line.settings, kRed);
    ZEL_ShootingLine shooting;
    shooting.width.SetValue(2);
    shooting.travelSpeed.SetValue(30);
    shooting.tailLength.value = 4;
    shooting.counter.shortest.value = shooting.counter.longest.value = 1000.0f;
    Describe(shooting.line.settings, kRed);
    MiddleRow(shooting.path, 0.5f, 15.5f);
    ZEL_Firefly flies;
    flies.count.value = 20;
    flies.area.region.SetRect(8, 4, D3DXVECTOR3(8, 4, 0));
    flies.settings.size.value = 1;
    flies.trail.lifetime.SetValue(50);
    Describe(flies.settings, kRed);
    Describe(flies.trail.settings, kRed);
    for (ZEL_ParticleSystemCtrl* description :
         std::initializer_list<ZEL_ParticleSystemCtrl*>{&growing, &waving, &shooting, &flies})
        Add(*description);
    float t = 0.0f;
    auto frame = [&] {
        t += 0.02f;
        for (auto& layer : layers)
            layer->Update(t);
        Frame();
    };
    testsupport::ExpectSteadyFramesAllocateNothing(frame, 100, 10);
}
