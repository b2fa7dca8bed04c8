#pragma once
// The one gate between the names a project holds and the file system. A file, module or folder that a project names
// is opened, searched for or copied only at the local path this gate hands back for the name.
//
// Network names are refused: shares in every spelling (\\host\share, //host/share, mixed slashes, \\?\UNC\...),
// device names (\\.\..., \??\..., the \\?\ forms other than a drive letter's, and the reserved names such as COM1
// that resolve to \\.\COM1), URLs (a scheme of two or more characters before a colon: the media graph fetches those
// itself), relative names that the current folder puts on a share, and paths on a drive of type DRIVE_REMOTE (a
// mapped share). What passes is a path on the drive letter of a local drive: fixed, removable, CD or RAM disk (a
// letter that names no drive opens nothing anyway). Deciding looks at the name's text, the current folder
// (GetFullPathNameW) and the drive's type only; it never opens anything itself.
//
// A refused name is a missing file to its opener: the opener answers as it does for a file that is not there (the
// program's own resources, no texture, no mesh, no sound) and reports nothing else. Local names open as before.
//
// The local path is the full path the name resolved to when it was asked for: the caller opens that path, not the
// name, so that a current folder changed in between cannot lead the open elsewhere.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Whether the name names something other than a file on a local drive; false for the empty name.
bool IsNetworkPath(const std::wstring& name);
// The full local path of the name; empty for the empty name and for network names.
std::wstring LocalPath(const std::wstring& name);
// The whole file at the name's local path; empty when the name is refused, or the file is missing, unreadable,
// empty or larger than maxBytes.
std::vector<unsigned char> ReadLocalFile(const std::wstring& name, std::uint64_t maxBytes);

// Test seams. The drive-type query (GetDriveTypeW; null puts it back) lets a test make a drive a mapped share. The
// observer hears every name the gate decides on, with its verdict, on the thread that asked.
using DriveTypeQuery = UINT(WINAPI*)(const wchar_t* root);
void SetDriveTypeQuery(DriveTypeQuery query);
using NetworkNameObserver = void (*)(const std::wstring& name, bool refused);
void SetNetworkNameObserver(NetworkNameObserver observer);
