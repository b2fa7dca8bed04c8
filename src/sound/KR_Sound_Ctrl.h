#pragma once
// Sound layers: a description with volume and balance whose runtime object (KR_Sound) plays while the layer's
// timeline shows it. The kinds are KR_MP3_Constructor (its own DirectShow graph over a temporary copy) and
// KR_WAV_Constructor (a DirectSound buffer filled from the project's stored wave).
#include "params/MediaParamT.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

class KR_Sound_Ctrl : public KR_ABObj_Constructor {
public:
    KR_Sound_Ctrl() = default;
    KR_Sound_Ctrl(const KR_Sound_Ctrl& other);
    ~KR_Sound_Ctrl() override = default;

    // The "KR_Sound_Ctrl" block (version 3): volume, balance, then the KR_ABObj_Constructor block.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the block whose tag and version the caller has read; before version 3 a legacy timing mode follows.
    bool Load(KR_IOF_Archive& archive, int version);

    // A random timeline is fitted to the sound: shown exactly for its length, without fades. Answers false.
    bool InitTimeline(ZEL_Timing* timeline, int option) override;
    // A KR_Sound over a clone, opened.
    KR_ABObj* CreateObject() override;

    // Prepares the sound (fills in its length and the timing's defaults).
    virtual void Open() = 0;
    virtual void Stop() = 0;
    // Starts and stops the sound as the current timeline's state says.
    virtual void Update(float objectTime) = 0;
    // A new object of the same class by copy construction.
    virtual KR_Sound_Ctrl* Clone() const = 0;

    MediaParamT<unsigned int> volume{100};    // 0..100
    MediaParamT<unsigned int> balance{50};    // 0..100, 50 is the centre
    int length = 0;                           // hundredths of a second; 0 until opened

protected:
    // The timing's defaults for a new random timeline: no fades, shown for the length.
    void SetTimingDefaults();
};

class KR_Sound : public KR_ABObj {
public:
    // Takes ownership of the clone.
    explicit KR_Sound(KR_Sound_Ctrl* clone);

    // Disabling stops the sound; the flag decides whether Update plays it.
    void SetEnabled(int enabled) override;
    void Update(float objectTime) override;
    int GetKind() const override { return 1; }

    KR_Sound_Ctrl* Sound() const { return m_sound; }

    unsigned char enabled = 1;

private:
    KR_Sound_Ctrl* m_sound;
};
