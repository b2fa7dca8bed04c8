/*
 * Holds the settings, resources and drawing helpers that the picture effects share, and the layer
 * object that runs one of them. CreateObject clones the effect into a KR_BrushObj, whose
 * constructor calls Prepare with the mask picture found under maskKey. After that Step advances
 * the clock, PeriodicValue turns its total into motion, and a derived Draw sets its shader values
 * and ends in DrawPicture or DrawByMode. The layer object also tells the renderer when the picture
 * composed so far is needed, depending on fxMode.
 */
#include "effects/image/KR_FX_Constructor.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "render/Noise.h"
#include "timing/ZEL_Timing.h"

#include <cmath>

D3DXVECTOR3 ColourVector(unsigned long c)
{
    // The lowest byte goes to x and the top byte is ignored: 0x00204080 gives about (0.50, 0.25,
    // 0.13).
    return D3DXVECTOR3(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                       static_cast<float>((c >> 16) & 0xFF) / 255.0f);
}

SafeRelease<IDirect3DTexture9> CurrentFrameTexture(const KR_ImageFileLink& link)
{
    KR_DocResManager* document = CurrentDocument();
    return document ? SafeRelease<IDirect3DTexture9>::Share(document->GetImageTexture(link).CurrentTexture()) : nullptr;
}

KR_FX_Constructor::KR_FX_Constructor() = default;

// The copy holds the same mask texture and effect as its source. Clones of derived effects come
// through here, so a field added to the class must be added both here and in Assign, or clones
// lose it.
KR_FX_Constructor::KR_FX_Constructor(const KR_FX_Constructor& other)
    : KR_ABObj_Constructor(other), speed(other.speed), fxMode(other.fxMode.value), effectLink(other.effectLink),
      scale(other.scale), region(other.region), optionValue(other.optionValue.value), phase(other.phase),
      maskKey(other.maskKey), maskTexture(other.maskTexture), effect(other.effect), grid(other.grid)
{
}

void KR_FX_Constructor::Assign(const KR_FX_Constructor& other)
{
    if (this == &other)
        return;
    KR_ABObj_Constructor::operator=(other);
    speed = other.speed;
    fxMode.SetValue(other.fxMode.value);
    effectLink = other.effectLink;
    scale = other.scale;
    region = other.region;
    optionValue.value = other.optionValue.value;
    phase = other.phase;
    maskKey = other.maskKey;
    maskTexture = other.maskTexture;
    effect = other.effect;
    grid = other.grid;
}

void KR_FX_Constructor::Save(KR_IOF_Archive& archive)
{
    // The mask picture goes with the project again: the one loaded under the key, or the one made on the device.
    if (KR_DocResManager* document = CurrentDocument())
        document->StageGuidPicture(maskKey, maskTexture.Get());
    archive.WriteBlockHeader(L"KR_FX_Constructor", 4);
    archive->WriteUInt(speed.value);
    archive->WriteInt(fxMode.value);
    archive.WriteGuid(maskKey.guid);
    archive->WriteWString(maskKey.name);
    archive->WriteByte(maskKey.flag);
    WriteUsedEffectLink(archive, effectLink);
    archive->WriteUInt(scale.value);
    WriteMediaQuad(archive, region);
    archive->WriteInt(optionValue.value);
    archive->WriteUInt(phase.value);
    KR_ABObj_Constructor::Save(archive);
}

bool KR_FX_Constructor::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    speed.SetValue(stored);
    archive->ReadInt(fxMode.value);
    archive.ReadGuid(maskKey.guid);
    archive->ReadWString(maskKey.name);
    archive->ReadByte(maskKey.flag);
    ReadFileLink(archive, effectLink);
    if (version >= 2) {
        archive->ReadUInt(stored);
        scale.SetValue(stored);
    }
    if (version >= 3) {
        ReadMediaQuad(archive, region);
        archive->ReadInt(optionValue.value);
    }
    // The variable still holds the speed or scale read above; without clearing it, a record below
    // version 4 would take that number as its phase.
    stored = 0;
    if (version >= 4)
        archive->ReadUInt(stored);
    phase.SetValue(stored);
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FX_Constructor::Reset()
{
    speed.ResetClock();
}

bool KR_FX_Constructor::GetBounds(std::vector<FloatRect>& bounds) const
{
    // Corners 0 and 3 are taken as opposite corners, so the rectangle spans those two points and
    // ignores the others.
    const D3DXVECTOR3& first = region.corners[0].value;
    const D3DXVECTOR3& last = region.corners[3].value;
    bounds.push_back(FloatRect{first.x, first.y, last.x - first.x, last.y - first.y});
    return false;
}

KR_ABObj* KR_FX_Constructor::CreateObject()
{
    return new KR_BrushObj(Clone());
}

void KR_FX_Constructor::NewGuid()
{
    // The texture goes together with the key, so the old picture isn't kept under the new one.
    maskTexture.Release();
    maskKey = GuidResourceKey();
}

void KR_FX_Constructor::Prepare(IDirect3DTexture9* mask)
{
    // Released before the lookup, so that without a document no effect from an earlier preparation
    // remains.
    effect.Release();
    if (KR_DocResManager* document = CurrentDocument())
        effect = document->GetEffect(effectLink);
    SetMaskTexture(mask);
}

void KR_FX_Constructor::SetMaskTexture(IDirect3DTexture9* texture)
{
    if (texture != maskTexture.Get())
        maskTexture = SafeRelease<IDirect3DTexture9>::Share(texture);
}

