#include "SlideTestSupport.h"

#include "support/AllocationCounter.h"
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "archive/document/ResourceCache.h"
#include "support/CpuImage.h"
#include "support/TestPaths.h"
#include "render/PingPongTarget.h"
#include "render/ZEL_LosableObj.h"
#include "render/RenderContext.h"
#include "render/ScreenQuad.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <vector>

using namespace scenetest;

namespace {

TEST(SlideShowTiming, OverlayAlphaFadesThroughBlackAroundTheHold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float elapsed, fadeIn, hold, fadeOut;
        bool stays;
        float alpha;
    } cases[] = {
        {0.0f, 1.0f, 10.0f, 1.0f, false, 1.0f},   {0.25f, 1.0f, 10.0f, 1.0f, false, 0.75f},
        {1.0f, 1.0f, 10.0f, 1.0f, false, 0.0f},   {11.0f, 1.0f, 10.0f, 1.0f, false, 0.0f},
        {11.5f, 1.0f, 10.0f, 1.0f, false, 0.5f},  {12.0f, 1.0f, 10.0f, 1.0f, false, 1.0f},
        {11.5f, 1.0f, 10.0f, 1.0f, true, 0.0f},   {500.0f, 1.0f, 10.0f, 1.0f, true, 0.0f},
        {-2.0f, 1.0f, 10.0f, 1.0f, false, 1.0f},  // time before the slide's start stays black, not beyond
        {0.0f, 0.0f, 10.0f, 1.0f, false, 0.0f},   // no fade-in: no dark frame
        {-1.0f, 0.0f, 10.0f, 1.0f, false, 0.0f},  {10.5f, 0.0f, 10.0f, 0.0f, false, 1.0f},
        {0.5f, 0.0f, 0.0f, 0.0f, false, 1.0f},    {0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f},
        {1.0f, nan, 10.0f, 1.0f, false, 0.0f},    {11.5f, 1.0f, nan, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " " << c.fadeIn << " " << c.hold << " " << c.fadeOut);
        const float alpha = KR_SlideShow_Light::OverlayAlpha(c.elapsed, c.fadeIn, c.hold, c.fadeOut, c.stays);
        EXPECT_FALSE(std::isnan(alpha));
        EXPECT_FLOAT_EQ(alpha, c.alpha);
    }
}

TEST(SlideShowTiming, SlideEndsStrictlyAfterItsTimesUnlessItStays)
{
    EXPECT_FALSE(KR_SlideShow_Light::SlideEnded(12.0f, 1.0f, 10.0f, 1.0f, false));
    EXPECT_TRUE(KR_SlideShow_Light::SlideEnded(12.01f, 1.0f, 10.0f, 1.0f, false));
    EXPECT_FALSE(KR_SlideShow_Light::SlideEnded(1e6f, 1.0f, 10.0f, 1.0f, true));
    EXPECT_FALSE(KR_SlideShow_Light::SlideEnded(0.0f, 0.0f, 0.0f, 0.0f, false));
    EXPECT_TRUE(KR_SlideShow_Light::SlideEnded(0.001f, 0.0f, 0.0f, 0.0f, false));
}

class SlideShowTest : public SlideDeviceTest {
protected:
    // A show of made slides, as a unit holds it after loading.
    void AddSlide(KR_SlideContainer* slide)
    {
        slide->CreateRuntimeObjects();
        show.slides.emplace_back(slide);
    }
    KR_SlideContainer& Slide(std::size_t index) { return *show.slides.at(index); }
    int CurrentIndex() const
    {
        for (std::size_t i = 0; i < show.slides.size(); ++i) {
            if (show.slides[i].Get() == show.CurrentSlide())
                return static_cast<int>(i);
        }
        return -1;
    }
    // The alpha byte of the overlay's vertices (the same on all four).
    int OverlayAlpha() const { return OverlayAlphaOf(show); }
    static int OverlayAlphaOf(const KR_SlideShow_Light& show)
    {
        ScreenQuad* overlay = show.Overlay();
        if (!overlay || !overlay->vertexBuffer)
            return -1;
        void* data = nullptr;
        if (FAILED(overlay->vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY)))
            return -1;
        const auto* v = static_cast<const DX_V::PRC*>(data);
        int alpha = static_cast<int>(v[0].color >> 24);
        for (int i = 1; i < 4; ++i) {
            if (static_cast<int>(v[i].color >> 24) != alpha)
                alpha = -2;
        }
        overlay->vertexBuffer->Unlock();
        return alpha;
    }

    KR_SlideShow_Light show;
};

