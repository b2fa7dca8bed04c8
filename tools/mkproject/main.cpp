// mkproject: builds the demo show and saves it as the project the player embeds.
//   mkproject <output.qrn> <particle.fxo> <blur.fxo> <particle picture> <picture> <picture> <picture> [<track>...]
// The compiled particle and blur effects and the flight's particle picture, then one picture per slide picture and
// the music tracks, each in play order. On any fault it prints "<file>: error: <what>", exits with 1 and leaves no
// output file.

#include "DemoProject.h"
#include "ToolFiles.h"

#include "app/Startup.h"

#include <windows.h>
#include <d3dx9tex.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using tools::NativePath;
using tools::Utf8;
using tools::WriteFileAtomically;

namespace {

std::wstring FileName(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& out)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20);
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size();
    }
    CloseHandle(h);
    return ok;
}


int Fail(const std::wstring& file, const char* what)
{
    std::fprintf(stderr, "%s: error: %s\n", Utf8(file).c_str(), what);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    constexpr int kFirstPicture = 4;  // the particle picture, then the slide pictures
    if (argc < kFirstPicture + 1 + mkproject::kDemoPictureCount) {
        std::fprintf(stderr, "usage: mkproject <output.qrn> <particle.fxo> <blur.fxo> <particle picture> <picture> "
                             "<picture> <picture> [<track>...]\n");
        return 2;
    }
    RunStartupInitialisers();
    const std::wstring output = NativePath(argv[1]);
    // A stale project must not survive a failed build.
    DeleteFileW(output.c_str());

    mkproject::DemoParticleAssets assets;
    if (!ReadWholeFile(NativePath(argv[2]), assets.particleEffect))
        return Fail(argv[2], "cannot read the particle effect");
    if (!ReadWholeFile(NativePath(argv[3]), assets.blurEffect))
        return Fail(argv[3], "cannot read the blur effect");

    std::vector<mkproject::DemoPicture> pictures;
    const int firstTrack = kFirstPicture + 1 + mkproject::kDemoPictureCount;
    for (int i = kFirstPicture; i < firstTrack; ++i) {
        mkproject::DemoPicture picture;
        if (!ReadWholeFile(NativePath(argv[i]), picture.bytes))
            return Fail(argv[i], "cannot read the picture");
        D3DXIMAGE_INFO info = {};
        if (FAILED(D3DXGetImageInfoFromFileInMemory(picture.bytes.data(), static_cast<UINT>(picture.bytes.size()),
                                                    &info)) ||
            info.Width == 0 || info.Height == 0)
            return Fail(argv[i], "not a picture that Direct3D can load");
        picture.width = info.Width;
        picture.height = info.Height;
        // Stored under a name of its own, not the build machine's path.
        picture.name = L"Demo\\" + FileName(argv[i]);
        if (i == kFirstPicture)
            assets.particle = std::move(picture);
        else
            pictures.push_back(std::move(picture));
    }
    std::vector<mkproject::DemoTrack> tracks;
    for (int i = firstTrack; i < argc; ++i) {
        mkproject::DemoTrack track;
        if (!ReadWholeFile(NativePath(argv[i]), track.bytes))
            return Fail(argv[i], "cannot read the track");
        track.name = L"Demo\\" + FileName(argv[i]);
        tracks.push_back(std::move(track));
    }

    std::vector<unsigned char> project;
    try {
        project = mkproject::BuildDemoProject(pictures, assets, tracks);
    } catch (const std::exception& e) {
        return Fail(argv[1], e.what());
    }
    if (!WriteFileAtomically(output, project))
        return Fail(argv[1], "cannot write the project");
    return 0;
}
