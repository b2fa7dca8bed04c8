// The render units' scenes: publication of the current unit, the splash on the first frame, the load on the
// second.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/ResultCodes.h"
#include "app/Settings.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "render/RenderGlobals.h"
#include "sound/DirectSoundOutput.h"
#include "sound/KR_AudioFile.h"
#include "sound/MediaGraph.h"
#include "sound/ShowMusic.h"
#include "support/DeviceFixture.h"
#include "support/SoundCapture.h"
#include "support/TestPaths.h"

#include <evcode.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>

using namespace apptest;
using testsupport::CpuImage;
using testsupport::ReadBackBuffer;

namespace {

// The colours of the program's splash picture: a blue field with amber rings, amber in the middle.
const uint32_t kSplashBlue = 0xFF204080, kSplashAmber = 0xFFF0B030, kBlack = 0xFF000000;

// The splash square of a back buffer: side two thirds of the height, centred.
struct SplashSquare {
    int left, top, side;
    explicit SplashSquare(int width, int height)
        : left((width - height * 2 / 3) / 2), top((height - height * 2 / 3) / 2), side(height * 2 / 3)
    {
    }
};

// The splash on a read-back image: amber centre, blue just inside each edge, black just outside.
void ExpectSplash(const CpuImage& image)
{
    const SplashSquare s(image.width, image.height);
    const int cx = s.left + s.side / 2, cy = s.top + s.side / 2;
    const int right = s.left + s.side, bottom = s.top + s.side;
    EXPECT_PIXEL_NEAR(image, cx, cy, kSplashAmber, 8);
    EXPECT_PIXEL_NEAR(image, s.left + 2, s.top + 2, kSplashBlue, 8);
    EXPECT_PIXEL_NEAR(image, right - 3, bottom - 3, kSplashBlue, 8);
    EXPECT_PIXEL_NEAR(image, s.left + 2, cy, kSplashBlue, 8);
    EXPECT_PIXEL_NEAR(image, right - 3, cy, kSplashBlue, 8);
    EXPECT_PIXEL_NEAR(image, cx, s.top + 2, kSplashBlue, 8);
    EXPECT_PIXEL_NEAR(image, cx, bottom - 3, kSplashBlue, 8);
    EXPECT_PIXEL_NEAR(image, s.left - 2, cy, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, right + 1, cy, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, cx, s.top - 2, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, cx, bottom + 1, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, 0, 0, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, image.width - 1, image.height - 1, kBlack, 0);
}

// A layer whose runtime object throws from its frame update.
class ThrowingLayer : public KR_ABObj_Constructor {
public:
    class Object : public KR_ABObj {
    public:
        explicit Object(ThrowingLayer* clone) : KR_ABObj(clone) {}
        void Update(float) override { throw std::logic_error("a layer failed"); }
    };
    void Save(KR_IOF_Archive&) override {}
    KR_ABObj* CreateObject() override { return new Object(new ThrowingLayer(*this)); }
};

std::vector<unsigned char> FileBytes(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A saver in test mode on the real device; Load runs its one unit's first two passes: the splash, then the load.
struct TestModeSaver {
    FakeSystem system;
    TestSaver saver{&system};
    TestModeSaver() { system.commandLine = L"velmora.scr /t"; }
    void Load()
    {
        saver.Start();
        saver.SetupDevices();
        ASSERT_EQ(saver.m_unitCount, 1);
        saver.RenderPass();
        saver.RenderPass();
    }
};

} // namespace

TEST(UnitScene, SelectingAUnitPublishesItsDeviceSizeContextAndDocument)
{
    WindowedUnits rig({{240, 150}, {320, 240}});
    TestSaver& saver = rig.saver;
    ASSERT_NE(saver.m_units[0].device, nullptr);
    ASSERT_NE(saver.m_units[1].device, nullptr);
    KR_DocResManager* before = CurrentDocument();
    struct Expected {
        int unit, width, height;
    } cases[] = {{0, 240, 150}, {1, 320, 240}, {0, 240, 150}};
    for (const Expected& e : cases) {
        OffscreenFactor = 0;
        saver.MakeUnitCurrent(e.unit);
        EXPECT_EQ(CurrentDevice, saver.m_units[e.unit].device);
        EXPECT_EQ(BackBufferWidth, e.width);
        EXPECT_EQ(BackBufferHeight, e.height);
        EXPECT_EQ(OffscreenFactor, 3);
        EXPECT_EQ(CurrentRenderContext(), &saver.m_scenes[e.unit].renderContext);
        EXPECT_EQ(saver.m_currentScene, &saver.m_scenes[e.unit]);
        EXPECT_EQ(CurrentRenderContext()->viewTransform, &saver.m_scenes[e.unit].viewTransform);
        EXPECT_EQ(CurrentDocument(), before); // neither unit has a document yet
    }

    // A unit with a document publishes it; a unit without one leaves the published one in place.
    saver.m_scenes[1].document.reset(new KR_DocResManager());
    KR_DocResManager* document = saver.m_scenes[1].document.get();
    SetCurrentDocument(before);
    saver.MakeUnitCurrent(1);
    EXPECT_EQ(CurrentDocument(), document);
    saver.MakeUnitCurrent(0);
    EXPECT_EQ(CurrentDocument(), document);
    saver.m_scenes[1].document.reset();
    SetCurrentDocument(before);
}

TEST(UnitScene, FirstPassDrawsTheSplashOnEveryUnitAndTheSecondLoads)
{
    WindowedUnits rig({{240, 150}, {320, 240}});
    TestSaver& saver = rig.saver;
    saver.RenderPass();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(saver.m_scenes[i].splashShown);
        EXPECT_FALSE(saver.m_scenes[i].loaded);
        ExpectSplash(ReadBackBuffer(saver.m_units[i].device));
    }

