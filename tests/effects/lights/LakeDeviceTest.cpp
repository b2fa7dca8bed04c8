// The lake light on the device: the lower band of the picture mirrors the upper one, rippled through the bump map
// stored in the document, tinted towards the viewer, and survives a real device reset.
#include "effects/lights/FakeLake2D.h"

#include "LightDeviceFixture.h"
#include "WaveBumpMap.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/ResourceKey.h"
#include "effects/lights/DdsFiles.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using namespace lighttest;

// The tests draw a four-coloured picture with the lake over its lower half and compare pixels of
// land, lake and border. MakeLake switches off tint, shore band and motion, so a difference in the
// lake comes from the mirror or the bump map alone. A bump map has to be in the document under the
// lake's key before StartSlide, which is when the lake picks up its texture. Two tests go past the
// picture: one follows a bump map through saving and reading the document, the other examines a
// texture scaled to the device's limit.
class LakeDeviceTest : public LightDeviceTest {
protected:
    // Lake level 0: the lower half of the picture (y 48 to 80 in the fitted 128 x 64) mirrors the upper half.
    FakeLake2D& MakeLake(bool rippled)
    {
        FakeLake2D& lake = Make<FakeLake2D>();
        lake.lakeLevel.SetValue(0);
        // No tint and no shore band leave the mirrored colours unmixed, so they can be compared
        // with the plain picture colours.
        lake.tintStrength.SetValue(0);
        lake.shoreWidth.value = 0;
        // At speed 0 the bump matrix does not turn, so frames at 0 and 0.02 show the same ripples.
        lake.speed.SetValue(0);
        if (rippled)
            StoreWaveBumpMap(*document, lake.bumpKey, 64);
        return lake;
    }
};

TEST_F(LakeDeviceTest, TheLakeMirrorsTheLandAndTheBumpMapRipplesItAfterAReset)
{
    MakeLake(false);
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage calm = Image();
    EXPECT_PIXEL_NEAR(calm, 16, 30, kRed, 24) << "the land";
    EXPECT_PIXEL_NEAR(calm, 80, 30, kGreen, 24);
    // The shoreline is at y 48, so row 74 shows about row 21, which is in the red part of the
    // upper half.
    EXPECT_PIXEL_NEAR(calm, 16, 74, kRed, 24) << "the lake mirrors the land (blue without it)";
    EXPECT_PIXEL_NEAR(calm, 80, 74, kGreen, 24) << "white without the lake";
    EXPECT_PIXEL_NEAR(calm, 64, 90, kBlack, 0) << "the border bars";

    // A new lake with its own key replaces the calm one. The map is stored before StartSlide, as
    // the texture check right after it needs.
    FakeLake2D& lake = MakeLake(true);
    StartSlide();
    ASSERT_NE(lake.bumpTexture, nullptr) << "the stored V8U8 bump map";
    Frame(0.0f);
    const testsupport::CpuImage rippled = Image();
    ResetAndRestart();
    Frame(0.02f);
    const testsupport::CpuImage after = Image();
    int bent = 0, land = 0, same = 0;
    for (int y = 16; y < 80; ++y)
        for (int x = 0; x < 128; ++x) {
            // A distance above 60 counts as moved. The next line adds it to land above the
            // shoreline and to bent below it, so one loop checks both that the lake ripples and
            // that no ripple leaks onto the land.
            const bool moved = testsupport::ColorDistance(calm.At(x, y), rippled.At(x, y)) > 60;
            (y < 48 ? land : bent) += moved;
            same += testsupport::ColorDistance(rippled.At(x, y), after.At(x, y)) <= 8;
        }
    EXPECT_GT(bent, 100) << "the ripples bend the reflection";
    EXPECT_EQ(land, 0) << "the land stays";
    // 9/10 of the 8192 picture pixels is 7372, so at least 7373 must come back unchanged; the
    // border bars are left out because they would match in any case.
    EXPECT_GT(same, 128 * 64 * 9 / 10) << "the same lake after the reset";
    if (HasFailure()) {
        testsupport::SaveFailureImage(calm, "calm");
        testsupport::SaveFailureImage(rippled, "rippled");
        testsupport::SaveFailureImage(after, "after");
    }
}