void KR_FX_Constructor::BuildQuad()
{
    const DesignFrame& design = GetDesignFrame();
    const float w = static_cast<float>(design.designWidth);
    const float h = static_cast<float>(design.designHeight);
    DX_V::PT corners[4];
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3& c = region.corners[i].value;
        // Texture coordinates are the corner's position over the design size, so the grid shows
        // the part of the picture it lies on: x = 480 in a width of 1920 gives u = 0.25.
        corners[i] = DX_V::PT{c.x, c.y, c.z, SafeRatio(c.x, w), SafeRatio(c.y, h)};
    }
    grid.Build(corners[0], corners[1], corners[2], corners[3]);
}

void KR_FX_Constructor::PrepareWithGrid(IDirect3DTexture9* mask)
{
    KR_FX_Constructor::Prepare(mask);
    grid.SetGrid(2, 2);
    BuildQuad();
}

void KR_FX_Constructor::Step(float time)
{
    speed.Advance(time);
}

float KR_FX_Constructor::Visibility() const
{
    const ZEL_Timing* timeline = timing.Current();
    return timeline ? timeline->Visibility() : 1.0f;
}

float KR_FX_Constructor::PictureAspect(KR_ABRender& renderer) const
{
    return SafeRatio(static_cast<float>(renderer.GetPictureWidth()), static_cast<float>(renderer.GetPictureHeight()),
                     1.0f);
}

void KR_FX_Constructor::SetCommonParameters(EffectParams& params, KR_ABRender& renderer)
{
    const float aspect = PictureAspect(renderer);
    const float s = scale.cached;
    // The last two values are the inverses of the first two. A 1920 x 1080 picture with scale 2
    // gives about (0.89, 0.5, 1.125, 2).
    params.SetFloat4("Scale", SafeRatio(aspect, s), SafeRatio(1.0f, s), s / aspect, s);
    params.SetTexture("Mask", maskTexture.Get());
    params.SetTexture("Background", renderer.GetComposedTexture());
    params.SetTechnique(ModeTechnique());
}

void KR_FX_Constructor::DrawPicture(EffectParams& params, KR_ABRender& renderer)
{
    params.SetTechnique(ModeTechnique());
    const float aspect = PictureAspect(renderer);
    const float s = scale.cached;
    params.SetFloat2("Scale", SafeRatio(aspect, s), SafeRatio(1.0f, s));
    params.SetTexture("Mask", maskTexture.Get());
    params.SetTexture("Background", renderer.GetComposedTexture());
    renderer.DrawTextured(renderer.GetPictureQuad(), params.Effect());
}

void KR_FX_Constructor::DrawByMode(EffectParams& params, KR_ABRender& renderer)
{
    // Mode 0 covers just the region's grid, so it needs PrepareWithGrid beforehand; other modes
    // draw the whole picture. The technique set here replaces the one from SetCommonParameters.
    if (fxMode.value == 0) {
        params.SetTechnique("Main");
        renderer.DrawIndexedTextured(grid, params.Effect());
    } else {
        params.SetTechnique("MainFX");
        renderer.DrawTextured(renderer.GetPictureQuad(), params.Effect());
    }
}

float KR_FX_Constructor::PeriodicValue(int kind) const
{
    const float total = speed.total;
    const float x = total + phase.cached;
    switch (kind) {
    case 2: {
        // A triangle wave from -1 to 1. The fraction of the cycle is folded at one half and
        // stretched: a total of 0 gives -1, pi gives 1 and three halves of pi gives 0. Phase
        // counts in whole cycles here, but is added as radians in the sine kinds.
        float f = total / 6.2831855f + phase.cached;
        f -= std::floor(f);
        if (f > 0.5f)
            f = 1.0f - f;
        return (f - 0.25f) * 4.0f;
    }
    case 3:
        return std::sin(WrapRadians(x));
    case 4:
        return static_cast<float>(PerlinNoise1D(3, static_cast<double>(x) * 50.0, 75.0, 0.5));
    case 5:
        // The sum isn't symmetric: it reaches down to -1.6 but up to only about 0.81.
        return std::sin(WrapRadians(2.0f * x + 1.5707964f)) * 0.6f + std::sin(WrapRadians(x));
    // Kinds 0 and 1 end here too; callers that use them as constant motions handle them before
    // calling.
    default:
        return 0.0f;
    }
}

void KR_FX_Constructor::DrawFrame(KR_ABRender& renderer)
{
    if (!CanDraw())
        return;
    D3DXEffectParams params(effect.Get());
    Draw(params, renderer);
}

KR_BrushObj::KR_BrushObj(KR_FX_Constructor* clone) : KR_ABObj(clone), fx(clone)
{
    KR_DocResManager* document = CurrentDocument();
    // A missing document passes a null mask, and Prepare still runs so that the grid and other
    // resources are set up.
    fx->Prepare(document ? document->GetGuidTexture(fx->maskKey) : nullptr);
}

void KR_BrushObj::DrawLayer(KR_ABRender& renderer, int& count)
{
    if (!fx->CanDraw())
        return;
    // Composing has to come before Render, because the effect samples the composed picture while
    // it draws. This applies to mode 1; mode 2 is reported through NeedsFreshTarget instead.
    if (fx->IsFXMode() && fx->fxMode.value == 1 && fx->ReadsComposedPicture())
        renderer.ComposeLayer(count, fx->ReplacesPicture());
    Render(renderer);
}

int KR_BrushObj::NeedsComposedPicture()
{
    return visible && fx->CanDraw() && fx->IsFXMode() && fx->ReadsComposedPicture() ? 1 : 0;
}

bool KR_BrushObj::NeedsFreshTarget(bool forDrawing)
{
    return fx->fxMode.value == 2 && fx->CanDraw() && fx->ReadsComposedPicture() && forDrawing;
}
