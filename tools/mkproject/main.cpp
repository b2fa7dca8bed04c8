// mkproject: builds the demo show and saves it as the project the player embeds; with --catalogue, the catalogue
// show holding one of every registered class (the tests play it).
//   mkproject [--catalogue] <output.qrn> [<asset>...]
// The assets are known by file name: pictures (.png, .jpg, .bmp, .dds), music tracks (.mp3, in play order) and any
// other bytes (the compiled effects). On any fault it prints "<file>: error: <what>", exits with 1 and leaves no
// output file.

#include "DemoProject.h"
#include "ToolFiles.h"

#include "app/Startup.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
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

std::wstring Lowercase(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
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
    const bool catalogue = argc > 1 && std::wstring(argv[1]) == L"--catalogue";
    if (catalogue) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkproject [--catalogue] <output.qrn> [<asset>...]\n");
        return 2;
    }
    RunStartupInitialisers();
    const std::wstring output = NativePath(argv[1]);
    // A stale project must not survive a failed build.
    DeleteFileW(output.c_str());

    mkproject::DemoAssets assets;
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> bytes;
        if (!ReadWholeFile(NativePath(argv[i]), bytes))
            return Fail(argv[i], "cannot read the file");
        const std::wstring file = FileName(argv[i]);
        // Stored under a name of its own, not the build machine's path.
        const std::wstring stored = L"Demo\\" + file;
        const std::wstring extension = Lowercase(file.substr(std::min(file.size(), file.find_last_of(L'.'))));
        if (extension == L".mp3") {
            assets.tracks.push_back({stored, std::move(bytes)});
        } else if (extension == L".png" || extension == L".jpg" || extension == L".bmp" || extension == L".dds") {
            mkproject::DemoPicture picture;
            if (!mkproject::PictureSize(bytes, picture.width, picture.height))
                return Fail(argv[i], "not a picture that Direct3D can load");
            picture.name = stored;
            picture.bytes = std::move(bytes);
            assets.pictures[file] = std::move(picture);
        } else {
            assets.files[file] = std::move(bytes);
        }
    }

    std::vector<unsigned char> project;
    std::vector<mkproject::DemoSlideTime> times;
    try {
        project = catalogue ? mkproject::BuildCatalogueProject(assets) : mkproject::BuildDemoProject(assets, &times);
    } catch (const std::exception& e) {
        return Fail(argv[1], e.what());
    }
    if (!WriteFileAtomically(output, project))
        return Fail(argv[1], "cannot write the project");
    // Beside the demo: its slides in play order, "<seconds>\t<name>" a line (./run gallery times its pictures by it).
    if (!catalogue) {
        std::string text;
        for (const mkproject::DemoSlideTime& slide : times) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f\t", slide.seconds);
            text += seconds + Utf8(slide.name) + "\n";
        }
        const std::wstring schedule = output.substr(0, output.find_last_of(L'.')) + L".slides";
        if (!WriteFileAtomically(schedule, std::vector<unsigned char>(text.begin(), text.end())))
            return Fail(argv[1], "cannot write the slide times");
    }
    return 0;
}
