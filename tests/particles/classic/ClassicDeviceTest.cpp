// Classic particle layers on a real device: blending, glow, batch growth, a device reset and a steady frame.
#include "support/AllocationCounter.h"
#include "support/ClassicParticleDeviceTest.h"
#include "support/DocumentFixtures.h"

#include "particles/classic/FixedParticles.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "render/D3DUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

using testsupport::kGreyPicture;
using testsupport::kWhitePicture;

namespace {

// The particles draw a white picture of one texel.
class ClassicDeviceTest : public testsupport::ClassicParticleDeviceTest {
protected:
    ClassicDeviceTest() : ClassicParticleDeviceTest({testsupport::kPictureGrey, 1}) {}
};

} // namespace

TEST_F(ClassicDeviceTest, BlendSumBrightensOverlappingParticlesWhereBlendNormalDoesNot)
{
    int overlap[2] = {};
    int single[2] = {};
    for (int mode : {0, 1}) {
        FixedParticles description;
        Describe(description.settings, kWhitePicture, 4);
        description.settings.colour.colours.value = {0x404040};
        description.settings.blendMode.value = mode;
        // Drawn one pixel along the direction (0, 1) and one along the perpendicular (-1, 0): at (6, 4) and (8, 4).
        description.points = {D3DXVECTOR3(7, 3, 0), D3DXVECTOR3(9, 3, 0)};
        layers.clear();
        ZEL_ParticleSystemMech* mech = Add(description);
        mech->Update(0.1f);
        EXPECT_EQ(mech->counts[0], 2u);
        Frame();
        const testsupport::CpuImage image = Image();
        // Quads 4 x 4 design pixels about x 6 and 8, y 4: both cover x 6..8; only the first covers x 4..6.
        overlap[mode] = Channel(image, 7 * 8, 16 + 4 * 8, 8);
        single[mode] = Channel(image, 5 * 8 - 4, 16 + 4 * 8, 8);
    }
    EXPECT_NEAR(overlap[0], 0x40, 6) << "normal blending: the top particle";
    EXPECT_NEAR(single[0], 0x40, 6);
    EXPECT_NEAR(single[1], 0x20 + 0x40, 8) << "added to the grey picture";
    EXPECT_NEAR(overlap[1], 0x20 + 0x80, 8) << "both particles added";
    EXPECT_GT(overlap[1], overlap[0] + 0x40);
}

TEST_F(ClassicDeviceTest, GlowSpreadsItsColourAroundAParticle)
{
    int outside[2] = {};
    int blue[2] = {};
    int distant[2] = {};
    for (int glow : {0, 1}) {
        FixedParticles description;
        Describe(description.settings, kWhitePicture, 2);
        description.settings.glowMode.value = glow;
        description.settings.glowColour.value = 0x00FFFF;  // yellow
        description.settings.glowBlurAmount.value = 0;      // the glow target at the picture's 16 x 8
        description.settings.glowBrightness.SetValue(250);  // 5.0
        description.points = {D3DXVECTOR3(9, 3, 0)};  // drawn at (8, 4)
        layers.clear();
        ZEL_ParticleSystemMech* mech = Add(description);
        if (glow)
            ASSERT_TRUE(description.settings.CanDrawGlow() || mech->controller->settings.CanDrawGlow());
        else
            EXPECT_EQ(mech->controller->settings.glowSurface, nullptr) << "no blur targets for a layer without glow";
        mech->Update(0.1f);
        Frame();
        const testsupport::CpuImage image = Image();
        // The particle covers design x 7..9; a point one and a half design pixels to its right.
        outside[glow] = Channel(image, 10 * 8 + 4, 16 + 4 * 8, 16);
        blue[glow] = Channel(image, 10 * 8 + 4, 16 + 4 * 8, 0);
        distant[glow] = Channel(image, 4, 16 + 4, 16);
        EXPECT_PIXEL_NEAR(image, 8 * 8, 16 + 4 * 8, 0xFFFFFF, 8) << "the particle itself";
    }
    EXPECT_NEAR(outside[0], 0x20, 4) << "no glow: the grey picture";
    EXPECT_GT(outside[1], outside[0] + 0x20) << "the glow's yellow around the particle";
    EXPECT_LT(distant[1], outside[1] - 0x10) << "the glow fades away from the particle";
    EXPECT_NEAR(blue[1], blue[0], 8) << "yellow adds no blue";
}

