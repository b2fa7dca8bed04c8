/*
 * Draws a text picture on a quad in up to three passes, background, shadow and text, and stores
 * the layer's record. CreateDeviceObjects has to run before Render shows anything: it loads the
 * pictures, computes which part of the text picture the quad shows and derives both fades from
 * that window. Picture 0 is the text, 1 goes to the effect as "TextEffect" and 2 is the
 * background. Render picks a fade by the timeline's state, blends it by visibility and uses the
 * result for both shadow and text.
 */
#include "text/ZEL_2DTex.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/lights/LightStates.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "timing/TimeInterval.h"

#include <algorithm>
#include <memory>

TextWindow ComputeTextWindow(float width, float height, const TextureFrames& picture, int vertical, int horizontal)
{
    TextWindow w;
    // In the texture's coordinates; the whole texture without a size.
    w.a = picture.PixelU() > 0.0f ? width * picture.PixelU() : 1.0f;
    w.c = picture.PixelV() > 0.0f ? height * picture.PixelV() : 1.0f;
    // The alignment factors 0, 1 and 2 place the window at the start, middle and end of the spare
    // room. With a width of 256, PixelU 1/512 and uScale 0.75, a is 0.5 and the spare room 0.25,
    // so factor 1 gives e = 0.125. A quad larger than the picture makes the room negative, and
    // factor 1 still centres: a width of 512 gives e = -0.125.
    w.e = (picture.uScale - w.a) * static_cast<float>(horizontal) * 0.5f;
    w.f = (picture.vScale - w.c) * static_cast<float>(vertical) * 0.5f;
    return w;
}

TextFade MakeTextFade(int mode, bool fadingIn, const TextWindow& w, float us, float vs)
{
    TextFade fade;
    // Slides: the side the text comes in from, or leaves to.
    const D3DXVECTOR2 right(w.e + w.a, 0.0f), left(w.e - us, 0.0f);
    // Each shift is just long enough to clear the window. With e 0.125, a 0.5 and us 0.75, moving
    // the picture by 0.625 puts its left edge on the window's right edge, and moving it by -0.625
    // puts its right edge on the window's left edge.
    const D3DXVECTOR2 below(0.0f, w.f + w.c), above(0.0f, w.f - vs);
    switch (mode) {
    case 1:
        fade.alphaFrom = 0.0f;
        break;
    // Modes 2 to 5 keep one direction of travel through both phases: mode 2 enters from the left
    // and leaves to the right, mode 4 enters from below and leaves above.
    case 2:
        fade.shiftFrom = fadingIn ? left : right;
        break;
    case 3:
        fade.shiftFrom = fadingIn ? right : left;
        break;
    case 4:
        fade.shiftFrom = fadingIn ? below : above;
        break;
    case 5:
        fade.shiftFrom = fadingIn ? above : below;
        break;
    // Modes 6 to 8 use position instead of shift and start from the same value for fading in and
    // out.
    case 6:
        fade.positionFrom = D3DXVECTOR2(0.0f, 1.0f);
        break;
    case 7:
        fade.positionFrom = D3DXVECTOR2(1.0f, 0.0f);
        break;
    case 8:
        fade.positionFrom = D3DXVECTOR2(1.0f, 1.0f);
        break;
    default:
        break;
    }
    return fade;
}

TextFadeState FadeAt(const TextFade& fade, float v)
{
    // v = 0 gives the From values and v = 1 the To values. The side a text leaves to is therefore
    // also stored as From, and is reached as v falls to 0.
    TextFadeState s;
    s.alpha = fade.alphaFrom + (fade.alphaTo - fade.alphaFrom) * v;
    s.shift = fade.shiftFrom + (fade.shiftTo - fade.shiftFrom) * v;
    s.position = fade.positionFrom + (fade.positionTo - fade.positionFrom) * v;
    return s;
}

