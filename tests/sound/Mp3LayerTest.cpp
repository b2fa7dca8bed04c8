// MP3 sound layers play a temporary copy through their own DirectShow graph and delete it with the layer.
#include "support/AllocationCounter.h"
#include "support/ProcessCensus.h"
#include "SoundTestSupport.h"

#include "sound/KR_MP3_Constructor.h"

#include <gtest/gtest.h>

#include <memory>

using soundtest::RunFrames;

namespace {

class Mp3Layer : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }

    KR_Sound* MakeSound()
    {
        object.reset(layer.CreateObject());
        return static_cast<KR_Sound*>(object.get());
    }
    KR_MP3_Constructor& Playing() { return *static_cast<KR_MP3_Constructor*>(static_cast<KR_Sound*>(object.get())->Sound()); }
    LONGLONG Position()
    {
        LONGLONG now = 0;
        if (Playing().graph.seeking)
            Playing().graph.seeking->GetCurrentPosition(&now);
        return now;
    }

    KR_MP3_Constructor layer;
    std::unique_ptr<KR_ABObj> object;
};

bool InFolder(const std::wstring& path, const std::wstring& folder)
{
    return path.size() > folder.size() && _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           path.find(L'\\', folder.size()) == std::wstring::npos;
}

} // namespace

TEST_F(Mp3Layer, StoredBytesPlayFromASafeTemporaryCopyThatDiesWithTheLayer)
{
    const std::vector<unsigned char> mp3 = soundtest::FileBytes(testsupport::FixturePath(L"tone.mp3"));
    ASSERT_FALSE(mp3.empty());
    // A name that would climb out of the temporary folder were it used as a path.
    layer.data.name = L"C:\\Users\\author\\..\\..\\..\\Windows\\win.ini\\..\\..\\tone.MP3";
    layer.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
    soundtest::Capture capture;
    capture.Mark();

    KR_Sound* sound = MakeSound();
    const std::wstring temp = Playing().tempPath;
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(InFolder(temp, soundtest::TempFolder())) << std::string(temp.begin(), temp.end());
    EXPECT_EQ(temp.substr(temp.size() - 4), L".mp3");
    EXPECT_EQ(soundtest::FileBytes(temp), mp3);
    EXPECT_EQ(Playing().length, 100);
    EXPECT_FLOAT_EQ(Playing().timing.defaultShown, 1.0f);
    EXPECT_FLOAT_EQ(Playing().timing.defaultFadeIn, 0.0f);
    EXPECT_EQ(Playing().graph.State(100), State_Stopped) << "opened, not yet playing";

    // A continuous layer plays, reaches the end and starts again from the beginning (played in real time until
    // then, 30 s at the most: a busy machine plays late).
    int restarts = 0;
    LONGLONG last = 0;
    bool ran = false;
    // Each restart renders the graph again and so reopens the capture device, which starts the file anew: look
    // at it while playing.
    float peak = 0.0f;
    int frame = 0;
    soundtest::RunFramesUntil(*sound, 0.0f, 30.0f, [&](float) {
        if (++frame % 8 == 0)
            peak = std::max(peak, capture.PeakSinceMark());
        const LONGLONG now = Position();
        ran |= Playing().graph.State(0) == State_Running;
        if (now + 5000000 < last)
            ++restarts;
        last = now;
        return ran && restarts >= 1 && peak > 0.2f;
    });
    EXPECT_TRUE(ran);
    EXPECT_GE(restarts, 1);
    long volume = 1, balance = 1;
    Playing().graph.audio->get_Volume(&volume);
    Playing().graph.audio->get_Balance(&balance);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(balance, 0);
    EXPECT_GT(peak, 0.2f) << "the MP3 did not reach the sound device";

    sound->SetEnabled(0);
    EXPECT_EQ(Playing().graph.State(100), State_Stopped);
    object.reset();
    EXPECT_FALSE(soundtest::FileExists(temp)) << "the temporary copy outlived its layer";
}