TEST_F(SlideShowTest, TwoSlidesSwitchAfterTheirTimesAndFadeThroughBlack)
{
    AddSlide(MakeSlide(1.0f, 10.0f, 1.0f));
    AddSlide(MakeSlide(1.0f, 10.0f, 1.0f));
    const float t0 = 100.0f;
    struct Frame {
        float at;          // after t0
        int slide;         // current slide
        float slideTime;   // what the slide's layer is handed
        int alpha;         // overlay alpha byte
    } frames[] = {
        {0.0f, 0, 1.0f, 0},      {5.0f, 0, 6.0f, 0},       {10.0f, 0, 11.0f, 0},     {10.5f, 0, 11.5f, 127},
        {11.0f, 0, 12.0f, 255},  {11.25f, 1, 0.0f, 255},   {11.75f, 1, 0.5f, 127},   {12.25f, 1, 1.0f, 0},
        {23.0f, 1, 11.75f, 191}, {23.5f, 0, 0.0f, 255},    {24.5f, 0, 1.0f, 0},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.at);
        show.FrameMove(t0 + f.at);
        EXPECT_EQ(CurrentIndex(), f.slide);
        EXPECT_NEAR(LayerObject(*show.CurrentSlide(), 0).lastUpdate, f.slideTime, 1e-4f);
        EXPECT_EQ(OverlayAlpha(), f.alpha);
    }
    // The slide that ended let go of its layers; the current one made them again when it came back, enabled and
    // restarted.
    EXPECT_TRUE(Slide(1).layers.empty());
    EXPECT_FALSE(Slide(1).RuntimeObjectsMade());
    EXPECT_EQ(LayerObject(Slide(0), 0).visible, 1);
    EXPECT_EQ(static_cast<TestLayer*>(LayerObject(Slide(0), 0).Description())->resets, 1);
}

TEST_F(SlideShowTest, OneSlideNeverSwitchesNorFades)
{
    AddSlide(MakeSlide(2.0f, 1.0f, 1.0f));
    for (float t : {10.0f, 12.5f, 13.5f, 1000.0f}) {
        show.FrameMove(t);
        EXPECT_EQ(CurrentIndex(), 0);
        EXPECT_EQ(OverlayAlpha(), 0);
        EXPECT_NEAR(LayerObject(Slide(0), 0).lastUpdate, t - 10.0f + 2.0f, 1e-3f);
    }
}

TEST_F(SlideShowTest, AStayingSlideNeverEndsAndTheSlidesAfterItNeverPlay)
{
    AddSlide(MakeSlide(0.0f, 1.0f, 1.0f));
    AddSlide(MakeSlide(1.0f, 1.0f, 1.0f, 1));
    AddSlide(MakeSlide(1.0f, 1.0f, 1.0f));
    show.FrameMove(0.0f);
    show.FrameMove(2.5f);
    EXPECT_EQ(CurrentIndex(), 1);
    for (float t : {3.0f, 4.0f, 5.0f, 60.0f}) {
        show.FrameMove(t);
        EXPECT_EQ(CurrentIndex(), 1);
    }
    EXPECT_EQ(OverlayAlpha(), 0);
    EXPECT_EQ(LayerObject(Slide(2), 0).updates, 0);
}

TEST_F(SlideShowTest, ZeroTimesSwitchOnceAFrameWithoutADarkFrame)
{
    AddSlide(MakeSlide(0.0f, 0.0f, 0.0f));
    AddSlide(MakeSlide(0.0f, 0.0f, 0.0f));
    const int expected[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        show.FrameMove(1.0f + 0.01f * i);
        EXPECT_EQ(CurrentIndex(), expected[i]);
        EXPECT_EQ(OverlayAlpha(), 0);
    }
}

TEST_F(SlideShowTest, AShowWithoutSlidesDoesNothing)
{
    show.FrameMove(1.0f);
    show.FrameMove(2.0f);
    show.Render();
    show.ReleaseDeviceResources();
    show.RestoreDeviceResources();
    EXPECT_EQ(show.CurrentSlide(), nullptr);
    EXPECT_EQ(show.Overlay(), nullptr);
}

