#pragma once
// The process-wide DirectSound object and its primary buffer: the overall volume of the wave sound layers, which
// make their own buffers on it.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

// Flags of the primary buffer: sticky focus; its creation adds volume control and the primary-buffer flag.
constexpr DWORD PrimaryBufferFlags = DSBCAPS_STICKYFOCUS;

// Made once: DirectSoundCreate8, the normal cooperative level on the window, a primary buffer with volume
// control, played looping. True when the object already exists; false on a failure, keeping what was made.
bool InitDirectSound(HWND window);
// Both null until InitDirectSound has made them (and null when no sound device exists).
IDirectSound8* SoundDevice();
IDirectSoundBuffer* PrimarySoundBuffer();
// The primary volume from the settings: -10000 when muted, else volume (0..100) times 50 minus 5000. Nothing
// without a primary buffer.
void SetPrimaryVolume(int mute, int volume);
// Before a device reset: volume 0 and the primary buffer stopped.
void SilencePrimaryBuffer();
// After the reset: the primary buffer plays again (looping) with the volume of SetPrimaryVolume.
void ResumePrimaryBuffer(int mute, int volume);
// At exit: the primary buffer, then the object.
void ReleaseDirectSound();
