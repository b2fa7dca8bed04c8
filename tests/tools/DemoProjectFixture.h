#pragma once
// The demo project as the player loads it, for the tests of its slides: the generated file read through the project
// loader on a 640 x 400 unit, the show moved on frame by frame as the player's loop does, and read-back helpers.
// A family's slide test finds its slide by name (GoToSlide) and compares frames with the bare picture.
#include "support/DeviceFixture.h"
#include "support/MemoryWriteStream.h"
#include "support/TestPaths.h"

#include "archive/document/KR_DocResManager.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace demotest {

using Bytes = std::vector<unsigned char>;
using testsupport::CpuImage;

inline Bytes ProjectFile(const char* path)
{
    std::ifstream file(std::filesystem::path(testsupport::UnixPathToWindows(path)), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline Bytes GeneratedProject()
{
    return ProjectFile(VELMORA_DEMO_PROJECT_FILE);
}

// The catalogue show (tools/mkproject --catalogue).
inline Bytes CatalogueProject()
{
    return ProjectFile(VELMORA_CATALOGUE_FILE);
}

inline int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
inline int Brightest(std::uint32_t argb) { return std::max({Channel(argb, 16), Channel(argb, 8), Channel(argb, 0)}); }

// How many pixels of the rectangle (clipped to the image) are clearly brighter in the image than in the bare frame.
inline int Brighter(const CpuImage& image, const CpuImage& bare, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
            count += Brightest(image.At(x, y)) > Brightest(bare.At(x, y)) + 40;
    return count;
}

// The texel of a texture read back at a point of its picture (the device may have scaled the picture up to a power
// of two).
inline std::uint32_t PictureAt(const CpuImage& texture, unsigned pictureWidth, unsigned pictureHeight, int x, int y)
{
    return texture.At(static_cast<int>(static_cast<long long>(x) * texture.width / pictureWidth),
                      static_cast<int>(static_cast<long long>(y) * texture.height / pictureHeight));
}

// Mean of the largest channel difference over a rectangle of two images of the same size.
inline double MeanDifference(const CpuImage& a, const CpuImage& b, int left, int top, int right, int bottom)
{
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            sum += testsupport::ColorDistance(a.At(x, y), b.At(x, y));
    return sum / ((right - left) * (bottom - top));
}

// Every pixel of the rectangle black; the first one that is not is reported.
inline ::testing::AssertionResult AllBlack(const CpuImage& image, int left, int top, int right, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (Brightest(image.At(x, y)) > 6) {
                testsupport::SaveFailureImage(image, "bars");
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << image.At(x, y);
            }
    return ::testing::AssertionSuccess();
}

// The share of the rectangle's pixels that differ by more than 8 in a channel.
inline double ChangedShare(const CpuImage& a, const CpuImage& b, int left, int top, int right, int bottom)
{
    return static_cast<double>(testsupport::DifferingPixels(a, b, left, top, right, bottom, 8)) /
           ((right - left) * (bottom - top));
}

// The share of the rectangle's pixels that are clearly lit.
inline double LitShare(const CpuImage& image, int left, int top, int right, int bottom)
{
    int lit = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            lit += Brightest(image.At(x, y)) > 12;
    return static_cast<double>(lit) / ((right - left) * (bottom - top));
}

// A 16:10 unit: the 16:9 pictures fit between bars above and below, the 4:3 one between bars at the sides.
class DemoProjectTest : public testsupport::DeviceTest {
protected:
    static constexpr int kWidth = 640, kHeight = 400;
    static constexpr float kStart = 20.0f;  // the show time of the first frame
    int TargetWidth() const override { return kWidth; }
    int TargetHeight() const override { return kHeight; }

    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(AllocateRenderContextSlot());
        CurrentDevice = device();
        BackBufferWidth = kWidth;
        BackBufferHeight = kHeight;
        OffscreenFactor = 3;
        SetCurrentRenderContext(&context);
        bytes = GeneratedProject();
        ASSERT_FALSE(bytes.empty()) << "no generated project at " << VELMORA_DEMO_PROJECT_FILE;
    }
    void TearDown() override
    {
        show.reset();
        SetCurrentDocument(nullptr);
        document.reset();
        SetCurrentRenderContext(nullptr);
        CurrentDevice = nullptr;
        DeviceTest::TearDown();
    }

    void Load(const void* data, std::size_t size) { show = LoadProjectBytes(data, size, document); }

    // As a render unit prepares a loaded show: the picture position "fit" for every slide, whose runtime objects
    // the show makes when the slide is about to play.
    void Prepare()
    {
        Load(bytes.data(), bytes.size());
        ASSERT_TRUE(show);
        for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides())
            slide->SetPictureMode(1);
    }

    // Moves the show on to time t in equal frames at most 0.1 s apart, as the player's loop does. (Frame times
    // between the ones a test names never land on a slide's end.)
    void FrameMove(float t)
    {
        if (show->CurrentSlide() == nullptr)
            show->FrameMove(now = t);
        const float from = now;
        const int steps = std::max(1, static_cast<int>(std::ceil((t - from) / 0.1f)));
        for (int k = 1; k < steps; ++k)
            show->FrameMove(from + (t - from) * static_cast<float>(k) / static_cast<float>(steps));
        show->FrameMove(now = t);
    }

    // Moves the show on to time t, then draws one frame and reads it back.
    CpuImage FrameAt(float t)
    {
        FrameMove(t);
        EXPECT_EQ(device()->BeginScene(), D3D_OK);
        show->Render();
        device()->EndScene();
        return testsupport::ReadBackBuffer(device());
    }

    // Only the current slide's layer at the index enabled (none for -1).
    void EnableOnly(int index)
    {
        std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
        for (std::size_t i = 0; i < layers.size(); ++i)
            layers[i]->SetEnabled(static_cast<int>(i) == index);
    }

    int CurrentIndex() const
    {
        for (std::size_t i = 0; i < show->Slides().size(); ++i)
            if (show->Slides()[i].Get() == show->CurrentSlide())
                return static_cast<int>(i);
        return -1;
    }

    int SlideIndex(const std::wstring& name) const
    {
        for (std::size_t i = 0; i < show->Slides().size(); ++i)
            if (show->Slides()[i]->name.GetValue() == name)
                return static_cast<int>(i);
        return -1;
    }

    // Plays the prepared show from its start (the first frame at kStart) in frames of 0.05 s until the named slide
    // starts, then on to secondsIn into it (its fade-in included), and returns that frame. Frames before it are
    // moved, not drawn.
    CpuImage GoToSlide(const std::wstring& name, float secondsIn)
    {
        const int index = SlideIndex(name);
        EXPECT_GE(index, 0) << "no slide named that";
        if (show->CurrentSlide() == nullptr)
            FrameMove(kStart);
        for (int frame = 0; CurrentIndex() != index && frame < 20 * 60 * 30; ++frame)
            FrameMove(now + 0.05f);
        EXPECT_EQ(CurrentIndex(), index);
        return FrameAt(now + secondsIn);
    }

    // The current slide's picture as its texture holds it (the device may have scaled it to a power of two).
    CpuImage CurrentPicture()
    {
        const PictureTextures& shown = document->pictureRecords.at(show->CurrentSlide()->root->image.key);
        return testsupport::ReadTexture(device(), shown.textures[0].Get());
    }

    // The frame with the current slide's bare 1280 x 720 picture where the unit shows it: 16:9 fitted into
    // 640 x 400 from y = 20.
    CpuImage BareWidePicture(const CpuImage& frame)
    {
        const CpuImage texture = CurrentPicture();
        CpuImage bare = frame;
        for (int y = 20; y < 380; ++y)
            for (int x = 0; x < kWidth; ++x)
                bare.pixels[static_cast<std::size_t>(y) * bare.width + x] =
                    PictureAt(texture, 1280, 720, x * 2, (y - 20) * 2);
        return bare;
    }

    // The current frame again with the slide's layers switched off, then on again.
    CpuImage WithoutLayers()
    {
        KR_SlideContainer* slide = show->CurrentSlide();
        for (KR_SafePtr<KR_ABObj>& layer : slide->layers)
            layer->SetEnabled(0);
        CpuImage bare = FrameAt(now);
        for (KR_SafePtr<KR_ABObj>& layer : slide->layers)
            layer->SetEnabled(1);
        return bare;
    }

    RenderContext context;
    Bytes bytes;
    std::unique_ptr<KR_DocResManager> document;
    std::unique_ptr<KR_SlideShow_Light> show;
    float now = 0.0f;
};

} // namespace demotest
