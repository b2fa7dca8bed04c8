// The show's music graph: tracks played to their completion event, the music volume, and what is left after it.
#include "SoundTestSupport.h"

#include "archive/KR_SafePtr.h"
#include "sound/KR_AudioFile.h"
#include "sound/MediaGraph.h"
#include "sound/ShowMusic.h"
#include "sound/TempSoundFile.h"
#include "support/ProcessCensus.h"

#include <gtest/gtest.h>

#include <evcode.h>

namespace {

// Pumps the window's messages until the music graph reports completion; answers the milliseconds since started
// (taken before the track was started, so that a stall of the test cannot shorten them), or -1.
int WaitForCompletion(DWORD started, DWORD timeoutMs = 8000)
{
    const bool completed = testsupport::PumpMessagesUntil(timeoutMs, [](const MSG& msg) {
        if (msg.message != MusicEventMessage)
            return false;
        // One message can stand for several events, so the queue is read until it is empty (-1) or
        // completion turns up. Events other than completion are dropped, and the pumping goes on.
        for (long code = GetMusicEvent(); code != -1; code = GetMusicEvent())
            if (code == EC_COMPLETE)
                return true;
        return false;
    });
    // Unsigned subtraction keeps the difference right even when the tick count wraps between the
    // two readings.
    return completed ? static_cast<int>(GetTickCount() - started) : -1;
}

// Walks the graph's filters to the end of the list and answers 0 when there is no graph. COM hands
// out the list and each filter with a reference, which must be released or the filters would
// outlive the graph.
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

// Answers the name under which the source was added to the graph, or an empty string without a
// source. The play list test compares it with file paths to tell which track is on.
std::wstring SourceName()
{
    FILTER_INFO info = {};
    if (!TheMusicGraph().source || FAILED(TheMusicGraph().source->QueryFilterInfo(&info)))
        return std::wstring();
    // QueryFilterInfo adds a reference to the graph it reports, which would keep the graph alive
    // if not given back.
    if (info.pGraph)
        info.pGraph->Release();
    return info.achName;
}

KR_SafePtr<KR_AudioFile> Track(const std::wstring& path, unsigned int volume = 100)
{
    KR_SafePtr<KR_AudioFile> track(new KR_AudioFile());
    track->data.name = path;
    track->volume.SetValue(volume);
    return track;
}

// Starts from fresh MusicSettings, so any other setting returns to its default. The settings
// outlast the graph, which is why a test that changes them puts them back.
void SetSoundSettings(int volume, int mute)
{
    MusicSettings settings;
    settings.volume = volume;
    settings.mute = mute;
    SetMusicSettings(settings);
}

} // namespace

TEST(ShowMusic, WithoutAGraphEverythingIsQuiet)
{
    // The graph is shared by the whole process, so one left by an earlier test is removed first.
    // The last three calls pass simply by returning.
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
    DWORD started = GetTickCount();
    PlayTrack(tone);
    const int first = WaitForCompletion(started);
    ASSERT_GE(first, 0) << "no completion event";
    // 800 ms leaves some slack below the tone's second, yet still catches a completion that is
    // reported at once.
    EXPECT_GE(first, 800) << "a one-second tone";
    const int filters = FilterCount();
    EXPECT_GE(filters, 2);

    started = GetTickCount();
    RewindMusic();
    EXPECT_GE(WaitForCompletion(started), 800);

    // Each new track replaces the last one's source: the graph does not grow track after track, and the chain
    // the first track was rendered through takes the next ones pin to pin, without the filter mapper whose device
    // enumeration leaves registry keys open at every render.
    const std::wstring copy = WriteMusicTempFile(L"copy.mp3", soundtest::FileBytes(tone).data(),
                                                 static_cast<int>(soundtest::FileBytes(tone).size()));
    ASSERT_FALSE(copy.empty());
    // Counted once the first chain has been rendered, so that only keys opened by the track
    // changes can raise the number.
    const int keys = testsupport::TakeCensus(GetCurrentProcess()).HandlesOf(L"Key");
    ASSERT_GT(keys, 0);
    // The order is copy, tone, copy, so each track differs from the one before it. They cut each
    // other short, and only the last is waited for, from its own start.
    for (int i = 0; i < 3; ++i) {
        started = GetTickCount();
        PlayTrack(i % 2 ? tone : copy);
    }
    EXPECT_EQ(FilterCount(), filters);
    EXPECT_LE(testsupport::TakeCensus(GetCurrentProcess()).HandlesOf(L"Key"), keys + 2) << "keys left by track changes";
    EXPECT_GE(WaitForCompletion(started), 800);

    // A wave track after the MP3 ones plays to its end as well.
    started = GetTickCount();
    PlayTrack(testsupport::FixturePath(L"tone.wav"));
    EXPECT_GE(WaitForCompletion(started), 800);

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
    // The volume falls in a straight line from 0 to -4000 as the product of both factors goes from
    // 1 to 0. For 80 and 0.5 the product is 0.4, and (0.4 - 1) * 4000 = -2400.
    for (const Case& c : cases)
        EXPECT_EQ(MusicGraphVolume(c.music, c.track), c.expected) << c.music << " " << c.track;

    ASSERT_TRUE(CreateMusicGraph(soundtest::HiddenWindow()));
    PlayTrack(testsupport::FixturePath(L"tone.mp3"));
    // Volumes in DirectShow run from -10000 (silence) to 0, so 1 can only remain if get_Volume
    // wrote nothing.
    long volume = 1;
    SetMusicVolume(1, 1.0f);
    TheMusicGraph().audio->get_Volume(&volume);
    EXPECT_EQ(volume, -10000);
    SetMusicVolume(0, 0.5f);
    TheMusicGraph().audio->get_Volume(&volume);
    EXPECT_EQ(volume, MusicGraphVolume(CurrentMusicSettings().volume, 0.5f));
    ReleaseMusicGraph();
}

