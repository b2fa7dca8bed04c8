/*
 * Saves, loads and draws a layer whose text is a finished picture on a single sprite. LoadEffect
 * has to come first, because it decides whether the text picture or a white one is drawn;
 * MoveSprite then fills in the sprite and SetupEffect draws it. The scrolling class runs the
 * static MoveSprite and replaces the texture rectangle, while the link class adds a hit test in
 * design coordinates. Records are nested, own fields first and the base record last, so each Load
 * must read in exactly the order its Save writes.
 */
#include "text/KR_StaticTextConstructor.h"

#include "archive/BaseRecord.h"
#include "archive/document/DesignFrame.h"
#include "archive/document/GuidPicture.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/D3DUtils.h"
#include "render/KR_ABRender.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/ViewTransform.h"
#include "scene/ParticleGeomArray.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_RandomTimeLine.h"
#include "timing/ZEL_Timing.h"

#include <windows.h>

#include <cmath>

// ---- KR_StaticTextConstructor

KR_StaticTextConstructor::KR_StaticTextConstructor()
{
    colour.value = 255ul;
}

void KR_StaticTextConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StaticTextConstructor", kVersion);
    archive->WriteInt(valueA.value);
    archive->WriteInt(valueB.value);
    archive->WriteWString(text.value);
    archive->WriteInt(font.value.height);
    archive->WriteUInt(static_cast<unsigned int>(font.value.weight));
    archive->WriteInt(font.value.italic);
    archive->WriteWString(font.value.face);
    archive.WriteGuid(textKey.guid);
    archive->WriteWString(textKey.name);
    archive->WriteByte(textKey.flag);
    StageTextPicture();
    KR_StatBaseFXCtrl::Save(archive);
}

bool KR_StaticTextConstructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadInt(valueA.value);
    archive->ReadInt(valueB.value);
    archive->ReadWString(text.value);
    archive->ReadInt(font.value.height);
    unsigned int weight = 0;
    archive->ReadUInt(weight);
    font.value.weight = static_cast<int>(weight);
    archive->ReadInt(font.value.italic);
    archive->ReadWString(font.value.face);
    // Version 1 keeps four timing values between the font and the base record. They must be
    // consumed here, although they are used only after the base record, or every later read would
    // start at the wrong place.
    unsigned int legacy[4] = {0, 0, 0, 0};
    if (version < 2)
        for (unsigned int& value : legacy)
            archive->ReadUInt(value);
    if (version >= 3) {
        archive.ReadGuid(textKey.guid);
        archive->ReadWString(textKey.name);
        archive->ReadByte(textKey.flag);
    }
    const bool loaded = LoadBaseRecord<KR_StatBaseFXCtrl>(archive, *this);
    // Runs after the base record, so that the converted timeline is the last one put into timing,
    // and is skipped once the archive has failed.
    if (version < 2 && !archive.Failed())
        ConvertLegacyTiming(legacy);
    return loaded;
}

void KR_StaticTextConstructor::ConvertLegacyTiming(const unsigned int (&legacy)[4])
{
    if (legacy[2] == 0)
        return;
    // Integer division drops the remainder: stored values 10, 20, 305, 50 are passed on as 5, 5,
    // 30, 1, 2.
    UseRandomTimeline(timing, legacy[3] / 10, legacy[3] / 10, legacy[2] / 10, legacy[0] / 10, legacy[1] / 10);
}

// The record holds only the key, so the picture itself is handed to the document during saving;
// without a current document just the key is written.
void KR_StaticTextConstructor::StageTextPicture() const
{
    if (KR_DocResManager* document = CurrentDocument())
        document->StageGuidPicture(textKey, textTexture.Get());
}

void KR_StaticTextConstructor::LoadEffect()
{
    KR_StatBaseFXCtrl::LoadEffect();
    // Both pictures are dropped before choosing again, so a repeated call never leaves the white
    // one beside a text picture.
    textTexture.Release();
    plainTexture.Release();
    if (KR_DocResManager* document = CurrentDocument())
        textTexture = SafeRelease<IDirect3DTexture9>::Share(document->GetGuidTexture(textKey));
    // The effect multiplies its picture by the vertex colour: a white one leaves the plain colour.
    if (!textTexture)
        plainTexture = CreateColourTexture(0xFFFFFFFF);
}

