// The real player and the types of its sounds, with the names it hands to the file system recorded: a project
// whose music track and MP3 layer store playlists under .asx names plays the rest of its show without opening them
// or what they list, and with the temporary folder on a share the player's own copies of its sounds play from
// there.
#include <gtest/gtest.h>

#include "PlayedProject.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"
#include "sound/KR_MP3_Constructor.h"
#include "support/FileCallRecorder.h"
#include "support/PlantedShare.h"
#include "support/TemporaryFolder.h"
#include "support/SoundCapture.h"
#include "support/TestPaths.h"

#include <cwctype>
#include <set>

using namespace driver;

namespace {

std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The player's temporary copies of sounds among the names, in the folder that the system name begins.
std::vector<std::wstring> CopiesIn(const std::vector<std::wstring>& calls, const std::wstring& folder)
{
    std::vector<std::wstring> copies;
    for (const std::wstring& call : testsupport::NamesHolding(calls, folder + L"vsn"))
        if (Lower(call).rfind(Lower(folder), 0) == 0 && call.size() > 4 &&
            Lower(call.substr(call.size() - 4)) == L".mp3")
            copies.push_back(call);
    return copies;
}

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

NamedData Stored(const std::wstring& name, const std::vector<unsigned char>& bytes)
{
    NamedData data;
    data.name = name;
    data.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return data;
}

KR_MP3_Constructor* Mp3Layer(const std::wstring& name, const std::vector<unsigned char>& bytes)
{
    auto* layer = new KR_MP3_Constructor();
    layer->name = L"sound";
    layer->data = Stored(name, bytes);
    return layer;
}

KR_SafePtr<KR_AudioFile> Track(const std::wstring& name, const std::vector<unsigned char>& bytes)
{
    KR_SafePtr<KR_AudioFile> track(new KR_AudioFile());
    track->name = L"music";
    track->data = Stored(name, bytes);
    return track;
}

// One slide of the stored green picture with the MP3 layers, and the play list.
std::vector<unsigned char> Project(std::vector<KR_MP3_Constructor*> layers,
                                   std::vector<KR_SafePtr<KR_AudioFile>> playList)
{
    KR_DocResManager document;
    const ResourceKey picture(L"C:\\Pictures\\green.png", 0);
    StoredResource stored(picture.name);
    const std::vector<unsigned char> green = FileBytes(testsupport::FixturePath(L"resources\\green_16x8.png"));
    stored.SetData(green.data(), static_cast<int>(green.size()));
    document.storedResources[picture] = {stored};
    KR_SlideShow_Light show;
    KR_SafePtr<KR_SlideContainer> slide(PictureSlide(picture, 16, 8));
    for (KR_MP3_Constructor* layer : layers)
        slide->soundDescriptions.PushBack(layer);
    show.slides.push_back(slide);
    show.playList = std::move(playList);
    return ProjectBytes(L"Velmora sound types test", show, document);
}

} // namespace