TEST(ShowMusic, ThePlayListAdvancesOnCompletionAndWraps)
{
    const std::vector<unsigned char> mp3 = soundtest::FileBytes(testsupport::FixturePath(L"tone.mp3"));
    std::vector<std::wstring> files;
    std::vector<KR_SafePtr<KR_AudioFile>> playList;
    for (int i = 0; i < 3; ++i) {
        files.push_back(WriteMusicTempFile(L"t.mp3", mp3.data(), static_cast<int>(mp3.size())));
        playList.push_back(Track(files.back(), i == 1 ? 80 : 100));
    }
    SetSoundSettings(50, 0);
    ASSERT_TRUE(CreateMusicGraph(soundtest::HiddenWindow()));
    // Index of the track to play next. The first completion code starts the list, with nothing
    // having played before it.
    std::size_t position = 0;
    DWORD started = GetTickCount();
    PlayNext(EC_COMPLETE, playList, position);
    std::vector<std::wstring> played = {SourceName()};
    std::vector<long> volumes;
    for (int i = 0; i < 3; ++i) {
        // Read while track i is on, before the completion that brings in the next one, so
        // volumes[i] belongs to playList[i].
        long volume = 1;
        TheMusicGraph().audio->get_Volume(&volume);
        volumes.push_back(volume);
        PlayNext(EC_PAUSED, playList, position);   // only completion moves the list
        ASSERT_GE(WaitForCompletion(started), 800) << "track " << i;
        started = GetTickCount();
        PlayNext(EC_COMPLETE, playList, position);
        played.push_back(SourceName());
    }
    EXPECT_EQ(played, (std::vector<std::wstring>{files[0], files[1], files[2], files[0]}));
    // Music volume 50 times the track's 0.8 (truncated in single precision, as stored projects sound).
    const long second = MusicGraphVolume(50, playList[1]->volume.cached);
    // 0.5 * 0.8 = 0.4 gives about -2400. The exact number is taken from MusicGraphVolume, since
    // truncation can shift it by one.
    EXPECT_LT(second, -2000);
    EXPECT_EQ(volumes, (std::vector<long>{-2000, second, -2000}));
    // Four tracks were started, 0, 1, 2 and 0 again, so track 1 is next.
    EXPECT_EQ(position, 1u);

    // Muting takes effect at the next track change.
    SetSoundSettings(50, 1);
    PlayNext(EC_COMPLETE, playList, position);
    long volume = 1;
    TheMusicGraph().audio->get_Volume(&volume);
    EXPECT_EQ(volume, -10000);
    // Later tests read the same settings, so full volume without muting is put back.
    SetSoundSettings(100, 0);
    ReleaseMusicGraph();
    for (const std::wstring& f : files)
        EXPECT_FALSE(soundtest::FileExists(f));
}

