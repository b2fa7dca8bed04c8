/*
 * Checks the picture records: how a frame index advances with time, which sizes and scales follow
 * from the textures held, how colours are premultiplied, and who owns each texture reference. The
 * clock tests fill the list with null entries, which count as frames, so they need no device;
 * tests on the fixture make real textures through device(). A raw texture starts with one
 * reference, Held hands it to the record, and RefCount then follows it through copies, moves and
 * assignments.
 */
#include "ResourceTestSupport.h"

#include "render/PictureTextures.h"
#include "render/TextureFrames.h"
#include "render/TextureInfo.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

using resourcetest::CurrentDeviceTest;
using resourcetest::FirstPixel;
using resourcetest::RefCount;
using resourcetest::SolidTexture;

namespace {

// A texture whose reference a record takes over.
using Held = SafeRelease<IDirect3DTexture9>;

// A record of `frames` frames without textures (null entries step like any other frame).
PictureTextures Frames(std::size_t frames, std::vector<float> delays)
{
    PictureTextures record;
    record.textures.assign(frames, nullptr);
    record.delays = std::move(delays);
    return record;
}

} // namespace

TEST(FrameClock, ChangesFrameOnlyAfterMoreThanTheDelay)
{
    struct Case {
        std::size_t frames;
        std::vector<float> delays;
        std::vector<float> times;
        std::uint32_t frameAfter;
        float lastSwitchAfter;
    };
    // A step happens when the time minus lastSwitch exceeds the delay. With two frames and times
    // 0.2, 0.4 and 0.6 each gap is more than 0.1, so the index runs 1, 0, 1. A single frame also
    // steps, from 0 back to 0, which shows in lastSwitch alone.
    const Case cases[] = {
        {1, {0.1f}, {0.0f, 0.05f}, 0, 0.0f},
        {1, {0.1f}, {0.0f, 0.05f, 0.2f}, 0, 0.2f},
        {2, {0.1f, 0.1f}, {0.0f, 0.05f, 0.2f}, 1, 0.2f},
        {2, {0.1f, 0.1f}, {0.1f}, 0, 0.0f},             // exactly the delay: no change
        {3, {0.1f, 0.1f, 0.1f}, {10.0f}, 1, 10.0f},      // one change per call, however long it was
        {2, {0.1f, 0.1f}, {0.2f, 0.4f, 0.6f}, 1, 0.6f},  // wraps
        {2, {}, {5.0f}, 0, 0.0f},                        // a still picture
        {2, {0.1f, 0.1f, 0.1f}, {0.2f, 0.4f}, 0, 0.4f},  // wraps at the frames that exist, not at the delays
        {0, {0.1f, 0.1f}, {0.2f, 0.4f}, 0, 0.0f},        // no frames at all
    };
    for (const Case& c : cases) {
        PictureTextures record = Frames(c.frames, c.delays);
        for (float t : c.times)
            record.Step(t);
        EXPECT_EQ(record.current, c.frameAfter) << c.frames << " frames, last time " << c.times.back();
        EXPECT_FLOAT_EQ(record.lastSwitch, c.lastSwitchAfter) << c.frames << " frames, last time " << c.times.back();
    }
}

TEST(FrameClock, EarlierTimeRestartsTheClockWithoutChangingTheFrame)
{
    PictureTextures record = Frames(2, {0.1f, 0.1f});
    record.Step(0.2f);
    ASSERT_EQ(record.current, 1u);
    // This time lies before the switch at 0.2, so lastSwitch moves back to 0.1. At 0.15 just 0.05
    // has passed since then, less than the delay, and frame 1 stays.
    record.Step(0.1f);
    EXPECT_EQ(record.current, 1u);
    EXPECT_FLOAT_EQ(record.lastSwitch, 0.1f);
    record.Step(0.15f);
    EXPECT_EQ(record.current, 1u);
}

TEST(FrameClock, TextureFramesStepBothWays)
{
    TextureFrames frames;
    frames.textures.assign(3, nullptr);
    frames.delays = {0.1f, 0.1f, 0.1f};
    // Backward from frame 0 wraps to 2 and then gives 1; the two forward steps go to 2 and wrap to
    // 0. The times lie 0.2 apart, so each call passes the 0.1 delay.
    frames.StepBackward(0.2f);
    EXPECT_EQ(frames.current, 2u);
    frames.StepBackward(0.4f);
    EXPECT_EQ(frames.current, 1u);
    frames.StepForward(0.6f);
    frames.StepForward(0.8f);
    EXPECT_EQ(frames.current, 0u);

    // A frame index beyond the frames that exist starts again at the first one.
    frames.textures.resize(1);
    // Index 2 was valid with three frames but is not with one. Time 1.0 comes 0.2 after the last
    // switch, so the delay has passed and the step takes place.
    frames.current = 2;
    frames.StepForward(1.0f);
    EXPECT_EQ(frames.current, 0u);
}