void KR_StaticTextConstructor::ShowPlainColour(SpriteParticle& sprite) const
{
    if (textTexture || !plainTexture)
        return;
    // Equal left and right (and top and bottom) coordinates make every pixel of the sprite sample
    // the same point.
    sprite.uLeft = sprite.uRight = 0.5f;
    sprite.vTop = sprite.vBottom = 0.5f;
}

void KR_StaticTextConstructor::MoveSprite(SpriteParticle& sprite)
{
    sprite.position = centre.value;
    sprite.halfWidth = static_cast<float>(width.value) * 0.5f;
    sprite.halfHeight = static_cast<float>(height.value) * 0.5f;
    // The product is truncated and cut to its low byte: a cached 200 at life 0.5 gives alpha 100.
    // COLORREF keeps red in the low byte and D3DCOLOR keeps it in the third, so the channels are
    // taken apart and reordered; colour 255 then becomes 0x64FF0000.
    const unsigned int alpha = static_cast<unsigned int>(static_cast<int>(transparency.cached * sprite.life)) & 0xFF;
    const unsigned long c = colour.value;
    sprite.colour = D3DCOLOR_ARGB(alpha, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    ShowPlainColour(sprite);
}

void KR_StaticTextConstructor::DrawSprite(KR_ABRender& renderer, ParticleGeomArray& geometry, const char* technique)
{
    // Needs the effect to be loaded already. Both classes draw through here, differing only in the
    // technique.
    effect->SetTechnique(technique);
    effect->SetTexture("Texture1", textTexture ? textTexture.Get() : plainTexture.Get());
    renderer.DrawIndexedSprites(geometry, effect.Get());
}

bool KR_StaticTextConstructor::SetupEffect(KR_ABRender& renderer, ParticleGeomArray& geometry)
{
    if (CurrentDevice) {
        CurrentDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        CurrentDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        CurrentDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        CurrentDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    DrawSprite(renderer, geometry, "CommonVretexColor");
    return false;
}

bool KR_StaticTextConstructor::Hidden() const
{
    // A layer without a current timeline counts as shown.
    const ZEL_Timing* timeline = timing.Current();
    return timeline && timeline->State() == TimelineHidden;
}

// ---- KR_ScrollingTextConstructor

void KR_ScrollingTextConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ScrollingTextConstructor", kVersion);
    archive->WriteUInt(speed.value);
    archive->WriteInt(direction.value);
    archive->WriteFloat(firstExtent);
    archive->WriteFloat(secondExtent);
    KR_StaticTextConstructor::Save(archive);
}

bool KR_ScrollingTextConstructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(speed.value);
    archive->ReadInt(direction.value);
    // Version 1 leaves the extents as they were, 0 in a new object, which Share turns into the
    // whole picture.
    if (version >= 2) {
        archive->ReadFloat(firstExtent);
        archive->ReadFloat(secondExtent);
    }
    return LoadBaseRecord<KR_StaticTextConstructor>(archive, *this);
}

namespace {

// 3f - 1 for a fraction f above 0, else 3f + 1, f being the value minus its integer part.
float ScrollOf(float offset)
{
    // trunc rounds towards zero, so f keeps the sign of the offset: 1.25 gives 0.25 and a scroll
    // of -0.25, -1.25 gives -0.25 and a scroll of 0.25. An f of exactly 0 takes the second branch
    // and gives 1; the initial offset of 1/3 gives about 0, the unshifted picture.
    const float f = offset - std::trunc(offset);
    return f > 0.0f ? 3.0f * f - 1.0f : 3.0f * f + 1.0f;
}

// The share of the picture an extent of size shows; the whole picture without an extent.
float Share(unsigned int size, float extent)
{
    // A size of 200 over an extent of 400 shows half of the picture; a size above the extent gives
    // more than 1.
    return extent != 0.0f ? static_cast<float>(size) / extent : 1.0f;
}

} // namespace

