/*
 * Round-trip tests of LoadDocumentBlock on a live device. Each test fills staging maps, writes
 * them as a block into memory, then loads those bytes through a second, empty set of staging maps
 * into the document's maps. The checks cover what is filed under which key, which entry wins when
 * two share a key, what older block versions leave out, and how a bad picture or a shortened block
 * ends. The loader is expected to leave the staging maps empty on success and on failure alike.
 */
#include "ResourceTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/document/DocumentBlock.h"
#include "archive/document/ResourceCache.h"

#include <gtest/gtest.h>

#include <cstring>

using resourcetest::FirstPixel;
using resourcetest::FixtureBytes;
using resourcetest::StagingMaps;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using Bytes = std::vector<unsigned char>;

namespace {

// An empty fixture name gives three bytes that are no image, so the record is stored normally and
// fails only when it is decoded. The record's name is independent of the fixture it takes its
// bytes from.
StoredResource Picture(const std::wstring& name, const std::wstring& fixture)
{
    const Bytes bytes = fixture.empty() ? Bytes{'b', 'a', 'd'} : FixtureBytes(fixture);
    StoredResource record(name);
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return record;
}

// Refs() ties the loader to these very maps, so results appear here and the object must outlive
// the call.
struct Store {
    StoredResourceMap storedResources;
    PictureRecordMap pictureRecords;
    GuidTextureMap guidTextures;
    FrameListMap frameLists;
    DocumentStoreMaps Refs() { return {storedResources, pictureRecords, guidTextures, frameLists}; }
};

// Saving and checking share these keys, as an entry is found again only under an equal path and
// number.
const ResourceKey Animated(L"C:\\show\\anim.gif", 10);
const ResourceKey Still(L"C:\\show\\still.png", 11);
const ResourceKey Effect(L"common_res.dll", 185);
const GUID PictureGuid = {0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};

// All the maps are filled whatever the version; the version decides only which of them reach the
// bytes.
Bytes SavedBlock(int version)
{
    StagingMaps saved;
    saved.images[Animated] = {Picture(L"C:\\show\\a1.png", L"red_300x200.png"),
                              Picture(L"C:\\show\\a2.png", L"blue_8x4.png")};
    saved.delays[Animated] = {0.1f, 0.2f};
    saved.images[Still] = {Picture(L"C:\\show\\still.png", L"green_16x8.png")};
    saved.delays[Still] = {0.5f};
    StoredResource effect(185, L"common_res.dll");
    // Nine is the length of the text without its terminator.
    effect.SetData("stored fx", 9);
    saved.effects[Effect] = {effect};
    saved.effects[Still] = {Picture(L"not", L"yellow_4x4.png")}; // already filed as an image: keeps its records
    GuidPicture guidPicture;
    guidPicture.key = GuidResourceKey(PictureGuid);
    const Bytes yellow = FixtureBytes(L"yellow_4x4.png");
    guidPicture.picture.SetData(yellow.data(), static_cast<int>(yellow.size()));
    saved.guidPictures.insert(guidPicture);
    // Shares its key with the GUID picture above to force a collision. Its bytes and its delay of
    // 1.0 differ from the picture's, so a test can tell which one won.
    saved.frameLists[ResourceKeyFromGuid(PictureGuid)] = {ImageFrameBuffer::FromBytes("old", 3, 1.0f, L"")};
    saved.frameLists[ResourceKey(L"C:\\show\\strip.zel", 12)] = {ImageFrameBuffer::FromBytes("f", 1, 0.3f, L"")};

    ArchiveWriter writer;
    KR_IOF_Archive& archive = writer.Archive();
    archive.WriteBlockHeader(DocumentBlockTag, version);
    // Version 4 writes all its fields in one call. Below that the parts are appended in a fixed
    // order: version 1 has images and delays, 2 adds effects, 3 adds GUID pictures, and frame
    // lists are not written.
    if (version >= 4) {
        WriteDocumentBlockFields(archive, saved.Refs());
    } else {
        WriteStoredResourceMap(archive, saved.images);
        WriteFrameDelayMap(archive, saved.delays);
        if (version >= 2)
            WriteStoredResourceMap(archive, saved.effects);
        if (version >= 3)
            WriteGuidPictureSet(archive, saved.guidPictures);
    }
    return writer.Bytes();
}

class DocumentBlockLoadTest : public resourcetest::CurrentDeviceTest {
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        cache = std::make_unique<ResourceCache>();
    }
    void TearDown() override
    {
        // The store holds textures, so it is emptied while the cache and the device still exist.
        store = Store();
        cache.reset();
        CurrentDeviceTest::TearDown();
    }

    // The head is read first, which yields the version and leaves the archive at the block's
    // fields. Staging is a member, so a second load in the same test starts with whatever the
    // first one left there.
    bool Load(const Bytes& bytes)
    {
        ArchiveReader reader(bytes);
        const int version = testsupport::ReadRecordHead(reader.Archive()).version;
        return LoadDocumentBlock(reader.Archive(), version, staging.Refs(), store.Refs(), *cache);
    }

    std::unique_ptr<ResourceCache> cache;
    StagingMaps staging;
    Store store;
};

} // namespace