// The glow's blur passes keep to the part of their targets that the particles and their blur reach: the frame is
// the same to the last bit as one whose passes cover the whole target.
TEST_F(ClassicDeviceTest, AGlowBlursOnlyWhereItsParticlesReachWithTheSamePixels)
{
    // A 128 x 64 picture on the 128 x 96 target: one design pixel a screen pixel, and a glow target of 128 x 64,
    // wider than the blur's reach about a particle.
    testsupport::FilePicture(device(), *document, kGreyPicture, 128, 64, {0xFF202020},
                             testsupport::Filed::AsPictureAndFrames);
    light->OnPictureChanged();
    struct Case {
        const char* name;
        std::vector<D3DXVECTOR3> points;
        int passes;
    };
    const Case cases[] = {
        {"one particle", {D3DXVECTOR3(30, 20, 0)}, 0},
        {"one particle, more passes", {D3DXVECTOR3(70, 40, 0)}, 3},
        {"at the corners", {D3DXVECTOR3(1, 1, 0), D3DXVECTOR3(127, 63, 0)}, 1},
        {"by the picture's edges", {D3DXVECTOR3(2, 30, 0), D3DXVECTOR3(64, 62, 0)}, 0},
        {"none", {}, 2},
    };
    for (const Case& c : cases) {
        testsupport::CpuImage images[2];
        for (int whole : {0, 1}) {
            FixedParticles description;
            Describe(description.settings, kWhitePicture, 3);
            description.settings.glowMode.value = 1;
            description.settings.glowColour.value = 0x00FFFF;
            description.settings.glowBlurAmount.value = 0;
            description.settings.glowBlurPasses.value = c.passes;
            description.settings.glowBrightness.SetValue(250);
            description.points = c.points;
            layers.clear();
            ZEL_ParticleSystemMech* mech = Add(description);
            ASSERT_TRUE(mech->controller->settings.CanDrawGlow()) << c.name;
            mech->Update(0.1f);
            if (!c.points.empty()) {
                EXPECT_TRUE(mech->batches[0].boundsKnown) << c.name << ": measured as the quads were written";
            }
            if (whole)
                mech->batches[0].boundsKnown = false; // the passes cover the whole target
            Frame();
            images[whole] = Image();
        }
        int differing = 0, glowing = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                differing += images[0].At(x, y) != images[1].At(x, y);
                glowing += Channel(images[1], x, y, 16) > 0x40;
            }
        EXPECT_EQ(differing, 0) << c.name;
        if (!c.points.empty())
            EXPECT_GT(glowing, 20) << c.name << ": the glow shows";
        else
            EXPECT_EQ(glowing, 0) << c.name;
    }
}

TEST_F(ClassicDeviceTest, BatchesGrowOnlyWhenOutgrownAndDrawNothingForZeroQuads)
{
    FixedParticles description;
    Describe(description.settings, kWhitePicture, 2);
    ZEL_ParticleSystemMech* mech = Add(description);
    ParticleSettings& settings = mech->controller->settings;
    EXPECT_EQ(mech->SetQuadCount(0, 10, settings.FirstTexture(), settings), 10);
    IDirect3DVertexBuffer9* ten = mech->batches[0].vertexBuffer.Get();
    EXPECT_EQ(mech->SetQuadCount(0, 10, settings.FirstTexture(), settings), 10);
    EXPECT_EQ(mech->batches[0].vertexBuffer, ten);
    EXPECT_EQ(mech->SetQuadCount(0, 11, settings.FirstTexture(), settings), 11);
    EXPECT_EQ(mech->batches[0].QuadCapacity(), 11);
    EXPECT_EQ(mech->SetQuadCount(0, 3, settings.FirstTexture(), settings), 3);
    EXPECT_EQ(mech->batches[0].QuadCapacity(), 11) << "buffers never shrink";
    EXPECT_EQ(mech->SetQuadCount(0, 100000, settings.FirstTexture(), settings), kMaxQuadsPerBuffer);
    EXPECT_EQ(mech->SetQuadCount(5, 3, settings.FirstTexture(), settings), 0) << "no such batch";
    EXPECT_EQ(mech->LockBatch(5), nullptr);
    EXPECT_EQ(mech->SetQuadCount(0, 0, settings.FirstTexture(), settings), 0);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 64, 48, 0x202020, 4) << "a count of 0 draws nothing";
}