ZEL_2DTex::ZEL_2DTex()
{
    // Alignment factor 1 on both axes centres the text; see ComputeTextWindow.
    params.first.value = 1;
    params.second.value = 1;
    shadow.mode.value = 0;
    shadow.colour.colour.value = 0;
    shadow.colour.transparency.SetValue(50);
    shadow.amount.value = 4;
    ownTimeline = KR_SafePtr<ZEL_Timing>(ZEL_Timing::CreateByName(L"ZEL_RandomTimeLine"));
}

ZEL_2DTex::ZEL_2DTex(const ZEL_2DTex& other) = default;

float ZEL_2DTex::Width() const
{
    // Measured between the diagonal corners 0 and 3, so the result is signed and fits only a quad
    // whose sides follow the axes.
    return rectangle.corners[3].value.x - rectangle.corners[0].value.x;
}

float ZEL_2DTex::Height() const
{
    return rectangle.corners[3].value.y - rectangle.corners[0].value.y;
}

D3DXVECTOR3 ZEL_2DTex::Centre() const
{
    return (rectangle.corners[0].value + rectangle.corners[3].value) * 0.5f;
}

void ZEL_2DTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_2DTex", 1);
    WriteUsedEffectLink(archive, effectLink);
    WriteMediaQuad(archive, rectangle);
    WriteTextLayer(archive, layer1);
    WriteTextLayer(archive, layer2);
    WriteTextLayer(archive, shadow);
    archive->WriteUInt(keptValue.value);
    archive->WriteUInt(shadowDirection.value);
    WriteNamedFileLinkData(archive, textPictures.value);
    archive->WriteInt(fillMode.value);
    WriteNamedFileLinkData(archive, fillPicture.value);
    archive->WriteUInt(fillScale.value);
    archive->WriteUInt(fillSpeed.value);
    WriteColorAlpha(archive, keptColourA);
    WriteColorAlpha(archive, keptColourB);
    archive->WriteUInt(keptAmountA.value);
    archive->WriteUInt(keptAmountB.value);
    archive->WriteInt(fadeInMode.value);
    archive->WriteInt(fadeOutMode.value);
    // A record always carries a timeline: one that could not be read is written as a new random one.
    if (ownTimeline.Get())
        ownTimeline->Save(archive);
    else if (std::unique_ptr<ZEL_Timing> fresh{ZEL_Timing::CreateByName(L"ZEL_RandomTimeLine")})
        fresh->Save(archive);
    ZEL_Text::Save(archive);
}

bool ZEL_2DTex::Load(KR_IOF_Archive& archive, int /*version*/)
{
    ReadFileLink(archive, effectLink);
    ReadMediaQuad(archive, rectangle);
    ReadTextLayer(archive, layer1);
    ReadTextLayer(archive, layer2);
    ReadTextLayer(archive, shadow);
    archive->ReadUInt(keptValue.value);
    archive->ReadUInt(shadowDirection.value);
    // The direction was read as a bare number; ShadowShift works with axisX, which has to be
    // brought up to date here.
    shadowDirection.UpdateVectors();
    ReadNamedFileLinkData(archive, textPictures.value);
    archive->ReadInt(fillMode.value);
    ReadNamedFileLinkData(archive, fillPicture.value);
    ReadSetting(archive, fillScale);
    ReadSetting(archive, fillSpeed);
    ReadColorAlpha(archive, keptColourA);
    ReadColorAlpha(archive, keptColourB);
    archive->ReadUInt(keptAmountA.value);
    archive->ReadUInt(keptAmountB.value);
    archive->ReadInt(fadeInMode.value);
    archive->ReadInt(fadeOutMode.value);
    if (archive.Failed())
        return false;
    // Reached only while the archive is good, so an earlier failure keeps the existing timeline. A
    // null timeline is accepted: CreateDeviceObjects skips it and Save writes a new one.
    ownTimeline = KR_SafePtr<ZEL_Timing>(archive.ReadTiming());
    if (archive.Failed())
        return false;
    return LoadTextBlock(archive);
}

