/*
 * Draws one noise-shaded sprite whose look follows the layer's timeline. MoveSprite advances the
 * drift clock and sets place, size and opacity, while SetupEffect passes the values worked out by
 * FrameVariables to the Direct3D effect. Both read clockTotal and the timeline's state, and both
 * touch the offset pairs, which DrawNextOffsets refills and Restart clears. Without a timeline the
 * layer counts as fully shown. Save and Load keep the settings in one fixed order, and an older
 * timing block is turned into a timeline.
 */
#include "effects/generator/KR_ExplosionConstructor.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticleGenerator.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Takes one byte of the colour to the range 0 to 1: for 0x00FF8000 a shift of 8 picks 0x80, so 128
// / 255 = 0.502.
float Channel(unsigned long colour, int shift)
{
    return static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
}
} // namespace

KR_ExplosionConstructor::KR_ExplosionConstructor()
{
    spriteSize.SetValue(250);
    speed.SetValue(100);
}

void KR_ExplosionConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ExplosionConstructor", 3);
    archive->WriteUInt(noise1.value);
    archive->WriteUInt(noise2.value);
    archive->WriteUInt(noise3.value);
    archive->WriteUInt(driftDirection.value);
    archive->WriteUInt(driftSpeed.value);
    archive->WriteUInt(seed.value);
    archive->WriteInt(newPattern.value);
    archive->WriteInt(static_cast<int>(colour2.value));
    KR_StatBaseFXCtrl::Save(archive);
}

bool KR_ExplosionConstructor::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, noise1);
    ReadSetting(archive, noise2);
    ReadSetting(archive, noise3);
    // Read as a bare number, so the axis that FrameVariables drifts along has to be rebuilt right
    // after it.
    archive->ReadUInt(driftDirection.value);
    driftDirection.UpdateVectors();
    ReadSetting(archive, driftSpeed);
    // Old records hold these five values between drift speed and seed; they must be consumed here
    // or the fields after them would be read from the wrong place.
    if (version < 2)
        for (unsigned int& u : legacyTiming)
            archive->ReadUInt(u);
    archive->ReadUInt(seed.value);
    archive->ReadInt(newPattern.value);
    int second = 0;
    archive->ReadInt(second);
    colour2.value = static_cast<unsigned long>(static_cast<unsigned int>(second));
    const bool loaded = KR_StatBaseFXCtrl::Load(archive, archive.ReadBaseBlockHeader());
    // Converted after the base record has been read, and not when reading failed, so half-read
    // values do not become a timeline.
    if (version < 2 && !archive.Failed())
        LegacyTimingToTimeline();
    return loaded;
}

void KR_ExplosionConstructor::LegacyTimingToTimeline()
{
    const unsigned int* u = legacyTiming;
    // Milliseconds to the timeline's hundredths; the sum in 64 bits so that large values cannot wrap.
    const auto hidden = static_cast<unsigned int>(
        std::min<unsigned long long>((static_cast<unsigned long long>(u[3]) + u[4]) / 10, 0xFFFFFFFFull));
    // The hidden time is passed as both ends of its range, which fixes its length: u[3] = 1500 and
    // u[4] = 500 give 200 hundredths twice.
    UseRandomTimeline(timing, hidden, hidden, u[1] / 10, u[0] / 10, u[2] / 10);
}

void KR_ExplosionConstructor::LoadEffect()
{
    KR_StatBaseFXCtrl::LoadEffect();
    gradientTexture = DocumentPictureTexture(picture);
    noiseTexture = DocumentPictureTexture(secondPicture);
    DrawNextOffsets();
}

void KR_ExplosionConstructor::DrawNextOffsets()
{
    if (newPattern.value != 0) {
        nextOffsets.x = Random01();
        nextOffsets.y = Random01();
        return;
    }
    // Reseeding and replaying makes the pair depend on the seed and the index alone: index 3 draws
    // three pairs and keeps the third.
    std::srand(seed.value);
    for (int i = 0; i < replayIndex; ++i) {
        nextOffsets.x = Random01();
        nextOffsets.y = Random01();
    }
    ++replayIndex;
}