    saver.RenderPass();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(saver.m_scenes[i].loaded);
        // The loading pass draws nothing: the splash is presented again.
        ExpectSplash(ReadBackBuffer(saver.m_units[i].device));
    }
    EXPECT_FALSE(saver.m_errorFlag);
}

TEST(UnitScene, TestModeSplashIsAtItsPlaceOnTheSaverWindow)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    saver.SetupDevices();
    ASSERT_EQ(saver.m_unitCount, 1);
    saver.RenderPass();
    CpuImage image = ReadBackBuffer(saver.m_units[0].device);
    ASSERT_EQ(image.width, 600);
    ASSERT_EQ(image.height, 400);
    // 266 x 266 at (167, 67).
    const SplashSquare s(600, 400);
    EXPECT_EQ(s.side, 266);
    EXPECT_EQ(s.left, 167);
    EXPECT_EQ(s.top, 67);
    ExpectSplash(image);
    // The presented window shows it too.
    POINT centre = {300, 200};
    ClientToScreen(saver.m_saverWindow, &centre);
    uint32_t shown = 0;
    for (int i = 0; i < 50 && (shown = ScreenPixel(centre.x, centre.y)) != (kSplashAmber & 0xFFFFFF); ++i)
        PumpMessagesFor(20);
    EXPECT_EQ(shown, kSplashAmber & 0xFFFFFF);
}

TEST(UnitScene, SecondPassLoadsTheUnitsOwnProjectAndTheThirdPlaysIt)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    StorePicturePosition(0); // stretch
    saver.projectSlides = 2;
    saver.Start();
    saver.SetupDevices();
    ASSERT_EQ(saver.m_unitCount, 1);
    UnitScene& scene = saver.m_scenes[0];
    saver.RenderPass();
    EXPECT_EQ(scene.show, nullptr);

    saver.RenderPass();
    ASSERT_FALSE(saver.m_errorFlag);
    EXPECT_TRUE(scene.loaded);
    ASSERT_NE(scene.show, nullptr);
    ASSERT_NE(scene.document, nullptr);
    EXPECT_EQ(CurrentDocument(), scene.document.get());
    ASSERT_EQ(scene.show->slides.size(), 2u);
    for (const KR_SafePtr<KR_SlideContainer>& slide : scene.show->slides) {
        ASSERT_NE(slide->root.Get(), nullptr);
        EXPECT_EQ(slide->root->picturePosition, 0);
        EXPECT_FALSE(slide->RuntimeObjectsMade()) << "made when the slide is about to play";
    }
    EXPECT_EQ(scene.show->CurrentSlide(), nullptr); // nothing played yet
    ExpectSplash(ReadBackBuffer(saver.m_units[0].device));

    // The show's first frame replaces the splash, at an application time already past 0.
    saver.RenderPass();
    EXPECT_FALSE(saver.m_errorFlag);
    EXPECT_EQ(scene.show->CurrentSlide(), scene.show->slides[0].Get());
    EXPECT_TRUE(scene.show->slides[0]->RuntimeObjectsMade());
    EXPECT_FALSE(scene.show->slides[1]->RuntimeObjectsMade());
    EXPECT_GT(scene.show->lastTime, 0.0f);
    CpuImage image = ReadBackBuffer(saver.m_units[0].device);
    EXPECT_PIXEL_NEAR(image, 300, 200, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, 170, 70, kBlack, 0);
}

