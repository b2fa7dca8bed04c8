/*
 * Checks how an oscillation block turns its mode, amplitude and frequency into a routine on a
 * particle, and how the block is streamed. AttachFactor and AttachOffset choose a harmonic or a
 * noise routine by the mode and apply it at once, so the factor is right before the first Step.
 * Each routine takes its random start from std::rand. The tests therefore seed the generator,
 * repeat the draw themselves, and seed it again with the same number before attaching.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "particles/classic/OscillationParam.h"
#include "particles/classic/ParticleRoutines.h"
#include "support/MemoryWriteStream.h"

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

// Stands in for a control that watches a parameter and counts the change notices it receives.
class Counter : public MediaControlT<MediaParam> {
public:
    void OnChanged(MediaControl*) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(OscillationParamTest, DefaultsAreFrequencyFiveAndAmplitudeHalf)
{
    // The cached members hold the scaled values that the routines work with; an amplitude stored
    // as 100 gives 100 x 0.005 = 0.5.
    OscillationParam block;
    EXPECT_EQ(block.mode.value, 0);
    EXPECT_FLOAT_EQ(block.frequency.cached, 5.0f);
    EXPECT_FLOAT_EQ(block.amplitude.cached, 0.5f);
}

TEST(OscillationParamTest, ModeNoneAndUnknownModesAttachNothing)
{
    // 3 and -1 lie outside the known modes and must act like 0, with no routine added.
    for (int mode : {0, 3, -1}) {
        OscillationParam block;
        block.mode.value = mode;
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        const int before = std::rand();
        std::srand(7);
        block.AttachFactor(FactorSize, p);
        EXPECT_TRUE(p.routines.empty()) << mode;
        std::srand(static_cast<unsigned>(before));
    }
}

TEST(OscillationParamTest, HarmonicFactorDrawsPhaseAndAppliesAtOnce)
{
    OscillationParam block;
    block.mode.value = OscillationParam::Harmonic;
    std::srand(11);
    // The draw has to match the one in AttachFactor term by term, and no other rand call may come
    // between the second seeding and the attach.
    const float phase = static_cast<float>(std::rand()) / 32767.0f * 6.2831855f;
    std::srand(11);
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    block.AttachFactor(FactorSize, p);
    ASSERT_EQ(p.routines.size(), 1u);
    auto* harmonic = dynamic_cast<IPR_Harmonic*>(p.routines.front().Get());
    ASSERT_NE(harmonic, nullptr);
    EXPECT_FLOAT_EQ(harmonic->phase, phase);
    // A factor's offset is 1 - amplitude, so its peak is always 1: here 1 - 0.5 = 0.5 and the
    // factor swings from 0 to 1.
    EXPECT_FLOAT_EQ(harmonic->offset, 0.5f);
    EXPECT_FLOAT_EQ(harmonic->frequency, 5.0f);
    EXPECT_FLOAT_EQ(p.factors[FactorSize], std::cos(phase) * 0.5f + 0.5f);

    // One second later the factor follows cos(age x frequency + phase).
    p.age = 1.0f;
    p.Step(0.0f);
    EXPECT_FLOAT_EQ(p.factors[FactorSize], std::cos(5.0f + phase) * 0.5f + 0.5f);
}

// A factor swings between 1 - 2 x amplitude and 1, an offset between -amplitude and +amplitude.
// The stored 200 is amplitude 1, so both reach from -1 to 1, while amplitude 0 pins the factor to
// 1.
TEST(OscillationParamTest, HarmonicOffsetSwingsAroundZeroAndZeroAmplitudeKeepsFactorOne)
{
    struct Case {
        unsigned int amplitude;  // stored, scale 0.005
        bool offset;
        float low, high;
    } cases[] = {{200, true, -1.0f, 1.0f}, {200, false, -1.0f, 1.0f}, {0, false, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        OscillationParam block;
        block.mode.value = OscillationParam::Harmonic;
        block.amplitude.SetValue(c.amplitude);
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        if (c.offset)
            block.AttachOffset(FactorAlong, p);
        else
            block.AttachFactor(FactorSize, p);
        const int index = c.offset ? FactorAlong : FactorSize;
        float low = 10.0f, high = -10.0f;
        // 400 samples cover 4 seconds, or 20 radians at frequency 5, which is over three turns.
        // They lie 0.05 radians apart, so the nearest sample misses a peak by about 0.0003, within
        // the tolerance.
        for (int i = 0; i < 400; ++i) {
            p.age = static_cast<float>(i) * 0.01f;
            p.Step(0.0f);
            low = std::fmin(low, p.factors[index]);
            high = std::fmax(high, p.factors[index]);
        }
        EXPECT_NEAR(low, c.low, 1e-3f);
        EXPECT_NEAR(high, c.high, 1e-3f);
    }
}

TEST(OscillationParamTest, PerlinUsesHalfOfFourTimesTheAmplitudeAndASeedFromRand)
{
    OscillationParam block;
    block.mode.value = OscillationParam::Perlin;
    std::srand(3);
    // The remainder keeps the seed at 32766 or less, so seed x seed + 2 fits in a 32-bit int.
    const int seed = std::rand() % 32767;
    std::srand(3);
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    block.AttachFactor(FactorOpacity, p);
    ASSERT_EQ(p.routines.size(), 1u);
    auto* noise = dynamic_cast<IPR_Perlin*>(p.routines.front().Get());
    ASSERT_NE(noise, nullptr);
    EXPECT_DOUBLE_EQ(noise->table.amplitude, 1.0);
    EXPECT_DOUBLE_EQ(noise->table.frequency, 5.0);
    EXPECT_EQ(noise->table.octaves, 3);
    EXPECT_EQ(noise->table.offset, seed * seed + 2);
    EXPECT_FLOAT_EQ(noise->offset, 0.5f);
    // Attaching applies the routine with a zero time slice, so the first noise sample is taken at
    // phase 0.
    const float expected = static_cast<float>(PerlinNoise2D(noise->table, 0.0, 0.0) * 1.0) + 0.5f;
    EXPECT_FLOAT_EQ(p.factors[FactorOpacity], expected);
    // The noise routine adds up time slices in its own phase, where the harmonic one reads the
    // particle's age.
    p.Step(0.25f);
    EXPECT_FLOAT_EQ(noise->phase, 0.25f);
}

TEST(OscillationParamTest, StreamFormIsAmplitudeFrequencyModeAndReadingNotifiesOnlyChanges)
{
    OscillationParam source;
    source.mode.value = 2;
    source.amplitude.SetValue(77);
    source.frequency.SetValue(50);
    ArchiveWriter writer;
    source.Save(writer.Archive());
    // Three little-endian 32-bit values with no header or version in front.
    const std::vector<unsigned char> expected = {77, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(writer.Bytes(), expected);

    OscillationParam back;
    Counter amplitudeWatch, frequencyWatch, modeWatch;
    amplitudeWatch.Attach(&back.amplitude);
    frequencyWatch.Attach(&back.frequency);
    modeWatch.Attach(&back.mode);
    // Attaching may itself send a notice, so the counters start from zero just before the load.
    amplitudeWatch.calls = frequencyWatch.calls = modeWatch.calls = 0;
    ArchiveReader reader(writer.Bytes());
    back.Load(reader.Archive());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_EQ(back.mode.value, 2);
    EXPECT_FLOAT_EQ(back.amplitude.cached, 77 * 0.005f);
    // The amplitude changes and is announced. The stored 50 equals the default frequency, so
    // nothing is sent. The mode goes from 0 to 2 without a notice.
    EXPECT_EQ(amplitudeWatch.calls, 1);
    EXPECT_EQ(frequencyWatch.calls, 0);
    EXPECT_EQ(modeWatch.calls, 0);
}
