/*
 * Finds the test program's folders from the executable's own path, not the working directory, and
 * reads paths and values from the environment.
 */
#include "TestPaths.h"

#include <windows.h>
#include <cstdlib>

namespace testsupport {

std::wstring ProgramDir()
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".\\") : p.substr(0, slash + 1);
}

std::wstring FixturePath(const std::wstring& name)
{
    return ProgramDir() + L"fixtures\\" + name;
}

std::wstring FailureImageDir()
{
    std::wstring dir = ProgramDir() + L"..\\test-images\\";
    // The result is ignored because the folder may exist already.
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

std::wstring UnixPathToWindows(const std::string& unixPath)
{
    std::wstring out = L"Z:";
    // Turns /tmp/a into Z:\tmp\a; the unsigned cast keeps bytes above 127 from widening as
    // negative values.
    for (char c : unixPath)
        out += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

} // namespace testsupport