TEST_F(Mp3Layer, FramesAllocateNothingAndACopyOpensItsOwnGraphAndFile)
{
    layer.data.name = testsupport::FixturePath(L"tone.mp3");
    KR_Sound* sound = MakeSound();
    ASSERT_NE(Playing().graph.source, nullptr);
    sound->Tick(0.0f);
    int allocations = 0;
    const int keys = testsupport::TakeCensus(GetCurrentProcess()).HandlesOf(L"Key");
    {
        // Through the end of the track and its restart.
        testsupport::AllocationCounter counter;
        RunFrames(*sound, 0.0f, 1.4f, [](float) {});
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    // The restart runs through the chain the opening rendered, without the filter mapper's registry keys.
    EXPECT_LE(testsupport::TakeCensus(GetCurrentProcess()).HandlesOf(L"Key"), keys + 2);

    std::unique_ptr<KR_Sound_Ctrl> copy(Playing().Clone());
    auto* mp3 = static_cast<KR_MP3_Constructor*>(copy.get());
    EXPECT_EQ(mp3->graph.graph, nullptr);
    EXPECT_TRUE(mp3->tempPath.empty());
    EXPECT_EQ(mp3->data.name, layer.data.name);
    // Its graph is made of filters of the classes the first one was rendered through, again without the mapper.
    const int keysBeforeCopy = testsupport::TakeCensus(GetCurrentProcess()).HandlesOf(L"Key");
    copy->Open();
    EXPECT_LE(testsupport::TakeCensus(GetCurrentProcess()).HandlesOf(L"Key"), keysBeforeCopy + 2);
    EXPECT_EQ(mp3->length, 100) << "the copy's graph knows the sound's length";
    EXPECT_NE(mp3->tempPath, Playing().tempPath);
    const std::wstring copyTemp = mp3->tempPath;
    copy.reset();
    EXPECT_FALSE(soundtest::FileExists(copyTemp));
    EXPECT_TRUE(soundtest::FileExists(Playing().tempPath)) << "the original's copy belongs to the original";
    EXPECT_EQ(Playing().graph.State(100), State_Running);
}

TEST_F(Mp3Layer, WithoutStoredBytesTheAuthorsFileIsCopied)
{
    layer.data.name = testsupport::FixturePath(L"tone.mp3");
    MakeSound();
    const std::wstring temp = Playing().tempPath;
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp, layer.data.name);
    EXPECT_EQ(soundtest::FileBytes(temp), soundtest::FileBytes(layer.data.name));
    EXPECT_EQ(Playing().length, 100);
    object.reset();
    EXPECT_FALSE(soundtest::FileExists(temp));
    EXPECT_TRUE(soundtest::FileExists(layer.data.name)) << "the author's file is not the layer's to delete";
}

TEST_F(Mp3Layer, AMissingOrUnplayableSoundIsSilentAndLeavesNoFile)
{
    const unsigned char garbage[300] = {0x12, 0x34};
    struct Case {
        const wchar_t* name;
        bool stored;
    } cases[] = {{L"C:\\nowhere\\missing.mp3", false}, {L"C:\\nowhere\\noise.mp3", true}};
    for (const Case& c : cases) {
        layer.data.name = c.name;
        if (c.stored)
            layer.data.SetData(garbage, sizeof garbage);
        KR_Sound* sound = MakeSound();
        EXPECT_EQ(Playing().length, 0);
        EXPECT_EQ(Playing().graph.source, nullptr) << "a broken sound is not rendered again every frame";
        RunFrames(*sound, 0.0f, 0.1f, [](float) {});
        const std::wstring temp = Playing().tempPath;
        object.reset();
        if (!temp.empty()) {
            EXPECT_FALSE(soundtest::FileExists(temp));
        }
    }
}

// A compressed sound of another audio type is copied under its own type, stored or the author's file, since the
// platform's graph picks the source and splitter that decode it by the type; the WAV ones are heard.
TEST_F(Mp3Layer, ASoundOfAnotherAudioTypeIsCopiedUnderItsType)
{
    const std::vector<unsigned char> wav = soundtest::FileBytes(testsupport::FixturePath(L"tone.wav"));
    const std::vector<unsigned char> mp3 = soundtest::FileBytes(testsupport::FixturePath(L"tone.mp3"));
    ASSERT_FALSE(wav.empty() || mp3.empty());
    const std::wstring authorsWav = testsupport::FixturePath(L"tone.wav");
    const struct {
        std::wstring name;
        const std::vector<unsigned char>* stored; // null: none, the author's file is copied
        const std::vector<unsigned char>& bytes;
        const wchar_t* type;
        bool heard;
    } cases[] = {
        {L"C:\\sounds\\Bell.WAV", &wav, wav, L"wav", true},
        {authorsWav, nullptr, wav, L"wav", true},
        {L"C:\\sounds\\voice.wma", &mp3, mp3, L"wma", false},
        {L"C:\\sounds\\tune.mid", &mp3, mp3, L"mid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        KR_MP3_Constructor stored;
        stored.data.name = c.name;
        if (c.stored)
            stored.data.SetData(c.stored->data(), static_cast<int>(c.stored->size()));
        soundtest::Capture capture;
        capture.Mark();
        std::unique_ptr<KR_ABObj> made(stored.CreateObject());
        auto* sound = static_cast<KR_Sound*>(made.get());
        const auto& playing = *static_cast<KR_MP3_Constructor*>(sound->Sound());
        const std::wstring temp = playing.tempPath;
        ASSERT_TRUE(InFolder(temp, soundtest::TempFolder())) << std::string(temp.begin(), temp.end());
        EXPECT_EQ(temp.substr(temp.find_last_of(L'.') + 1), c.type);
        EXPECT_EQ(soundtest::FileBytes(temp), c.bytes);
        if (c.heard) {
            float peak = 0.0f;
            soundtest::RunFramesUntil(*sound, 0.0f, 30.0f, [&](float) {
                peak = std::max(peak, capture.PeakSinceMark());
                return peak > 0.2f;
            });
            EXPECT_GT(peak, 0.2f) << "the sound did not reach the sound device";
        }
        made.reset();
        EXPECT_FALSE(soundtest::FileExists(temp));
    }
}