TEST(UnitScene, EveryUnitLoadsItsOwnCopyInTheSamePass)
{
    WindowedUnits rig({{240, 150}, {320, 240}});
    TestSaver& saver = rig.saver;
    saver.RenderPass();
    saver.RenderPass();
    ASSERT_FALSE(saver.m_errorFlag);
    ASSERT_NE(saver.m_scenes[0].show, nullptr);
    ASSERT_NE(saver.m_scenes[1].show, nullptr);
    EXPECT_NE(saver.m_scenes[0].show, saver.m_scenes[1].show);
    EXPECT_NE(saver.m_scenes[0].document, saver.m_scenes[1].document);
    // Each unit publishes its own document when it is made current.
    saver.MakeUnitCurrent(0);
    EXPECT_EQ(CurrentDocument(), saver.m_scenes[0].document.get());
    saver.MakeUnitCurrent(1);
    EXPECT_EQ(CurrentDocument(), saver.m_scenes[1].document.get());
    saver.RenderPass();
    EXPECT_FALSE(saver.m_errorFlag);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(saver.m_scenes[i].show->CurrentSlide(), nullptr);
}

TEST(UnitScene, MissingProjectShowsTheMediaMessage)
{
    TestModeSaver rig;
    TestSaver& saver = rig.saver;
    saver.realProject = true; // the test program holds no project resource
    ASSERT_NO_FATAL_FAILURE(rig.Load());
    EXPECT_TRUE(saver.m_scenes[0].loaded);
    EXPECT_EQ(saver.m_scenes[0].show, nullptr);
    EXPECT_TRUE(saver.m_errorFlag);
    EXPECT_EQ(saver.m_resultCode, D3DAPPERR_MEDIANOTFOUND);
    saver.ErrorPass();
    EXPECT_EQ(std::wstring(saver.m_errorText), L"Could not load required media.");
}