TEST(ShowMusic, ASingleTrackIsRewoundAndRunsAgain)
{
    std::vector<KR_SafePtr<KR_AudioFile>> playList = {Track(testsupport::FixturePath(L"tone.mp3"))};
    ASSERT_TRUE(CreateMusicGraph(soundtest::HiddenWindow()));
    std::size_t position = 0;
    DWORD started = GetTickCount();
    PlayNext(EC_COMPLETE, playList, position);
    // Borrowed from the graph without a reference and used only to compare addresses.
    IBaseFilter* source = TheMusicGraph().source.Get();
    ASSERT_NE(source, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(WaitForCompletion(started), 800) << "run " << i;
        started = GetTickCount();
        PlayNext(EC_COMPLETE, playList, position);
        EXPECT_EQ(TheMusicGraph().source, source) << "rewound, not added again";
        // One past the only track: the next completion wraps to index 0, plays it and arrives at 1
        // again.
        EXPECT_EQ(position, 1u);
    }
    ReleaseMusicGraph();

    // An empty play list, and a released graph, do nothing.
    std::vector<KR_SafePtr<KR_AudioFile>> none;
    position = 0;
    PlayNext(EC_COMPLETE, none, position);
    PlayNext(EC_COMPLETE, playList, position);
    EXPECT_EQ(GetMusicEvent(), -1);
}

TEST(ShowMusic, TracksAreMadePlayable)
{
    const std::wstring tone = testsupport::FixturePath(L"tone.mp3");
    // No audio at all, which does not matter: MakePlayable settles the path and the bytes without
    // decoding them.
    const unsigned char bytes[] = {9, 8, 7, 6};

    KR_AudioFile existing;
    existing.data.name = tone;
    existing.data.SetData(bytes, 4);
    existing.MakePlayable();
    EXPECT_EQ(existing.data.name, tone) << "a file on this machine is played as it is";
    // The stored bytes are let go once the file itself is to be played.
    EXPECT_EQ(existing.data.Size(), 0);

    KR_AudioFile stored;
    stored.data.name = L"C:\\Music\\..\\..\\Windows\\system32\\song.mp3";
    stored.data.SetData(bytes, 4);
    stored.MakePlayable();
    const std::wstring temp = stored.data.name;
    EXPECT_EQ(_wcsnicmp(temp.c_str(), soundtest::TempFolder().c_str(), soundtest::TempFolder().size()), 0);
    // No further backslash after the folder means that the copy lies directly in it; of the stored
    // path, with its climbing parts, the .mp3 ending is kept.
    EXPECT_EQ(temp.find(L'\\', soundtest::TempFolder().size()), std::wstring::npos);
    EXPECT_EQ(temp.substr(temp.size() - 4), L".mp3");
    EXPECT_EQ(soundtest::FileBytes(temp), std::vector<unsigned char>(bytes, bytes + 4));
    EXPECT_EQ(stored.data.Size(), 0);

    KR_AudioFile empty;
    empty.data.name = L"C:\\nowhere\\x.mp3";
    // With neither a file nor bytes the track still counts as playable and keeps its name, unlike
    // the network name without bytes further down.
    EXPECT_TRUE(empty.MakePlayable());
    EXPECT_EQ(empty.data.name, L"C:\\nowhere\\x.mp3");

    // A network name is not opened: its bytes play from a temporary copy, and without bytes it is not playable.
    KR_AudioFile remote;
    remote.data.name = L"\\\\server\\share\\song.mp3";
    remote.data.SetData(bytes, 4);
    EXPECT_TRUE(remote.MakePlayable());
    EXPECT_EQ(_wcsnicmp(remote.data.name.c_str(), soundtest::TempFolder().c_str(), soundtest::TempFolder().size()), 0);
    EXPECT_EQ(soundtest::FileBytes(remote.data.name), std::vector<unsigned char>(bytes, bytes + 4));
    KR_AudioFile remoteOnly;
    remoteOnly.data.name = L"\\\\server\\share\\song.mp3";
    EXPECT_FALSE(remoteOnly.MakePlayable());

    // This test made no graph, yet the call still has to remove the temporary copies.
    ReleaseMusicGraph();
    EXPECT_FALSE(soundtest::FileExists(temp));
    EXPECT_FALSE(soundtest::FileExists(remote.data.name));
}

TEST(ShowMusic, NetworkPathsAreToldFromLocalOnes)
{
    struct Case {
        const wchar_t* path;
        bool network;
    } cases[] = {
        {L"\\\\server\\share\\song.mp3", true},
        {L"//server/share/song.mp3", true},
        {L"\\\\?\\UNC\\server\\share\\song.mp3", true},
        {L"\\\\.\\pipe\\song", true},
        {L"\\\\?\\C:\\Music\\song.mp3", false},
        {L"C:\\Music\\song.mp3", false},
        {L"Demo\\song.mp3", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNetworkPath(c.path), c.network) << std::string(c.path, c.path + wcslen(c.path));
}
