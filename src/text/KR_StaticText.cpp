/*
 * Stores, loads and draws text that has been rendered into a texture on a quad, as still text,
 * scrolling text or a clickable link. Every drawing goes through KR_StaticText::DrawText, which
 * puts an optional shadow under the text; the scrolling class only changes the shift it passes.
 * For scrolling, PlaceQuad works out how much of the texture the quad shows, Update moves the
 * offset from that, and Draw uses the offset. Each derived class saves its own field first and
 * then the whole KR_StaticText record, and loads in the same order.
 */
#include "text/KR_StaticText.h"

#include "archive/BaseRecord.h"
#include "archive/KR_IOF_Archive.h"
#include "params/MediaRectangle.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "timing/ZEL_Timing.h"

#include <windows.h>

namespace {

// Without a current timeline the object counts as not hidden.
bool HiddenTimeline(const ZEL_SmartTiming& timing)
{
    const ZEL_Timing* timeline = timing.Current();
    return timeline && timeline->State() == TimelineHidden;
}

} // namespace

// The values are read by position alone, so the order and types here must match
// WriteStaticTextParams exactly; a field moved in one of them shifts everything read after it.
void ReadStaticTextParams(KR_IOF_Archive& archive, StaticTextParams& p)
{
    archive->ReadWString(p.text.value);
    archive->ReadWString(p.face.value);
    archive->ReadUInt(p.size.value);
    archive->ReadInt(p.styleA.value);
    archive->ReadInt(p.styleB.value);
    ReadColor(archive, p.colour);
    archive->ReadInt(p.valueA.value);
    archive->ReadInt(p.valueB.value);
    archive->ReadInt(p.firstOn.value);
    ReadColor(archive, p.firstColour);
    archive->ReadUInt(p.firstAmount.value);
    archive->ReadUInt(p.valueC.value);
    archive->ReadInt(p.secondOn.value);
    ReadColor(archive, p.secondColour);
    archive->ReadUInt(p.secondAmount.value);
}

void WriteStaticTextParams(KR_IOF_Archive& archive, const StaticTextParams& p)
{
    archive->WriteWString(p.text.value);
    archive->WriteWString(p.face.value);
    archive->WriteUInt(p.size.value);
    archive->WriteInt(p.styleA.value);
    archive->WriteInt(p.styleB.value);
    WriteColor(archive, p.colour);
    archive->WriteInt(p.valueA.value);
    archive->WriteInt(p.valueB.value);
    archive->WriteInt(p.firstOn.value);
    WriteColor(archive, p.firstColour);
    archive->WriteUInt(p.firstAmount.value);
    archive->WriteUInt(p.valueC.value);
    archive->WriteInt(p.secondOn.value);
    WriteColor(archive, p.secondColour);
    archive->WriteUInt(p.secondAmount.value);
}

// ---- KR_StaticText

KR_StaticText::KR_StaticText()
{
    spinSpeed.SetValue(0);
}

void KR_StaticText::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StaticText", kVersion);
    WriteStaticTextParams(archive, text);
    archive->WriteInt(shadowOn.value);
    WriteColorAlpha(archive, shadowColour);
    archive->WriteUInt(shadowDistance.value);
    archive->WriteUInt(shadowDirection.value);
    WriteColorAlpha(archive, colourA);
    WriteColorAlpha(archive, colourB);
    archive->WriteUInt(valueC.value);
    archive->WriteUInt(valueD.value);
    // The base record comes last, after this class's own fields, which is where Load expects it.
    ZEL_StaticObject::Save(archive);
}

bool KR_StaticText::Load(KR_IOF_Archive& archive, int)
{
    ReadStaticTextParams(archive, text);
    archive->ReadInt(shadowOn.value);
    ReadColorAlpha(archive, shadowColour);
    archive->ReadUInt(shadowDistance.value);
    archive->ReadUInt(shadowDirection.value);
    // Reading fills only the stored value, while ShadowShift works from axisX, so the vectors have
    // to be updated after it.
    shadowDirection.UpdateVectors();
    ReadColorAlpha(archive, colourA);
    ReadColorAlpha(archive, colourB);
    archive->ReadUInt(valueC.value);
    archive->ReadUInt(valueD.value);
    return LoadBaseRecord<ZEL_StaticObject>(archive, *this);
}

