/*
 * Plays a stored wave from a DirectSound buffer that is filled once with its samples. Open has
 * MakeBuffer create the buffer if there is none and then applies volume and pan; after that each
 * Update compares the buffer's status with the timeline's state to start or stop it. Without a
 * buffer, Update and Stop do nothing and the layer is silent.
 */
#include "sound/KR_WAV_Constructor.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "sound/DirectSoundOutput.h"
#include "sound/WaveData.h"
#include "timing/TimeInterval.h"
#include "timing/ZEL_SmartTiming.h"

#include <cstring>
#include <utility>

namespace {

// IID_IDirectSoundBuffer8 (the import libraries linked here do not carry it).
const GUID kDirectSoundBuffer8 = {0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};

} // namespace

void KR_WAV_Constructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_WAV_Constructor", 1);
    WriteUsedEffectLink(archive, link);
    KR_Sound_Ctrl::Save(archive);
}

bool KR_WAV_Constructor::Load(KR_IOF_Archive& archive, int version)
{
    // The link comes before the base block, in the order Save writes them.
    ReadFileLink(archive, link);
    return KR_Sound_Ctrl::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_WAV_Constructor::MakeBuffer()
{
    KR_DocResManager* document = CurrentDocument();
    const StoredResource* stored = document ? document->GetStoredResource(link) : nullptr;
    if (!stored || stored->Size() <= 0)
        return;
    WaveData wave;
    if (!ParseWave(stored->Data(), static_cast<std::size_t>(stored->Size()), wave))
        return;
    // Set before the device is asked for, so that the layer keeps its proper timing on a machine
    // without sound.
    length = wave.LengthHundredths();
    SetTimingDefaults();

    IDirectSound8* device = SoundDevice();
    if (!device)
        return;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    // Volume and pan control must be requested at creation, or SetVolume and SetPan in Open would
    // fail.
    desc.dwFlags = DSBCAPS_STICKYFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
    desc.dwBufferBytes = wave.sampleBytes;
    desc.lpwfxFormat = &wave.format;
    SafeRelease<IDirectSoundBuffer> made;
    if (FAILED(device->CreateSoundBuffer(&desc, made.Out(), nullptr)) || !made)
        return;
    // The device hands out the older interface, so the newer one is queried from it; the older
    // reference is dropped on return.
    SafeRelease<IDirectSoundBuffer8> made8;
    made->QueryInterface(kDirectSoundBuffer8, reinterpret_cast<void**>(made8.Out()));
    if (!made8)
        return;
    buffer = std::move(made8);
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    // With DSBLOCK_ENTIREBUFFER the byte count is ignored, hence the 0. A lock of the whole buffer
    // from its start does not wrap, so the first piece covers it and the second needs no copy.
    if (SUCCEEDED(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER))) {
        // The smaller of the two sizes keeps the copy inside both the locked memory and the
        // samples.
        const DWORD n = firstBytes < wave.sampleBytes ? firstBytes : wave.sampleBytes;
        std::memcpy(first, wave.samples, n);
        buffer->Unlock(first, firstBytes, second, secondBytes);
    }
}

void KR_WAV_Constructor::Open()
{
    // A clone of an opened layer already holds the shared buffer, so the volume and pan set below
    // reach the other holders too. Balance 50 gives pan 0, 0 gives -5000 (left) and 100 gives 5000
    // (right).
    if (!buffer)
        MakeBuffer();
    if (buffer) {
        buffer->SetVolume(DirectSoundVolume(volume.value));
        buffer->SetPan(DirectSoundPan(balance.value));
    }
    timing.flags |= 0x2 | 0x4 | 0x8;
}

void KR_WAV_Constructor::Stop()
{
    if (buffer)
        buffer->Stop();
}

void KR_WAV_Constructor::Update(float)
{
    if (!buffer)
        return;
    DWORD status = 0;
    if (FAILED(buffer->GetStatus(&status)))
        return;
    const int state = timing.Current()->State();
    // A sound played once that ends while the layer is still shown is started again here by the
    // next Update.
    if (!(status & DSBSTATUS_PLAYING)) {
        if (state == TimelineShown) {
            // Stop leaves the play position where it was, so without this the sound would resume
            // midway.
            buffer->SetCurrentPosition(0);
            buffer->Play(0, 0, timing.Kind() == TimelineContinuous ? DSBPLAY_LOOPING : 0);
        }
    } else if (state == TimelineHidden && (status & DSBSTATUS_LOOPING)) {
        // A looping buffer would never end by itself.
        buffer->Stop();
    }
}