void KR_ScrollingTextConstructor::StepScroll()
{
    // While hidden the offsets are held at 0, so the next appearance starts from the same place.
    // The scroll is still computed below from those zeros.
    if (Hidden()) {
        offsetX = offsetY = 0.0f;
    } else if (speed.value != 0) {
        // speed is a divisor, so a larger value scrolls more slowly: a step of 0.5 at speed 10
        // moves the offset by 0.05 and the scroll by 0.15.
        const float d = clockStep / static_cast<float>(speed.value);
        switch (direction.value) {
        case 0: offsetY += d; break;
        case 1: offsetY -= d; break;
        case 2: offsetX += d; break;
        case 3: offsetX -= d; break;
        default: break;
        }
    }
    // Clearing both first leaves the axis that is not scrolled, or both for an unknown direction,
    // at 0.
    scrollX = scrollY = 0.0f;
    if (speed.value == 0)
        return;
    if (direction.value == 2 || direction.value == 3)
        scrollX = ScrollOf(offsetX);
    else if (direction.value == 0 || direction.value == 1)
        scrollY = ScrollOf(offsetY);
}

void KR_ScrollingTextConstructor::MoveSprite(SpriteParticle& sprite)
{
    KR_StaticTextConstructor::MoveSprite(sprite);
    // Advances the state on each call, so calling MoveSprite twice with the same clock step
    // scrolls twice as far.
    StepScroll();
    sprite.uLeft = scrollX;
    sprite.uRight = scrollX + Share(width.value, secondExtent);
    sprite.vTop = scrollY;
    sprite.vBottom = scrollY + Share(height.value, firstExtent);
    // Needed again although the base call did it: the lines above have overwritten the collapsed
    // rectangle.
    ShowPlainColour(sprite);
}

bool KR_ScrollingTextConstructor::SetupEffect(KR_ABRender& renderer, ParticleGeomArray& geometry)
{
    DrawSprite(renderer, geometry, "ScrollText");
    return false;
}

// ---- KR_TextLinkConstructor

void KR_TextLinkConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_TextLinkConstructor", kVersion);
    archive->WriteUInt(linkValue.value);
    KR_StaticTextConstructor::Save(archive);
}

bool KR_TextLinkConstructor::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(linkValue.value);
    return LoadBaseRecord<KR_StaticTextConstructor>(archive, *this);
}

bool KR_TextLinkConstructor::HitTest(float x, float y) const
{
    const DesignFrame& frame = GetDesignFrame();
    D3DXVECTOR2 inverseZoom(1.0f, 1.0f), pan(0.0f, 0.0f);
    if (const RenderContext* context = CurrentRenderContext(); context && context->viewTransform) {
        inverseZoom = context->viewTransform->InverseZoom();
        pan = context->viewTransform->Pan();
    }
    D3DXVECTOR3 point(x * frame.scaleX, y * frame.scaleY, 0.0f);
    // A point that cannot be mapped to design space is a miss. Without a view transform the
    // mapping uses zoom 1 and no pan.
    if (!frame.ScreenToDesign(point, inverseZoom, pan))
        return false;
    // Integer halves: with centre 100 and width 101 the hit range is 50 to 150, while the sprite
    // is drawn from 49.5 to 150.5.
    const float halfWidth = static_cast<float>(width.value / 2);
    const float halfHeight = static_cast<float>(height.value / 2);
    const D3DXVECTOR3& c = centre.value;
    return c.x - halfWidth <= point.x && point.x <= c.x + halfWidth && c.y - halfHeight <= point.y &&
           point.y <= c.y + halfHeight;
}

bool KR_TextLinkConstructor::OnMouseMove(int x, int y)
{
    if (Hidden() || !HitTest(static_cast<float>(x), static_cast<float>(y)))
        return false;
    // With a null instance this is a shared system cursor, so it must not be destroyed.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}

bool KR_TextLinkConstructor::OnClick(int x, int y)
{
    return !Hidden() && HitTest(static_cast<float>(x), static_cast<float>(y));
}