void ZEL_2DTex::CreateDeviceObjects()
{
    KR_DocResManager* document = CurrentDocument();
    effect = document ? document->GetEffect(effectLink.key) : SafeRelease<ID3DXEffect>();
    textGrid.SetGrid(1, 1);
    backgroundGrid.SetGrid(1, 1);
    // The layer's own timeline always fills the random slot, but becomes the current one only when
    // the layer is set to the random kind.
    if (ownTimeline.Get()) {
        timing.perKind[TimelineRandom] = ownTimeline;
        if (timing.Kind() == TimelineRandom)
            timing.current = ownTimeline;
    }
    LoadFillPicture();
    textFrames.clear();
    if (document)
        for (const KR_ImageFileLink& link : textPictures.value.links)
            textFrames.push_back(document->GetImageFrames(link, D3DX_FILTER_NONE));
    if (textFrames.empty())
        return;
    const TextureFrames& text = textFrames[0];
    // The window comes before the fades, because FadeOfMode builds the slide lengths from it. Size
    // or alignment changes take effect only when this runs again.
    window = ComputeTextWindow(Width(), Height(), text, params.first.value, params.second.value);
    textGrid.SetQuadUV(rectangle, window.e, window.f, window.a, window.c);
    if (textFrames.size() > 2)
        backgroundGrid.SetQuad(textFrames[2].uScale, textFrames[2].vScale, rectangle);
    SetupFadeIn();
    SetupFadeOut();
}

void ZEL_2DTex::SetupFadeIn()
{
    fadeIn = FadeOfMode(fadeInMode.value, true);
}

void ZEL_2DTex::SetupFadeOut()
{
    fadeOut = FadeOfMode(fadeOutMode.value, false);
}

TextFade ZEL_2DTex::FadeOfMode(int mode, bool fadingIn) const
{
    // Without a text picture the whole texture counts as used.
    const float us = textFrames.empty() ? 1.0f : textFrames[0].uScale;
    const float vs = textFrames.empty() ? 1.0f : textFrames[0].vScale;
    return MakeTextFade(mode, fadingIn, window, us, vs);
}

void ZEL_2DTex::LoadFillPicture()
{
    fillFrames = TextureFrames();
    KR_DocResManager* document = CurrentDocument();
    // Only a list of exactly one picture is used; with none or several the fill stays empty.
    if (document && fillPicture.value.links.size() == 1)
        fillFrames = document->GetImageFrames(fillPicture.value.links[0], D3DX_FILTER_TRIANGLE);
}

void ZEL_2DTex::Update(float objectTime)
{
    // The clock advances even without a fill picture; the frame is chosen from the accumulated
    // total.
    fillSpeed.Advance(objectTime);
    if (!fillFrames.textures.empty())
        fillFrames.StepForward(fillSpeed.total);
}

IDirect3DTexture9* ZEL_2DTex::TextTexture(std::size_t i) const
{
    // Null for a missing record lets Render ask for pictures 1 and 2 without checking how many
    // were loaded.
    return i < textFrames.size() ? textFrames[i].CurrentTexture() : nullptr;
}

D3DXVECTOR2 ZEL_2DTex::ShadowShift(const D3DXVECTOR2& shift) const
{
    const TextureFrames* text = textFrames.empty() ? nullptr : &textFrames[0];
    const float distance = static_cast<float>(shadow.amount.value);
    const float u = text ? text->PixelU() : 0.0f;
    const float v = text ? text->PixelV() : 0.0f;
    // Turns a distance in picture pixels into texture units, with y negated because v grows
    // downwards. An axisX of (0.6, -0.8), a distance of 5 and pixels of 1/100 add 0.03 and 0.04.
    return D3DXVECTOR2(shift.x + shadowDirection.axisX.x * distance * u,
                       shift.y - shadowDirection.axisX.y * distance * v);
}