// Whatever a project's load throws, the unit enters the error mode with nothing of the project left: a
// ComResultError keeps its code, a failed allocation shows the memory message, any other exception the media one.
TEST(UnitScene, AnyExceptionOfTheLoadEntersTheErrorModeWithoutTheProject)
{
    struct Case {
        const char* what;
        std::function<void()> fail;
        HRESULT expected;
    } cases[] = {
        {"COM error", [] { throw ComResultError(E_ACCESSDENIED); }, E_ACCESSDENIED},
        {"other exception", [] { throw std::runtime_error("bad record"); }, D3DAPPERR_MEDIANOTFOUND},
        {"no exception class", [] { throw 7; }, D3DAPPERR_MEDIANOTFOUND},
        {"allocation", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestModeSaver rig;
        TestSaver& saver = rig.saver;
        saver.afterProjectRead = c.fail;
        ASSERT_NO_FATAL_FAILURE(rig.Load());
        const UnitScene& scene = saver.m_scenes[0];
        EXPECT_TRUE(scene.loaded);
        EXPECT_EQ(scene.show, nullptr);
        EXPECT_EQ(scene.document, nullptr);
        EXPECT_EQ(CurrentDocument(), nullptr) << "the dropped document is still published";
        EXPECT_TRUE(saver.m_errorFlag);
        EXPECT_EQ(saver.m_resultCode, c.expected);
        saver.ErrorPass(); // tears the units down
        EXPECT_EQ(saver.m_unitCount, 0);
    }
    FakeSystem system;
    TestSaver saver(&system);
    wchar_t text[400] = {};
    saver.ErrorText(D3DAPPERR_MEDIANOTFOUND, text, 400);
    EXPECT_STREQ(text, L"Could not load required media.");
}

// A frame that throws puts the saver into the error mode instead of ending it; the error pass takes over.
TEST(UnitScene, AnExceptionOfAFrameEntersTheErrorMode)
{
    TestModeSaver rig;
    TestSaver& saver = rig.saver;
    ASSERT_NO_FATAL_FAILURE(rig.Load());
    UnitScene& scene = saver.m_scenes[0];
    ASSERT_NE(scene.show, nullptr);
    ThrowingLayer layer;
    scene.show->slides[0]->layers.emplace_back(layer.CreateObject());
    EXPECT_NO_THROW(saver.RenderPass());
    EXPECT_TRUE(saver.m_errorFlag);
    EXPECT_EQ(saver.m_resultCode, E_FAIL);
    saver.ErrorPass();
    EXPECT_EQ(saver.m_unitCount, 0);
    EXPECT_NE(saver.m_errorText[0], 0);
}

TEST(UnitSound, LoadSetsThePrimaryVolumeFromTheSettings)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    saver.SetupDevices();
    ASSERT_EQ(saver.m_unitCount, 1);
    IDirectSoundBuffer* primary = PrimarySoundBuffer();
    ASSERT_NE(primary, nullptr); // made by the first restore of the device objects
    saver.RenderPass();
    struct Case {
        DWORD volume, mute;
        LONG expected;
    } cases[] = {{100, 0, 0}, {50, 0, -2500}, {0, 0, -5000}, {50, 1, -10000}, {100, 1, -10000}};
    for (const Case& c : cases) {
        {
            const RegKey key = OpenSettingsKey();
            ASSERT_TRUE(key);
            WriteSettingDword(key.Get(), SoundVolumeValue, c.volume);
            WriteSettingDword(key.Get(), MuteSoundValue, c.mute);
        }
        saver.MakeUnitCurrent(0);
        saver.LoadUnit();
        ASSERT_FALSE(saver.m_errorFlag);
        LONG volume = 1;
        ASSERT_EQ(primary->GetVolume(&volume), DS_OK);
        EXPECT_EQ(volume, c.expected) << c.volume << " " << c.mute;
    }
}

TEST(UnitSound, MusicStartsWithTheLoadAndFollowsTheEvents)
{
    TestModeSaver rig;
    TestSaver& saver = rig.saver;
    saver.projectTracks = {testsupport::FixturePath(L"tone.mp3"), testsupport::FixturePath(L"tone.wav")};
    ASSERT_NO_FATAL_FAILURE(rig.Load());
    EXPECT_TRUE(MusicGraphExists());
    UnitScene& scene = saver.m_scenes[0];
    ASSERT_NE(scene.show, nullptr);
    ASSERT_EQ(scene.show->playList.size(), 2u);
    EXPECT_EQ(scene.playPosition, 1u); // the first track plays
    const MediaGraph& music = TheMusicGraph();
    ASSERT_NE(music.control, nullptr);
    EXPECT_EQ(music.State(1000), State_Running);

    saver.OnMediaEvent(EC_PAUSED);
    EXPECT_EQ(scene.playPosition, 1u);
    saver.OnMediaEvent(EC_COMPLETE);
    EXPECT_EQ(scene.playPosition, 2u);
    saver.OnMediaEvent(EC_COMPLETE); // wraps to the first track
    EXPECT_EQ(scene.playPosition, 1u);
}

