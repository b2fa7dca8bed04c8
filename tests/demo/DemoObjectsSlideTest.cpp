// The demo's 3D objects slide: butterflies flying over the lagoon and the clock in its top right corner.
#include "tools/DemoProjectFixture.h"

#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"

namespace {

using namespace demotest;

TEST_F(DemoProjectTest, TheButterfliesSlideShowsButterfliesAndTheClockOverTheLagoon)
{
    Prepare();
    const int index = SlideIndex(L"Butterflies");
    ASSERT_GE(index, 0);
    const CpuImage frame = GoToSlide(L"Butterflies", 3.0f);
    // Its layers are made now that it plays.
    const KR_SlideContainer& slide = *show->Slides()[static_cast<std::size_t>(index)];
    ASSERT_EQ(slide.layers.size(), 2u);
    for (int id : {6, 71, 72})
        EXPECT_NE(document->pictureRecords.find(ResourceKey(L"common_res.dll", id)), document->pictureRecords.end())
            << id;
    for (int id : {68, 69, 70})
        EXPECT_NE(document->storedResources.find(ResourceKey(L"common_res.dll", id)), document->storedResources.end())
            << id;

    const CpuImage picture = CurrentPicture();
    // 4:3 into 640 x 400: 533 x 400 from x = 53, 0.52 screen pixels a picture pixel.
    const double scale = 400.0 / 768.0;
    const auto screenX = [&](double px) { return static_cast<int>(53.0 + px * scale); };
    const auto screenY = [&](double py) { return static_cast<int>(py * scale); };
    const auto bare = [&](int x, int y) {
        return PictureAt(picture, 1024, 768, static_cast<int>((x - 53) / scale), static_cast<int>(y / scale));
    };
    // The dial: centred at (834, 180) of the picture, 260 across; cream between the hands' reach and the marks.
    const int cx = screenX(834), cy = screenY(180);
    for (const auto& [dx, dy] : {std::pair{-25, -25}, std::pair{25, 25}, std::pair{-25, 25}, std::pair{25, -25}}) {
        const std::uint32_t p = frame.At(cx + dx, cy + dy);
        const bool handOver = Brightest(p) < 80;
        if (!handOver) {
            EXPECT_GT(std::min({Channel(p, 16), Channel(p, 8), Channel(p, 0)}), 200) << std::hex << p;
        }
    }
    EXPECT_LT(Brightest(frame.At(cx, cy - 64)), 90) << "the dark rim at twelve";
    int dark = 0;
    for (int y = cy - 60; y <= cy + 60; ++y)
        for (int x = cx - 60; x <= cx + 60; ++x)
            dark += Brightest(frame.At(x, y)) < 60;
    EXPECT_GT(dark, 60) << "hands and marks";

    // Butterflies somewhere over the rest of the picture.
    int changed = 0;
    for (int y = 4; y < 396; y += 2)
        for (int x = 57; x < 583; x += 2) {
            if (std::abs(x - cx) < 72 && std::abs(y - cy) < 72)
                continue;
            changed += testsupport::ColorDistance(frame.At(x, y), bare(x, y)) > 60;
        }
    EXPECT_GT(changed, 40) << "no butterflies over the picture";
}

} // namespace
