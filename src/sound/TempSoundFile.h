#pragma once
// Temporary copies of sound files: fresh, uniquely named files in the temporary folder, of an audio type
// (sound/SoundFileTypes.h). Nothing of a name read from a project reaches their paths. The player's own copies are
// opened as its own files, wherever the temporary folder is (a share included): the network-name gate judges the
// names a project gives, not these.
#include "archive/NetworkNameGate.h"

#include <cstddef>
#include <string>

// Creates a new empty file named like "vsnXXXX.mp3" in the temporary folder, of the type ("mp3"), and answers its
// path; empty on failure and for a type that is not an audio type.
std::wstring CreateTempSoundFile(const std::wstring& type);
// A new temporary file of the type holding the bytes; empty on failure (no file is left behind).
std::wstring WriteTempSoundFile(const std::wstring& type, const void* bytes, int size);
// A new temporary file of the type holding a copy of the file at sourcePath; empty on failure (no file is left
// behind) and for a network name (archive/NetworkNameGate.h), which is not opened.
std::wstring CopyToTempSoundFile(const std::wstring& sourcePath, const std::wstring& type);
// Whether the path is, letter for letter, one that CreateTempSoundFile answered in this process and that
// DeleteTempSoundFile has not deleted since.
bool IsTempSoundFile(const std::wstring& path);
// Deletes the temporary file and forgets it; any other path is left alone.
void DeleteTempSoundFile(const std::wstring& path);
// The temporary files made and not deleted yet.
std::size_t TempSoundFileCount();
