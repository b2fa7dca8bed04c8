// Wave sound layers play the project's stored wave from memory through DirectSound into the capture device.
#include "support/AllocationCounter.h"
#include "SoundTestSupport.h"

#include "archive/document/KR_DocResManager.h"
#include "sound/DirectSoundOutput.h"
#include "sound/KR_WAV_Constructor.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <memory>

using soundtest::Capture;
using soundtest::RunFrames;

namespace {

// Gives each test a document that holds tone.wav under the key, and a layer linked to that key. A
// test first starts or releases DirectSound and adjusts the layer, then calls MakeSound, after
// which Playing and Status look into the object made.
class WaveLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running.
        ASSERT_TRUE(capture.Available()) << "run the tests through the test command";
        SetCurrentDocument(&document);
        std::vector<unsigned char> wav = soundtest::FileBytes(testsupport::FixturePath(L"tone.wav"));
        // The RIFF header (12 bytes), a 16-byte format chunk (24 with its header) and the data
        // header (8) make 44, so a longer file has room for samples.
        ASSERT_GT(wav.size(), 44u);
        document.GetStoredResources(key).emplace_back(key.name);
        document.GetStoredResources(key).back().SetData(wav.data(), static_cast<int>(wav.size()));
        layer.link = KR_FileLink3(key);
    }
    void TearDown() override { SetCurrentDocument(nullptr); }

    // The fixture owns the object, and the returned pointer is good until the next MakeSound or
    // object.reset(). The new object is created before the old one is destroyed.
    KR_Sound* MakeSound()
    {
        object.reset(layer.CreateObject());
        return static_cast<KR_Sound*>(object.get());
    }
    // The casts are unchecked: call this after MakeSound, while the object lives.
    KR_WAV_Constructor& Playing() { return *static_cast<KR_WAV_Constructor*>(static_cast<KR_Sound*>(object.get())->Sound()); }
    DWORD Status()
    {
        // Without a buffer the status stays 0, which reads as neither playing nor looping.
        DWORD status = 0;
        if (Playing().buffer)
            Playing().buffer->GetStatus(&status);
        return status;
    }

    // The author's path of the wave: nothing may be read or written there.
    const ResourceKey key{L"C:\\no such folder\\chime.wav", 42};
    // Members are destroyed in reverse order, so the runtime object goes before the layer that
    // made it and the document that holds its wave.
    KR_DocResManager document;
    KR_WAV_Constructor layer;
    std::unique_ptr<KR_ABObj> object;
    Capture capture;
};

} // namespace

TEST_F(WaveLayer, WithoutASoundDeviceTheLayerStaysSilentAndKnowsItsLength)
{
    // DirectSound is global, so a test that ran earlier in the same program may have left it
    // started.
    ReleaseDirectSound();
    KR_Sound* sound = MakeSound();
    EXPECT_EQ(Playing().buffer, nullptr);
    // Hundredths of a second: the one-second tone gives 100, and the timeline's default shown time
    // is the same 1 s. Both must be known without a buffer.
    EXPECT_EQ(Playing().length, 100);
    EXPECT_FLOAT_EQ(Playing().timing.defaultShown, 1.0f);
    RunFrames(*sound, 0.0f, 0.1f, [](float) {});
    sound->SetEnabled(0);
    EXPECT_FALSE(soundtest::FileExists(key.name));
}

