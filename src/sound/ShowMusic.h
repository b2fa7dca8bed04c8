#pragma once
// The show's music: one process-wide DirectShow graph whose events reach the saver window as message 0x8000, the
// track playing in it, and the music volume and mute flag that the application reads from its settings at every
// track change and hands over here.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

class KR_AudioFile;
template <class T>
class KR_SafePtr;

// The message the music graph's events are posted as.
constexpr UINT MusicEventMessage = 0x8000;

// The graph with its events sent to the window; false on the first failure, keeping what was obtained.
bool CreateMusicGraph(HWND window);
// Releases the graph's interfaces, then deletes the temporary copies of tracks; nothing plays music afterwards.
void ReleaseMusicGraph();
// Around a device reset: a running graph is paused, and only a graph paused so runs on afterwards.
void PauseMusic();
void ResumeMusic();
bool MusicGraphExists();
class MediaGraph;
const MediaGraph& TheMusicGraph();
// The code of one waiting graph event (its parameters freed); -1 when none waits or there is no graph.
long GetMusicEvent();

// On the completion event: the track at `position` plays (after the last: the first again; a single track is
// rewound instead), with the volume of the music settings handed over last and the track's own; the position moves
// on. Other codes and an empty list do nothing.
void PlayNext(long code, const std::vector<KR_SafePtr<KR_AudioFile>>& playList, std::size_t& position);

// Plays the file from the start: as the graph's new source, else rendered as a whole.
void PlayTrack(const std::wstring& path);
// Position 0 and run.
void RewindMusic();
// Muted: -10000; otherwise (int)(music volume x trackVolume), and ((v - 100) x 100) x 0.4 as the graph's volume.
void SetMusicVolume(int mute, float trackVolume);
// The graph's volume for a music volume (0..100) and a track volume (1.0 for 100).
long MusicGraphVolume(int musicVolume, float trackVolume);

// The music settings: volume (0..100, default 100), balance (default 50; not applied), mute. The application reads
// them from its settings ("SoundVolume", "SoundBalance", "MuteSound") before each track change.
struct MusicSettings {
    int volume = 100;
    int balance = 50;
    int mute = 0;
};
const MusicSettings& CurrentMusicSettings();
void SetMusicSettings(const MusicSettings& settings);

// A temporary copy of a track's stored bytes (see TempSoundFile.h) of the type of the track's name, deleted by
// ReleaseMusicGraph; empty, with nothing written, when the name is of no audio type (SoundFileTypes.h).
std::wstring WriteMusicTempFile(const std::wstring& trackPath, const void* bytes, int size);
