/*
 * Checks the stored form of an audio track by saving it, reading it back and comparing bytes.
 * Expected and older records are written field by field through an ArchiveWriter, so a layout
 * change made alike in saving and reading still shows. Records cut short must mark the archive as
 * failed.
 */
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "sound/KR_AudioFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

TEST(AudioFileRecord, RoundTripKeepsPathBytesAndVolume)
{
    KR_AudioFile track;
    EXPECT_EQ(track.volume.GetValue(), 100u);
    EXPECT_FLOAT_EQ(track.volume.cached, 1.0f);
    track.name = L"C:\\Music\\night.mp3";
    track.data.SetName(L"C:\\Music\\night.mp3");
    const unsigned char bytes[] = {'I', 'D', '3', 4, 0, 0xFF};
    track.data.SetData(bytes, sizeof(bytes));
    track.volume.SetValue(80);

    const std::vector<unsigned char> saved = testsupport::SaveToBytes(track);
    // Starts at 1 so that the 0 below proves both that it was written and that the record was read
    // to its last byte.
    std::size_t left = 1;
    auto loaded = testsupport::ReadBack<KR_AudioFile>(saved, &KR_AudioFile::Read, &left);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(loaded->name, track.name);
    EXPECT_EQ(loaded->data.name, track.data.name);
    ASSERT_EQ(loaded->data.Size(), static_cast<int>(sizeof(bytes)));
    EXPECT_EQ(std::vector<unsigned char>(loaded->data.Data(), loaded->data.Data() + loaded->data.Size()),
              std::vector<unsigned char>(bytes, bytes + sizeof(bytes)));
    EXPECT_EQ(loaded->volume.GetValue(), 80u);
    // The cached volume is the percentage as a factor, 80 / 100, and has to be renewed on loading
    // too.
    EXPECT_FLOAT_EQ(loaded->volume.cached, 0.8f);

    // The layout: tag, version 2, name, data block, volume.
    ArchiveWriter expected;
    expected.Archive().WriteBlockHeader(L"KR_AudioFile", 2);
    expected.Stream().WriteWString(track.name);
    expected.Stream().WriteNamedData(track.data);
    expected.Stream().WriteUInt(80);
    EXPECT_EQ(saved, expected.Bytes());
}

TEST(AudioFileRecord, VersionOneHasNoVolumeAndATrackWithoutBytesStaysEmpty)
{
    ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"KR_AudioFile", 1);
    writer.Stream().WriteWString(L"D:\\a.wav");
    writer.Stream().WriteNamedData(NamedData(L"D:\\a.wav"));
    std::size_t left = 1;
    auto loaded = testsupport::ReadBack<KR_AudioFile>(writer.Bytes(), &KR_AudioFile::Read, &left);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(loaded->name, L"D:\\a.wav");
    EXPECT_EQ(loaded->data.Data(), nullptr);
    EXPECT_EQ(loaded->data.Size(), 0);
    // Nothing in the record sets the volume, so the 100 of a new track must remain.
    EXPECT_EQ(loaded->volume.GetValue(), 100u);
}

TEST(AudioFileRecord, TruncatedRecordsFailTheArchiveWithoutReadingPastTheEnd)
{
    KR_AudioFile track;
    track.name = L"song.mp3";
    const unsigned char bytes[64] = {1, 2, 3};
    track.data.SetData(bytes, sizeof(bytes));
    const std::vector<unsigned char> saved = testsupport::SaveToBytes(track);
    // The cuts leave nothing, five bytes, half the record, and all but the last byte, which
    // belongs to the volume.
    for (std::size_t cut : {std::size_t(0), std::size_t(5), saved.size() / 2, saved.size() - 1}) {
        ArchiveReader reader(std::vector<unsigned char>(saved.begin(), saved.begin() + cut));
        std::unique_ptr<KR_AudioFile> loaded = KR_AudioFile::Read(reader.Archive());
        EXPECT_TRUE(reader.Archive().Failed()) << cut;
        // A failed read may give no track or a partly filled one; either is accepted, but never
        // with more bytes than were stored.
        if (loaded) {
            EXPECT_LE(loaded->data.Size(), 64) << cut;
        }
    }
}
