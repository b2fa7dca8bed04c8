// The graphs' COM initialisation, undone as they go, and the player's own temporary copies, which play from a
// temporary folder on a share where a project's names there are refused.
#include "SoundTestSupport.h"

#include "sound/KR_AudioFile.h"
#include "sound/KR_MP3_Constructor.h"
#include "sound/MediaGraph.h"
#include "sound/ShowMusic.h"
#include "sound/TempSoundFile.h"
#include "support/PlantedShare.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

// Runs the work on a thread of its own and answers what CoInitialize says there afterwards (S_OK: COM was not
// initialised on the thread any more), balancing that call.
HRESULT ComAfterwardsOnAThread(const std::function<void()>& work)
{
    HRESULT after = E_FAIL;
    std::thread([&] {
        work();
        after = CoInitialize(nullptr);
        if (SUCCEEDED(after))
            CoUninitialize();
    }).join();
    return after;
}

} // namespace

TEST(MediaGraph, AGraphUndoesItsComInitialisationAsItGoes)
{
    const std::wstring tone = testsupport::FixturePath(L"tone.mp3");
    const struct {
        const char* what;
        std::function<void()> work;
    } cases[] = {
        {"a graph made twice, played and released twice",
         [&] {
             MediaGraph graph;
             EXPECT_TRUE(graph.Create(nullptr, 0));
             EXPECT_TRUE(graph.Create(nullptr, 0));
             EXPECT_TRUE(graph.PlaySource(tone));
             graph.Release();
             graph.Release();
         }},
        {"two graphs at once, the first gone first, the second by its destructor",
         [&] {
             auto first = std::make_unique<MediaGraph>();
             MediaGraph second;
             EXPECT_TRUE(first->Create(nullptr, 0) && second.Create(nullptr, 0));
             first.reset();
             EXPECT_TRUE(second.PlaySource(tone)) << "the other graph's COM stays";
         }},
        {"an MP3 layer opened and deleted",
         [&] {
             KR_MP3_Constructor layer;
             layer.data.name = tone;
             layer.Open();
             EXPECT_NE(layer.graph.source, nullptr);
         }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComAfterwardsOnAThread(c.work), S_OK) << c.what << ": COM is still initialised on the thread";
    // A thread that is in the multithreaded apartment keeps it: the graph neither initialises nor undoes it.
    HRESULT after = E_FAIL;
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            MediaGraph graph;
            EXPECT_TRUE(graph.Create(nullptr, 0));
            EXPECT_TRUE(graph.PlaySource(tone));
        }
        after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
        CoUninitialize();
    }).join();
    EXPECT_EQ(after, S_FALSE);
}

TEST(MediaGraph, ThePlayersOwnCopiesPlayFromATemporaryFolderOnAShare)
{
    testsupport::PlantedShare share(L"velmora-sound-temp");
    const std::vector<unsigned char> mp3 = soundtest::FileBytes(testsupport::FixturePath(L"tone.mp3"));
    ASSERT_TRUE(share.Plant(testsupport::FixturePath(L"tone.mp3"), L"planted.mp3"));
    testsupport::TemporaryFolder onShare(share.NetworkName());
    ASSERT_EQ(soundtest::TempFolder(), share.NetworkName());

    // A track's copy plays in the music graph.
    ASSERT_TRUE(CreateMusicGraph(soundtest::HiddenWindow()));
    KR_AudioFile track;
    track.data.name = L"C:\\nowhere\\song.mp3";
    track.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
    ASSERT_TRUE(track.MakePlayable());
    EXPECT_EQ(track.data.name.rfind(share.NetworkName(), 0), 0u) << "the copy is on the share";
    PlayTrack(track.data.name);
    EXPECT_NE(TheMusicGraph().source, nullptr);
    EXPECT_EQ(TheMusicGraph().State(1000), State_Running);
    const std::wstring copy = track.data.name;

    // An MP3 layer's copy plays in its own graph.
    {
        KR_MP3_Constructor layer;
        layer.data.name = L"C:\\nowhere\\sound.mp3";
        layer.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
        layer.Open();
        EXPECT_EQ(layer.tempPath.rfind(share.NetworkName(), 0), 0u);
        EXPECT_NE(layer.graph.source, nullptr);
        EXPECT_EQ(layer.length, 100);
    }

    // A name on the share that the player did not make is still refused, by every opener.
    const std::wstring planted = share.NetworkName() + L"planted.mp3";
    MediaGraph graph;
    ASSERT_TRUE(graph.Create(nullptr, 0));
    EXPECT_FALSE(graph.PlaySource(planted));
    EXPECT_FALSE(graph.RenderFileAndRun(planted));
    KR_AudioFile named;
    named.data.name = planted;
    EXPECT_FALSE(named.MakePlayable());
    KR_MP3_Constructor layer;
    layer.data.name = planted;
    layer.Open();
    EXPECT_EQ(layer.tempPath, L"");
    EXPECT_EQ(layer.graph.source, nullptr);

    ReleaseMusicGraph();
    EXPECT_FALSE(soundtest::FileExists(copy));
}