TEST(TextureFramesScales, WithoutAnyTextureSizesAreZeroAndScalesOne)
{
    TextureFrames frames;
    frames.imageWidth = 300;
    frames.imageHeight = 200;
    frames.textures.assign(2, nullptr);
    // A value other than 1 shows that UpdateScales overwrites it when there is no texture to
    // measure. The aspect is the image's height over its width, 200 / 300, and needs no texture.
    frames.uScale = 0.25f;
    frames.UpdateScales();
    EXPECT_EQ(frames.textureWidth, 0u);
    EXPECT_EQ(frames.textureHeight, 0u);
    EXPECT_FLOAT_EQ(frames.uScale, 1.0f);
    EXPECT_FLOAT_EQ(frames.vScale, 1.0f);
    EXPECT_NEAR(frames.aspect, 0.6666667f, 1e-6f);

    TextureFrames empty;
    empty.UpdateScales();
    EXPECT_FLOAT_EQ(empty.aspect, 1.0f);
}

TEST(PictureTexturesInfo, EmptyRecordGivesEmptyInfo)
{
    PictureTextures record = Frames(2, {});
    // The width is not passed on: without a texture the info stays at size zero and aspect 1,
    // whatever the record says.
    record.width = 300;
    TextureInfo info = record.GetTextureInfo();
    EXPECT_EQ(info.texture, nullptr);
    EXPECT_EQ(info.width, 0u);
    EXPECT_EQ(info.height, 0u);
    EXPECT_FLOAT_EQ(info.aspect, 1.0f);
}

using PictureRecordDeviceTest = CurrentDeviceTest;

TEST_F(PictureRecordDeviceTest, UpdateScalesOfAPictureInsideALargerTexture)
{
    // A 300 x 200 picture kept at its pixels inside the 512 x 256 texture that D3DX rounds it up to.
    const std::vector<unsigned char> png = resourcetest::FixtureBytes(L"red_300x200.png");
    ASSERT_FALSE(png.empty());
    D3DXIMAGE_INFO image = {};
    IDirect3DTexture9* texture = nullptr;
    // D3DX_DEFAULT rounds width and height up to powers of two, and D3DX_FILTER_NONE copies the
    // pixels without stretching, so the picture covers just part of the texture. Its own size
    // survives in image alone, which is why the record needs imageWidth and imageHeight.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device(), png.data(), static_cast<UINT>(png.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &image, nullptr, &texture),
              D3D_OK);
    TextureFrames frames;
    frames.imageWidth = image.Width;
    frames.imageHeight = image.Height;
    frames.textures = {nullptr, Held(texture)}; // the first texture that exists decides
    frames.UpdateScales();
    EXPECT_EQ(frames.textureWidth, 512u);
    EXPECT_EQ(frames.textureHeight, 256u);
    // The scales are the covered part of the texture: 300 / 512 = 0.5859375 and 200 / 256 =
    // 0.78125.
    EXPECT_FLOAT_EQ(frames.uScale, 0.5859375f);
    EXPECT_FLOAT_EQ(frames.vScale, 0.78125f);
    EXPECT_NEAR(frames.aspect, 0.6666667f, 1e-6f);
}

TEST_F(PictureRecordDeviceTest, PremultiplyAlphaOnceAndMarkTheTexture)
{
    // (B, G, R, A) = (200, 100, 50, 128) becomes (100, 50, 25, 128): colour times alpha / 256, truncated.
    IDirect3DTexture9* argb = SolidTexture(device(), 4, 4, 0x803264C8);
    // The same pixel value in a format without alpha: the format decides whether colours are
    // scaled, not the top byte.
    IDirect3DTexture9* xrgb = SolidTexture(device(), 4, 4, 0x803264C8, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(argb && xrgb);
    TextureFrames frames;
    frames.textures = {Held(argb), nullptr, Held(xrgb)};
    EXPECT_TRUE(frames.PremultiplyAlpha());
    EXPECT_EQ(FirstPixel(argb), 0x80193264u);
    EXPECT_TRUE(IsMarkedPremultiplied(argb));
    // The mark stops a second pass, which would scale the colours again, from 0x80193264 to
    // 0x800C1932.
    EXPECT_TRUE(frames.PremultiplyAlpha());
    EXPECT_EQ(FirstPixel(argb), 0x80193264u) << "a marked texture is not done twice";
    // Other formats are left alone and unmarked.
    EXPECT_EQ(FirstPixel(xrgb), 0x803264C8u);
    EXPECT_FALSE(IsMarkedPremultiplied(xrgb));

    // The mark is the 16-bit value 1 under the shared GUID, which other code can read too.
    WORD mark = 0;
    DWORD size = sizeof(mark);
    ASSERT_EQ(argb->GetPrivateData(PremultipliedTextureGuid, &mark, &size), D3D_OK);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(mark, 1);
}

TEST_F(PictureRecordDeviceTest, DxtTexturesCountAsPremultipliedWithoutChange)
{
    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt, nullptr), D3D_OK);
    TextureFrames frames;
    frames.textures = {Held(dxt)};
    frames.PremultiplyAlpha();
    EXPECT_TRUE(IsMarkedPremultiplied(dxt));
}

