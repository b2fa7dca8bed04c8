// The demo project that the player embeds: the generated file read through the project loader, the player's
// embedded copy, its pictures decoded on the real device, and its slides drawn through the show as the player
// draws them (pictures between their bars, fades through black, cameras that move).
#include "tools/DemoProjectFixture.h"

#include "archive/ResourceModule.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "scene/KRW_Camera.h"
#include "scene/KR_ABObj.h"
#include "sound/KR_AudioFile.h"

#include <set>

namespace {

using namespace demotest;

struct CameraStop {
    float x, y; // fractions of the picture size
    float travelTime;
    unsigned zoomPercent;
};

struct ExpectedSlide {
    const wchar_t* name;
    float fadeIn, hold, fadeOut;
    const wchar_t* picture;
    unsigned width, height;
    int cameraMode;
    unsigned zoomPercent;
    std::vector<CameraStop> path;
};

const ExpectedSlide kSlides[] = {
    {L"Dusk", 1.5f, 9.0f, 1.5f, L"Demo\\dusk.png", 1280, 720, KRW_Camera::Still, 120, {}},
    {L"Nebula", 1.5f, 11.0f, 1.5f, L"Demo\\nebula.png", 1280, 720, KRW_Camera::RandomPan, 125, {}},
    {L"Lagoon", 1.5f, 12.0f, 1.5f, L"Demo\\lagoon.png", 1024, 768, KRW_Camera::AlongPath, 120,
     {{0.42f, 0.45f, 5.0f, 100}, {0.60f, 0.56f, 4.0f, 125}, {0.50f, 0.40f, 6.0f, 110}}},
    {L"Flight", 1.5f, 12.0f, 1.5f, L"Demo\\nebula.png", 1280, 720, KRW_Camera::Still, 100, {}},
};

TEST_F(DemoProjectTest, TheProjectOpensWithFourSlidesOfItsOwnPicturesAndCameras)
{
    testsupport::ArchiveReader header(bytes);
    std::wstring text;
    std::uint32_t value = 0;
    header.Buffer().ReadWString(text);
    header.Buffer().ReadUInt32(value);
    EXPECT_EQ(text, L"VLX v 5.0.0");
    EXPECT_EQ(value, 1u);

    Load(bytes.data(), bytes.size());
    ASSERT_TRUE(show);
    ASSERT_TRUE(document);
    EXPECT_EQ(CurrentDocument(), document.get());
    // The store files the pictures when it loads; their textures are made when a slide asks for them.
    for (const auto& [key, picture] : document->pictureRecords)
        EXPECT_TRUE(picture.textures.empty()) << "made when its slide is about to play";
    // The play list: our two tracks, their MP3 bytes stored in the project.
    ASSERT_EQ(show->playList.size(), 2u);
    const wchar_t* const tracks[] = {L"Demo\\evening.mp3", L"Demo\\morning.mp3"};
    for (std::size_t i = 0; i < 2; ++i) {
        const KR_AudioFile& track = *show->playList[i];
        EXPECT_EQ(track.name, tracks[i]);
        EXPECT_EQ(track.data.name, tracks[i]);
        EXPECT_EQ(track.volume.GetValue(), 100u);
        ASSERT_GT(track.data.Size(), 50000) << "about 15 s of music";
        const unsigned char* bytes = track.data.Data();
        const bool tagged = bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3';
        EXPECT_TRUE(tagged || (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0)) << "an MP3 stream";
    }
    // The families' slides follow the first four, each under a name of its own.
    ASSERT_GE(show->Slides().size(), std::size(kSlides));
    std::set<std::wstring> names;
    for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides())
        EXPECT_TRUE(names.insert(slide->name.GetValue()).second) << "two slides named " << slide->name.GetValue();
    for (std::size_t i = 0; i < std::size(kSlides); ++i) {
        const ExpectedSlide& expected = kSlides[i];
        SCOPED_TRACE(i);
        const KR_SlideContainer& slide = *show->Slides()[i];
        EXPECT_EQ(slide.name.GetValue(), expected.name);
        EXPECT_FLOAT_EQ(slide.FadeIn(), expected.fadeIn);
        EXPECT_FLOAT_EQ(slide.Hold(), expected.hold);
        EXPECT_FLOAT_EQ(slide.FadeOut(), expected.fadeOut);
        EXPECT_FALSE(slide.Stays());
        EXPECT_TRUE(slide.soundDescriptions.empty());
        if (i + 1 < std::size(kSlides)) {
            EXPECT_TRUE(slide.layerDescriptions.empty());
        } else {
            // The flight: one through-space layer drawn with the stored particle effect and its star picture.
            ASSERT_EQ(slide.layerDescriptions.size(), 1u);
            const auto* flight = dynamic_cast<const ZEL_ThroughSpaceCtrl*>(*slide.layerDescriptions.begin());
            ASSERT_NE(flight, nullptr);
            EXPECT_EQ(flight->settings.effectLink.Key(), ResourceKey(L"common_res.dll", 185));
            ASSERT_EQ(flight->settings.textureLink.value.links.size(), 1u);
            EXPECT_EQ(flight->settings.textureLink.value.links[0].key.name, L"Demo\\star.png");
            EXPECT_EQ(flight->settings.glowMode.GetValue(), 1);
            for (int id : {185, 202}) {
                const auto stored = document->storedResources.find(ResourceKey(L"common_res.dll", id));
                ASSERT_NE(stored, document->storedResources.end()) << id;
                ASSERT_FALSE(stored->second.empty());
                EXPECT_NE(stored->second.front().Data(), nullptr) << id;
            }
        }

        ASSERT_TRUE(slide.root);
        const KR_2D_Light& light = *slide.root;
        EXPECT_EQ(light.image.key.name, expected.picture);
        const KRW_Camera& camera = light.camera;
        EXPECT_EQ(camera.mode.GetValue(), expected.cameraMode);
        EXPECT_EQ(camera.zoom.GetValue(), expected.zoomPercent);
        EXPECT_EQ(camera.viewWidth.GetValue(), static_cast<unsigned>(expected.width * 0.8f));
        EXPECT_EQ(camera.viewHeight.GetValue(), static_cast<unsigned>(expected.height * 0.8f));
        ASSERT_EQ(camera.path.points.size(), expected.path.size());
        for (std::size_t p = 0; p < expected.path.size(); ++p) {
            const DX_CamPathPnt& point = *camera.path.points[p];
            EXPECT_FLOAT_EQ(point.value.x, expected.path[p].x * expected.width);
            EXPECT_FLOAT_EQ(point.value.y, expected.path[p].y * expected.height);
            EXPECT_FLOAT_EQ(point.travelTime.GetValue(), expected.path[p].travelTime);
            EXPECT_EQ(point.zoomPercent.GetValue(), expected.path[p].zoomPercent);
        }

        // The picture is stored in the project: filed when the store loaded, made a texture of its own size when
        // its slide asks for it.
        const auto record = document->pictureRecords.find(light.image.key);
        ASSERT_NE(record, document->pictureRecords.end());
        const PictureTextures& made = document->GetImageTexture(light.image.key);
        ASSERT_EQ(made.textures.size(), 1u);
        ASSERT_NE(made.textures[0], nullptr);
        EXPECT_EQ(made.width, expected.width);
        EXPECT_EQ(made.height, expected.height);
        EXPECT_TRUE(made.delays.empty());
    }
}

