// The catalogue's 2D lights as the player draws them: the plain light shows the picture over the whole frame, and
// each other light, the scene renderer of a slide of its own over the same picture, changes it where it shows and
// nowhere else.
#include "CatalogueSlideFixture.h"

#include <iterator>

namespace {

using namespace demotest;

constexpr UnitBox kFrame{0, 0, 640, 400};

struct Place {
    const wchar_t* slide;
    LayerPlace place;
};

class CatalogueLightsTest : public CatalogueSlideTest {};

TEST_F(CatalogueLightsTest, EachLightShowsInItsPlace)
{
    // The plain light of the slide before the lights, its layers off: the picture over the whole frame.
    GoToSlide(L"Catalogue: swarms", 2.0f);
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    {
        SCOPED_TRACE("KR_2D_Light, the picture over the whole frame");
        const CpuImage texture = CurrentPicture();
        CpuImage picture = bare;
        for (int y = 0; y < kFrame.bottom; ++y)
            for (int x = 0; x < kFrame.right; ++x)
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                    PictureAt(texture, 320, 200, x / 2, y / 2);
        EXPECT_LT(ChangedIn(bare, picture, kFrame), kFrame.right * kFrame.bottom / 50)
            << testsupport::SaveFailureImage(bare, "plain") << " against " << testsupport::SaveFailureImage(picture);
    }

    // Each light 1.5 s into its slide, its last second drawn (the code and the water move on with each frame).
    const Place places[] = {
        {L"Catalogue: FakeLake2D",
         {"FakeLake2D, the lower 0.375 of the picture a lake under its shore band",
          {0, 250, 640, 400},
          {0, 236, 640, 400},
          30000}},
        {L"Catalogue: FakeUndervater", {"FakeUndervater, the whole slide under water", kFrame, kFrame, 8000}},
        {L"Catalogue: KR_FlameLight",
         {"KR_FlameLight, flames over the lowest 0.65 of the picture", {0, 140, 640, 400}, {0, 120, 640, 400}, 25000}},
        {L"Catalogue: KR_GlassBallLight",
         {"KR_GlassBallLight, the slide in a ball before a black backdrop", kFrame, kFrame, 100000}},
        {L"Catalogue: KR_MatrixCodeLight",
         {"KR_MatrixCodeLight, glyphs raining over the picture", kFrame, kFrame, 40000}},
        {L"Catalogue: KR_WaterRingLight",
         {"KR_WaterRingLight, drops ringing the water over the picture", kFrame, kFrame, 10000}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.place.what);
        GoToSlide(place.slide, 0.5f);
        CpuImage image;
        for (int frame = 0; frame < 20; ++frame)
            image = FrameAt(now + 0.05f);
        ExpectShownIn(image, bare, place.place);
    }
}

} // namespace
