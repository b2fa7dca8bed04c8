// The real player with a project whose fields name files on a share: a slide picture's built-in link naming its
// module there, a picture record without bytes naming its file there, an MP3 sound layer without stored bytes and a
// music track there. Wine would serve every one of them from the prefix's dosdevices/unc folder, where the test puts
// them (red pictures, a tone), and it does when the same project names them by their local paths: with the network
// names the show plays its fall-backs instead (the built-in picture's bytes stored in the project, nothing for the
// others) and stays silent.
#include <gtest/gtest.h>

#include "PlayedProject.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"
#include "sound/KR_MP3_Constructor.h"
#include "support/PlantedShare.h"
#include "support/SoundCapture.h"
#include "support/TestPaths.h"

using namespace driver;

namespace {

constexpr const wchar_t* kHost = L"velmora-gate-saver";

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

// The project with its files in `folder`: the first slide's picture is the built-in picture 5 of common_res.dll
// there (the project stores green bytes for it, as projects store their built-in pictures) and it plays sound.mp3
// without stored bytes; the second slide's picture is the record of picture.png without bytes; the play list has
// music.mp3 without bytes.
std::vector<unsigned char> ProjectNaming(const std::wstring& folder)
{
    KR_DocResManager document;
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

    return ProjectBytes(L"Velmora network names test", show, document);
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