// A slide's layers are made when it starts and let go of when it ends: those frames allocate, every other frame
// allocates nothing.
TEST_F(SlideShowTest, FramesAllocateNothingOnceEverySlideHasStarted)
{
    AddSlide(MakeSlide(1.0f, 2.0f, 1.0f, 0, {1, 2}));
    AddSlide(MakeSlide(1.0f, 2.0f, 1.0f, 0, {3}));
    // Warm up: both slides have started once.
    float t = 0.0f;
    for (; t < 10.0f; t += 0.05f)
        show.FrameMove(t);
    int steady = 0, switches = 0;
    for (; t < 20.0f; t += 0.05f) {
        const KR_SlideContainer* before = show.CurrentSlide();
        testsupport::AllocationCounter counter;
        show.FrameMove(t);
        show.Render();
        if (show.CurrentSlide() != before) {
            ++switches;
            continue;
        }
        ++steady;
        EXPECT_EQ(counter.Count(), 0) << "at " << t;
    }
    EXPECT_EQ(switches, 3);
    EXPECT_GT(steady, 150);
}

// The show drawn on the device: the background picture (300 x 200, red, fitted to 128 x 85 in the middle of the
// target between black bars) under the black overlay at the alpha of the moment.
TEST_F(SlideShowTest, TheOverlayDarkensTheDrawnSlideByItsAlphaDuringASwitch)
{
    const KR_ImageFileLink picture = ImportRedPicture();
    ASSERT_EQ(document->GetImageTexture(picture).width, 300u);
    for (float fadeIn : {1.0f, 2.0f}) {
        KR_SlideContainer* slide = MakeSlide(fadeIn, 2.0f, 1.0f);
        slide->root->image = picture;
        AddSlide(slide);
    }
    struct Frame {
        float t;
        int red;   // expected level of the picture's red
    } frames[] = {
        // Slide 0 starts at -1, as if its fade-in had passed: no fade-in, fade-out from t 2 to 3.
        {0.0f, 255}, {1.5f, 255}, {2.25f, 191}, {2.75f, 64},
        // Slide 1 starts black at 3.1 and fades in over 2 s.
        {3.1f, 0}, {3.6f, 64}, {4.6f, 191}, {5.1f, 255},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.t);
        show.FrameMove(f.t);
        ASSERT_TRUE(SUCCEEDED(device()->BeginScene()));
        show.Render();
        device()->EndScene();
        const testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
        EXPECT_PIXEL_NEAR(image, 64, 64, D3DCOLOR_XRGB(f.red, 0, 0), 6);
        EXPECT_PIXEL_NEAR(image, 64, 8, D3DCOLOR_XRGB(0, 0, 0), 2);   // the border stays black
    }
}

// A slide of its picture alone is darkened with its picture instead of under the overlay: the same pixels as the
// overlay gives over a slide with a layer (one that draws nothing), without the overlay's pass.
TEST_F(SlideShowTest, APictureOnlySlideFadesWithItsPictureToTheOverlaysPixels)
{
    const KR_ImageFileLink picture = ImportRedPicture();
    const float times[] = {0.0f, 2.25f, 2.75f, 3.1f, 3.6f, 4.6f};
    std::vector<testsupport::CpuImage> drawn[2];
    for (const bool layered : {true, false}) {
        KR_SlideShow_Light faded;
        for (int i = 0; i < 2; ++i) {
            KR_SlideContainer* slide = MakeSlide(1.0f, 2.0f, 1.0f, 0, layered ? std::initializer_list<int>{1}
                                                                              : std::initializer_list<int>{});
            slide->root->image = picture;
            slide->CreateRuntimeObjects();
            faded.slides.emplace_back(slide);
        }
        for (float t : times) {
            SCOPED_TRACE(t);
            faded.FrameMove(t);
            ASSERT_TRUE(SUCCEEDED(device()->BeginScene()));
            faded.Render();
            device()->EndScene();
            drawn[layered ? 0 : 1].push_back(testsupport::ReadBackBuffer(device()));
            const int fade = faded.CurrentSlide()->root->PictureFade();
            EXPECT_EQ(fade, layered || !faded.OverlayShown() ? 0 : OverlayAlphaOf(faded)) << "layered " << layered;
            if (!layered && t > 2.0f && t < 4.0f)
                EXPECT_GT(fade, 0);
        }
    }
    for (std::size_t i = 0; i < std::size(times); ++i) {
        SCOPED_TRACE(times[i]);
        const testsupport::CpuImage& overlaid = drawn[0][i];
        EXPECT_EQ(testsupport::DifferingPixels(overlaid, drawn[1][i], 0, 0, overlaid.width, overlaid.height, 1), 0);
    }
}

