// fxpack: compiles an effect file (parameters, sampler states, techniques and passes with asm shaders) into
// fx_2_0 bytes for D3DXCreateEffect.
//   fxpack <input.fx> <output.fxo>
// On any fault it prints "<input>:<line>: error: <what>", exits with 1 and leaves no output file.

#include "EffectParser.h"
#include "EffectWriter.h"
#include "ShaderAssembler.h"
#include "ToolFiles.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using tools::NativePath;
using tools::Utf8;
using tools::WriteFileAtomically;

namespace {

bool ReadFile(const std::wstring& path, std::string& out)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (64 << 20);
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = out.empty() || (::ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                             got == out.size());
    }
    CloseHandle(h);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fxpack <input.fx> <output.fxo>\n");
        return 2;
    }
    const std::wstring input = argv[1];
    const std::wstring output = NativePath(argv[2]);
    const std::string shownInput = Utf8(input);
    // A stale output must not survive a failed compile.
    DeleteFileW(output.c_str());

    std::string source;
    if (!ReadFile(NativePath(input), source)) {
        std::fprintf(stderr, "%s: error: cannot read the file\n", shownInput.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    try {
        fxpack::ShaderAssembler assembler;
        fxpack::EffectParser parser(std::move(source), assembler);
        bytes = fxpack::EffectWriter().Write(parser.Parse());
    } catch (const fxpack::SourceError& e) {
        std::fprintf(stderr, "%s:%d: error: %s\n", shownInput.c_str(), e.Line(), e.what());
        return 1;
    }
    if (!WriteFileAtomically(output, bytes)) {
        std::fprintf(stderr, "%s: error: cannot write the file\n", Utf8(argv[2]).c_str());
        return 1;
    }
    return 0;
}