// The decoded textures are the pictures made for the demo: a dusk sky with its sun, a starry nebula, a lagoon
// bright in the middle and dark in the corners.
TEST_F(DemoProjectTest, EveryPictureDecodesOnTheDevice)
{
    Load(bytes.data(), bytes.size());
    ASSERT_TRUE(show);
    std::vector<CpuImage> images;
    for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides()) {
        ASSERT_TRUE(slide->root);
        const PictureTextures& record = document->GetImageTexture(slide->root->image.key);
        ASSERT_FALSE(record.textures.empty());
        images.push_back(testsupport::ReadTexture(device(), record.textures[0].Get()));
        ASSERT_FALSE(images.back().Empty());
    }
    const auto at = [&](std::size_t i, int x, int y) {
        return PictureAt(images[i], kSlides[i].width, kSlides[i].height, x, y);
    };
    const std::uint32_t sun = at(0, 860, 470), sky = at(0, 640, 8);
    EXPECT_GT(Channel(sun, 16), 230);
    EXPECT_GT(Channel(sun, 8), 180);
    EXPECT_GT(Channel(sky, 0), Channel(sky, 16)) << std::hex << sky; // navy at the top
    EXPECT_GT(Channel(sky, 0), 40);
    EXPECT_GT(LitShare(images[1], 0, 0, images[1].width, images[1].height), 0.5);
    const std::uint32_t centre = at(2, 512, 384), corner = at(2, 4, 4);
    EXPECT_GT(Channel(centre, 8), 180);
    EXPECT_GT(Channel(centre, 0), 160);
    EXPECT_LT(Brightest(corner), 80);
}