void KR_StaticText::SetEffectLink()
{
    settings.effectLink = KR_HLSLEffectFile(kEffectId, L"common_res.dll");
}

void KR_StaticText::Attach(ZEL_ParticleSystemMech* mech)
{
    // The link has to be in the settings before the base class attaches.
    SetEffectLink();
    ZEL_SingleParticle::Attach(mech);
}

void KR_StaticText::RefreshTextures()
{
    settings.CreateTextures();
}

const TextureFrames* KR_StaticText::BackgroundPicture() const
{
    // The second texture is the background and may be absent. The pointer leads into the vector
    // and holds only until the textures change.
    return settings.textures.size() > 1 ? &settings.textures[1] : nullptr;
}

// Turns the shadow's direction and distance into a shift of texture coordinates, with y negated:
// axisX (0, 1) and distance 4 give (0, -4 x PixelV). Without a picture or a texture size the shift
// is zero.
D3DXVECTOR2 KR_StaticText::ShadowShift() const
{
    const TextureFrames* picture = TextPicture();
    if (!picture || picture->textureWidth == 0 || picture->textureHeight == 0)
        return D3DXVECTOR2(0.0f, 0.0f);
    const float distance = static_cast<float>(shadowDistance.value);
    return D3DXVECTOR2(shadowDirection.axisX.x * distance * picture->PixelU(),
                       -shadowDirection.axisX.y * distance * picture->PixelV());
}

void KR_StaticText::Draw(KR_ABRender&, int&)
{
    ID3DXEffect* effect = settings.effect.Get();
    if (!renderer || !effect || !TextPicture())
        return;
    // The background is drawn first so that the text lies over it. The effect keeps its parameters
    // from one draw to the next, so the shift is set to zero explicitly.
    if (const TextureFrames* background = BackgroundPicture()) {
        static const float kNoShift[2] = {0.0f, 0.0f};
        effect->SetTexture("Texture", background->CurrentTexture());
        effect->SetFloatArray("Shift", kNoShift, 2);
        renderer->DrawBatch(effect, "Main", 0);
    }
    DrawText(0.0f, 0.0f);
}

void KR_StaticText::DrawText(float sx, float sy)
{
    ID3DXEffect* effect = settings.effect.Get();
    const TextureFrames* picture = TextPicture();
    // Checked again because KR_ScrollingTex::Draw comes here directly, without the test in
    // KR_StaticText::Draw.
    if (!renderer || !effect || !picture)
        return;
    effect->SetTexture("Texture", picture->CurrentTexture());
    if (shadowOn.value != 0) {
        SetEffectColor(effect, shadowColour);
        const D3DXVECTOR2 shift = ShadowShift();
        // The shadow's shift is added to the text's own, so the shadow travels along with
        // scrolling text.
        const float shadow[2] = {sx + shift.x, sy + shift.y};
        effect->SetFloatArray("Shift", shadow, 2);
        renderer->DrawBatch(effect, "Shadow", 0);
    }
    const float shift[2] = {sx, sy};
    // The shadow pass may have left its own shift in the effect, so the text's shift is set after
    // it.
    effect->SetFloatArray("Shift", shift, 2);
    renderer->DrawBatch(effect, "Main", 0);
}

// ---- KR_ScrollingTex

void KR_ScrollingTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ScrollingTex", kVersion);
    archive->WriteInt(direction.value);
    KR_StaticText::Save(archive);
}

bool KR_ScrollingTex::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadInt(direction.value);
    return LoadBaseRecord<KR_StaticText>(archive, *this);
}

// The text's length along the scrolling axis in texture coordinates; RestartOffset and Update use
// it as the distance the text itself adds to a pass.
float KR_ScrollingTex::Extent() const
{
    const TextureFrames* picture = TextPicture();
    if (!picture)
        return 1.0f;
    return Vertical() ? picture->vScale : picture->uScale;
}

void KR_ScrollingTex::RestartOffset()
{
    // Bit 0 of the direction reverses the scroll: it starts at -Extent() and rises, otherwise it
    // starts at the window and falls. The window is the one PlaceQuad computed last.
    offset = (direction.value & 1) != 0 ? -Extent() : window;
}