// A device reset only pauses the show's music: the graph runs on after it, heard in the capture, and the primary
// buffer plays again at the volume of the settings.
TEST(UnitSound, MusicRunsOnAfterADeviceReset)
{
    testsupport::SoundCapture capture;
    ASSERT_TRUE(capture.Configured()) << "run the tests through ./test";
    TestModeSaver rig;
    TestSaver& saver = rig.saver;
    FakeSystem& system = rig.system;
    saver.projectTracks = {testsupport::FixturePath(L"long_tone.mp3")};
    auto setVolume = [](DWORD volume) {
        if (const RegKey key = OpenSettingsKey()) {
            WriteSettingDword(key.Get(), SoundVolumeValue, volume);
            WriteSettingDword(key.Get(), MuteSoundValue, 0);
        }
    };
    setVolume(100);
    ASSERT_NO_FATAL_FAILURE(rig.Load());
    ASSERT_NE(saver.m_scenes[0].show, nullptr);
    const MediaGraph& music = TheMusicGraph();
    ASSERT_EQ(music.State(1000), State_Running);
    IDirectSoundBuffer* primary = PrimarySoundBuffer();
    ASSERT_NE(primary, nullptr);
    auto playing = [primary] {
        DWORD status = 0;
        primary->GetStatus(&status);
        return (status & DSBSTATUS_PLAYING) != 0;
    };
    auto volume = [primary] {
        LONG v = 1;
        primary->GetVolume(&v);
        return v;
    };

    // Around the reset: paused and silenced, then running and playing at the settings' volume.
    setVolume(50);
    saver.MakeUnitCurrent(0);
    ASSERT_EQ(saver.ReleaseDeviceResources(), S_OK);
    EXPECT_EQ(music.State(1000), State_Paused);
    EXPECT_FALSE(playing());
    ASSERT_EQ(saver.ResetDeviceResources(), S_OK);
    EXPECT_EQ(music.State(1000), State_Running);
    EXPECT_TRUE(playing());
    EXPECT_EQ(volume(), -2500);

    // A reset of the real device in the loop: the music is heard again after it.
    PumpMessagesFor(1000);
    int resets = 1;
    system.cooperativeLevel = [&](int, IDirect3DDevice9*) { return resets-- > 0 ? D3DERR_DEVICENOTRESET : S_OK; };
    saver.RenderPass();
    ASSERT_FALSE(saver.m_errorFlag);
    ASSERT_EQ(resets, 0);
    EXPECT_TRUE(MusicGraphExists());
    EXPECT_EQ(music.State(1000), State_Running);
    EXPECT_TRUE(playing());
    const std::size_t before = capture.LoudSamples();
    for (int i = 0; i < 200 && capture.LoudSamples() <= before + 20000; ++i)
        PumpMessagesFor(100);
    saver.RenderPass();
    EXPECT_GT(capture.LoudSamples(), before + 20000) << "no music after the reset";
    EXPECT_FALSE(saver.m_errorFlag);
}

// A track stored under a network path is never opened there: its stored bytes play from a temporary copy, and a
// track without them leaves the play list.
TEST(UnitSound, NetworkTrackPlaysFromItsStoredBytesOrIsSkipped)
{
    const std::vector<unsigned char> tone = FileBytes(testsupport::FixturePath(L"tone.mp3"));
    ASSERT_FALSE(tone.empty());
    TestModeSaver rig;
    TestSaver& saver = rig.saver;
    saver.projectTracks = {TestTrack(L"\\\\music-server\\share\\gone.mp3"),
                           TestTrack(L"\\\\music-server\\share\\song.mp3", tone)};
    ASSERT_NO_FATAL_FAILURE(rig.Load());
    const UnitScene& scene = saver.m_scenes[0];
    ASSERT_NE(scene.show, nullptr);
    ASSERT_EQ(scene.show->playList.size(), 1u);
    const std::wstring played = scene.show->playList[0]->data.name;
    EXPECT_EQ(played.rfind(L"\\\\", 0), std::wstring::npos) << "the track plays from the share";
    EXPECT_EQ(played.substr(played.size() - 4), L".mp3");
    EXPECT_EQ(FileBytes(played), tone);
    const MediaGraph& music = TheMusicGraph();
    ASSERT_NE(music.source, nullptr);
    FILTER_INFO info = {};
    ASSERT_EQ(music.source->QueryFilterInfo(&info), S_OK);
    if (info.pGraph)
        info.pGraph->Release();
    EXPECT_EQ(std::wstring(info.achName), played);
    EXPECT_EQ(music.State(1000), State_Running);
}
