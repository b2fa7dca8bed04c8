#pragma once
// Temporary copies of sound files: a fresh, uniquely named file in the temporary folder. Nothing of a name read
// from a project reaches the path but a plain extension, which the media filters choose their source by.
#include <string>

// Creates a new empty file named like "vsnXXXX.mp3" in the temporary folder (".tmp" when the source name has no
// plain extension of 1 to 8 letters or digits) and answers its path; empty on failure.
std::wstring CreateTempSoundFile(const std::wstring& sourceName);
// A new temporary file holding the bytes; empty on failure (no file is left behind).
std::wstring WriteTempSoundFile(const std::wstring& sourceName, const void* bytes, int size);
// A new temporary file holding a copy of the file at sourcePath; empty on failure (no file is left behind).
std::wstring CopyToTempSoundFile(const std::wstring& sourcePath);

// Whether a path read from a project names something other than a file on a local drive: a share
// (\\server\share, \\?\UNC\...), a device (\\.\pipe\...) or a file on a mapped remote drive. Only the
// path's text and the drive's type are looked at; nothing on the network is touched.
bool IsNetworkPath(const std::wstring& path);
