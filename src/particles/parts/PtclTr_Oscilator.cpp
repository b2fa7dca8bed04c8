/*
 * Makes one float parameter of a particle swing over time, by a cosine or by smooth noise. A step
 * advances the wave's own clock by the block's frequency, computes a wave value and folds it into
 * the parameter. The combined transform owns both waves and forwards each step to the one the
 * block's mode selects; the idle wave's clock stands still meanwhile.
 */
#include "particles/parts/PtclTr_Oscilator.h"

#include "particles/classic/OscillationParam.h"
#include "particles/parts/TreeParticle.h"
#include "render/MathHelpers.h"

#include <cmath>
#include <cstdlib>

namespace {

// offset not 0: f x= (w - offset) A + offset; offset 0: f += w A.
void Modulate(float& f, float w, float amplitude, float offset)
{
    // With offset 1, amplitude 0.5 and a wave of 0.5, the factor is (0.5 - 1) x 0.5 + 1 = 0.75.
    if (offset != 0.0f)
        f *= (w - offset) * amplitude + offset;
    else
        f += w * amplitude;
}

} // namespace

bool PtclTr_Harmonic::Apply(float dt, TreeParticle& p)
{
    // The phase is accumulated rather than computed from total time, so a changed frequency bends
    // the wave without a jump.
    phase = WrapRadians(phase + block->frequency.cached * dt);
    Modulate(p.f[index], static_cast<float>(std::cos(static_cast<double>(phase))), block->amplitude.cached, offset);
    return true;
}

PtclTr_Perlin::PtclTr_Perlin(float offset_, int index_, const OscillationParam* block_)
    : PtclTr_FloatPrm(index_), block(block_), offset(offset_)
{
    const int seed = std::rand() % 32767;
    noise.persistence = 0.5;
    noise.frequency = 1.0;
    noise.amplitude = 2.0;
    noise.octaves = 1;
    // The seed is at most 32766, so its square plus 2 still fits a 32-bit int.
    noise.offset = seed * seed + 2;
}

bool PtclTr_Perlin::Apply(float dt, TreeParticle& p)
{
    time += block->frequency.cached * dt;
    const float n = static_cast<float>(PerlinNoise2D(noise, time, 0.0) * noise.amplitude);
    Modulate(p.f[index], n, block->amplitude.cached, offset);
    return true;
}

PtclTr_Oscilator::PtclTr_Oscilator(int index, const OscillationParam* block_, float offset, float phase)
    : harmonic(index, block_, offset, phase), perlin(offset, index, block_), block(block_)
{
}

bool PtclTr_Oscilator::Apply(float dt, TreeParticle& p)
{
    switch (block->mode.value) {
    case OscillationParam::Harmonic: return harmonic.Apply(dt, p);
    case OscillationParam::Perlin: return perlin.Apply(dt, p);
    default: return true;
    }
}
