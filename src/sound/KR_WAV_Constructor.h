#pragma once
// A wave sound layer: the wave file stored in the project's document is played from memory through a DirectSound
// buffer on the process-wide DirectSound object; no file is written.
#include "archive/links/KR_FileLink3.h"
#include "archive/SafeRelease.h"
#include "sound/KR_Sound_Ctrl.h"

#include <mmsystem.h>
#include <dsound.h>

class KR_WAV_Constructor : public KR_Sound_Ctrl {
public:
    KR_WAV_Constructor() = default;
    // Shares the buffer: it plays on for the other holder, and the last release stops it.
    KR_WAV_Constructor(const KR_WAV_Constructor&) = default;

    // The "KR_WAV_Constructor" block (version 1): the link, then the KR_Sound_Ctrl block; the link's stored bytes
    // are marked as used in the current document.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Makes the buffer when there is none (from the current document's stored wave), then sets its volume and pan;
    // the timing gets flags 0x2, 0x4 and 0x8.
    void Open() override;
    void Stop() override;
    // Not playing and shown: played from the start, looping on a continuous timeline, once otherwise. Looping and
    // hidden: stopped. A buffer playing once plays to its end.
    void Update(float objectTime) override;
    KR_Sound_Ctrl* Clone() const override { return new KR_WAV_Constructor(*this); }

    // DirectSound volume and pan (hundredths of a decibel) of the 0..100 settings.
    static long DirectSoundVolume(unsigned int volume) { return static_cast<long>(volume) * 50 - 5000; }
    static long DirectSoundPan(unsigned int balance) { return static_cast<long>(balance) * 100 - 5000; }

    KR_FileLink3 link; // the wave file in the document store
    SafeRelease<IDirectSoundBuffer8> buffer;

private:
    void MakeBuffer();
};
