// The show's music graph: tracks played to their completion event, the music volume, and what is left after it.
#include "SoundTestSupport.h"

#include "app/Settings.h"
#include "sound/MediaGraph.h"
#include "sound/ShowMusic.h"

#include <gtest/gtest.h>

#include <evcode.h>

namespace {

// Pumps the window's messages until the music graph reports completion; answers the milliseconds it took, or -1.
int WaitForCompletion(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == MusicEventMessage) {
                for (long code = GetMusicEvent(); code != -1; code = GetMusicEvent())
                    if (code == EC_COMPLETE)
                        return static_cast<int>(GetTickCount() - start);
            }
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    return -1;
}

int FilterCount()
{
    int count = 0;
    IEnumFilters* list = nullptr;
    if (TheMusicGraph().graph && SUCCEEDED(TheMusicGraph().graph->EnumFilters(&list))) {
        IBaseFilter* f = nullptr;
        while (list->Next(1, &f, nullptr) == S_OK) {
            ++count;
            f->Release();
        }
        list->Release();
    }
    return count;
}

} // namespace

TEST(ShowMusic, WithoutAGraphEverythingIsQuiet)
{
    ReleaseMusicGraph();
    EXPECT_FALSE(MusicGraphExists());
    EXPECT_EQ(GetMusicEvent(), -1);
    PlayTrack(testsupport::FixturePath(L"tone.mp3"));
    RewindMusic();
    SetMusicVolume(0, 1.0f);
}

TEST(ShowMusic, ATrackPlaysToItsCompletionEventAndRewindsWithoutPilingUpFilters)
{
    ASSERT_TRUE(CreateMusicGraph(soundtest::HiddenWindow()));
    const std::wstring tone = testsupport::FixturePath(L"tone.mp3");
    PlayTrack(tone);
    const int first = WaitForCompletion(8000);
    ASSERT_GE(first, 0) << "no completion event";
    EXPECT_GE(first, 800) << "a one-second tone";
    const int filters = FilterCount();
    EXPECT_GE(filters, 2);

    RewindMusic();
    EXPECT_GE(WaitForCompletion(8000), 800);

    // Each new track builds its chain afresh: the graph does not grow track after track.
    const std::wstring copy = WriteMusicTempFile(L"copy.mp3", soundtest::FileBytes(tone).data(),
                                                 static_cast<int>(soundtest::FileBytes(tone).size()));
    ASSERT_FALSE(copy.empty());
    for (int i = 0; i < 3; ++i)
        PlayTrack(i % 2 ? tone : copy);
    EXPECT_EQ(FilterCount(), filters);
    EXPECT_GE(WaitForCompletion(8000), 800);

    ReleaseMusicGraph();
    EXPECT_FALSE(MusicGraphExists());
    EXPECT_FALSE(soundtest::FileExists(copy)) << "the music's temporary copies are removed with the graph";
    EXPECT_TRUE(soundtest::FileExists(tone));
}

TEST(ShowMusic, VolumeOfTheGraph)
{
    struct Case {
        int music;
        float track;
        long expected;
    } cases[] = {{100, 1.0f, 0}, {0, 1.0f, -4000}, {50, 1.0f, -2000}, {100, 0.5f, -2000}, {80, 0.5f, -2400}};
    for (const Case& c : cases)
        EXPECT_EQ(MusicGraphVolume(c.music, c.track), c.expected) << c.music << " " << c.track;

    ASSERT_TRUE(CreateMusicGraph(soundtest::HiddenWindow()));
    PlayTrack(testsupport::FixturePath(L"tone.mp3"));
    long volume = 1;
    SetMusicVolume(1, 1.0f);
    TheMusicGraph().audio->get_Volume(&volume);
    EXPECT_EQ(volume, -10000);
    SetMusicVolume(0, 0.5f);
    TheMusicGraph().audio->get_Volume(&volume);
    EXPECT_EQ(volume, MusicGraphVolume(CurrentMusicSettings().volume, 0.5f));
    ReleaseMusicGraph();
}

TEST(ShowMusic, SettingsAreReadAndMissingValuesKeepTheLastOnes)
{
    HKEY key = OpenSettingsKey();
    ASSERT_NE(key, nullptr);
    WriteSettingDword(key, SoundVolumeValue, 30);
    WriteSettingDword(key, SoundBalanceValue, 70);
    WriteSettingDword(key, MuteSoundValue, 1);
    ReadMusicSettings();
    EXPECT_EQ(CurrentMusicSettings().volume, 30);
    EXPECT_EQ(CurrentMusicSettings().balance, 70);
    EXPECT_EQ(CurrentMusicSettings().mute, 1);
    RegDeleteValueW(key, SoundVolumeValue);
    RegDeleteValueW(key, MuteSoundValue);
    ReadMusicSettings();
    EXPECT_EQ(CurrentMusicSettings().volume, 30);
    EXPECT_EQ(CurrentMusicSettings().mute, 1);
    RegDeleteValueW(key, SoundBalanceValue);
    RegCloseKey(key);
}