void KR_ExplosionConstructor::Restart()
{
    previousOffsets = D3DXVECTOR2(0.0f, 0.0f);
    nextOffsets = D3DXVECTOR2(0.0f, 0.0f);
    replayIndex = 1;
    driftSpeed.ResetClock();
}

void KR_ExplosionConstructor::Reset()
{
    Restart();
}

void KR_ExplosionConstructor::MoveSprite(SpriteParticle& sprite)
{
    driftSpeed.Advance(clockTotal);
    const ZEL_Timing* timeline = timing.Current();
    const int state = timeline ? timeline->State() : TimelineShown;
    const float visibility = timeline ? timeline->Visibility() : 1.0f;
    // Repeated on each hidden frame, which holds offsets, replay index and drift clock at their
    // start until the layer returns.
    if (state == TimelineHidden)
        Restart();
    sprite.position = centre.value;
    float f = 1.0f;
    if (state == TimelineFadingIn) {
        sprite.life = std::min(1.0f, 5.0f * visibility);
        sprite.UpdateColour(*this);
        // Maps visibility 0 to 1 onto 0.25 to 1: at 0.5 the factor is 0.625, so a size of 250
        // gives a half edge of 78.125.
        f = visibility * 3.0f * 0.25f + 0.25f;
    }
    const float half = state == TimelineHidden ? 0.0f : static_cast<float>(spriteSize.value / 2) * f;
    sprite.halfWidth = half;
    sprite.halfHeight = half;
}

ExplosionVariables KR_ExplosionConstructor::FrameVariables()
{
    const ZEL_Timing* timeline = timing.Current();
    const int state = timeline ? timeline->State() : TimelineShown;
    const float visibility = timeline ? timeline->Visibility() : 1.0f;
    const float whole = std::floor(clockTotal);
    const float frac = clockTotal - whole;
    // Further calls within the same second leave the offsets alone. The old next pair must move to
    // previous before a new one is drawn, or the cross-fade would jump.
    if (lastWholeSecond < whole) {
        previousOffsets = nextOffsets;
        DrawNextOffsets();
        lastWholeSecond = whole;
    }
    const float total = driftSpeed.total;
    const D3DXVECTOR2 d(-driftDirection.axisX.x * total, -driftDirection.axisX.y * total);
    // At visibility 0.25, fading out gives the pair (0.75, 0.25), while fading in gives a first
    // phase of 1.5.
    const float e = state == TimelineFadingOut ? 1.0f - visibility : 0.0f;
    // Filled by position, so the order here must follow the fields of ExplosionVariables.
    return ExplosionVariables{
        {Channel(colour.value, 0), Channel(colour.value, 8), Channel(colour.value, 16)},
        {Channel(colour2.value, 0), Channel(colour2.value, 8), Channel(colour2.value, 16)},
        {previousOffsets.x + d.x, previousOffsets.y + d.y, nextOffsets.x + d.x, nextOffsets.y + d.y},
        {noise1.cached, noise2.cached, noise3.cached},
        {frac, 1.0f - frac},
        {e, 1.0f - e},
        state == TimelineFadingIn ? (1.0f - visibility) * 2.0f : 0.0f};
}

bool KR_ExplosionConstructor::SetupEffect(KR_ABRender&, ParticleGeomArray&)
{
    const ExplosionVariables v = FrameVariables();
    ID3DXEffect* fx = effect.Get();
    fx->SetTechnique("Main");
    fx->SetTexture("GradientTex", gradientTexture.Get());
    fx->SetTexture("NoiseTex", noiseTexture.Get());
    fx->SetFloatArray("color1", v.color1, 3);
    fx->SetFloatArray("color2", v.color2, 3);
    fx->SetFloatArray("noise_shift", v.noiseShift, 4);
    fx->SetFloatArray("noise_params", v.noiseParams, 3);
    fx->SetFloatArray("time", v.time, 2);
    fx->SetFloatArray("phase_3rd", v.phase3rd, 2);
    fx->SetFloat("phase_1st", v.phase1st);
    return true;
}