TEST_F(LakeDeviceTest, TheTintDarkensTheLakeTowardsTheViewerAndTheShoreBandBlends)
{
    FakeLake2D& lake = MakeLake(false);
    lake.lakeColour.value = 0x000000; // black water
    lake.tintStrength.SetValue(125);  // alpha 1 at the near edge
    lake.tintFade.SetValue(100);      // 0 at the shoreline
    lake.shoreWidth.value = 2;
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage image = Image();
    // Row 79 is the last row of the lake. Without tint it would mirror the green upper edge of the
    // picture, so black can come just from the water colour.
    EXPECT_PIXEL_NEAR(image, 80, 79, kBlack, 24) << "the near edge under full tint";
    // Row 50 is two rows below the shoreline, where the fade has hardly begun and the mirrored
    // green must still show.
    EXPECT_GT(testsupport::ColorDistance(image.At(80, 50), kBlack), 100) << "the shoreline untinted";
    if (HasFailure())
        testsupport::SaveFailureImage(image);
}

TEST_F(LakeDeviceTest, SteadyFramesAllocateNothingAndTheReflectionTakesItsSize)
{
    FakeLake2D& lake = MakeLake(true);
    lake.reflectionSize.value = 2;
    StartSlide();
    ASSERT_NE(lake.reflection.texture, nullptr);
    D3DSURFACE_DESC desc = {};
    lake.reflection.texture->GetLevelDesc(0, &desc);
    // 128 shifted left by the size 2 is 512.
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(desc.Height, 512u);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.02f * i); }, 1, 4);
    EXPECT_EQ(lake.targets.currentTexture, nullptr) << "the lake composes nothing off screen";
}

// A bump map made on the device, with no picture stored under the lake's key, goes with a saved project: every
// level is read back from the texture, and the lake of the saved project ripples as the first one did.
TEST_F(LakeDeviceTest, ABumpMapMadeOnTheDeviceIsSavedWithTheProject)
{
    MakeLake(false);
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage calm = Image();

    FakeLake2D& lake = MakeLake(false);
    // The key is copied because it is needed after the light has been dropped, to find the map in
    // the document read back and to give it to the last lake.
    const GuidResourceKey key = lake.bumpKey;
    SafeRelease<IDirect3DTexture9> made;
    // A level count of 0 asks for the full chain, 64, 32 and so on down to 1, which makes seven
    // levels. The managed pool lets the levels be locked for writing.
    ASSERT_EQ(device()->CreateTexture(64, 64, 0, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, made.Out(), nullptr), D3D_OK);
    const DWORD levels = made->GetLevelCount();
    ASSERT_GT(levels, 1u);
    // Waves across level 0 as in the stored map; the smaller levels each a value pair of their own.
    auto texel = [](DWORD level, int x, int y) {
        const float a = 6.2831853f * static_cast<float>(x + y) / 16.0f;
        return level == 0
                   ? std::pair<int, int>(static_cast<int>(127 * std::sin(a)), static_cast<int>(127 * std::cos(a)))
                   : std::pair<int, int>(static_cast<int>(level) * 10 + x, -static_cast<int>(level) - y);
    };
    for (DWORD level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(made->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const int side = std::max(64 >> level, 1);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Rows are stepped by the pitch, which may be larger than side * 2; each texel
                // takes two signed bytes.
                auto* at = static_cast<std::int8_t*>(locked.pBits) + y * locked.Pitch + x * 2;
                at[0] = static_cast<std::int8_t>(texel(level, x, y).first);
                at[1] = static_cast<std::int8_t>(texel(level, x, y).second);
            }
        made->UnlockRect(level);
    }
    // The texture is put straight into the document under the lake's key, with no file behind it,
    // so a later save has nothing but the texture to read from.
    document->guidTextures[key] = made;
    StartSlide();
    ASSERT_EQ(lake.bumpTexture.Get(), made.Get());
    Frame(0.0f);
    const testsupport::CpuImage rippled = Image();
    // The bytes are thrown away: saving the lake is what hands its bump map to the document, so it
    // has to come before the document is saved on the next line.
    testsupport::SaveToBytes(lake);
    testsupport::ArchiveReader block(testsupport::SaveToBytes(*document));
    // The light and the local reference are let go before the document is replaced, so the old
    // texture cannot stand in for the saved one.
    light.reset();
    made.Release();
    // The block already holds its bytes, so the old document can be destroyed here. The current
    // document must then be set anew, or it would still point to the deleted one.
    document.reset(KR_DocResManager::ReadBlock(block.Archive()));
    SetCurrentDocument(document.get());
    ASSERT_NE(document, nullptr);

    // Once read, a picture saved under a GUID is found in the frame lists under the key made from
    // that GUID.
    const auto frames = document->frameLists.find(ResourceKeyFromGuid(key.guid));
    ASSERT_NE(frames, document->frameLists.end()) << "the bump map is lost";
    ASSERT_EQ(frames->second.size(), 1u);
    V8U8Image image;
    ASSERT_TRUE(
        ParseV8U8Dds(frames->second.front().Data(), static_cast<std::size_t>(frames->second.front().size), image));
    ASSERT_EQ(image.levels, levels);
    EXPECT_EQ(image.width, 64u);
    int wrong = 0;
    for (DWORD level = 0; level < levels; ++level) {
        const int side = std::max(64 >> level, 1);
        // In the file the levels follow one another and the rows are packed, so a texel is at (y *
        // side + x) * 2 without any pitch.
        const auto* texels = reinterpret_cast<const std::int8_t*>(image.texels + image.LevelOffset(level));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                wrong += texels[(y * side + x) * 2] != static_cast<std::int8_t>(texel(level, x, y).first) ||
                         texels[(y * side + x) * 2 + 1] != static_cast<std::int8_t>(texel(level, x, y).second);
    }
    EXPECT_EQ(wrong, 0);

    FakeLake2D& again = MakeLake(false);
    // MakeLake(false) stores no map, so with the old key the one source of ripples is the document
    // read back.
    again.bumpKey = key;
    StartSlide();
    ASSERT_NE(again.bumpTexture, nullptr);
    Frame(0.0f);
    const testsupport::CpuImage replayed = Image();
    int bent = 0, same = 0;
    for (int y = 48; y < 80; ++y)
        for (int x = 0; x < 128; ++x) {
            bent += testsupport::ColorDistance(calm.At(x, y), replayed.At(x, y)) > 60;
            same += testsupport::ColorDistance(rippled.At(x, y), replayed.At(x, y)) <= 8;
        }
    EXPECT_GT(bent, 100) << "the saved bump map ripples the lake";
    // All 4096 lake pixels must match, not just most of them: both frames are drawn at time 0 with
    // the same texels, and the speed is 0.
    EXPECT_EQ(same, 128 * 32) << "as the one made on the device";
    if (HasFailure()) {
        testsupport::SaveFailureImage(rippled, "made");
        testsupport::SaveFailureImage(replayed, "saved");
    }
}