D3DXVECTOR2 ZEL_2DTex::FillTextureScale() const
{
    // A cached scale of 0 counts as 1 to avoid dividing by zero. A scale of 2 with a picture 250
    // wide gives 0.5 / 250 = 0.002.
    const float k = 1.0f / (fillScale.cached != 0.0f ? fillScale.cached : 1.0f);
    return D3DXVECTOR2(SafeRatio(k, static_cast<float>(fillFrames.imageWidth)),
                       SafeRatio(k, static_cast<float>(fillFrames.imageHeight)));
}

void ZEL_2DTex::SetWorldViewProjection(const GridMesh& grid)
{
    if (const RenderContext* context = CurrentRenderContext()) {
        D3DXMATRIX world;
        context->ComposeWorld(world, grid.world);
        // D3DX multiplies row vectors, so world comes first and projection last.
        const D3DXMATRIX wvp = world * context->view * context->projection;
        effect->SetMatrix("wvpMatrix", &wvp);
    }
}

void ZEL_2DTex::Render(KR_ABRender& renderer)
{
    ID3DXEffect* e = effect.Get();
    if (!e || textFrames.empty())
        return;
    // The background picture shows even while the text is hidden.
    if (IDirect3DTexture9* background = TextTexture(2)) {
        SetWorldViewProjection(backgroundGrid);
        e->SetTexture("TaxtImg", background);
        e->SetTechnique("Background");
        renderer.DrawIndexedTextured(backgroundGrid, e);
    }
    const ZEL_Timing* timeline = timing.Current();
    const int state = timeline ? timeline->State() : TimelineShown;
    IDirect3DTexture9* text = TextTexture(0);
    if (state == TimelineHidden || !text)
        return;
    // In the shown state neither branch runs and the text is drawn with the default fade.
    TextFadeState fade;
    if (state == TimelineFadingIn)
        fade = FadeAt(fadeIn, timeline->Visibility());
    else if (state == TimelineFadingOut)
        fade = FadeAt(fadeOut, timeline->Visibility());
    e->SetFloat("Fade_Alpha", fade.alpha);

    // Lives to the end of the function, so it spans the shadow and text passes but not the
    // background.
    const ClipPlanesOff clipPlanes;
    SetWorldViewProjection(textGrid);
    e->SetTexture("TaxtImg", text);
    e->SetTexture("TextEffect", TextTexture(1));
    const D3DXVECTOR3 centre = Centre();
    const float position[4] = {fade.position.x, fade.position.y, centre.x, centre.y};
    e->SetFloatArray("fade_pos", position, 4);
    // Drawn before the text, so that the text covers it, on the same grid with a longer shift.
    if (shadow.mode.value != 0) {
        SetEffectColor(e, shadow.colour);
        const D3DXVECTOR2 s = ShadowShift(fade.shift);
        const float shift[4] = {s.x, s.y, 0.0f, 0.0f};
        e->SetFloatArray("Shift", shift, 4);
        e->SetTechnique("Shadow");
        renderer.DrawIndexedTextured(textGrid, e);
    }
    // Set again here because the shadow pass may have left its own colour in the effect.
    SetEffectColor(e, params.font.colour);
    const TextureFrames& frames = textFrames[0];
    // The last two values restate the shift in the quad's units: a shift of 0.375 with a width of
    // 200 and uScale 0.75 gives 100.
    const float shift[4] = {fade.shift.x, fade.shift.y, SafeRatio(fade.shift.x * Width(), frames.uScale),
                            SafeRatio(fade.shift.y * Height(), frames.vScale)};
    e->SetFloatArray("Shift", shift, 4);
    if (fillMode.value == 0) {
        e->SetTechnique("MainColorFill");
    } else {
        const D3DXVECTOR2 scale = FillTextureScale();
        e->SetFloatArray("fill_tex_scale", &scale.x, 2);
        if (!fillFrames.textures.empty())
            e->SetTexture("Filling", fillFrames.CurrentTexture());
        e->SetTechnique("MainTexFill");
    }
    renderer.DrawIndexedTextured(textGrid, e);
}
