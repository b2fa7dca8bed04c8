// The matrix code light on the device: glyph columns drawn from the glyph strip over a black target, glyphs that
// are not drawn when asked so, a real device reset, and steady frames that allocate nothing.
#include "effects/lights/KR_MatrixCodeLight.h"

#include "LightDeviceFixture.h"

namespace {

using namespace lighttest;

class MatrixCodeDeviceTest : public LightDeviceTest {
protected:
    // The glyph strip is the test picture (16 x 8: two glyphs, the top one red, dark red, green, dark green);
    // white glyphs with a dense rain and no picture behind them.
    KR_MatrixCodeLight& MakeRain(int overLayers)
    {
        KR_MatrixCodeLight& rain = Make<KR_MatrixCodeLight>();
        rain.glyphImage.key = ResourceKey(L"", 5);
        rain.cellSize.value = 1;
        rain.density.value = 100;
        rain.backgroundMode.value = 2;
        rain.headColour.value = 0xFFFFFF;
        rain.trailColour.value = 0xFFFFFF;
        rain.glyphsOverLayers.value = overLayers;
        return rain;
    }

    int LitPixels(int frames, float start)
    {
        for (int i = 0; i < frames; ++i) {
            device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            Frame(start + 0.02f * i);
        }
        const testsupport::CpuImage image = Image();
        int lit = 0;
        for (std::uint32_t p : image.pixels)
            lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
};

TEST_F(MatrixCodeDeviceTest, GlyphColumnsRainOverTheTargetAndSurviveAReset)
{
    for (int overLayers : {0, 1}) {
        SCOPED_TRACE(overLayers);
        KR_MatrixCodeLight& rain = MakeRain(overLayers);
        std::srand(7);
        StartSlide();
        EXPECT_EQ(rain.settings.glyphCount, 2);
        EXPECT_EQ(rain.batch.quadCount, 17 * 9);
        EXPECT_GT(LitPixels(30, 0.0f), 400) << "glyphs fill a good part of the 128 x 64 picture";

        ResetAndRestart();
        EXPECT_GT(LitPixels(30, 1.0f), 400);
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 64, 4, kBlack, 0) << "the border bars";
    }
}

TEST_F(MatrixCodeDeviceTest, GlyphsOverLayersTwoDrawsNoneAndSteadyFramesAllocateNothing)
{
    MakeRain(2);
    StartSlide();
    EXPECT_EQ(LitPixels(30, 0.0f), 0);

    MakeRain(0);
    StartSlide();
    LitPixels(5, 0.0f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.2f + 0.02f * i); }, 0, 5);
}

} // namespace
