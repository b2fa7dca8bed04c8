#pragma once
// Paths of the test programs, their fixtures and failure images, and the environment.
#include <string>

namespace testsupport {

// Folder of the running test program, with a trailing backslash.
std::wstring ProgramDir();
// A fixture file beside the test programs (build/tests/fixtures/<name>).
std::wstring FixturePath(const std::wstring& name);
// Folder where failing pixel assertions leave their images (created on demand).
std::wstring FailureImageDir();
// A Unix path from the environment as a path Wine's Z: drive serves.
std::wstring UnixPathToWindows(const std::string& unixPath);
// Value of an environment variable, empty when unset.
std::string EnvValue(const char* name);

} // namespace testsupport