TEST_F(WaveLayer, AContinuousLayerLoopsItsWaveIntoTheSoundDevice)
{
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    ASSERT_NE(PrimarySoundBuffer(), nullptr);
    // Sound already on its way to the capture device gets 200 ms to arrive before the mark, so
    // that it does not count towards the peak.
    Sleep(200);
    capture.Mark();
    KR_Sound* sound = MakeSound();
    ASSERT_NE(Playing().buffer, nullptr);
    EXPECT_EQ(Playing().length, 100);
    // All three bits of the mask must be set; the other flags are left open.
    EXPECT_EQ(Playing().timing.flags & 0xE, 0xE);
    // Starting from 1 shows that the calls really wrote a value: 0 is what is expected, meaning
    // full volume and a centred pan.
    LONG volume = 1, pan = 1;
    Playing().buffer->GetVolume(&volume);
    Playing().buffer->GetPan(&pan);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(pan, 0);

    // Past the wave's one second, and until the sound device has the tone (30 s at the most: a busy machine plays
    // late): still playing, looping.
    const bool heard = soundtest::RunFramesUntil(
        *sound, 0.0f, 30.0f, [&](float time) { return time >= 1.4f && capture.PeakSinceMark() > 0.3f; });
    // The status is read before the layer is disabled, and whether the tone was heard is reported
    // last, so a silent device does not hide a fault in looping or stopping.
    EXPECT_TRUE(Status() & DSBSTATUS_PLAYING);
    EXPECT_TRUE(Status() & DSBSTATUS_LOOPING);
    sound->SetEnabled(0);
    EXPECT_FALSE(Status() & DSBSTATUS_PLAYING);
    EXPECT_TRUE(heard) << "the tone (peak 0.5) did not reach the sound device";
    EXPECT_FALSE(soundtest::FileExists(key.name));
}

TEST_F(WaveLayer, PlayingFramesAllocateNothingAndACopySharesTheBuffer)
{
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    KR_Sound* sound = MakeSound();
    ASSERT_NE(Playing().buffer, nullptr);
    // The first tick runs before counting starts, so what the layer allocates to get going is not
    // held against the steady frames.
    sound->Tick(0.0f);
    int allocations = 0;
    {
        // The counter lives in its own block, so counting has ended before the expectation runs;
        // the test library may allocate too.
        testsupport::AllocationCounter counter;
        RunFrames(*sound, 0.0f, 0.3f, [](float) {});
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);

    // A copy holds the same buffer with its own reference; dropping it leaves the sound playing.
    std::unique_ptr<KR_Sound_Ctrl> copy(Playing().Clone());
    EXPECT_EQ(static_cast<KR_WAV_Constructor*>(copy.get())->buffer, Playing().buffer);
    copy.reset();
    EXPECT_TRUE(Status() & DSBSTATUS_PLAYING);
}

TEST_F(WaveLayer, VolumeSettingAttenuatesWhatIsPlayed)
{
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    // Set on the layer before MakeSound, so the object is made with the setting in place. -50 dB
    // is a factor of about 0.0032, which takes the peak of 0.5 down to about 0.0016, well under
    // the limit of 0.01.
    layer.volume.SetValue(0);   // -50 dB
    Sleep(200);
    capture.Mark();
    KR_Sound* sound = MakeSound();
    ASSERT_NE(Playing().buffer, nullptr);
    RunFrames(*sound, 0.0f, 0.6f, [](float) {});
    // Playing ends with the object; the wait lets the last of the sound reach the capture before
    // the peak is read.
    object.reset();
    Sleep(200);
    EXPECT_LT(capture.PeakSinceMark(), 0.01f) << "-50 dB of a tone of peak 0.5";
}

TEST_F(WaveLayer, ARandomTimelinePlaysTheWaveOnceWhenShown)
{
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    // The kind of timeline is chosen first, because the cast below relies on Current() being the
    // random one.
    layer.timing.SetValue(TimelineRandom);
    auto* random = static_cast<ZEL_RandomTimeLine*>(layer.timing.Current());
    random->fadeIn.SetValue(0);
    random->fadeOut.SetValue(0);
    // Equal low and high bounds leave a single possible duration, so the test does not depend on
    // chance.
    random->shown.low.SetValue(300);
    random->shown.high.SetValue(300);
    random->hidden.low.SetValue(30);
    random->hidden.high.SetValue(30);
    // Reset comes after the settings and before the object is made, so the timeline starts from
    // the new durations.
    random->Reset();
    KR_Sound* sound = MakeSound();
    ASSERT_NE(Playing().buffer, nullptr);
    bool sawPlayingOnce = false, sawLooping = false;
    // One frame that plays without looping is enough for the first flag, while a single looping
    // frame fails the second. Both are read from one status value, so they describe the same
    // moment.
    RunFrames(*sound, 0.0f, 0.5f, [&](float) {
        const DWORD s = Status();
        sawPlayingOnce |= (s & DSBSTATUS_PLAYING) && !(s & DSBSTATUS_LOOPING);
        sawLooping |= (s & DSBSTATUS_LOOPING) != 0;
    });
    EXPECT_TRUE(sawPlayingOnce);
    EXPECT_FALSE(sawLooping);
}