TEST_F(ClassicDeviceTest, ThroughSpaceLayerSurvivesADeviceReset)
{
    ZEL_ThroughSpaceCtrl description;
    Describe(description.settings, kWhitePicture, 1);
    description.settings.glowMode.value = 1;
    description.simulationSpeed.SetValue(100);
    description.emitter.counter.rate.SetValue(500);
    description.emitter.geometry.region.corners[0].value = D3DXVECTOR3(6, 3, 0);
    description.emitter.geometry.region.corners[3].value = D3DXVECTOR3(10, 5, 0);
    description.centre.value = D3DXVECTOR3(8, 4, 0);
    ZEL_ParticleSystemMech* mech = Add(description);
    EXPECT_GT(mech->controller->particles.size(), 100u) << "pre-warmed";
    auto litPixels = [&] {
        const testsupport::CpuImage image = Image();
        int lit = 0;
        for (int y = 16; y < 80; ++y)
            for (int x = 0; x < 128; ++x)
                lit += Channel(image, x, y, 8) > 0x60;
        return lit;
    };
    mech->Update(0.1f);
    Frame();
    const int before = litPixels();
    EXPECT_GT(before, 50);

    document->ReleaseDeviceResources();
    light->ReleaseDeviceResources();
    for (auto& layer : layers)
        layer->description->ReleaseDeviceObjects();
    ASSERT_EQ(ResetDevice(), D3D_OK) << "no default-pool object of the layer is left";
    document->ResetDeviceResources();
    light->ResetDeviceResources();
    mech->Update(0.2f);
    Frame();
    EXPECT_GT(litPixels(), before / 2);
    EXPECT_TRUE(mech->controller->settings.CanDrawGlow()) << "the glow targets are made again";
}

TEST_F(ClassicDeviceTest, ASteadyFrameOfTenThousandParticlesUpdatesAndDrawsWithoutAllocating)
{
    ZEL_ThroughSpaceCtrl description;
    Describe(description.settings, kWhitePicture, 1);
    description.simulationSpeed.SetValue(100);
    description.emitter.counter.rate.SetValue(20000);  // 4000 a second for 2.5 s
    description.emitter.geometry.region.corners[3].value = D3DXVECTOR3(16, 8, 0);
    description.centre.value = D3DXVECTOR3(8, 4, 0);
    ZEL_ParticleSystemMech* mech = Add(description);
    auto frame = LayerAloneFrames(*mech);
    for (int i = 0; i < 150; ++i)
        frame();
    EXPECT_NEAR(static_cast<double>(mech->counts[0]), 10000.0, 300.0);
    testsupport::ExpectSteadyFramesAllocateNothing(frame, 0, 20);
}