TEST_F(DocumentBlockLoadTest, NewestBlockFilesPicturesEffectsGuidPicturesAndFrameLists)
{
    ASSERT_TRUE(Load(SavedBlock(4)));
    EXPECT_TRUE(staging.Empty());

    // Two records: two textures and the block's delays; size of the last texture.
    const PictureTextures& animated = store.pictureRecords[Animated];
    ASSERT_EQ(animated.textures.size(), 2u);
    ASSERT_TRUE(animated.textures[0] && animated.textures[1]);
    // The mask drops alpha, leaving red, green and blue from high to low byte.
    EXPECT_EQ(FirstPixel(animated.textures[0].Get()) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(FirstPixel(animated.textures[1].Get()) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(animated.delays, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(animated.width, 8u);
    EXPECT_EQ(animated.height, 4u);
    // Height over width of the last texture: 4 / 8 = 0.5.
    EXPECT_FLOAT_EQ(animated.aspect, 0.5f);

    // One record: the block's delay is not used.
    const PictureTextures& still = store.pictureRecords[Still];
    ASSERT_EQ(still.textures.size(), 1u);
    EXPECT_TRUE(still.delays.empty());
    EXPECT_EQ(still.width, 16u);

    // Three keys, not four: the effect saved under the still's key neither adds an entry nor
    // replaces the image's records.
    ASSERT_EQ(store.storedResources.size(), 3u);
    EXPECT_EQ(store.storedResources[Animated].size(), 2u);
    EXPECT_EQ(store.storedResources[Effect].at(0).resourceId, 185);
    EXPECT_EQ(store.storedResources[Still].at(0).name, L"C:\\show\\still.png") << "an image keeps its records";

    // The GUID picture: a texture under its GUID and a one-frame list under the GUID's key, which a stored frame
    // list of the same key does not replace.
    ASSERT_EQ(store.guidTextures.size(), 1u);
    IDirect3DTexture9* guidTexture = store.guidTextures[GuidResourceKey(PictureGuid)].Get();
    ASSERT_NE(guidTexture, nullptr);
    EXPECT_EQ(FirstPixel(guidTexture) & 0xFFFFFF, 0xFFFF00u);
    const ResourceKey guidKey = ResourceKeyFromGuid(PictureGuid);
    EXPECT_EQ(guidKey.stamp, 0);
    // The stored list under this key also has one frame, so the count proves little; the bytes,
    // zero delay and empty name below show that the picture's frame was kept.
    ASSERT_EQ(store.frameLists[guidKey].size(), 1u);
    const ImageFrameBuffer& frame = store.frameLists[guidKey][0];
    EXPECT_EQ(Bytes(frame.Data(), frame.Data() + frame.size), FixtureBytes(L"yellow_4x4.png"));
    EXPECT_FLOAT_EQ(frame.delay, 0.0f);
    EXPECT_TRUE(frame.name.empty());
    EXPECT_EQ(store.frameLists[ResourceKey(L"C:\\show\\strip.zel", 12)].size(), 1u);
}

TEST_F(DocumentBlockLoadTest, OlderVersionsFileOnlyWhatTheyHold)
{
    ASSERT_TRUE(Load(SavedBlock(1)));
    EXPECT_EQ(store.pictureRecords.size(), 2u);
    EXPECT_EQ(store.storedResources.size(), 2u);
    EXPECT_TRUE(store.guidTextures.empty());
    EXPECT_TRUE(store.frameLists.empty());

    // A fresh store keeps the first load's entries out of the counts that follow.
    store = Store();
    ASSERT_TRUE(Load(SavedBlock(3)));
    EXPECT_EQ(store.storedResources.size(), 3u);
    EXPECT_EQ(store.guidTextures.size(), 1u);
    EXPECT_EQ(store.frameLists.size(), 1u) << "only the GUID picture's list";
    EXPECT_TRUE(staging.Empty());
}

TEST_F(DocumentBlockLoadTest, UndecodableRecordLeavesANullTextureAndTheLoadGoesOn)
{
    StagingMaps saved;
    saved.images[Animated] = {Picture(L"C:\\show\\broken.png", L""), Picture(L"C:\\show\\a2.png", L"blue_8x4.png")};
    ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(DocumentBlockTag, 4);
    WriteDocumentBlockFields(writer.Archive(), saved.Refs());
    ASSERT_TRUE(Load(writer.Bytes()));
    const PictureTextures& picture = store.pictureRecords[Animated];
    ASSERT_EQ(picture.textures.size(), 2u);
    // The failed picture keeps its slot, so textures stay at the same index as their records.
    EXPECT_EQ(picture.textures[0], nullptr);
    EXPECT_NE(picture.textures[1], nullptr);
}

TEST_F(DocumentBlockLoadTest, TruncatedBlockFilesNothing)
{
    const Bytes full = SavedBlock(4);
    // With only the last byte gone, nearly the whole block is still readable, so this cut catches
    // a loader that files entries before it has read everything.
    for (std::size_t cut : {full.size() - 1, full.size() / 2, std::size_t(44)}) {
        store = Store();
        EXPECT_FALSE(Load(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
        EXPECT_TRUE(store.pictureRecords.empty() && store.storedResources.empty() && store.frameLists.empty());
        EXPECT_TRUE(staging.Empty());
    }
}