TEST(SoundTypes, PlaylistsStoredAsAProjectsSoundsAreNeverOpenedAndTheRestOfTheShowPlays)
{
    // What the playlists list: a tone on a share and at a URL.
    testsupport::PlantedShare listed(L"velmora-listed");
    ASSERT_TRUE(listed.Plant(testsupport::FixturePath(L"long_tone.mp3"), L"listed.mp3"));
    const std::vector<unsigned char> playlist =
        Bytes("<asx version=\"3.0\"><entry><ref href=\"" + Text(listed.NetworkName()) +
              "listed.mp3\"/></entry><entry><ref href=\"http://velmora-listed/listed.mp3\"/></entry></asx>\r\n");
    const std::vector<unsigned char> tone = FileBytes(testsupport::FixturePath(L"long_tone.mp3"));
    ASSERT_FALSE(tone.empty());
    ScopedSetting stretch(kPicturePosition, 0);
    ScopedSetting sound(kMuteSound, 0);
    ASSERT_TRUE(stretch.Written() && sound.Written());
    testsupport::SoundCapture capture;
    ASSERT_TRUE(capture.Configured()) << "run the tests through ./test";

    // The playlists come first, each beside a sound of an audio type.
    const Seen seen =
        Play(Project({Mp3Layer(L"C:\\Music\\sound.asx", playlist), Mp3Layer(L"C:\\Music\\sound.mp3", tone)},
                     {Track(L"C:\\Music\\list.asx", playlist), Track(L"C:\\Music\\music.mp3", tone)}),
             true);
    EXPECT_TRUE(seen.green) << "the show's picture did not show";
    EXPECT_GT(seen.loudSamples, 20000u) << "the show's other sounds did not play";
    EXPECT_EQ(seen.exitCode, 0u);
    ASSERT_FALSE(seen.fileCalls.empty()) << "nothing was recorded";
    const std::vector<std::wstring> copies = CopiesIn(seen.fileCalls, L"");
    EXPECT_GE(std::set<std::wstring>(copies.begin(), copies.end()).size(), 2u)
        << "the copies of the track and the layer of an audio type were not recorded";
    for (const std::wstring& call : testsupport::NamesHolding(seen.fileCalls, L".asx"))
        ADD_FAILURE() << "a playlist reached the file system as " << Text(call);
    for (const std::wstring& call : testsupport::NamesHolding(seen.fileCalls, L"velmora-listed"))
        ADD_FAILURE() << "what a playlist lists was looked up: " << Text(call);
}

TEST(SoundTypes, WithTheTemporaryFolderOnAShareTheDemoMusicAndAnMp3LayerPlayFromTheirCopiesThere)
{
    testsupport::PlantedShare temporary(L"velmora-temporary");
    const std::wstring onShare = L"\\??\\UNC\\velmora-temporary\\share\\";
    ScopedSetting fit(kPicturePosition, 1);
    ScopedSetting sound(kMuteSound, 0);
    ASSERT_TRUE(fit.Written() && sound.Written());
    testsupport::TemporaryFolder folder(temporary.NetworkName());

    // The demo's music: its tracks are stored in the project and play from copies.
    {
        testsupport::SoundCapture capture;
        ASSERT_TRUE(capture.Configured()) << "run the tests through ./test";
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(L"/t", SaverPath(), true));
        const std::vector<HWND> windows = saver.WaitForWindows(1, 15000);
        ASSERT_EQ(windows.size(), 1u);
        // A watchdog only: the verdict is the music heard.
        const DWORD start = GetTickCount();
        while (saver.Running() && capture.LoudSamples() <= 20000 && GetTickCount() - start < 30000)
            PumpMessagesFor(250);
        EXPECT_GT(capture.LoudSamples(), 20000u) << "the demo's music did not play";
        PostMessageW(windows[0], WM_CLOSE, 0, 0);
        DWORD code = 1234;
        EXPECT_TRUE(saver.WaitExit(10000, &code));
        EXPECT_EQ(code, 0u);
        const std::vector<std::wstring> calls = saver.FileCalls();
        EXPECT_FALSE(CopiesIn(calls, onShare).empty()) << "no copy was made on the share";
    }

    // A project whose only sound is an MP3 layer.
    const Seen layer = Play(
        Project({Mp3Layer(L"C:\\Music\\sound.mp3", FileBytes(testsupport::FixturePath(L"long_tone.mp3")))}, {}), true);
    EXPECT_TRUE(layer.green);
    EXPECT_GT(layer.loudSamples, 20000u) << "the MP3 layer did not play";
    EXPECT_EQ(layer.exitCode, 0u);
    EXPECT_FALSE(CopiesIn(layer.fileCalls, onShare).empty()) << "no copy was made on the share";

    // The copies went with the players.
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((temporary.Folder() + L"vsn*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a copy outlived its player: " << Text(found.cFileName);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}
