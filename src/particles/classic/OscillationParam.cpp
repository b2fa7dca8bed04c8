/*
 * Turns the oscillation settings into a routine on a new particle and moves them to and from the
 * archive. The cached, scaled values feed the routine, while the archive holds the stored
 * integers.
 */
#include "particles/classic/OscillationParam.h"

#include <cstdlib>

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "particles/classic/ParticleRoutines.h"

void OscillationParam::Attach(int index, InnerParticle& particle, float offset) const
{
    // A mode that is neither harmonic nor noise attaches nothing. A stored amplitude of 100 is
    // cached as 0.5, so a factor target swings with offset 0.5.
    if (mode.value == Harmonic) {
        const float phase = Random01() * 6.2831855f;
        particle.AddRoutine(RoutineRef(new IPR_Harmonic(index, phase, offset, frequency.cached, amplitude.cached)),
                            true);
    } else if (mode.value == Perlin) {
        particle.AddRoutine(RoutineRef(new IPR_Perlin(index, offset, frequency.cached, 4.0 * amplitude.cached)),
                            true);
    }
}

void OscillationParam::Load(KR_IOF_Archive& archive)
{
    // Read into locals first, so a failed archive leaves the settings untouched.
    unsigned int storedAmplitude = 0;
    unsigned int storedFrequency = 0;
    int storedMode = 0;
    archive->ReadUInt(storedAmplitude);
    archive->ReadUInt(storedFrequency);
    archive->ReadInt(storedMode);
    if (archive.Failed())
        return;
    amplitude.SetValue(storedAmplitude);
    frequency.SetValue(storedFrequency);
    mode.value = storedMode;
}

void OscillationParam::Save(KR_IOF_Archive& archive) const
{
    archive->WriteUInt(amplitude.value);
    archive->WriteUInt(frequency.value);
    archive->WriteInt(mode.value);
}
