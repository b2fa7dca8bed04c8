#pragma once
// The types of sound file the media graphs open. A graph picks a file's source filter by its extension, and for a
// playlist or metafile type (.asx, .wax, .wvx, .wmx, .wpl, .m3u, .pls, .url and the like) that filter opens the
// names and URLs listed inside the file. So the graphs open audio types only: a sound of any other type is a
// missing sound, whatever the gate (archive/NetworkNameGate.h) says of its name.
#include <string>

// The type of a file name as Windows resolves it: of the name's last part, trailing dots and spaces dropped and,
// with a stream suffix, the part after its last colon ("song.mp3:x.asx" is of type asx, "list.asx." too); then its
// last extension, in lower case, without the dot. Empty when there is none.
std::wstring SoundFileType(const std::wstring& name);
// Whether the type is one that DirectShow plays from a local file through its file source, without a network
// source: mp3, wav, wma, mid, midi, rmi, aif, aiff, aifc, au, snd.
bool IsAudioType(const std::wstring& type);
// Whether the name's type (SoundFileType) is an audio type.
bool IsAudioFileName(const std::wstring& name);
