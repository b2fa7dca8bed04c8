// The lake light without a device: the lake band, the reflection's size, the turning bump matrix and its clock,
// the V8U8 file form of its bump map, and the record with the bump map it takes to the document.
#include "effects/lights/FakeLake2D.h"
#include "effects/lights/DdsFiles.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/document/KR_DocResManager.h"

#include <gtest/gtest.h>

namespace {

// The calculations of the lake are checked here with numbers that can be worked out by hand, and
// its file and record forms by writing bytes and reading them back. The clock test is one sequence
// in which each Update builds on the time and total left by the one before. The record tests also
// need a current document, because saving a lake passes its bump map to that document and not into
// its own record. They set it before the lake is saved and clear it before the document goes away.
TEST(LakeLayout, TheLevelGivesTheShareOfThePictureUnderWater)
{
    const struct {
        unsigned level;
        float b;
        float shoreline;
    } cases[] = {{0, 0.5f, 300}, {25, 0.375f, 375}, {100, 0.0f, 600}};
    // The cached value is the share under water, 0.5 - level * 0.005, and the shoreline lies at
    // height * (1 - share). Level 25 gives 0.375, and 600 * 0.625 = 375; level 100 leaves no
    // water, so the shoreline is at the bottom.
    for (const auto& c : cases) {
        FakeLake2D lake;
        lake.lakeLevel.SetValue(c.level);
        EXPECT_FLOAT_EQ(lake.lakeLevel.cached, c.b) << c.level;
        EXPECT_FLOAT_EQ(LakeLayout::For(800, 600, lake.lakeLevel.cached).Shoreline(), c.shoreline) << c.level;
    }
}

TEST(LakeReflection, SideIsOneTwentyEightShiftedByTheSizeWithinTheDevice)
{
    EXPECT_EQ(LakeReflectionSide(0, 4096), 128u);
    EXPECT_EQ(LakeReflectionSide(2, 4096), 512u);
    EXPECT_EQ(LakeReflectionSide(-3, 4096), 128u) << "a negative size counts as 0";
    // 128 shifted by 8 would be 32768, so the result is held at the device's limit of 4096.
    EXPECT_EQ(LakeReflectionSide(8, 4096), 4096u) << "the largest that fits";
    // A shift by 1000 is undefined for a 32-bit value, so the size has to be bounded before it is
    // used as a shift and not just the result afterwards.
    EXPECT_EQ(LakeReflectionSide(1000, 2048), 2048u) << "no shift beyond 32 bits";
}

TEST(LakeBump, TheMatrixTurnsWithTheClampedSpeedScaledClock)
{
    // At clock 0 the matrix is a plain scale of 0.04 with no turn.
    const D3DXMATRIX start = LakeBumpMatrix(0);
    EXPECT_FLOAT_EQ(start._11, 0.04f);
    EXPECT_FLOAT_EQ(start._12, 0.0f);
    EXPECT_FLOAT_EQ(start._21, 0.0f);
    EXPECT_FLOAT_EQ(start._22, 0.04f);

    FakeLake2D lake; // speed 50: 1.0
    lake.Update(1.0f);
    EXPECT_NEAR(lake.speed.total, 0.2f, 1e-5f) << "a step is clamped to 0.2 s";
    lake.Update(1.1f);
    // A step of 0.1 s is below the clamp and counts in full: 0.2 + 0.1 = 0.3.
    EXPECT_NEAR(lake.speed.total, 0.3f, 1e-5f);
    lake.Update(0.5f);
    EXPECT_NEAR(lake.speed.total, 0.3f, 1e-5f) << "time running back restarts the clock without a jump";
    // The backward step added nothing but took 0.5 as the new last time, so this one adds 0.1;
    // measured from 1.1 it would still be running backwards.
    lake.Update(0.6f);
    EXPECT_NEAR(lake.speed.total, 0.4f, 1e-5f);
    // The angle is 4.5 times the clock, here 1.8 radians, which gives about -0.0091 for _11 and
    // -0.0390 for _12.
    EXPECT_NEAR(lake.bump._11, std::cos(0.4f * 4.5f) * 0.04f, 1e-6f);
    EXPECT_NEAR(lake.bump._12, -std::sin(0.4f * 4.5f) * 0.04f, 1e-6f);
}

TEST(LakeBumpFile, V8U8FilesReadBackAndOtherFilesAreRefused)
{
    const std::vector<std::int8_t> dudv = {1, -2, 3, -4, 5, -6, 7, -8};
    const std::vector<std::uint8_t> file = WriteV8U8Dds(2, 2, dudv);
    V8U8Image image;
    ASSERT_TRUE(ParseV8U8Dds(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.levels, 1u);
    // Byte 3 is the second value of the second texel, read as signed.
    EXPECT_EQ(static_cast<std::int8_t>(image.texels[3]), -4);

    EXPECT_FALSE(ParseV8U8Dds(file.data(), file.size() - 1, image)) << "level 0 cut short";
    // 20 bytes end inside the 128 bytes of signature and header, so the header fields must not be
    // read before the size is checked.
    EXPECT_FALSE(ParseV8U8Dds(file.data(), 20, image));
    EXPECT_FALSE(ParseV8U8Dds(nullptr, 0, image));
    std::vector<std::uint8_t> other = file;
    // Byte 88 is the low byte of the bit count in the pixel format.
    other[88] = 32; // 32 bits per texel: not V8U8
    EXPECT_FALSE(ParseV8U8Dds(other.data(), other.size(), image));
    std::vector<std::uint8_t> huge = file;
    // The width is a little-endian number in bytes 16 to 19, so 0x10 in byte 18 adds 0x100000 to
    // the 2 already there.
    huge[18] = 0x10; // width 0x100002
    EXPECT_FALSE(ParseV8U8Dds(huge.data(), huge.size(), image));
    std::vector<std::uint8_t> levels = file;
    // Byte 28 starts the level count. Missing smaller levels do not make the file unusable as a
    // missing level 0 does; the count is cut to what is held.
    levels[28] = 9; // nine levels claimed, one held
    ASSERT_TRUE(ParseV8U8Dds(levels.data(), levels.size(), image));
    EXPECT_EQ(image.levels, 1u);
}

TEST(LakeRecord, RoundTripsAndReadsVersionOne)
{
    FakeLake2D lake;
    lake.waveTiling.SetValue(300);
    lake.speed.SetValue(20);
    lake.lakeLevel.SetValue(0);
    lake.tintStrength.SetValue(50);
    lake.shoreWidth.value = 0;
    lake.reflectionSize.value = 2;
    lake.lakeColour.value = 0x112233;
    lake.bumpKey.name = L"bump";
    std::unique_ptr<FakeLake2D> back = testsupport::RoundTrip<FakeLake2D>(lake, L"FakeLake2D", 2);
    ASSERT_NE(back, nullptr);
    // Each setting has its own scale: 300 gives 3.0 at 0.01 a unit, speed 20 gives 0.4 at 0.02,
    // and tint 50 gives 0.4 at 0.008.
    EXPECT_FLOAT_EQ(back->waveTiling.cached, 3.0f);
    EXPECT_FLOAT_EQ(back->speed.cached, 0.4f);
    EXPECT_FLOAT_EQ(back->lakeLevel.cached, 0.5f);
    EXPECT_FLOAT_EQ(back->tintStrength.cached, 0.4f);
    EXPECT_EQ(back->shoreWidth.value, 0u);
    EXPECT_EQ(back->reflectionSize.value, 2);
    EXPECT_EQ(back->lakeColour.value, 0x112233ul);
    EXPECT_TRUE(IsEqualGUID(back->bumpKey.guid, lake.bumpKey.guid));
    EXPECT_EQ(back->bumpKey.name, L"bump");

    testsupport::ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    // The version 1 record is written by hand in its order: head, GUID, name, one byte, then the
    // base light. It holds none of the later settings, so they must keep their defaults.
    a.WriteBlockHeader(L"FakeLake2D", 1);
    a.WriteGuid(lake.bumpKey.guid);
    a->WriteWString(L"");
    a->WriteByte(1);
    KR_2D_Light base;
    base.Save(a);
    std::unique_ptr<FakeLake2D> old = testsupport::ReadBack<FakeLake2D>(writer.Bytes(), &KR_IOF_Archive::ReadLight);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(IsEqualGUID(old->bumpKey.guid, lake.bumpKey.guid));
    EXPECT_FLOAT_EQ(old->lakeLevel.cached, 0.375f) << "the defaults";
    EXPECT_EQ(old->shoreWidth.value, 7u);
}

// A project saved again before the lake's runtime object exists (no device texture yet) keeps the lake's bump map:
// the GUID picture read with the document is written again, byte for byte.
TEST(LakeRecord, ALoadedLakeSavesItsBumpMapAgain)
{
    const std::vector<std::uint8_t> bumps = WriteV8U8Dds(2, 2, {1, -2, 3, -4, 5, -6, 7, -8});
    FakeLake2D lake;
    lake.bumpKey.name = L"bump";
    KR_DocResManager saved;
    GuidPicture picture;
    picture.key = lake.bumpKey;
    picture.picture.SetData(bumps.data(), static_cast<int>(bumps.size()));
    // The picture is placed in the set that is written with the document, which stands in for an
    // earlier save of a project.
    saved.savedGuidPictures.insert(std::move(picture));
    testsupport::ArchiveReader block(testsupport::SaveToBytes(saved));
    std::unique_ptr<KR_DocResManager> loaded(KR_DocResManager::ReadBlock(block.Archive()));
    ASSERT_NE(loaded, nullptr);

    // The lake reaches the document through the current one, so this must be set before the save,
    // whose own bytes are not needed.
    SetCurrentDocument(loaded.get());
    testsupport::SaveToBytes(lake);
    testsupport::ArchiveReader again(testsupport::SaveToBytes(*loaded));
    std::unique_ptr<KR_DocResManager> reloaded(KR_DocResManager::ReadBlock(again.Archive()));
    // Cleared before the checks, since a failing ASSERT leaves the test and destroys the document
    // it would point to.
    SetCurrentDocument(nullptr);
    ASSERT_NE(reloaded, nullptr);
    const auto frames = reloaded->frameLists.find(ResourceKeyFromGuid(lake.bumpKey.guid));
    ASSERT_NE(frames, reloaded->frameLists.end()) << "the bump map is lost";
    ASSERT_EQ(frames->second.size(), 1u);
    const ImageFrameBuffer& frame = frames->second.front();
    ASSERT_EQ(frame.size, static_cast<int>(bumps.size()));
    EXPECT_TRUE(std::equal(bumps.begin(), bumps.end(), frame.Data()));

    SetCurrentDocument(reloaded.get());
    FakeLake2D other;
    testsupport::SaveToBytes(other);
    // The new lake has a key of its own. The set also shows that reading a document fills the
    // frame lists and does not stage the pictures for saving again.
    EXPECT_TRUE(reloaded->savedGuidPictures.empty()) << "a lake whose key holds no picture stages nothing";
    SetCurrentDocument(nullptr);
}

} // namespace