// A slide whose picture is a 20,000 x 1,200 panorama (red at its left end, blue at its right, grey between) plays
// it scaled to fit the device's largest texture: both ends show at the ends of the picture's band.
TEST_F(SlideShowTest, APanoramaPastTheLargestTexturePlaysScaledToFit)
{
    const KR_ImageFileLink panorama =
        document->ImportImage(StoredResource(testsupport::FixturePath(L"resources\\panorama_20000x1200.jpg")));
    const PictureTextures& picture = document->pictureRecords[panorama.key];
    ASSERT_EQ(picture.width, 20000u);
    ASSERT_EQ(picture.height, 1200u);
    KR_SlideContainer* slide = MakeSlide(0.0f, 10.0f, 0.0f, 0, {});
    slide->root->image = panorama;
    AddSlide(slide);
    show.FrameMove(1.0f);
    ASSERT_TRUE(SUCCEEDED(device()->BeginScene()));
    show.Render();
    device()->EndScene();
    const testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
    // Fitted, the picture is a band across the middle; its ends are the target's.
    const int y = image.height / 2, w = image.width;
    EXPECT_PIXEL_NEAR(image, 2, y, D3DCOLOR_XRGB(0xFF, 0, 0), 24);
    EXPECT_PIXEL_NEAR(image, w / 2, y, D3DCOLOR_XRGB(0x80, 0x80, 0x80), 24);
    EXPECT_PIXEL_NEAR(image, w - 3, y, D3DCOLOR_XRGB(0, 0, 0xFF), 24) << "the right end, past 16,384";
    EXPECT_PIXEL_NEAR(image, w / 2, 2, D3DCOLOR_XRGB(0, 0, 0), 2) << "above the band";
}

// A layer that reads the composed picture and draws it back unchanged (the fixture's tint effect at 1).
class ComposingObject : public TestObject {
public:
    explicit ComposingObject(ID3DXEffect* fx, TestLayer* clone = new TestLayer()) : TestObject(clone), effect(fx) {}
    int NeedsComposedPicture() override { return 1; }
    void Render(KR_ABRender& light) override
    {
        const RenderContext* context = CurrentRenderContext();
        D3DXMATRIX world;
        context->ComposeWorld(world, light.GetPictureQuad().world);
        const D3DXMATRIX transform = world * context->view * context->projection;
        const D3DXVECTOR4 white(1, 1, 1, 1);
        effect->SetTechnique("Tinted");
        effect->SetMatrix("Transform", &transform);
        effect->SetVector("Color", &white);
        effect->SetTexture("Texture0", light.GetComposedTexture());
        light.DrawTextured(light.GetPictureQuad(), effect);
        effect->SetTexture("Texture0", nullptr);
    }
    ID3DXEffect* effect;
};

// A scene renderer that counts the colour quads drawn through it (the show's overlay).
class CountingLight : public KR_2D_Light {
public:
    void DrawColorQuad(ScreenQuad* quad) override
    {
        ++colorQuads;
        KR_2D_Light::DrawColorQuad(quad);
    }
    int colorQuads = 0;
};