TEST_F(PictureRecordDeviceTest, RecordsHoldOneReferencePerTexture)
{
    IDirect3DTexture9* a = SolidTexture(device(), 4, 4, 0xFF000000);
    IDirect3DTexture9* b = SolidTexture(device(), 8, 2, 0xFF000000);
    ASSERT_TRUE(a && b);
    {
        PictureTextures picture;
        // Each texture has one reference here, now owned by the record. The AddRef calls below
        // raise both to 2; the extra one belongs to the test, which releases it at the end.
        picture.textures = {Held(a), Held(b)}; // the record takes over these references
        picture.delays = {0.5f, 0.5f};
        picture.width = 8;
        picture.height = 2;
        picture.aspect = 0.25f;
        a->AddRef();
        b->AddRef();
        {
            PictureTextures copy(picture);
            EXPECT_EQ(RefCount(a), 3u);
            // The conversion takes its sizes from the record, 8 x 2, and not from the first
            // texture, which is 4 x 4. Image and texture size are then equal, hence the scale of
            // 1.
            TextureFrames frames(copy);
            EXPECT_EQ(RefCount(a), 4u);
            EXPECT_EQ(frames.imageWidth, 8u);
            EXPECT_EQ(frames.textureWidth, 8u);
            EXPECT_FLOAT_EQ(frames.aspect, 0.25f);
            EXPECT_FLOAT_EQ(frames.uScale, 1.0f);
            EXPECT_EQ(frames.delays.size(), 2u);
            TextureFrames moved(std::move(frames));
            EXPECT_EQ(RefCount(a), 4u);
            // For b, the test, picture, copy and moved hold 4 references and this assignment adds
            // a fifth. The move assignment that follows brings it back to 4.
            frames = moved;
            EXPECT_EQ(RefCount(b), 5u);
            moved = std::move(frames); // releases its own first
            EXPECT_EQ(RefCount(b), 4u);

            TextureInfo info = copy.GetTextureInfo();
            EXPECT_EQ(info.texture, a);
            EXPECT_EQ(info.width, 8u);
            EXPECT_EQ(RefCount(a), 5u);
        }
        EXPECT_EQ(RefCount(a), 2u);

        // Assign: the single texture of the info, one reference; delays and frame stay.
        TextureInfo info;
        info.Assign(b, 8, 2);
        picture.current = 1;
        picture.lastSwitch = 3.0f;
        // The record drops its references to a and b and takes one to the info's texture. That
        // leaves a with the test alone, and b with the test, info and picture.
        picture.Assign(info);
        EXPECT_EQ(picture.textures.size(), 1u);
        EXPECT_EQ(picture.textures[0], b);
        EXPECT_EQ(RefCount(a), 1u);
        EXPECT_EQ(RefCount(b), 3u);
        EXPECT_EQ(picture.delays.size(), 2u);
        EXPECT_EQ(picture.current, 1u);
        EXPECT_FLOAT_EQ(picture.lastSwitch, 0.0f);
        EXPECT_FLOAT_EQ(picture.aspect, 0.25f);

        info.Assign(b, 8, 2); // the texture held: no second reference
        EXPECT_EQ(RefCount(b), 3u);
    }
    EXPECT_EQ(RefCount(b), 1u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(PictureRecordDeviceTest, TextureInfoComesFromTheFirstTextureThatExists)
{
    IDirect3DTexture9* texture = SolidTexture(device(), 8, 4, 0xFF000000);
    ASSERT_NE(texture, nullptr);
    {
        PictureTextures picture;
        picture.textures = {nullptr, Held(texture)};
        picture.width = 300;
        picture.height = 150;
        picture.aspect = 0.5f;
        // The search skips the null entry, but the size comes from the record: 300 x 150, although
        // the texture is 8 x 4. CurrentTexture does not search on and gives the null of frame 0.
        TextureInfo info = picture.GetTextureInfo();
        EXPECT_EQ(info.texture, texture);
        EXPECT_EQ(info.width, 300u);
        EXPECT_EQ(info.height, 150u);
        EXPECT_FLOAT_EQ(info.aspect, 0.5f);
        EXPECT_EQ(RefCount(texture), 2u);
        EXPECT_EQ(picture.CurrentTexture(), nullptr) << "frame 0 has no texture";
    }
}
