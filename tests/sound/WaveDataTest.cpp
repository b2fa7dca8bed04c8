// Wave files from a project: chunk sizes never reach outside the stored bytes.
#include "SoundTestSupport.h"

#include "sound/WaveData.h"

#include <gtest/gtest.h>

using soundtest::WaveBuilder;

// The format and sample chunks have to be found by walking the chunk list. The 5-byte LIST chunk
// takes 8 + 5 + 1 bytes, so a walk that forgets the padding byte lands one byte before the "fmt "
// header.
TEST(WaveData, FindsFormatAndSamplesPastOtherChunksAndPadding)
{
    const std::vector<unsigned char> samples(400, 7);
    const std::vector<unsigned char> bytes = WaveBuilder()
                                                 .Chunk("LIST", std::vector<unsigned char>(5, 1))   // odd: padded
                                                 .Chunk("fmt ", WaveBuilder::Format(2, 44100, 16, 0))
                                                 .Chunk("data", samples)
                                                 .Bytes();
    WaveData wave;
    ASSERT_TRUE(ParseWave(bytes.data(), bytes.size(), wave));
    EXPECT_EQ(wave.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave.format.nChannels, 2);
    EXPECT_EQ(wave.format.nSamplesPerSec, 44100u);
    // 2 channels of 16 bits make 2 * 2 = 4 bytes per sample frame.
    EXPECT_EQ(wave.format.nBlockAlign, 4);
    EXPECT_EQ(wave.sampleBytes, 400u);
    ASSERT_NE(wave.samples, nullptr);
    EXPECT_EQ(wave.samples[0], 7);
    // The samples point into the caller's bytes rather than at a copy, so those bytes must outlive
    // the WaveData.
    EXPECT_EQ(wave.samples + 400, bytes.data() + bytes.size());
}

TEST(WaveData, LengthInHundredthsIsRounded)
{
    // The length is bytes * 100 / (rate * block size), rounded to nearest. 352800 bytes at 44100 *
    // 4 a second give 200. 8040 at 8000 give 100.5, hence 101, and 2 bytes at 44100 give 0.005,
    // hence 0.
    struct Case {
        int channels, rate, bits;
        std::size_t bytes;
        int hundredths;
    } cases[] = {
        {2, 44100, 16, 352800, 200},   // two seconds of CD sound
        {1, 8000, 8, 8004, 100},       // 1.0005 s rounds down
        {1, 8000, 8, 8040, 101},       // 1.005 s rounds up
        {1, 22050, 16, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<unsigned char> bytes = WaveBuilder()
                                                     .Chunk("fmt ", WaveBuilder::Format(c.channels, c.rate, c.bits))
                                                     .Chunk("data", std::vector<unsigned char>(c.bytes))
                                                     .Bytes();
        WaveData wave;
        ASSERT_TRUE(ParseWave(bytes.data(), bytes.size(), wave));
        EXPECT_EQ(wave.LengthHundredths(), c.hundredths);
        // Without a fourth argument the format has no cbSize field, so the parser must set it to 0
        // itself and not read it from the bytes that follow.
        EXPECT_EQ(wave.format.cbSize, 0) << "a 16-byte format chunk has no extra bytes";
    }
}

TEST(WaveData, SizesThatReachOutsideTheBytesAreRefused)
{
    const std::vector<unsigned char> fmt = WaveBuilder::Format(1, 8000, 8, 0);
    const std::vector<unsigned char> data(100, 1);
    // Sizes near 2^31 and 2^32 catch bounds checks that add before they compare, since the sum
    // could wrap. 101 for 100 stored bytes catches an error by one. The RIFF size 4 + 8 + 18
    // covers "WAVE", the format chunk's header and its body, and so ends just before the data
    // chunk.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool ok;
    } cases[] = {
        {"data size beyond the file", WaveBuilder().Chunk("fmt ", fmt).Chunk("data", data, 0x7FFFFFF0).Bytes(), false},
        {"data size just one too many", WaveBuilder().Chunk("fmt ", fmt).Chunk("data", data, 101).Bytes(), false},
        {"format size beyond the file", WaveBuilder().Chunk("fmt ", fmt, 0xFFFFFFFF).Chunk("data", data).Bytes(),
         false},
        {"format too short", WaveBuilder().Chunk("fmt ", std::vector<unsigned char>(8, 1)).Chunk("data", data).Bytes(),
         false},
        {"skipped chunk beyond the file",
         WaveBuilder().Chunk("junk", data, 0xFFFFFFF8).Chunk("fmt ", fmt).Chunk("data", data).Bytes(), false},
        {"RIFF size beyond the file is cut to it", WaveBuilder().Riff(0xFFFFFFFF).Chunk("fmt ", fmt).Chunk("data", data).Bytes(),
         true},
        {"RIFF size ending before the data", WaveBuilder().Riff(4 + 8 + 18).Chunk("fmt ", fmt).Chunk("data", data).Bytes(),
         false},
        {"no data chunk", WaveBuilder().Chunk("fmt ", fmt).Bytes(), false},
        {"empty data", WaveBuilder().Chunk("fmt ", fmt).Chunk("data", {}).Bytes(), false},
        {"no block alignment", WaveBuilder().Chunk("fmt ", WaveBuilder::Format(0, 8000, 8)).Chunk("data", data).Bytes(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveData wave;
        EXPECT_EQ(ParseWave(c.bytes.data(), c.bytes.size(), wave), c.ok);
        // Checked for refused waves too: if a failed parse leaves a sample pointer behind, its
        // range must still lie within the bytes.
        if (wave.samples) {
            EXPECT_GE(wave.samples, c.bytes.data());
            EXPECT_LE(wave.samples + wave.sampleBytes, c.bytes.data() + c.bytes.size());
        }
    }
    // A complete 12-byte header whose size, 4, covers just "WAVE"; the array's closing zero is not
    // passed on.
    const unsigned char notRiff[] = "RIFX\x04\0\0\0WAVE";
    WaveData wave;
    EXPECT_FALSE(ParseWave(notRiff, 12, wave));
    EXPECT_FALSE(ParseWave(nullptr, 0, wave));
    const std::vector<unsigned char> good = WaveBuilder().Chunk("fmt ", fmt).Chunk("data", data).Bytes();
    // The samples run to the end of the file, so a cut at whatever length loses at least one
    // claimed byte and must be refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(ParseWave(good.data(), cut, wave)) << "cut at " << cut;
}

TEST(WaveData, ExtraFormatBytesAreClaimedOnlyWhenPresent)
{
    // The basic format takes 18 bytes and claims 22 more, so 40 bytes hold what is claimed.
    std::vector<unsigned char> extensible = WaveBuilder::Format(2, 48000, 16, 22);
    extensible.resize(40, 0);
    std::vector<unsigned char> lying = WaveBuilder::Format(2, 48000, 16, 22);   // claims 22, carries none
    const std::vector<unsigned char> data(64, 0);
    WaveData wave;
    auto a = WaveBuilder().Chunk("fmt ", extensible).Chunk("data", data).Bytes();
    ASSERT_TRUE(ParseWave(a.data(), a.size(), wave));
    EXPECT_EQ(wave.format.cbSize, 22);
    // The same WaveData is parsed into again, so the 22 from the first wave must be replaced and
    // not merely left unset. Code that trusts cbSize would otherwise read 22 bytes past an 18-byte
    // format.
    auto b = WaveBuilder().Chunk("fmt ", lying).Chunk("data", data).Bytes();
    ASSERT_TRUE(ParseWave(b.data(), b.size(), wave));
    EXPECT_EQ(wave.format.cbSize, 0);
}