void KR_ScrollingTex::Reset()
{
    ZEL_ParticleSystemCtrl::Reset();
    RestartOffset();
}

void KR_ScrollingTex::PlaceQuad()
{
    if (!renderer)
        return;
    DX_V::PCT* v = renderer->LockBatch(0);
    if (!v)
        return;
    WriteCorners(v);
    const TextureFrames* picture = TextPicture();
    const float us = picture ? picture->uScale : 1.0f;
    const float vs = picture ? picture->vScale : 1.0f;
    // A picture without a size shows whole along the axis.
    if (Vertical()) {
        const float height = quad.corners[3].value.y - quad.corners[0].value.y;
        // The window is the span of texture coordinates that fits the quad at the picture's own
        // scale. With vs 0.8, a picture 400 high and a quad 100 high it is 0.2; a quad larger than
        // the picture gets a window beyond vs.
        window = picture && picture->imageHeight > 0 ? vs * height / static_cast<float>(picture->imageHeight) : vs;
        FillQuadTexCoords(v, 1, us, window, false, false);
    } else {
        const float width = quad.corners[3].value.x - quad.corners[0].value.x;
        window = picture && picture->imageWidth > 0 ? us * width / static_cast<float>(picture->imageWidth) : us;
        FillQuadTexCoords(v, 1, window, vs, false, false);
    }
    renderer->UnlockBatch(0);
}

void KR_ScrollingTex::Update(float time)
{
    const float step = ClockStep(speed, time);
    const ZEL_Timing* timeline = timing.Current();
    // The batch is locked only to refresh the colour with the timeline's visibility; the texture
    // coordinates stay as PlaceQuad wrote them.
    if (renderer && !renderer->batches.empty()) {
        if (DX_V::PCT* v = renderer->LockBatch(0)) {
            renderer->FillQuadColor(timeline ? timeline->Visibility() : 1.0f, v);
            renderer->UnlockBatch(0);
        }
    }
    const float cycle = timeline ? timeline->CycleLength() : 0.0f;
    // A cycle of zero would be divided by, so it holds the offset at its start. So does a hidden
    // timeline, which makes the text begin its pass anew when it shows again.
    if (cycle > 0.0f && !HiddenTimeline(timing)) {
        // One cycle covers the text's extent plus the window: extent 0.5, window 0.25 and cycle 3
        // give a rate of -0.25, taking the offset from 0.25 to -0.5. It is worked out at every
        // update, so a new picture or quad counts at once.
        rate = -(Extent() + window) / cycle;
        if ((direction.value & 1) != 0)
            rate = -rate;
        offset += step * rate;
    } else {
        RestartOffset();
    }
}

// Shifts along one axis only, and draws no background picture, unlike the base class.
void KR_ScrollingTex::Draw(KR_ABRender&, int&)
{
    if (Vertical())
        DrawText(0.0f, offset);
    else
        DrawText(offset, 0.0f);
}

// ---- KR_TextLink

void KR_TextLink::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_TextLink", kVersion);
    archive->WriteUInt(linkValue.value);
    KR_StaticText::Save(archive);
}

bool KR_TextLink::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(linkValue.value);
    return LoadBaseRecord<KR_StaticText>(archive, *this);
}

bool KR_TextLink::Hidden() const
{
    return HiddenTimeline(timing);
}

// Corners 0 and 3 are taken as the smallest and largest x and y, edges included; with the corners
// the other way round no point would hit.
bool KR_TextLink::HitQuad(int x, int y) const
{
    D3DXVECTOR4 p;
    if (!HitTestPoint(static_cast<float>(x), static_cast<float>(y), p))
        return false;
    const D3DXVECTOR3& a = quad.corners[0].value;
    const D3DXVECTOR3& b = quad.corners[3].value;
    return a.x <= p.x && p.x <= b.x && a.y <= p.y && p.y <= b.y;
}

bool KR_TextLink::OnMouseMove(int x, int y)
{
    // The hidden test comes first, so a link that is not showing neither changes the cursor nor
    // claims the mouse.
    if (Hidden() || !HitQuad(x, y))
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}

// Only answers whether the click belongs to this link; acting on it is left to the caller.
bool KR_TextLink::OnClick(int x, int y)
{
    return !Hidden() && HitQuad(x, y);
}