class SlideShowTargetsTest : public SlideShowTest {
protected:
    void SetUp() override
    {
        SlideShowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(D3DXCreateEffectFromFileW(device(), testsupport::FixturePath(L"effects\\tinted_texture.fxo").c_str(),
                                            nullptr, nullptr, 0, nullptr, &effect, nullptr),
                  D3D_OK);
    }
    void TearDown() override
    {
        show.slides.clear();
        show.currentSlide.Reset();
        if (effect)
            effect->Release();
        SlideShowTest::TearDown();
    }
    // Two red slides (fade-in 1, hold 2, fade-out 1), each with a layer reading the composed picture when asked.
    void AddRedSlides(bool composing)
    {
        const KR_ImageFileLink picture = ImportRedPicture();
        for (int i = 0; i < 2; ++i) {
            KR_SlideContainer* slide = MakeSlide(1.0f, 2.0f, 1.0f, 0, {});
            slide->root->image = picture;
            AddSlide(slide);
            if (composing)
                slide->layers.emplace_back(new ComposingObject(effect));
        }
    }
    std::uint32_t DrawnCentre()
    {
        EXPECT_TRUE(SUCCEEDED(device()->BeginScene()));
        show.Render();
        device()->EndScene();
        return testsupport::ReadBackBuffer(device()).At(64, 64) & 0xFFFFFF;
    }
    std::vector<IDirect3DTexture9*> TargetSet(std::size_t slide)
    {
        const PingPongTarget& targets = Slide(slide).GetLight()->targets;
        std::vector<IDirect3DTexture9*> set;
        for (const auto& texture : targets.textures)
            set.push_back(texture.Get());
        std::sort(set.begin(), set.end());
        return set;
    }
    const std::vector<IDirect3DTexture9*> none = {nullptr, nullptr, nullptr};
    ID3DXEffect* effect = nullptr;
};

TEST_F(SlideShowTargetsTest, SlidesThatNeverComposeMakeNoTargets)
{
    AddRedSlides(false);
    for (float t : {0.0f, 1.5f, 3.5f, 5.0f}) {
        SCOPED_TRACE(t);
        show.FrameMove(t);
        const std::uint32_t centre = DrawnCentre();
        if (t == 1.5f || t == 5.0f) {
            EXPECT_NEAR(static_cast<int>(centre >> 16), 255, 6);
        }
    }
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(TargetSet(0), none);
    EXPECT_EQ(TargetSet(1), none);
}

// The first composition makes the targets; the next slide takes the same set over; before a reset the show lets
// go of it (a reset fails while it lives), and after it the next composition makes a set again.
TEST_F(SlideShowTargetsTest, OneSetOfTargetsGoesFromSlideToSlideAndIsReleasedForAReset)
{
    AddRedSlides(true);
    show.FrameMove(0.0f);
    EXPECT_EQ(TargetSet(0), none) << "made by the first composition, not by the slide's start";
    EXPECT_NEAR(static_cast<int>(DrawnCentre() >> 16), 255, 6);
    const std::vector<IDirect3DTexture9*> made = TargetSet(0);
    ASSERT_NE(made, none);

    show.FrameMove(3.5f);   // slide 1 starts
    show.FrameMove(5.0f);   // the middle of its hold
    ASSERT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(TargetSet(1), made);
    EXPECT_EQ(TargetSet(0), none);
    EXPECT_NEAR(static_cast<int>(DrawnCentre() >> 16), 255, 6);
    EXPECT_EQ(TargetSet(1), made);

    show.ReleaseDeviceResources();
    document->ReleaseDeviceResources();
    EXPECT_EQ(TargetSet(1), none);
    ASSERT_EQ(ResetDevice(), D3D_OK);
    show.RestoreDeviceResources();
    show.FrameMove(5.5f);
    EXPECT_NEAR(static_cast<int>(DrawnCentre() >> 16), 255, 6);
    EXPECT_NE(TargetSet(1), none);
    EXPECT_EQ(TargetSet(0), none);
}

