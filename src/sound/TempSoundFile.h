#pragma once
// Temporary copies of sound files: a fresh, uniquely named file in the temporary folder. Nothing of a name read
// from a project reaches the path but a plain extension, which the media filters choose their source by.
#include "archive/NetworkNameGate.h"

#include <string>

// Creates a new empty file named like "vsnXXXX.mp3" in the temporary folder (".tmp" when the source name has no
// plain extension of 1 to 8 letters or digits) and answers its path; empty on failure.
std::wstring CreateTempSoundFile(const std::wstring& sourceName);
// A new temporary file holding the bytes; empty on failure (no file is left behind).
std::wstring WriteTempSoundFile(const std::wstring& sourceName, const void* bytes, int size);
// A new temporary file holding a copy of the file at sourcePath; empty on failure (no file is left behind) and for
// a network name (archive/NetworkNameGate.h), which is not opened.
std::wstring CopyToTempSoundFile(const std::wstring& sourcePath);
