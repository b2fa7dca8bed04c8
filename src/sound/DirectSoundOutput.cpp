/*
 * Keeps the DirectSound device and its primary buffer in two file-level pointers that the other
 * calls share. InitDirectSound fills them; the volume, silence and resume calls act on the primary
 * buffer and do nothing while it is null. ReleaseDirectSound nulls both, so a later
 * InitDirectSound starts afresh.
 */
#include "sound/DirectSoundOutput.h"

namespace {

IDirectSound8* g_device = nullptr;
IDirectSoundBuffer* g_primary = nullptr;

} // namespace

bool InitDirectSound(HWND window)
{
    if (g_device)
        return true;
    if (FAILED(DirectSoundCreate8(nullptr, &g_device, nullptr))) {
        g_device = nullptr;
        return false;
    }
    if (FAILED(g_device->SetCooperativeLevel(window, DSSCL_NORMAL)))
        return false;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = PrimaryBufferFlags | DSBCAPS_CTRLVOLUME | DSBCAPS_PRIMARYBUFFER;
    if (g_primary) {
        g_primary->Release();
        g_primary = nullptr;
    }
    if (FAILED(g_device->CreateSoundBuffer(&desc, &g_primary, nullptr))) {
        g_primary = nullptr;
        return false;
    }
    return SUCCEEDED(g_primary->Play(0, 0, DSBPLAY_LOOPING));
}

IDirectSound8* SoundDevice()
{
    return g_device;
}

IDirectSoundBuffer* PrimarySoundBuffer()
{
    return g_primary;
}

void SetPrimaryVolume(int mute, int volume)
{
    // DirectSound counts attenuation in hundredths of a decibel: volume 100 gives 0, the full
    // level, 50 gives -2500 and 0 gives -5000.
    if (g_primary)
        g_primary->SetVolume(mute ? DSBVOLUME_MIN : volume * 50 - 5000);
}

void SilencePrimaryBuffer()
{
    if (!g_primary)
        return;
    g_primary->SetVolume(0);
    g_primary->Stop();
}

void ResumePrimaryBuffer(int mute, int volume)
{
    if (!g_primary)
        return;
    SetPrimaryVolume(mute, volume);
    g_primary->Play(0, 0, DSBPLAY_LOOPING);
}

void ReleaseDirectSound()
{
    // The buffer belongs to the device, so it is released first.
    if (g_primary) {
        g_primary->Release();
        g_primary = nullptr;
    }
    if (g_device) {
        g_device->Release();
        g_device = nullptr;
    }
}