// The overlay is drawn only while it darkens the slide: during fades and at the switch, not during the hold, and
// never in a show of one slide.
TEST_F(SlideShowTargetsTest, TheOverlayIsDrawnOnlyWhileItIsNotTransparent)
{
    for (int i = 0; i < 2; ++i) {
        KR_SlideContainer* slide = MakeSlide(1.0f, 2.0f, 1.0f);
        slide->root.SetObject(new CountingLight());
        AddSlide(slide);
    }
    struct Frame {
        float t;
        int slide;
        int drawn;   // overlays drawn by that frame
    } frames[] = {{0.0f, 0, 0}, {1.5f, 0, 0}, {2.5f, 0, 1}, {3.5f, 1, 1}, {4.0f, 1, 1}, {5.0f, 1, 0}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.t);
        show.FrameMove(f.t);
        ASSERT_EQ(CurrentIndex(), f.slide);
        auto* light = static_cast<CountingLight*>(Slide(static_cast<std::size_t>(f.slide)).GetLight().Get());
        const int before = light->colorQuads;
        DrawnCentre();
        EXPECT_EQ(light->colorQuads - before, f.drawn);
    }

    KR_SlideShow_Light single;
    KR_SlideContainer* slide = MakeSlide(1.0f, 2.0f, 1.0f);
    auto* light = new CountingLight();
    slide->root.SetObject(light);
    slide->CreateRuntimeObjects();
    single.slides.emplace_back(slide);
    for (float t : {0.0f, 3.5f, 100.0f}) {
        single.FrameMove(t);
        single.Render();
    }
    EXPECT_EQ(light->colorQuads, 0);
}

// The description of a composing layer, so that a slide can make it again each time it plays.
class ComposingLayer : public TestLayer {
public:
    explicit ComposingLayer(ID3DXEffect* fx) : effect(fx) {}
    KR_ABObj* CreateObject() override { return new ComposingObject(effect, new ComposingLayer(*this)); }
    ID3DXEffect* effect;
};

// Per payload: the runtime objects alive and made, and the resets their device-loss objects were given.
struct Lifetime {
    int alive = 0;
    int made = 0;
    int resets = 0;
};

class CountingLosable : public ZEL_LosableObj {
public:
    explicit CountingLosable(Lifetime& counts) : m_counts(counts) {}
    ~CountingLosable() = default;
    void OnLostDevice() override {}
    void OnResetDevice() override { ++m_counts.resets; }

private:
    Lifetime& m_counts;
};

class LifetimeObject : public TestObject {
public:
    LifetimeObject(TestLayer* clone, Lifetime& counts) : TestObject(clone), m_counts(counts), m_losable(counts)
    {
        ++m_counts.alive;
        ++m_counts.made;
    }
    ~LifetimeObject() override { --m_counts.alive; }

private:
    Lifetime& m_counts;
    CountingLosable m_losable;
};

class LifetimeLayer : public TestLayer {
public:
    explicit LifetimeLayer(Lifetime& counts) : counts(&counts) {}
    KR_ABObj* CreateObject() override { return new LifetimeObject(new LifetimeLayer(*this), *counts); }
    Lifetime* counts;
};

// Given to a texture as its private data, it is released when the texture is destroyed. It must outlive the texture.
class DestructionWitness : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Whether the texture it was given to still lives.
    bool Watching() const { return references > 1; }
    void Watch(IDirect3DTexture9* texture)
    {
        static const GUID key = {0x5f1d2b1e, 0x6a0c, 0x4d8e, {0x9b, 0x31, 0x0c, 0x4e, 0x72, 0x11, 0xa5, 0x3d}};
        texture->SetPrivateData(key, static_cast<IUnknown*>(this), sizeof(IUnknown*), D3DSPD_IUNKNOWN);
    }

private:
    ULONG references = 1;
};

class SlideLifetimeTest : public SlideShowTargetsTest {
protected:
    // A slide of the picture as a unit holds it after loading: its layers are still descriptions.
    KR_SlideContainer& AddUnmadeSlide(const KR_ImageFileLink& picture, Lifetime& counts, bool composing)
    {
        KR_SlideContainer* slide = MakeSlide(1.0f, 2.0f, 1.0f, 0, {});
        slide->root->image = picture;
        if (composing)
            slide->layerDescriptions.PushBack(new ComposingLayer(effect));
        slide->layerDescriptions.PushBack(new LifetimeLayer(counts));
        show.slides.emplace_back(slide);
        return *slide;
    }
    testsupport::CpuImage DrawnFrame()
    {
        EXPECT_TRUE(SUCCEEDED(device()->BeginScene()));
        show.Render();
        device()->EndScene();
        return testsupport::ReadBackBuffer(device());
    }
    Lifetime counts[3];
    DestructionWitness redTexture; // outlives the document
};