// A bump map wider than the device's largest texture is scaled to fit it: its left half pushes one way and its
// right half the other, across the whole texture.
TEST_F(LakeDeviceTest, ABumpMapPastTheLargestTextureIsScaledToFit)
{
    D3DCAPS9 caps = {};
    ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
    // With a limit of 16384, for example, the map is 20000 wide and its two halves meet at column
    // 10000. A height of 2 stays within the limit and must not be scaled along with the width.
    const std::uint32_t width = caps.MaxTextureWidth + 3616, height = 2;
    std::vector<std::int8_t> dudv(std::size_t{width} * height * 2);
    for (std::uint32_t i = 0; i < width * height; ++i) {
        const bool left = i % width < width / 2;
        dudv[2 * i] = static_cast<std::int8_t>(left ? 50 : -50);
        dudv[2 * i + 1] = static_cast<std::int8_t>(left ? -20 : 20);
    }
    const std::vector<std::uint8_t> file = WriteV8U8Dds(width, height, dudv);
    const SafeRelease<IDirect3DTexture9> texture = CreateV8U8Texture(file.data(), file.size());
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_V8U8);
    EXPECT_EQ(desc.Width, caps.MaxTextureWidth);
    EXPECT_EQ(desc.Height, height);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // One pitch further on is the second row, so the test also covers a row that does not start at
    // the beginning of the data.
    const auto* row = static_cast<const std::int8_t*>(locked.pBits) + locked.Pitch;
    EXPECT_EQ(row[0], 50);
    EXPECT_EQ(row[1], -20);
    EXPECT_EQ(row[(desc.Width / 2 - 2) * 2], 50);
    // The two texels beside the middle are skipped because scaling may blend the halves there.
    // With a limit of 16384 this is column 8194, which comes from about column 10002 of the map;
    // cutting the map off instead of scaling it would still give 50 here.
    EXPECT_EQ(row[(desc.Width / 2 + 2) * 2], -50);
    // The last column has to hold the right half's values, so the scaling reaches the edge.
    EXPECT_EQ(row[(desc.Width - 1) * 2], -50);
    EXPECT_EQ(row[(desc.Width - 1) * 2 + 1], 20);
    texture->UnlockRect(0);
}

} // namespace
