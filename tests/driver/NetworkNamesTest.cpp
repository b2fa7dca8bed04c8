// The real player with a project whose fields name files on a share: a slide picture's built-in link naming its
// module there, a picture record without bytes naming its file there, an MP3 sound layer without stored bytes and a
// music track there. Wine would serve every one of them from the prefix's dosdevices/unc folder, where the test puts
// them (red pictures, a tone), and it does when the same project names them by their local paths: with the network
// names the show plays its fall-backs instead (the built-in picture's bytes stored in the project, nothing for the
// others) and stays silent.
#include <gtest/gtest.h>

#include "SaverDriver.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"
#include "sound/KR_AudioFile.h"
#include "sound/KR_MP3_Constructor.h"
#include "support/MemoryWriteStream.h"
#include "support/PlantedShare.h"
#include "support/SoundCapture.h"
#include "support/TestPaths.h"

#include <fstream>
#include <iterator>

using namespace driver;

namespace {

constexpr const wchar_t* kHost = L"velmora-gate-saver";

std::vector<unsigned char> FileBytes(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The share's files: common_res.dll whose picture 5 is red, a red picture.png, and a tone as sound.mp3 and
// music.mp3.
struct ShareOfFiles : testsupport::PlantedShare {
    ShareOfFiles() : PlantedShare(kHost)
    {
        const std::wstring tone = testsupport::FixturePath(L"long_tone.mp3");
        complete = Plant(testsupport::ProgramDir() + L"network_res.dll", L"common_res.dll") &&
                   Plant(testsupport::FixturePath(L"resources\\red_300x200.png"), L"picture.png") &&
                   Plant(tone, L"sound.mp3") && Plant(tone, L"music.mp3");
    }
    bool complete = false;
};

KR_SlideContainer* PictureSlide(const ResourceKey& picture, std::uint32_t width, std::uint32_t height)
{
    auto* light = new KR_2D_Light();
    light->image.key = picture;
    light->camera.mode.SetValue(KRW_Camera::Still);
    light->camera.zoom.SetValue(100);
    light->camera.SetViewSize(width, height);
    auto* slide = new KR_SlideContainer();
    slide->fadeIn.SetValue(0.3f);
    slide->hold.SetValue(3.0f);
    slide->fadeOut.SetValue(0.3f);
    slide->root.SetObject(light);
    return slide;
}

// The project with its files in `folder`: the first slide's picture is the built-in picture 5 of common_res.dll
// there (the project stores green bytes for it, as projects store their built-in pictures) and it plays sound.mp3
// without stored bytes; the second slide's picture is the record of picture.png without bytes; the play list has
// music.mp3 without bytes.
std::vector<unsigned char> ProjectNaming(const std::wstring& folder)
{
    testsupport::ArchiveWriter writer;
    writer.Stream().WriteWString(L"Velmora network names test");
    writer.Stream().WriteUInt(1);
    KR_DocResManager document;
    KR_DocResManager* const before = CurrentDocument();
    SetCurrentDocument(&document); // the slides mark their pictures used in it as they are saved

    const ResourceKey builtIn(folder + L"common_res.dll", 5);
    StoredResource stored(5, builtIn.name);
    const std::vector<unsigned char> green = FileBytes(testsupport::FixturePath(L"resources\\green_16x8.png"));
    stored.SetData(green.data(), static_cast<int>(green.size()));
    document.storedResources[builtIn] = {stored};
    const ResourceKey file(folder + L"picture.png", 0);
    document.storedResources[file] = {StoredResource(file.name)};

    KR_SlideShow_Light show;
    KR_SafePtr<KR_SlideContainer> first(PictureSlide(builtIn, 16, 8));
    auto* sound = new KR_MP3_Constructor();
    sound->name = L"sound";
    sound->data.name = folder + L"sound.mp3";
    first->soundDescriptions.PushBack(sound);
    show.slides.push_back(first);
    show.slides.push_back(KR_SafePtr<KR_SlideContainer>(PictureSlide(file, 300, 200)));
    KR_SafePtr<KR_AudioFile> track(new KR_AudioFile());
    track->name = L"music";
    track->data.name = folder + L"music.mp3";
    show.playList.push_back(track);

    show.Save(writer.Archive());
    document.Save(writer.Archive());
    SetCurrentDocument(before);
    return writer.Bytes();
}

// A copy of the player beside the test programs embedding another project; removed with the object.
class PlayerWithProject {
public:
    explicit PlayerWithProject(const std::vector<unsigned char>& project)
        : path_(testsupport::ProgramDir() + L"velmora_named_files.scr")
    {
        if (!CopyFileW(SaverPath().c_str(), path_.c_str(), FALSE))
            return;
        // The new project takes the place of the old one in its language.
        LANGID language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
        if (HMODULE player = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
            EnumResourceLanguagesW(
                player, L"QRN", MAKEINTRESOURCEW(kProjectResourceId),
                [](HMODULE, LPCWSTR, LPCWSTR, WORD found, LONG_PTR p) WINAPI -> BOOL {
                    *reinterpret_cast<LANGID*>(p) = found;
                    return FALSE;
                },
                reinterpret_cast<LONG_PTR>(&language));
            FreeLibrary(player);
        }
        HANDLE update = BeginUpdateResourceW(path_.c_str(), FALSE);
        made_ = update &&
                UpdateResourceW(update, L"QRN", MAKEINTRESOURCEW(kProjectResourceId), language,
                                const_cast<unsigned char*>(project.data()), static_cast<DWORD>(project.size())) &&
                EndUpdateResourceW(update, FALSE);
    }
    ~PlayerWithProject() { DeleteFileW(path_.c_str()); }
    bool Made() const { return made_; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool made_ = false;
};

int Channel(std::uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}
bool Red(std::uint32_t rgb)
{
    return Channel(rgb, 16) > 150 && Channel(rgb, 8) < 80 && Channel(rgb, 0) < 80;
}
bool Green(std::uint32_t rgb)
{
    return Channel(rgb, 8) > 150 && Channel(rgb, 16) < 80 && Channel(rgb, 0) < 80;
}

struct Seen {
    bool green = false;
    bool red = false;
    std::size_t loudSamples = 0;
    std::size_t samples = 0;
    DWORD exitCode = 1234;
};

// Plays the project in the test mode through both slides, looking at the picture the whole time.
Seen Play(const std::vector<unsigned char>& project)
{
    Seen seen;
    PlayerWithProject player(project);
    EXPECT_TRUE(player.Made()) << "the project could not be put into the copy of the player";
    if (!player.Made())
        return seen;
    testsupport::SoundCapture capture;
    SaverProcess saver;
    EXPECT_TRUE(saver.Start(L"/t", player.Path()));
    const std::vector<HWND> windows = saver.WaitForWindows(1, 15000);
    EXPECT_EQ(windows.size(), 1u);
    if (windows.size() != 1)
        return seen;
    DWORD firstSlide = 0;
    const DWORD start = GetTickCount();
    while (saver.Running() && GetTickCount() - start < 20000 && (!firstSlide || GetTickCount() - firstSlide < 8500)) {
        const ClientImage image = CaptureClient(windows[0]);
        const std::uint32_t centre = image.width > 0 ? image.At(image.width / 2, image.height / 2) : 0;
        seen.green = seen.green || Green(centre);
        if (!firstSlide && (Green(centre) || Red(centre)))
            firstSlide = GetTickCount();
        for (std::size_t i = 0; i < image.pixels.size(); i += 97)
            seen.red = seen.red || Red(image.pixels[i]);
        PumpMessagesFor(20);
    }
    seen.loudSamples = capture.LoudSamples();
    seen.samples = capture.Samples().size();
    PostMessageW(windows[0], WM_CLOSE, 0, 0);
    EXPECT_TRUE(saver.WaitExit(10000, &seen.exitCode)) << "the player did not end";
    return seen;
}

} // namespace

TEST(NetworkNames, ThePlayerPlaysTheFallBacksOfAProjectNamingFilesOnAShare)
{
    ShareOfFiles share;
    ASSERT_TRUE(share.complete);
    ScopedSetting stretch(kPicturePosition, 0);
    ScopedSetting sound(kMuteSound, 0);
    ASSERT_TRUE(stretch.Written() && sound.Written());
    testsupport::SoundCapture capture;
    ASSERT_TRUE(capture.Configured()) << "run the tests through ./test";

    // By their local paths the files are found: the module's red picture, the red file, and the tone.
    const Seen local = Play(ProjectNaming(share.Folder()));
    EXPECT_TRUE(local.red) << "the planted pictures did not show";
    EXPECT_GT(local.loudSamples, 20000u) << "the planted sounds did not play";

    const Seen network = Play(ProjectNaming(share.NetworkName()));
    EXPECT_TRUE(network.green) << "the built-in picture stored in the project did not stand in for the module's";
    EXPECT_FALSE(network.red) << "a picture was taken from the share";
    EXPECT_GT(network.samples, 0u) << "the player wrote no sound at all";
    EXPECT_EQ(network.loudSamples, 0u) << "a sound was played from the share";
    EXPECT_EQ(network.exitCode, 0u);
}