TEST_F(WaveLayer, AMissingOrBrokenStoredWaveLeavesTheLayerSilent)
{
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"no bytes", {}},
        {"not a wave", std::vector<unsigned char>(64, 0x55)},
        {"data size beyond the bytes",
         soundtest::WaveBuilder()
             .Chunk("fmt ", soundtest::WaveBuilder::Format(1, 8000, 8))
             .Chunk("data", std::vector<unsigned char>(16, 1), 0x7FFFFFFF)
             .Bytes()},
    };
    // The stored record is rewritten in place under the same key and a new object is made for each
    // case. The frames are run as well, since a layer without a buffer still has to tick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document.GetStoredResources(key).front().SetData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        KR_Sound* sound = MakeSound();
        EXPECT_EQ(Playing().buffer, nullptr);
        RunFrames(*sound, 0.0f, 0.05f, [](float) {});
    }
    // Here the key itself has no stored record, unlike the cases above, where the record exists
    // with unusable bytes.
    layer.link = KR_FileLink3(ResourceKey(L"not stored.wav", 1));
    KR_Sound* sound = MakeSound();
    EXPECT_EQ(Playing().buffer, nullptr);
    RunFrames(*sound, 0.0f, 0.05f, [](float) {});
}

TEST(PrimaryBuffer, VolumeFollowsTheSettingsAndIsSilencedBeforeAReset)
{
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    IDirectSoundBuffer* primary = PrimarySoundBuffer();
    ASSERT_NE(primary, nullptr);
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    EXPECT_EQ(PrimarySoundBuffer(), primary) << "made once";
    DSBCAPS caps = {};
    // DirectSound requires the structure's size to be filled in before GetCaps.
    caps.dwSize = sizeof caps;
    primary->GetCaps(&caps);
    EXPECT_TRUE(caps.dwFlags & DSBCAPS_PRIMARYBUFFER);
    EXPECT_TRUE(caps.dwFlags & DSBCAPS_CTRLVOLUME);
    // Volumes are in hundredths of a decibel, 50 for each step below 100: 60 gives -(100 - 60) *
    // 50 = -2000 and 0 gives -5000. Mute overrides the volume and goes to the minimum, -10000.
    struct Case {
        int mute, volume;
        LONG expected;
    } cases[] = {{0, 100, 0}, {0, 60, -2000}, {0, 0, -5000}, {1, 100, DSBVOLUME_MIN}};
    for (const Case& c : cases) {
        SetPrimaryVolume(c.mute, c.volume);
        LONG volume = 1;
        primary->GetVolume(&volume);
        EXPECT_NEAR(volume, c.expected, 10) << c.mute << " " << c.volume;   // the device rounds through a gain
    }
    DWORD status = 0;
    primary->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    // The last case left the buffer muted, so reading 0 afterwards shows that the attenuation was
    // taken back. The silence comes from the buffer being stopped.
    SilencePrimaryBuffer();
    LONG volume = 1;
    primary->GetVolume(&volume);
    EXPECT_EQ(volume, 0);
    primary->GetStatus(&status);
    EXPECT_FALSE(status & DSBSTATUS_PLAYING);
    ReleaseDirectSound();
}
