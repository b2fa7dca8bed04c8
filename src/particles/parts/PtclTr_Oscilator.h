#pragma once
// The oscillation transforms: a cosine or a noise wave on one float parameter, multiplied in (offset not 0) or
// added (offset 0), read from an oscillation block of the owner.
#include "params/Random01.h"
#include "particles/parts/ZEL_PtclTransform.h"
#include "render/Noise.h"

class OscillationParam;

class PtclTr_Harmonic : public PtclTr_FloatPrm {
public:
    PtclTr_Harmonic(int index_, const OscillationParam* block_, float offset_, float phase_)
        : PtclTr_FloatPrm(index_), block(block_), offset(offset_), phase(phase_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    const OscillationParam* block;
    float offset;
    float phase;
};

class PtclTr_Perlin : public PtclTr_FloatPrm {
public:
    // A new noise table: persistence 0.5, frequency 1, amplitude 2, one octave, a seed from one rand().
    PtclTr_Perlin(float offset_, int index_, const OscillationParam* block_);
    bool Apply(float dt, TreeParticle& p) override;
    const OscillationParam* block;
    float offset;
    float time = 0.0f;
    NoiseParams noise;
};

// The block's mode picks the part that runs: 1 the harmonic, 2 the noise, others none.
class PtclTr_Oscilator : public ZEL_PtclTransform {
public:
    // The harmonic part at the phase; the noise part draws its seed.
    PtclTr_Oscilator(int index, const OscillationParam* block_, float offset, float phase);
    bool Apply(float dt, TreeParticle& p) override;
    // A phase rand() / 32767 x 2 pi.
    static float RandomPhase() { return Random01() * 6.2831855f; }

    PtclTr_Harmonic harmonic;
    PtclTr_Perlin perlin;
    const OscillationParam* block;
};