// Slides of 1 s fade-in, 2 s hold and 1 s fade-out: the first starts at -1, the second at 3.5, the first again at 8.
TEST_F(SlideLifetimeTest, AnEndedSlideLetsGoOfItsPicturesLayersAndTargetsAndDrawsTheSameWhenItComesBack)
{
    const KR_ImageFileLink red = ImportRedPicture();
    const KR_ImageFileLink green =
        document->ImportImage(StoredResource(testsupport::FixturePath(L"resources\\green_16x8.png")));
    AddUnmadeSlide(red, counts[0], true);
    AddUnmadeSlide(green, counts[1], false);

    show.FrameMove(0.0f);
    EXPECT_TRUE(Slide(0).RuntimeObjectsMade());
    EXPECT_FALSE(Slide(1).RuntimeObjectsMade()) << "made when it is about to play";
    EXPECT_EQ(counts[1].made, 0);
    show.FrameMove(1.5f);
    const testsupport::CpuImage first = DrawnFrame();
    EXPECT_PIXEL_NEAR(first, 64, 64, D3DCOLOR_XRGB(255, 0, 0), 6);
    const std::vector<IDirect3DTexture9*> targets = TargetSet(0);
    ASSERT_NE(targets, none) << "the composing layer made the targets";
    ASSERT_TRUE(document->pictureRecords[red].textures.at(0));
    redTexture.Watch(document->pictureRecords[red].textures[0].Get());
    ASSERT_TRUE(redTexture.Watching());

    show.FrameMove(3.5f);
    ASSERT_EQ(CurrentIndex(), 1);
    EXPECT_TRUE(Slide(0).layers.empty());
    EXPECT_EQ(counts[0].alive, 0);
    EXPECT_EQ(counts[1].alive, 1);
    EXPECT_TRUE(document->pictureRecords[red].textures.empty()) << "the store let go of the ended slide's picture";
    EXPECT_FALSE(Slide(0).GetLight()->pictureQuad.drawTexture);
    EXPECT_EQ(Slide(0).GetLight()->pictureQuad.picture.width, 300u) << "the picture's size stays for the layout";
    EXPECT_FALSE(redTexture.Watching()) << "the ended slide's picture texture is destroyed";
    EXPECT_EQ(TargetSet(0), none);
    EXPECT_EQ(TargetSet(1), targets) << "the targets went on to the starting slide";
    show.FrameMove(5.0f);
    EXPECT_PIXEL_NEAR(DrawnFrame(), 64, 64, D3DCOLOR_XRGB(0, 255, 0), 6);

    show.FrameMove(8.0f);
    ASSERT_EQ(CurrentIndex(), 0);
    EXPECT_TRUE(Slide(1).layers.empty());
    EXPECT_TRUE(document->pictureRecords[green].textures.empty());
    EXPECT_EQ(counts[0].alive, 1);
    EXPECT_EQ(counts[0].made, 2);
    EXPECT_EQ(counts[1].alive, 0);
    // The same slide time as the first frame above: the same pixels.
    show.FrameMove(10.5f);
    const testsupport::CpuImage again = DrawnFrame();
    EXPECT_TRUE(again.pixels == first.pixels);
    EXPECT_FALSE(document->pictureRecords[red].textures.empty());
}

