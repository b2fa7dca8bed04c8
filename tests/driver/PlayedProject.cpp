/*
 * Makes project bytes, puts them into a copy of the player and samples what that copy shows and
 * plays. ProjectBytes saves a show and its document into the form that PlayerWithProject embeds;
 * Play then runs the copy through SaverProcess. The copy has one fixed path, so two
 * PlayerWithProject objects must not live at the same time. In Play the process object is declared
 * after the copy and therefore goes first, which ends the player before its file is deleted.
 */
#include "PlayedProject.h"

#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"
#include "support/MemoryWriteStream.h"
#include "support/SoundCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace driver {

PlayerWithProject::PlayerWithProject(const std::vector<unsigned char>& project)
    : path_(testsupport::ProgramDir() + L"velmora_named_files.scr")
{
    // FALSE lets the copy replace one left by an earlier run. If copying fails, made_ stays false.
    if (!CopyFileW(SaverPath().c_str(), path_.c_str(), FALSE))
        return;
    // The new project takes the place of the old one in its language.
    LANGID language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    if (HMODULE player = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        // Type, name and language together identify a resource, so an update under another
        // language would add a second project beside the old one. The callback stops at the first
        // language it finds; with none, the neutral one stays.
        EnumResourceLanguagesW(
            player, L"QRN", MAKEINTRESOURCEW(kProjectResourceId),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD found, LONG_PTR p) WINAPI -> BOOL {
                *reinterpret_cast<LANGID*>(p) = found;
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(&language));
        // The file must be unmapped before the update, which cannot write to a loaded module.
        FreeLibrary(player);
    }
    HANDLE update = BeginUpdateResourceW(path_.c_str(), FALSE);
    // The file changes only when EndUpdateResourceW succeeds, so made_ needs all three calls.
    made_ = update &&
            UpdateResourceW(update, L"QRN", MAKEINTRESOURCEW(kProjectResourceId), language,
                            const_cast<unsigned char*>(project.data()), static_cast<DWORD>(project.size())) &&
            EndUpdateResourceW(update, FALSE);
}

PlayerWithProject::~PlayerWithProject()
{
    DeleteFileW(path_.c_str());
}

// The caller takes over the new slide, as by wrapping it in a KR_SafePtr.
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

std::vector<unsigned char> ProjectBytes(const std::wstring& title, KR_SlideShow_Light& show, KR_DocResManager& document)
{
    testsupport::ArchiveWriter writer;
    writer.Stream().WriteWString(title);
    writer.Stream().WriteUInt(1);
    // The document must be current while the slides save, since they mark their pictures in it,
    // and it is saved after them so that the marks are complete. The previous current document is
    // put back at the end.
    KR_DocResManager* const before = CurrentDocument();
    SetCurrentDocument(&document);
    show.Save(writer.Archive());
    document.Save(writer.Archive());
    SetCurrentDocument(before);
    return writer.Bytes();
}

std::vector<unsigned char> FileBytes(const std::wstring& path)
{
    // A file that cannot be opened gives an empty vector.
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace {

int Channel(std::uint32_t rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

} // namespace

// The gap between 80 and 150 leaves out dim and mixed colours: 0x800000, red at half strength, has
// 128 and is not red yet.
bool Red(std::uint32_t rgb)
{
    return Channel(rgb, 16) > 150 && Channel(rgb, 8) < 80 && Channel(rgb, 0) < 80;
}

bool Green(std::uint32_t rgb)
{
    return Channel(rgb, 8) > 150 && Channel(rgb, 16) < 80 && Channel(rgb, 0) < 80;
}

Seen Play(const std::vector<unsigned char>& project, bool recordFileCalls)
{
    Seen seen;
    PlayerWithProject player(project);
    // ASSERT macros need a void function, so a failure is reported with EXPECT and the untouched
    // Seen is returned.
    EXPECT_TRUE(player.Made()) << "the project could not be put into the copy of the player";
    if (!player.Made())
        return seen;
    testsupport::SoundCapture capture;
    SaverProcess saver;
    EXPECT_TRUE(saver.Start(L"/t", player.Path(), recordFileCalls));
    const std::vector<HWND> windows = saver.WaitForWindows(1, 15000);
    EXPECT_EQ(windows.size(), 1u);
    if (windows.size() != 1)
        return seen;
    DWORD firstSlide = 0;
    const DWORD start = GetTickCount();
    // Zero in firstSlide means no picture yet. A first slide after 3 s ends the loop at 11.5 s;
    // one after 14 s is cut off at the 20 s limit.
    while (saver.Running() && GetTickCount() - start < 20000 && (!firstSlide || GetTickCount() - firstSlide < 8500)) {
        const ClientImage image = CaptureClient(windows[0]);
        const std::uint32_t centre = image.width > 0 ? image.At(image.width / 2, image.height / 2) : 0;
        seen.green = seen.green || Green(centre);
        if (!firstSlide && (Green(centre) || Red(centre)))
            firstSlide = GetTickCount();
        // Every 97th pixel of the whole window is tested, about 2,475 of 600 x 400, so red away
        // from the centre is noticed too.
        for (std::size_t i = 0; i < image.pixels.size(); i += 97)
            seen.red = seen.red || Red(image.pixels[i]);
        PumpMessagesFor(20);
    }
    seen.loudSamples = capture.LoudSamples();
    seen.samples = capture.Samples().size();
    PostMessageW(windows[0], WM_CLOSE, 0, 0);
    EXPECT_TRUE(saver.WaitExit(10000, &seen.exitCode)) << "the player did not end";
    // Read after the wait, to take in calls made while closing, and before the saver object goes,
    // as its destructor deletes the log.
    seen.fileCalls = saver.FileCalls();
    return seen;
}

} // namespace driver
