/*
 * Ripples the picture with waves whose travel direction and displacement axis are both derived
 * from one angle and a mode. UpdateVectors keeps the two vectors in step with those settings
 * through callbacks, and Draw sends them with the frequency, amplitude and time.
 */
#include "effects/image/KR_WavesFX.h"

#include "archive/KR_IOF_Archive.h"
#include "render/MathHelpers.h"

KR_WavesFX::KR_WavesFX()
{
    effectLink = KR_HLSLEffectFile(77, kCommonResources);
    speed.SetValue(25);
    timing.flags |= 1;
    trailingValue = 1;
    Bind();
}

KR_WavesFX::KR_WavesFX(const KR_WavesFX& other)
    : KR_FX_Constructor(other), amplitude(other.amplitude), wavelength(other.wavelength), angle(other.angle.value),
      waveMode(other.waveMode.value)
{
    // Registers callbacks for this copy's own settings and derives both vectors, which the
    // initialiser list leaves out.
    Bind();
}

KR_WavesFX::~KR_WavesFX()
{
    callbacks.Clear();
}

void KR_WavesFX::Bind()
{
    callbacks.SetTarget(this);
    callbacks.AddCallback(angle, &KR_WavesFX::UpdateVectors);
    callbacks.AddCallback(waveMode, &KR_WavesFX::UpdateVectors);
    UpdateVectors();
}

void KR_WavesFX::UpdateVectors()
{
    // Reverses the sense of the turn: 90 becomes 270. Above 360 the unsigned difference wraps and
    // the cast yields a negative angle, so 400 gives -40.
    const int turn = static_cast<int>(360u - angle.value);
    direction = TurnedAboutZ(1.0f, 0.0f, turn);
    // Mode 0 displaces at right angles to the direction; other modes use its opposite, the same
    // vector Draw sends as "direction".
    waveAxis = waveMode.value == 0 ? TurnedAboutZ(0.0f, 1.0f, turn) : TurnedAboutZ(-1.0f, 0.0f, turn);
}

void KR_WavesFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_WavesFX", 1);
    archive->WriteUInt(amplitude.value);
    archive->WriteUInt(wavelength.value);
    archive->WriteUInt(angle.value);
    archive->WriteInt(waveMode.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_WavesFX::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    amplitude.SetValue(stored);
    archive->ReadUInt(stored);
    wavelength.SetValue(stored);
    archive->ReadUInt(angle.value);
    archive->ReadInt(waveMode.value);
    // The angle and mode were read directly into their values, so the vectors are rebuilt once
    // both are in place.
    UpdateVectors();
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_WavesFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetFloat2("direction", -direction.x, -direction.y);
    params.SetFloat2("direction_n", waveAxis.x, waveAxis.y);
    params.SetFloat("frequency", SafeRatio(1.0f, wavelength.cached));
    params.SetFloat("amplitude", Visibility() * amplitude.cached);
    params.SetFloat("time", speed.total * 0.08f);
    DrawPicture(params, renderer);
}