// Slides of 1 s fade-in, 2 s hold and 1 s fade-out: the first ends at 3, the second starts there.
TEST_F(SlideLifetimeTest, TheNextPictureOfTheEmbeddedProjectIsDecodedInTheLastSecondAndLoadsTheSame)
{
    // Bytes that stay where they are for the run, as an embedded project's do.
    static const std::vector<unsigned char> lasting = [] {
        std::vector<unsigned char> bytes;
        FILE* file = _wfopen(testsupport::FixturePath(L"resources\\green_16x8.png").c_str(), L"rb");
        if (file) {
            unsigned char chunk[4096];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
                bytes.insert(bytes.end(), chunk, chunk + n);
            std::fclose(file);
        }
        return bytes;
    }();
    ASSERT_FALSE(lasting.empty());
    StoredResource record(L"green.png");
    record.ShareLastingData(lasting.data(), static_cast<int>(lasting.size()));
    const KR_ImageFileLink green = document->ImportImage(record);
    document->pictureRecords[green].ReleaseTextures(); // as a loaded project holds it: not made yet
    AddUnmadeSlide(ImportRedPicture(), counts[0], false);
    AddUnmadeSlide(green, counts[1], false);
    ResourceCache& cache = *document->resourceCache;

    show.FrameMove(0.0f);
    show.FrameMove(1.9f);
    EXPECT_FALSE(cache.DecodedAhead(0)) << "nothing is held while the slide has more than a second left";
    show.FrameMove(2.1f);
    EXPECT_TRUE(cache.DecodedAhead(10000));
    show.FrameMove(3.5f);
    ASSERT_EQ(CurrentIndex(), 1);
    EXPECT_FALSE(cache.DecodedAhead(0)) << "the starting slide took the pixels";
    const TextureInfo direct = cache.LoadTextureFromMemory(lasting.data(), static_cast<int>(lasting.size()));
    ASSERT_TRUE(direct.texture);
    const testsupport::CpuImage expected = testsupport::ReadTexture(device(), direct.texture.Get());
    const testsupport::CpuImage loaded =
        testsupport::ReadTexture(device(), Slide(1).GetLight()->pictureQuad.drawTexture.Get());
    EXPECT_EQ(loaded.width, 16);
    EXPECT_TRUE(loaded.pixels == expected.pixels);
    show.FrameMove(5.0f);
    EXPECT_PIXEL_NEAR(DrawnFrame(), 64, 64, D3DCOLOR_XRGB(0, 255, 0), 6);
}

// Starting a slide, rebuilding after a reset and a real device reset reach the device objects of the playing slide
// only: the other slides have none.
TEST_F(SlideLifetimeTest, AResetOrRebuildRemakesOnlyThePlayingSlidesObjects)
{
    const KR_ImageFileLink red = ImportRedPicture();
    for (Lifetime& slideCounts : counts)
        AddUnmadeSlide(red, slideCounts, false);
    show.FrameMove(0.0f);
    EXPECT_EQ(counts[0].resets, 1) << "rebuilt when the slide started";
    show.RestoreDeviceResources();
    EXPECT_EQ(counts[0].resets, 2);

    show.ReleaseDeviceResources();
    document->ReleaseDeviceResources();
    ASSERT_EQ(ResetDevice(), D3D_OK);
    show.RestoreDeviceResources();
    EXPECT_EQ(counts[0].resets, 3);
    show.FrameMove(1.5f);
    EXPECT_NEAR(static_cast<int>(DrawnCentre() >> 16), 255, 6);
    for (int other : {1, 2}) {
        EXPECT_EQ(counts[other].made, 0);
        EXPECT_EQ(counts[other].resets, 0);
    }

    show.FrameMove(3.5f);
    ASSERT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(counts[1].resets, 1);
    EXPECT_EQ(counts[0].alive, 0);
    EXPECT_EQ(counts[0].resets, 3) << "the ended slide's objects are gone, not rebuilt";
    show.RestoreDeviceResources();
    EXPECT_EQ(counts[1].resets, 2);
    EXPECT_EQ(counts[0].resets + counts[2].resets, 3);
}

TEST(SlideShowRecord, RoundTripKeepsSlidesInOrderAndThePlayList)
{
    KR_SlideShow_Light show;
    for (float hold : {3.0f, 4.0f, 5.0f}) {
        KR_SafePtr<KR_SlideContainer> slide(new KR_SlideContainer());
        slide->hold.SetValue(hold);
        show.slides.push_back(slide);
    }
    for (const wchar_t* name : {L"a.mp3", L"b.mp3"}) {
        KR_SafePtr<KR_AudioFile> track(new KR_AudioFile());
        track->name = name;
        show.playList.push_back(track);
    }
    show.playList[1]->volume.SetValue(40);

    std::unique_ptr<KR_SlideShow_Light> loaded = testsupport::ReadBack(show, &KR_SlideShow_Light::Read);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Slides().size(), 3u);
    EXPECT_FLOAT_EQ(loaded->Slides()[2]->Hold(), 5.0f);
    ASSERT_EQ(loaded->playList.size(), 2u);
    EXPECT_EQ(loaded->playList[0]->name, L"a.mp3");
    EXPECT_EQ(loaded->playList[1]->volume.GetValue(), 40u);
    EXPECT_EQ(loaded->CurrentSlide(), nullptr);
    EXPECT_EQ(loaded->nextIndex, 1);
}

} // namespace
