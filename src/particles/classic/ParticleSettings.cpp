/*
 * Holds the look and behaviour of one particle layer and takes it from the archive to the screen.
 * Loaded values feed three stages: textures and device objects are built from them, InitParticle
 * gives each new particle its random draws and routines, and BuildQuads turns the living particles
 * into vertices that Draw submits. The device objects must be made after loading, and AdvanceTime
 * should run before the quads are built, because the spin angle comes from its running total. The
 * glow can be blurred ahead of the draw or during it; a small state passed between the two calls
 * keeps it from being done twice.
 */
#include "particles/classic/ParticleSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/ZEL_BlurEffect.h"
#include "render/KR_ABRender.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kGlowEffectId = 202;

// x is the life fraction, kept to 0..1 so that a particle seen after its death or a fade-out starting at 100 %
// gives no infinite or undefined factor.
float Envelope(const EnvelopeParams& e, float x)
{
    if (!(x >= 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const float in = e.fadeInEnd.cached;
    const float out = e.fadeOutStart.cached;
    // Being below the fade-in end with x >= 0 means that end is above 0, so the division holds.
    // With the end at 0.2, start level 0.5 and x = 0.1 the factor is 0.5 * 0.5 + 0.5 = 0.75. Where
    // the two fades overlap, the fade-in wins.
    if (x < in)
        return x / in * (1.0f - e.startLevel.cached) + e.startLevel.cached;
    // Here x <= 1 means the fade-out start is below 1, so the divisor is positive. With the start
    // at 0.8, end level 0 and x = 0.9 the factor is 0.5.
    if (x > out)
        return (1.0f - x) / (1.0f - out) * (1.0f - e.endLevel.cached) + e.endLevel.cached;
    return 1.0f;
}

// Scales base by the envelope at the particle's life fraction. Without a life routine the age
// itself serves as the fraction.
float LifeFactor(const InnerParticle& p, const EnvelopeParams& envelope, float base)
{
    float lifetime = 1.0f;
    if (p.lifeRoutine) {
        lifetime = p.lifeRoutine->Lifetime();
        // A zero lifetime, such as that of a path with fewer than two samples, has no life
        // fraction, so the envelope is left out.
        if (!(lifetime > 0.0f))
            return base;
    }
    return base * Envelope(envelope, p.age / lifetime);
}

void ReadIntInto(KR_IOF_Archive& archive, MediaParamT<int>& param)
{
    int v = 0;
    archive->ReadInt(v);
    param.value = v;
}

void ReadColourRef(KR_IOF_Archive& archive, unsigned long& colour)
{
    // ReadUInt fills an unsigned int, and a reference to that type cannot bind to the unsigned
    // long that holds the colour.
    unsigned int v = 0;
    archive->ReadUInt(v);
    colour = v;
}

} // namespace

// The one source of the blur effect's key: Save marks and writes it and CreateDeviceObjects looks
// it up, so the effect kept with the document is the one that gets loaded.
ResourceKey GlowBlurEffectKey()
{
    return KR_HLSLEffectFile(kGlowEffectId, L"common_res.dll").Key();
}

ParticleSettings::ParticleSettings()
{
    // The offset oscillations are given scale 1 in place of the default scale of their type. The
    // scale is set before the value.
    alongOscillation.amplitude.SetScale(1.0f, 0.0f);
    alongOscillation.amplitude.SetValue(50);
    acrossOscillation.amplitude.SetScale(1.0f, 0.0f);
    acrossOscillation.amplitude.SetValue(50);
}

// A copy takes over the texture frames and the effect, but no glow surface: it has none until
// CreateDeviceObjects runs on it. A new setting has to be added here, in the assignment, and in
// Load and Save.
ParticleSettings::ParticleSettings(const ParticleSettings& other)
    : textureName(other.textureName), textureLink(other.textureLink), effectLink(other.effectLink),
      animationSpeed(other.animationSpeed), reverseAnimation(other.reverseAnimation),
      verticalMirror(other.verticalMirror), horizontalMirror(other.horizontalMirror), colour(other.colour),
      size(other.size), sizeEnvelope(other.sizeEnvelope), sizeVariation(other.sizeVariation),
      opacityEnvelope(other.opacityEnvelope), opacityVariation(other.opacityVariation),
      spinDirection(other.spinDirection), spinSpeed(other.spinSpeed), spinVariation(other.spinVariation),
      blendMode(other.blendMode), rotationMode(other.rotationMode), rotationAngle(other.rotationAngle),
      rotationSpread(other.rotationSpread), glowMode(other.glowMode), glowBlurAmount(other.glowBlurAmount),
      glowColour(other.glowColour), glowBrightness(other.glowBrightness), glowBlurPasses(other.glowBlurPasses),
      opacityOscillation(other.opacityOscillation), sizeOscillation(other.sizeOscillation), flags(other.flags),
      accelerationDirection(other.accelerationDirection), acceleration(other.acceleration),
      airResistance(other.airResistance), alongOscillation(other.alongOscillation),
      acrossOscillation(other.acrossOscillation), textures(other.textures), effect(other.effect)
{
}

// Copies the settings alone. The textures, effect and glow surface stay those of this object, so
// CreateTextures and CreateDeviceObjects must run again before they match the new values.
ParticleSettings& ParticleSettings::operator=(const ParticleSettings& other)
{
    if (this == &other)
        return *this;
    textureName = other.textureName;
    textureLink = other.textureLink;
    effectLink = other.effectLink;
    animationSpeed = other.animationSpeed;
    reverseAnimation = other.reverseAnimation;
    verticalMirror = other.verticalMirror;
    horizontalMirror = other.horizontalMirror;
    colour = other.colour;
    size = other.size;
    sizeEnvelope = other.sizeEnvelope;
    sizeVariation = other.sizeVariation;
    opacityEnvelope = other.opacityEnvelope;
    opacityVariation = other.opacityVariation;
    spinDirection = other.spinDirection;
    spinSpeed = other.spinSpeed;
    spinVariation = other.spinVariation;
    blendMode = other.blendMode;
    rotationMode = other.rotationMode;
    rotationAngle = other.rotationAngle;
    rotationSpread = other.rotationSpread;
    glowMode = other.glowMode;
    glowBlurAmount = other.glowBlurAmount;
    glowColour = other.glowColour;
    glowBrightness = other.glowBrightness;
    glowBlurPasses = other.glowBlurPasses;
    opacityOscillation = other.opacityOscillation;
    sizeOscillation = other.sizeOscillation;
    flags = other.flags;
    accelerationDirection = other.accelerationDirection;
    acceleration = other.acceleration;
    airResistance = other.airResistance;
    alongOscillation = other.alongOscillation;
    acrossOscillation = other.acrossOscillation;
    return *this;
}

// Defaulted here, where ZEL_BlurSurface is a complete type, as deleting it through the smart
// pointer requires.
ParticleSettings::~ParticleSettings() = default;

// Fields have no tags, so each read must follow the order in which Save writes. The version tells
// which groups are present; a group too new for the data is skipped and, unless a branch below
// derives it, keeps the value it had before the call. Save writes the layout that versions 11 and
// up read.
void ParticleSettings::Load(KR_IOF_Archive& archive, int version)
{
    KR_NamedFileLinkData& link = textureLink.value;
    if (version >= 7) {
        ReadNamedFileLinkData(archive, link);
    } else {
        // Before version 7 only the list of links was stored, so the current name and stamp come
        // from its first entry. An empty list leaves them unchanged.
        ReadImageFileLinks(archive, link.links);
        if (!link.links.empty()) {
            link.currentName = link.links.front().key.name;
            link.currentStamp = link.links.front().key.stamp;
        }
    }
    ReadFileLink(archive, effectLink);
    ReadSetting(archive, animationSpeed);
    ReadIntInto(archive, reverseAnimation);
    ReadIntInto(archive, verticalMirror);
    ReadIntInto(archive, horizontalMirror);
    ReadSetting(archive, size);
    if (version >= 11) {
        ReadColorRampParam(archive, colour);
    } else {
        // Before version 11 there was one colour and an opacity instead of a ramp. The colour
        // replaces the first entry of the list, and further entries and the ramp mode stay as they
        // are.
        unsigned long first = 0;
        ReadColourRef(archive, first);
        if (colour.colours.value.empty())
            colour.colours.value.push_back(first);
        else
            colour.colours.value[0] = first;
        unsigned int opacity = 0;
        archive->ReadUInt(opacity);
        colour.opacity.SetValue(opacity);
    }
    if (version >= 2) {
        for (UINTSclaleTo<float>* p : {&sizeEnvelope.fadeInEnd, &sizeEnvelope.fadeOutStart,
                                       &opacityEnvelope.fadeInEnd, &opacityEnvelope.fadeOutStart, &sizeVariation,
                                       &opacityVariation})
            ReadSetting(archive, *p);
        ReadIntInto(archive, spinDirection);
        ReadSetting(archive, spinSpeed);
        ReadSetting(archive, spinVariation);
        ReadIntInto(archive, blendMode);
    }
    if (version >= 3) {
        ReadSetting(archive, sizeEnvelope.startLevel);
        ReadSetting(archive, sizeEnvelope.endLevel);
        // The opacity start level is stored twice; the end level is not stored.
        ReadSetting(archive, opacityEnvelope.startLevel);
        ReadSetting(archive, opacityEnvelope.startLevel);
    }
    if (version >= 4) {
        ReadIntInto(archive, rotationMode);
        ReadSetting(archive, rotationAngle);
        ReadSetting(archive, rotationSpread);
    } else {
        // Before version 4 a spin speed alone made particles turn, so the mode is derived from it:
        // 2, the mode in which QuadOrientation spins, or 0. This relies on spinSpeed having been
        // read above.
        rotationMode.value = spinSpeed.value != 0 ? 2 : 0;
        rotationAngle.value = 0;
        rotationSpread.value = 0;
    }
    if (version >= 5) {
        ReadIntInto(archive, glowMode);
        ReadSetting(archive, glowBlurAmount);
        unsigned long c = 0;
        ReadColourRef(archive, c);
        glowColour.SetValue(c);
        ReadSetting(archive, glowBrightness);
        int passes = 0;
        archive->ReadInt(passes);
        glowBlurPasses.SetValue(passes);
    }
    if (version >= 6) {
        // The link is not kept, but it has to be read to bring the archive to the next field.
        KR_HLSLEffectFile unused;
        ReadFileLink(archive, unused);
    }
    if (version >= 8) {
        opacityOscillation.Load(archive);
        sizeOscillation.Load(archive);
    }
    if (version >= 9) {
        archive->ReadInt(flags);
        ReadIntInto(archive, accelerationDirection);
        ReadSetting(archive, acceleration);
        ReadSetting(archive, airResistance);
    }
    if (version >= 10) {
        alongOscillation.Load(archive);
        acrossOscillation.Load(archive);
    }
}

void ParticleSettings::Save(KR_IOF_Archive& archive) const
{
    KR_DocResManager* document = CurrentDocument();
    // Marks both effects as in use by the document, the blur effect even when the glow is off,
    // since its link is written in either case. Without a current document only the marking is
    // skipped.
    if (document) {
        document->MarkEffectUsed(effectLink.Key());
        document->MarkEffectUsed(GlowBlurEffectKey());
    }
    WriteNamedFileLinkData(archive, textureLink.value);
    WriteFileLink(archive, effectLink);
    archive->WriteUInt(animationSpeed.value);
    archive->WriteInt(reverseAnimation.value);
    archive->WriteInt(verticalMirror.value);
    archive->WriteInt(horizontalMirror.value);
    archive->WriteUInt(size.value);
    WriteColorRampParam(archive, colour);
    // The same list in the same order as in Load; the two must change together.
    for (const UINTSclaleTo<float>* p : {&sizeEnvelope.fadeInEnd, &sizeEnvelope.fadeOutStart,
                                         &opacityEnvelope.fadeInEnd, &opacityEnvelope.fadeOutStart, &sizeVariation,
                                         &opacityVariation})
        archive->WriteUInt(p->value);
    archive->WriteInt(spinDirection.value);
    archive->WriteUInt(spinSpeed.value);
    archive->WriteUInt(spinVariation.value);
    archive->WriteInt(blendMode.value);
    archive->WriteUInt(sizeEnvelope.startLevel.value);
    archive->WriteUInt(sizeEnvelope.endLevel.value);
    archive->WriteUInt(opacityEnvelope.startLevel.value);
    // The repeat fills the second place Load reads; leaving it out would shift every field after
    // it.
    archive->WriteUInt(opacityEnvelope.startLevel.value);
    archive->WriteInt(rotationMode.value);
    archive->WriteUInt(rotationAngle.value);
    archive->WriteUInt(rotationSpread.value);
    archive->WriteInt(glowMode.value);
    archive->WriteUInt(glowBlurAmount.value);
    archive->WriteUInt(static_cast<unsigned int>(glowColour.value));
    archive->WriteUInt(glowBrightness.value);
    archive->WriteInt(glowBlurPasses.value);
    // Fills the slot that Load reads and drops from version 6 on.
    WriteFileLink(archive, KR_HLSLEffectFile(GlowBlurEffectKey()));
    opacityOscillation.Save(archive);
    sizeOscillation.Save(archive);
    archive->WriteInt(flags);
    archive->WriteInt(accelerationDirection.value);
    archive->WriteUInt(acceleration.value);
    archive->WriteUInt(airResistance.value);
    alongOscillation.Save(archive);
    acrossOscillation.Save(archive);
}

void ParticleSettings::CreateTextures()
{
    // Cleared before the document is looked up, so without one the layer is left with no textures
    // rather than old ones. The flags decide the filter below, so they must be loaded first.
    textures.clear();
    KR_DocResManager* document = CurrentDocument();
    if (!document)
        return;
    // The filtered pictures may be scaled to their textures: their scales are then 1.
    const DWORD filter = (flags & FilteredImages) ? D3DX_DEFAULT : D3DX_FILTER_NONE;
    for (const KR_ImageFileLink& link : textureLink.value.links)
        textures.push_back(document->GetImageFrames(link, filter));
}

void ParticleSettings::CreateDeviceObjects()
{
    KR_DocResManager* document = CurrentDocument();
    // Without a document the effect becomes null, and Draw then submits nothing.
    effect = document ? document->GetEffect(effectLink.Key()) : SafeRelease<ID3DXEffect>();
    // Only a glowing layer holds blur targets: they stay made, and are made again around every device reset.
    if (glowMode.value < 1) {
        glowSurface.reset();
        return;
    }
    if (!glowSurface)
        glowSurface = std::make_unique<ZEL_BlurSurface>();
    glowSurface->amount.SetValue(glowBlurAmount.value);
    glowSurface->Resize();
    // The old effect is dropped first, so that without a document the surface has none and
    // CanDrawGlow answers false.
    glowSurface->SetEffect(nullptr);
    if (document)
        glowSurface->SetEffect(document->GetEffect(GlowBlurEffectKey()).Get());
}

// Direct3D 9 cannot reset a device while render targets in default memory are alive. The surface
// object itself stays, and CreateDeviceObjects makes its targets again.
void ParticleSettings::ReleaseDeviceObjects()
{
    if (glowSurface)
        glowSurface->ReleaseTargets();
}

// Brings the two running totals up to now. The spin total is shared by all particles of the layer,
// each multiplying it by its own spin in QuadOrientation; the animation total sets the frame of
// every texture.
void ParticleSettings::AdvanceTime(float now)
{
    animationSpeed.Advance(now);
    spinSpeed.Advance(now);
    for (TextureFrames& frames : textures) {
        if (reverseAnimation.value != 0)
            frames.StepBackward(animationSpeed.total);
        else
            frames.StepForward(animationSpeed.total);
    }
}

unsigned int ParticleSettings::Columns() const
{
    // At least 1, here and for the rows, because DrawAtlasCell divides by both and takes
    // remainders with them.
    return std::max(textureLink.value.columns, 1u);
}

unsigned int ParticleSettings::Rows() const
{
    return std::max(textureLink.value.rows, 1u);
}

// Picks a random cell of the texture grid and stores its size, then its offset. With 4 columns and
// 2 rows, column 3 and row 1 give 0.25, 0.5, 0.75, 0.5. WriteQuad maps the texture coordinates
// with these numbers.
void ParticleSettings::DrawAtlasCell(InnerParticle& p) const
{
    const unsigned int columns = Columns();
    const unsigned int rows = Rows();
    const unsigned int column = static_cast<unsigned int>(std::rand()) % columns;
    const unsigned int row = static_cast<unsigned int>(std::rand()) % rows;
    p.atlasCell[0] = 1.0f / static_cast<float>(columns);
    p.atlasCell[1] = 1.0f / static_cast<float>(rows);
    p.atlasCell[2] = static_cast<float>(column) / static_cast<float>(columns);
    p.atlasCell[3] = static_cast<float>(row) / static_cast<float>(rows);
}

void ParticleSettings::InitParticle(InnerParticle& p, const RoutineRef& life) const
{
    DrawAtlasCell(p);
    if (life)
        p.SetLifeRoutine(life);
    // The routine keeps a pointer to this object's colour block, so the settings must outlive the
    // particle. The random number is its fixed place on the ramp when random phase is on.
    p.AddRoutine(RoutineRef(new IPR_Color(&colour, Random01())), true);

    const int s1 = std::rand();
    // These are raw draws from 0 to 1, not final values: SizeFactor and OpacityFactor weigh them
    // by the variation settings, unless the explicit flags make them the value itself.
    p.scale = Random01();
    p.opacity = Random01();
    const float v = spinVariation.cached;
    // Maps the draw to the range from v to 1, so a variation setting of 1 gives all particles the
    // full spin. With v = 0.4 a draw halfway gives 0.7.
    const float m = static_cast<float>(s1) / 32767.0f * (1.0f - v) + v;
    switch (spinDirection.value) {
    case 0:
        p.spin = m;
        break;
    case 1:
        p.spin = -m;
        break;
    case 2:
        p.spin = std::rand() % 2 == 0 ? m : -m;
        break;
    default:
        break;
    }

    const float r = Random01();
    const float angle = static_cast<float>(rotationAngle.value);
    const float spread = static_cast<float>(rotationSpread.value);
    // The spread reaches to both sides of the angle. With angle 90, spread 30 and r = 0.25 the sum
    // is 90 + 15 - 30 = 75, stored as a turn of -75 degrees.
    D3DXMatrixRotationZ(&p.orientation, -WrapDegrees(angle + r * 2.0f * spread - spread) * kPi / 180.0f);

    opacityOscillation.AttachFactor(FactorOpacity, p);
    sizeOscillation.AttachFactor(FactorSize, p);
    if (flags & OffsetOscillations) {
        alongOscillation.AttachOffset(FactorAlong, p);
        acrossOscillation.AttachOffset(FactorAcross, p);
    }
    if (flags & Accelerate) {
        // Taken at birth, so a later change of the setting does not reach living particles.
        // Directions other than 1 and 2 leave the acceleration untouched, but air resistance is
        // still added. Both values act on the motion only once a routine such as IPR_Kinematic
        // integrates them, and none is added here.
        const float g = acceleration.cached;
        if (accelerationDirection.value == 1)
            p.acceleration = D3DXVECTOR3(0.0f, g, 0.0f);
        else if (accelerationDirection.value == 2)
            p.acceleration = D3DXVECTOR3(0.0f, -g, 0.0f);
        if (airResistance.cached > 0.0f)
            p.AddRoutine(RoutineRef(new IPR_AirResist(airResistance.cached)), false);
    }
}

float ParticleSettings::SizeFactor(const InnerParticle& p) const
{
    if (flags & ExplicitSize)
        return p.scale;
    // The random draw can only shrink the particle: with variation 0.5 and a draw of 0.6 the
    // factor is 1 - 0.3 = 0.7, before oscillation and envelope.
    return LifeFactor(p, sizeEnvelope, (1.0f - sizeVariation.cached * p.scale) * p.factors[FactorSize]);
}

float ParticleSettings::OpacityFactor(const InnerParticle& p) const
{
    if (flags & ExplicitOpacity)
        return p.opacity;
    // Built like the size, from the particle's own opacity draw, so size and opacity vary
    // independently.
    return LifeFactor(p, opacityEnvelope, (1.0f - opacityVariation.cached * p.opacity) * p.factors[FactorOpacity]);
}

float ParticleSettings::Aspect() const
{
    const TextureFrames* t = FirstTexture();
    // Height over width, as BuildQuads multiplies the width by it. A layer without a picture gets
    // square quads.
    return t ? t->aspect : 1.0f;
}

// Starts from the orientation drawn at birth and multiplies the turn on the right; with Direct3D's
// row vectors the birth rotation is therefore applied first.
D3DXMATRIX ParticleSettings::QuadOrientation(const InnerParticle& p, const D3DXVECTOR3& towards) const
{
    D3DXMATRIX m = p.orientation;
    if (rotationMode.value == 2 && spinSpeed.value != 0) {
        // The angle comes from the layer's running total and not from the particle's age, so a
        // particle born late starts already turned.
        const float angle = p.spin * spinSpeed.total;
        if (angle != 0.0f) {
            D3DXMATRIX spinning;
            D3DXMatrixRotationZ(&spinning, WrapRadians(angle));
            m = m * spinning;
        }
    } else if (rotationMode.value == 1) {
        // Mode 1 turns the x axis of the quad to the given direction, which WriteQuad sets to the
        // velocity. The birth angle remains as a fixed tilt against the path.
        D3DXVECTOR3 d;
        D3DXVec3Normalize(&d, &towards);
        D3DXMATRIX turn;
        RotationFromToNormalized(&turn, D3DXVECTOR3(1.0f, 0.0f, 0.0f), d);
        m = m * turn;
    }
    return m;
}

// Expects each vertex to hold whole-picture u and v already, because it maps them in place to the
// particle's cell. Running it twice over the same vertices without restoring them would apply the
// cell twice.
void ParticleSettings::WriteQuad(const InnerParticle& p, float width, float height, DX_V::PCT* quad) const
{
    const float s = SizeFactor(p);
    const D3DXMATRIX m = QuadOrientation(p, p.velocity);
    // The two edge vectors are scaled and turned about the origin, and the centre is added only
    // afterwards, so rotation never moves the particle.
    D3DXVECTOR3 a(width * s, 0.0f, 0.0f);
    D3DXVECTOR3 b(0.0f, height * s, 0.0f);
    D3DXVec3TransformCoord(&a, &a, &m);
    D3DXVec3TransformCoord(&b, &b, &m);
    const D3DXVECTOR3 c = p.DrawnCentre();
    // With no rotation and y up the order is top left, bottom left, top right, bottom right. It
    // has to match the order of the texture coordinates in the buffer.
    const D3DXVECTOR3 corners[4] = {c - a * 0.5f + b * 0.5f, c - a * 0.5f - b * 0.5f, c + a * 0.5f + b * 0.5f,
                                    c + a * 0.5f - b * 0.5f};
    for (int k = 0; k < 4; ++k) {
        quad[k].x = corners[k].x;
        quad[k].y = corners[k].y;
        quad[k].z = corners[k].z;
        // A cell of width 0.25 at offset 0.75 turns u = 0 into 0.75 and u = 1 into 1.
        quad[k].u = p.atlasCell[0] * quad[k].u + p.atlasCell[2];
        quad[k].v = p.atlasCell[1] * quad[k].v + p.atlasCell[3];
    }
    SetVertexQuadColor(p.colour, OpacityFactor(p) * static_cast<float>(colour.opacity.cached), quad);
}

void ParticleSettings::BuildQuads(const InnerParticleList& particles, ZEL_ParticleSystemMech& renderer,
                                  unsigned int sizeInPixels, int batch) const
{
    const float w = static_cast<float>(sizeInPixels);
    const float h = w * Aspect();
    // The renderer may grant fewer quads than there are particles; the loop stops at the smaller
    // number, so the particles at the end of the list are the ones left out. The count is set
    // before locking.
    const int count = renderer.SetQuadCount(batch, static_cast<int>(particles.size()), FirstTexture(), *this);
    DX_V::PCT* vertices = renderer.LockBatch(batch);
    if (!vertices)
        return;
    int written = 0;
    for (auto it = particles.begin(); it != particles.end() && written < count; ++it, ++written)
        WriteQuad(**it, w, h, vertices + 4 * written);
    renderer.UnlockBatch(batch);
}

int ParticleSettings::GlowPasses() const
{
    // The setting is stored unclamped, so the range is enforced on use.
    return std::clamp(glowBlurPasses.value, 0, kMaxGlowPasses);
}

// Draws the particles into the blur surface and blurs them there; false means there is no usable
// glow picture. The effect and surface are used unchecked, so callers ask CanDrawGlow first.
bool ParticleSettings::BlurGlow(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene)
{
    const TextureFrames* first = FirstTexture();
    effect->SetTexture("Texture0", first ? first->CurrentTexture() : nullptr);
    if (!glowSurface->BeginSource(scene))
        return false;
    // Limits the surface's work to the area of this batch's quads; without a batch no such limit
    // is set.
    if (renderer.HasBatch(batch))
        glowSurface->KeepToQuads(renderer.batches[static_cast<std::size_t>(batch)]);
    renderer.DrawBatch(effect.Get(), "BlendNormal", batch);
    return glowSurface->Blur(scene, GlowPasses());
}

// Does the blur before the layer is drawn and leaves the outcome for the next DrawGlow. It is
// reset first, so that a glow that cannot be drawn leaves no older result behind.
void ParticleSettings::BlurGlowAhead(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene)
{
    m_glowAhead = GlowAhead::None;
    if (CanDrawGlow())
        m_glowAhead = BlurGlow(renderer, batch, scene) ? GlowAhead::Blurred : GlowAhead::Failed;
}

void ParticleSettings::DrawGlow(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene)
{
    // The outcome is taken once and cleared, so a later draw without a blur ahead makes its own
    // instead of reusing an old picture. A failed blur is not tried again in the same draw.
    const GlowAhead ahead = m_glowAhead;
    m_glowAhead = GlowAhead::None;
    if (!CanDrawGlow() || ahead == GlowAhead::Failed)
        return;
    if (ahead == GlowAhead::None && !BlurGlow(renderer, batch, scene))
        return;
    const SafeRelease<IDirect3DTexture9> blurred = glowSurface->targetA;
    effect->SetTexture("Texture0", blurred.Get());
    const unsigned long c = glowColour.value;
    // Red sits in the lowest byte: 0xFF8000 gives about 0, 0.5 and 1.
    const float rgb[3] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                          static_cast<float>((c >> 16) & 0xFF) / 255.0f};
    effect->SetFloatArray("GlowColor", rgb, 3);
    effect->SetFloat("GlowBrightness", glowBrightness.cached);
    // The screen blend reads the picture composed so far. Where there is none, the glow falls back
    // to the normal technique.
    if (glowMode.value > 1 && scene.HasComposedPicture()) {
        effect->SetTexture("Background", scene.GetComposedTexture());
        effect->SetTechnique("DrawGlowScreen");
    } else {
        effect->SetTechnique("DrawGlowNormal");
    }
    scene.DrawTextured(scene.GetPictureQuad(), effect.Get());
    // Unbinds the blur target, since Direct3D 9 does not allow a texture to be sampled while it is
    // being rendered to.
    effect->SetTexture("Texture0", nullptr);
}

void ParticleSettings::Draw(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene)
{
    // The glow goes first so that the particles lie on top of it.
    DrawGlow(renderer, batch, scene);
    if (!effect)
        return;
    const TextureFrames* first = FirstTexture();
    // Set again because the glow pass leaves this slot empty.
    effect->SetTexture("Texture0", first ? first->CurrentTexture() : nullptr);
    if (!renderer.HasBatch(batch))
        return;
    const int quads = renderer.DrawnQuads(batch);
    // Each quad is two triangles, and the draw call counts triangles.
    if (quads > 0)
        scene.DrawWithTechnique(renderer.batches[static_cast<std::size_t>(batch)], effect.Get(), Technique(), 2 * quads);
}

// Covers each pointer that BlurGlow and DrawGlow use without a check. It turns false once the
// targets are released, so no glow is drawn until CreateDeviceObjects has run again.
bool ParticleSettings::CanDrawGlow() const
{
    return glowMode.value >= 1 && effect && glowSurface && glowSurface->targetA && glowSurface->targetB &&
           glowSurface->effect;
}