TEST_F(DemoProjectTest, ThePlayerEmbedsTheGeneratedProject)
{
    const std::wstring player = testsupport::UnixPathToWindows(VELMORA_PLAYER_FILE);
    HMODULE module = LoadLibraryExW(player.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const ResourceBytes embedded = FindResourceBytes(module, kProjectResourceId, QrnResourceType);
    ASSERT_TRUE(embedded);
    const auto* data = static_cast<const unsigned char*>(embedded.data);
    EXPECT_TRUE(Bytes(data, data + embedded.size) == bytes) << "the player embeds a stale project";
    Load(embedded.data, embedded.size);
    FreeLibrary(module);
    ASSERT_TRUE(show);
    EXPECT_GE(show->Slides().size(), std::size(kSlides));
}

// The first slide shows its picture at once, fitted between black bars, and its camera stands still; as it fades
// out the picture darkens, and the next slide starts from black.
TEST_F(DemoProjectTest, TheFirstSlideShowsItsPictureBetweenBarsThenFadesToBlack)
{
    Prepare();
    const float t0 = kStart;
    const CpuImage first = FrameAt(t0);
    ASSERT_EQ(CurrentIndex(), 0);
    // 1280 x 720 fitted into 640 x 400: 640 x 360, bars of 20 rows above and below.
    EXPECT_TRUE(AllBlack(first, 0, 0, kWidth, 18));
    EXPECT_TRUE(AllBlack(first, 0, 382, kWidth, kHeight));
    EXPECT_GT(LitShare(first, 0, 22, kWidth, 378), 0.95);
    // The picture itself: half its size, the sun at (860, 470) of the picture.
    const PictureTextures& shown = document->pictureRecords.at(show->CurrentSlide()->root->image.key);
    const CpuImage picture = testsupport::ReadTexture(device(), shown.textures[0].Get());
    for (const auto& [px, py] : {std::pair{860, 470}, std::pair{640, 40}, std::pair{200, 300}, std::pair{1100, 120}})
        EXPECT_PIXEL_NEAR(first, px / 2, 20 + py / 2, PictureAt(picture, 1280, 720, px, py), 24);

    const CpuImage later = FrameAt(t0 + 5.0f);
    EXPECT_LT(MeanDifference(first, later, 0, 0, kWidth, kHeight), 1.0) << "the still camera moved";

    // The slide started at t0 - 1.5 (no fade-in), so its fade-out runs from t0 + 9 to t0 + 10.5.
    const CpuImage fading = FrameAt(t0 + 10.0f);
    const std::uint32_t sunNow = fading.At(430, 255), sunBefore = first.At(430, 255);
    EXPECT_LT(Channel(sunNow, 16), Channel(sunBefore, 16) / 2);
    EXPECT_GT(Channel(sunNow, 16), Channel(sunBefore, 16) / 6);

    const CpuImage next = FrameAt(t0 + 10.55f);
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_TRUE(AllBlack(next, 0, 0, kWidth, kHeight));
}

// The second slide pans at random over its picture and the third travels along its camera path; the 4:3 picture
// sits between bars at the sides.
TEST_F(DemoProjectTest, TheCamerasOfTheOtherSlidesMove)
{
    Prepare();
    const float t0 = kStart;
    FrameAt(t0);
    const float secondStart = t0 + 10.55f;
    FrameAt(secondStart);
    ASSERT_EQ(CurrentIndex(), 1);
    const CpuImage panA = FrameAt(secondStart + 2.0f);
    EXPECT_TRUE(AllBlack(panA, 0, 0, kWidth, 18));
    EXPECT_TRUE(AllBlack(panA, 0, 382, kWidth, kHeight));
    EXPECT_GT(LitShare(panA, 0, 22, kWidth, 378), 0.5);
    // Moves last 5 to 7 s, with pauses of half a second between some of them.
    double moved = 0;
    for (float at = 3.0f; at < 12.5f; at += 1.0f)
        moved = std::max(moved, MeanDifference(panA, FrameAt(secondStart + at), 0, 22, kWidth, 378));
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_GT(moved, 3.0) << "the random pan stood still";

    // The second slide plays 14 s.
    const float thirdStart = secondStart + 14.05f;
    FrameAt(thirdStart);
    ASSERT_EQ(CurrentIndex(), 2);
    const CpuImage pathA = FrameAt(thirdStart + 2.0f);
    const CpuImage pathB = FrameAt(thirdStart + 4.0f);
    // 4:3 into 640 x 400: 533 x 400, bars of 53 columns at the sides.
    EXPECT_TRUE(AllBlack(pathA, 0, 0, 51, kHeight));
    EXPECT_TRUE(AllBlack(pathA, 589, 0, kWidth, kHeight));
    EXPECT_GT(LitShare(pathA, 56, 0, 584, kHeight), 0.95);
    EXPECT_GT(MeanDifference(pathA, pathB, 56, 0, 584, kHeight), 4.0) << "the path camera stood still";
}

// The flight stands still over the nebula while stars rush out of it towards the viewer, glowing blue.
TEST_F(DemoProjectTest, TheFlightSlideDrawsStarsRushingOverTheStillNebula)
{
    Prepare();
    const CpuImage a = GoToSlide(L"Flight", 3.0f);
    const CpuImage b = FrameAt(now + 0.5f);
    EXPECT_TRUE(AllBlack(a, 0, 0, kWidth, 18));
    EXPECT_TRUE(AllBlack(a, 0, 382, kWidth, kHeight));
    EXPECT_GT(MeanDifference(a, b, 0, 22, kWidth, 378), 1.0) << "the stars stood still";
    // The picture alone, as the still camera shows it, beside the frame with the layer.
    const CpuImage picture = CurrentPicture();
    int brighter = 0, samples = 0;
    for (int y = 30; y < 370; y += 4)
        for (int x = 8; x < kWidth - 8; x += 4, ++samples)
            brighter += Brightest(a.At(x, y)) > Brightest(PictureAt(picture, 1280, 720, 2 * x, 2 * (y - 20))) + 24;
    EXPECT_GT(brighter, samples / 200) << "no stars over the picture";
}

} // namespace
