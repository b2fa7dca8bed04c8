/*
 * Keeps one process-wide music graph playing a list of tracks, one after another. The graph posts
 * its events to the window, GetMusicEvent takes them out, and PlayNext answers a completion code
 * by starting the next track and setting its volume. KR_AudioFile::MakePlayable has to run first
 * for a track that exists only as stored bytes, since PlayTrack opens files by name. The graph,
 * the settings and the list of temporary copies are shared here without locking.
 */
#include "sound/ShowMusic.h"

#include "archive/KR_SafePtr.h"
#include "sound/KR_AudioFile.h"
#include "sound/MediaGraph.h"
#include "sound/SoundFileTypes.h"
#include "sound/TempSoundFile.h"

#include <evcode.h>

#include <vector>

namespace {

MediaGraph g_music;
MusicSettings g_settings;
std::vector<std::wstring> g_tempFiles;
bool g_pausedForReset = false;

} // namespace

bool CreateMusicGraph(HWND window)
{
    return g_music.Create(window, MusicEventMessage);
}

void ReleaseMusicGraph()
{
    g_pausedForReset = false;
    // The graph goes before the files: a source filter still holding a track open would make its
    // deletion fail.
    g_music.Release();
    for (const std::wstring& path : g_tempFiles)
        DeleteTempSoundFile(path);
    g_tempFiles.clear();
}

void PauseMusic()
{
    // The flag changes only when a running graph is paused, so a second call before ResumeMusic
    // keeps it.
    if (g_music.control && g_music.State(0) == State_Running)
        g_pausedForReset = SUCCEEDED(g_music.control->Pause());
}

void ResumeMusic()
{
    if (g_pausedForReset && g_music.control)
        g_music.control->Run();
    g_pausedForReset = false;
}

bool MusicGraphExists()
{
    return g_music.Exists();
}

const MediaGraph& TheMusicGraph()
{
    return g_music;
}

long GetMusicEvent()
{
    if (!g_music.events)
        return -1;
    long code = 0;
    LONG_PTR first = 0, second = 0;
    if (g_music.events->GetEvent(&code, &first, &second, 0) != S_OK)
        return -1;
    g_music.events->FreeEventParams(code, first, second);
    return code;
}

void PlayTrack(const std::wstring& path)
{
    if (!g_music.PlaySource(path))
        g_music.RenderFileAndRun(path);
}

void RewindMusic()
{
    g_music.Rewind();
}

long MusicGraphVolume(int musicVolume, float trackVolume)
{
    const int v = static_cast<int>(static_cast<float>(musicVolume) * trackVolume);
    // Volume 50 with track volume 1.0 gives v = 50 and -2000; volume 0 gives -4000, which is still
    // not silence, hence the separate -10000 for mute.
    return static_cast<long>(static_cast<double>((v - 100) * 100) * 0.4);
}

void SetMusicVolume(int mute, float trackVolume)
{
    if (!g_music.audio)
        return;
    g_music.audio->put_Volume(mute ? -10000 : MusicGraphVolume(g_settings.volume, trackVolume));
}

const MusicSettings& CurrentMusicSettings()
{
    return g_settings;
}

void SetMusicSettings(const MusicSettings& settings)
{
    g_settings = settings;
}

std::wstring WriteMusicTempFile(const std::wstring& trackPath, const void* bytes, int size)
{
    std::wstring path = WriteTempSoundFile(SoundFileType(trackPath), bytes, size);
    if (!path.empty())
        g_tempFiles.push_back(path);
    return path;
}

void PlayNext(long code, const std::vector<KR_SafePtr<KR_AudioFile>>& playList, std::size_t& position)
{
    if (code != EC_COMPLETE)
        return;
    // The position names the next track, so it equals the list's size once the last one has
    // started. A single track is then rewound with its volume and the position left as they are.
    if (position >= playList.size()) {
        if (playList.size() == 1) {
            RewindMusic();
            return;
        }
        position = 0;
    }
    if (playList.empty())
        return;
    const KR_AudioFile* track = playList[position].Get();
    if (track)
        PlayTrack(track->data.name);
    SetMusicVolume(g_settings.mute, track ? track->volume.cached : 1.0f);
    ++position;
}

bool KR_AudioFile::MakePlayable()
{
    // A track whose name is of no audio type is a missing sound: its name is not looked up, nor its bytes copied.
    if (!IsAudioFileName(data.name))
        return false;
    const std::wstring local = LocalPath(data.name);
    const bool remote = local.empty();
    if (data.Size() <= 0)
        return !remote;
    if (!remote) {
        const DWORD attributes = GetFileAttributesW(local.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            data.ClearData();
            return true;
        }
    }
    const std::wstring temp = WriteMusicTempFile(data.name, data.Data(), data.Size());
    // Without a copy the name stays as it was, and only a local one still counts as playable.
    if (temp.empty())
        return !remote;
    data.name = temp;
    data.ClearData();
    return true;
}