// Flag bit 1 asks the document for the pictures with the image filter. Where textures are powers of two, a picture
// 12 texels wide is then scaled over its 16 texels (scales 1, its stripes resampled) and without the bit keeps its
// own texels in the texture's corner (u scale 0.75, stripes exact); both cover the whole quad. Where the device
// takes any size both keep their own size and draw alike. Every frame of an animated picture is made the same way.
TEST_F(ClassicDeviceTest, TheImageFilterFlagScalesThePicturesOrKeepsTheirTexels)
{
    // 12 x 4 stripes one texel wide, white first; the second frame of the animated picture starts black.
    auto stripes = [](int first) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 12; ++x) {
                const std::uint8_t v = (x + first) % 2 == 0 ? 0xFF : 0x00;
                rgba.insert(rgba.end(), {v, v, v, 0xFF});
            }
        return testsupport::EncodePng(12, 4, 6, rgba);
    };
    const ResourceKey still{L"C:\\pictures\\stripes.png", 21};
    const ResourceKey animated{L"C:\\pictures\\stripes.zel", 22};
    auto store = [&](const ResourceKey& key, std::initializer_list<int> firsts) {
        std::vector<StoredResource>& records = document->storedResources[key];
        for (int first : firsts) {
            const std::vector<std::uint8_t> png = stripes(first);
            records.emplace_back(key.name);
            records.back().SetData(png.data(), static_cast<int>(png.size()));
        }
        if (records.size() > 1)
            document->pictureRecords[key].delays.assign(records.size(), 10.0f);
    };
    store(still, {0});
    store(animated, {0, 1});

    struct Case {
        const char* name;
        bool powersOfTwo;
        int flags;
        const ResourceKey* link;
        UINT textureWidth;
        float uScale;
        bool exact; // every stripe shows as it is
    };
    const Case cases[] = {
        {"powers of two, unfiltered", true, 0, &still, 16, 0.75f, true},
        {"powers of two, filtered", true, ParticleSettings::FilteredImages, &still, 16, 1.0f, false},
        {"powers of two, unfiltered, animated", true, 0, &animated, 16, 0.75f, true},
        {"powers of two, filtered, animated", true, ParticleSettings::FilteredImages, &animated, 16, 1.0f, false},
        {"any size, unfiltered", false, 0, &still, 12, 1.0f, true},
        {"any size, filtered", false, ParticleSettings::FilteredImages, &still, 12, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document makes a link's frames once: each case has them made afresh.
        document->frameRecords.erase(*c.link);
        document->frameLists.erase(*c.link);
        LimitPicturesToPowersOfTwo(c.powersOfTwo);
        FixedParticles description;
        Describe(description.settings, kWhitePicture, 12);
        description.settings.textureLink.value.links.back().key = *c.link;
        description.settings.colour.colours.value = {0xFFFFFF};
        description.settings.flags = c.flags;
        description.points = {D3DXVECTOR3(9, 3, 0)}; // drawn at (8, 4): design x 2 to 14, y 2 to 6
        layers.clear();
        ZEL_ParticleSystemMech* mech = Add(description);
        LimitPicturesToPowersOfTwo(false);
        std::vector<TextureFrames>& textures = mech->controller->settings.textures;
        ASSERT_EQ(textures.size(), 1u);
        TextureFrames& frames = textures[0];
        ASSERT_EQ(frames.textures.size(), c.link == &animated ? 2u : 1u);
        EXPECT_EQ(frames.imageWidth, 12u);
        EXPECT_EQ(frames.textureWidth, c.textureWidth);
        EXPECT_FLOAT_EQ(frames.uScale, c.uScale);
        EXPECT_FLOAT_EQ(frames.vScale, 1.0f);
        for (const SafeRelease<IDirect3DTexture9>& texture : frames.textures) {
            D3DSURFACE_DESC desc = {};
            ASSERT_TRUE(texture && SUCCEEDED(texture->GetLevelDesc(0, &desc)));
            EXPECT_EQ(desc.Width, c.textureWidth) << "every frame is made alike";
        }

        // The animated picture shows its second frame, which starts black.
        const int first = c.link == &animated ? 1 : 0;
        frames.current = static_cast<std::uint32_t>(first);
        mech->Update(0.1f);
        Frame();
        const testsupport::CpuImage image = Image();
        int worst = 0;
        for (int k = 0; k < 12; ++k) {
            // Stripe k covers design x 2 + k to 3 + k, 8 screen pixels each, at design y 4.
            const int expected = (k + first) % 2 == 0 ? 0xFF : 0x00;
            worst = std::max(worst, std::abs(Channel(image, 20 + 8 * k, 48, 8) - expected));
        }
        if (c.exact)
            EXPECT_LT(worst, 40) << "the stripes as they are: " << testsupport::SaveFailureImage(image, c.name);
        else
            EXPECT_GT(worst, 90) << "the stripes resampled: " << testsupport::SaveFailureImage(image, c.name);
    }
}
