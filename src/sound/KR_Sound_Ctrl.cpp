/*
 * Holds what the sound layers have in common: storing volume and balance, fitting a timeline to
 * the sound's length, and the runtime object that plays it. CreateObject clones the description
 * and opens the clone, and KR_Sound then passes Update and Stop on to that clone.
 */
#include "sound/KR_Sound_Ctrl.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/ZEL_RandomTimeLine.h"
#include "timing/ZEL_SmartTiming.h"

#include <memory>

KR_Sound_Ctrl::KR_Sound_Ctrl(const KR_Sound_Ctrl& other)
    : KR_ABObj_Constructor(other), volume(other.volume), balance(other.balance), length(other.length)
{
}

void KR_Sound_Ctrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_Sound_Ctrl", 3);
    archive->WriteUInt(volume.value);
    archive->WriteUInt(balance.value);
    KR_ABObj_Constructor::Save(archive);
}

bool KR_Sound_Ctrl::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(volume.value);
    archive->ReadUInt(balance.value);
    unsigned long mode = 0;
    unsigned int hiddenLow = 0, hiddenHigh = 0;
    // Older records keep these three fields between the balance and the base block, so they have
    // to be read here even though they are applied only after the base has loaded.
    if (version < 3) {
        archive->ReadULong(mode);
        archive->ReadUInt(hiddenLow);
        archive->ReadUInt(hiddenHigh);
    }
    KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
    if (version < 3 && !archive.Failed()) {
        // A kind outside the known ones is kept as the current kind would be: continuous.
        timing.value = mode < TimelineKindCount ? static_cast<int>(mode) : TimelineContinuous;
        // A mode outside the known ones matches neither branch, so it gets the continuous kind but
        // no new timeline here.
        if (mode == TimelineContinuous) {
            ZEL_Timing* continuous = new ZEL_ContinuesTimeLine();
            continuous->visibility = 1.0f;
            timing.SetTimeLine(continuous);
        } else if (mode == TimelineRandom) {
            if (auto* random = CastMemberOrDestroy<ZEL_RandomTimeLine>(ZEL_Timing::CreateByName(L"ZEL_RandomTimeLine"))) {
                // Old bounds are scaled by 100, so 3 becomes 300.
                random->hidden.low.SetValue(hiddenLow * 100u);
                random->hidden.high.SetValue(hiddenHigh * 100u);
                timing.SetTimeLine(random);
            }
        }
    }
    return true;
}

bool KR_Sound_Ctrl::InitTimeline(ZEL_Timing* timeline, int)
{
    auto* random = dynamic_cast<ZEL_RandomTimeLine*>(timeline);
    if (!random)
        return false;
    // A length that is zero or negative gives 0; a plain cast would turn a negative one into a
    // huge time.
    const unsigned int shown = length > 0 ? static_cast<unsigned int>(length) : 0u;
    // Equal bounds leave no room for chance: a sound of 12 seconds has length 1200 and is shown
    // for exactly that.
    random->shown.high.value = shown;
    random->shown.high.NotifyChanged(nullptr);
    random->shown.low.value = shown;
    random->shown.low.NotifyChanged(nullptr);
    random->fadeOut.SetValue(0);
    random->fadeIn.SetValue(0);
    return false;
}

KR_ABObj* KR_Sound_Ctrl::CreateObject()
{
    KR_Sound* sound = new KR_Sound(Clone());
    // Opens the clone, not this description, whose own length and timing defaults stay as they
    // were.
    sound->Sound()->Open();
    return sound;
}

void KR_Sound_Ctrl::SetTimingDefaults()
{
    timing.defaultFadeIn = 0.0f;
    // From hundredths to seconds: 1250 becomes 12.5.
    timing.defaultShown = static_cast<float>(length) / 100.0f;
    timing.defaultFadeOut = 0.0f;
}

// m_sound is the same object as the one handed to the base, kept under its own type so that the
// sound calls need no cast.
KR_Sound::KR_Sound(KR_Sound_Ctrl* clone) : KR_ABObj(clone), m_sound(clone) {}

void KR_Sound::SetEnabled(int flag)
{
    if (!flag)
        m_sound->Stop();
    // Enabling starts nothing by itself; the next Update does, if the timeline shows the layer.
    enabled = static_cast<unsigned char>(flag);
}

void KR_Sound::Update(float objectTime)
{
    if (enabled)
        m_sound->Update(objectTime);
}
