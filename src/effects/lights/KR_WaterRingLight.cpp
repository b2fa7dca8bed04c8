/*
 * Shows the picture, or the whole composed scene, through a rippling water surface with specular
 * highlights from one directional light. Update lets drops fall at the set rate and advances the
 * surface, and DrawWater draws it with a given texture, scaled to the picture's size. With
 * wholeScene at 1, RenderBackground draws the plain picture and DrawBorders later puts the water
 * over the finished scene; otherwise the water is drawn as the background and the layers lie on it
 * undisturbed. Lighting and specular are device-wide states, so they are switched on around the
 * water and off for everything else.
 */
#include "effects/lights/KR_WaterRingLight.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/lights/LightStates.h"
#include "render/D3DUtils.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <cmath>

namespace {

constexpr float kWaterHeight = 30.0f;

void SetLighting(bool on)
{
    if (CurrentDevice)
        CurrentDevice->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
}

// Specular goes along with lighting here, unlike in SetLighting, because the water's highlights
// need both.
void SetLitStates(bool on)
{
    if (!CurrentDevice)
        return;
    CurrentDevice->SetRenderState(D3DRS_LIGHTING, on ? TRUE : FALSE);
    CurrentDevice->SetRenderState(D3DRS_SPECULARENABLE, on ? TRUE : FALSE);
}

// Uses the device without a test, so callers check it first. In stage 0 the CURRENT argument means
// the vertex's diffuse colour, as there is no earlier stage.
void SetStage(DWORD stage, DWORD colourOp, DWORD alphaOp)
{
    IDirect3DDevice9* d = CurrentDevice;
    d->SetTextureStageState(stage, D3DTSS_COLOROP, colourOp);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
}

} // namespace

// Turns the whole-number parameters into the surface's factors. A wave speed of 50 gives a step of
// 2, and a drop strength of 100 gives 0.8, while 0 still leaves 0.1.
WaterFactors WaterFactorsFor(unsigned waveSpeed, unsigned rowDensity, unsigned gridDensity, unsigned dropStrength,
                             unsigned calmness, unsigned refractionDepth)
{
    auto f = [](unsigned v) { return static_cast<float>(static_cast<double>(v)); };
    WaterFactors factors;
    factors.step = f(waveSpeed) * 0.02f + 1.0f;
    factors.rowFactor = f(rowDensity) * 0.01f + 1.0f;
    factors.density = f(gridDensity) * 0.01f + 1.0f;
    factors.drop = f(dropStrength) * 0.01f * 0.7f + 0.1f;
    // Two slopes that meet at 50, the upper one finer because small changes near 1 matter most:
    // calmness 25 gives 0.945, 50 gives 0.99 and 100 gives 0.999. The subtraction is made only
    // from 50 up, so the unsigned value cannot wrap.
    factors.damping = calmness < 50 ? f(calmness) * 0.09f * 0.02f + 0.9f : f(calmness - 50) * 0.009f * 0.02f + 0.99f;
    factors.refraction = f(refractionDepth) * 0.01f;
    return factors;
}

KR_WaterRingLight::KR_WaterRingLight(WaterSurface::RandomSource random) : surface(random) {}

// The field order is shared with Load, including the order inside both lists.
void KR_WaterRingLight::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_WaterRingLight", 2);
    for (const MediaParamT<unsigned int>* p :
         {&waveSpeed, &rowDensity, &gridDensity, &dropStrength, &calmness, &refractionDepth})
        archive->WriteUInt(p->value);
    for (const UINTSclaleTo<float>* p : {&dropRate, &specularIntensity, &specularPower})
        archive->WriteUInt(p->value);
    archive->WriteInt(wholeScene.value);
    KR_2D_Light::Save(archive);
}

bool KR_WaterRingLight::Load(KR_IOF_Archive& archive, int version)
{
    // A version 1 record holds only the scene flag ahead of the base block, so the other
    // parameters keep their present values.
    if (version > 1) {
        for (MediaParamT<unsigned int>* p :
             {&waveSpeed, &rowDensity, &gridDensity, &dropStrength, &calmness, &refractionDepth})
            archive->ReadUInt(p->value);
        for (UINTSclaleTo<float>* p : {&dropRate, &specularIntensity, &specularPower}) {
            unsigned int v = 0;
            archive->ReadUInt(v);
            // SetValue rather than a plain store, as the drawing code and Update read the cached,
            // scaled value.
            p->SetValue(v);
        }
    }
    archive->ReadInt(wholeScene.value);
    return KR_2D_Light::Load(archive, archive.ReadBaseBlockHeader());
}

// ---- layers' services: the water's lighting stays off for them

void KR_WaterRingLight::DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, int firstQuad,
                                         int quadCount)
{
    SetLighting(false);
    KR_2D_Light::DrawIndexedRange(mesh, effect, firstQuad, quadCount);
    SetLighting(true);
}

void KR_WaterRingLight::DrawFrameTree(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture, bool twoSided,
                                      const std::vector<KR_Frame*>& frames)
{
    SetLighting(false);
    KR_2D_Light::DrawFrameTree(mesh, texture, twoSided, frames);
    SetLighting(true);
}

void KR_WaterRingLight::DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                                        IDirect3DTexture9* secondTexture, int blendMode, int spriteCount)
{
    SetLighting(false);
    KR_2D_Light::DrawSpriteArray(geometry, frameTexture, secondTexture, blendMode, spriteCount);
    SetLighting(true);
}

void KR_WaterRingLight::DrawTwoSided(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture)
{
    SetLighting(false);
    KR_2D_Light::DrawTwoSided(mesh, texture);
    SetLighting(true);
}

void KR_WaterRingLight::DrawColorQuad(ScreenQuad* quad)
{
    // Blending is turned off again after the base's draw, so that the next draw starts opaque.
    KR_2D_Light::DrawColorQuad(quad);
    if (CurrentDevice)
        CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// Draws the picture opaque, with the texture alone and no depth test. The states are set again
// afterwards so that they hold whatever the base's draw left behind.
void KR_WaterRingLight::DrawTexturedQuad(TexturedScreenQuad& quad)
{
    if (!CurrentDevice)
        return;
    CurrentDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    KR_2D_Light::DrawTexturedQuad(quad);
    CurrentDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// ---- device resources

void KR_WaterRingLight::ApplyFactors()
{
    const WaterFactors f = WaterFactorsFor(waveSpeed.value, rowDensity.value, gridDensity.value, dropStrength.value,
                                           calmness.value, refractionDepth.value);
    surface.stepFactor = f.step;
    surface.dropStrength = f.drop;
    surface.damping = f.damping;
    surface.refractionDepth = f.refraction;
}

void KR_WaterRingLight::NewWater()
{
    const WaterFactors f = WaterFactorsFor(waveSpeed.value, rowDensity.value, gridDensity.value, dropStrength.value,
                                           calmness.value, refractionDepth.value);
    // The water has the picture's shape: 30 high and 30 / aspect wide (a picture without size is square).
    const float aspect = pictureQuad.picture.aspect > 0 ? pictureQuad.picture.aspect : 1.0f;
    // An aspect of 0.75, as for 800 x 600, gives a surface 40 wide and 30 high.
    surface.SetGrid(kWaterHeight / aspect, kWaterHeight, f.rowFactor, f.density);
    // A first drop, so that there is movement before the timed drops of Update begin.
    surface.Drop();
}

void KR_WaterRingLight::SetMaterial() const
{
    if (!CurrentDevice)
        return;
    D3DMATERIAL9 material = {};
    // Black diffuse: the light adds nothing but the highlight, which comes on top of the texture
    // colour.
    material.Diffuse = D3DXCOLOR(0, 0, 0, 1);
    const float s = specularIntensity.cached;
    material.Specular = D3DXCOLOR(s, s, s, 0);
    material.Power = specularPower.cached;
    CurrentDevice->SetMaterial(&material);
}

// The base comes first because NewWater takes its proportions from the picture.
void KR_WaterRingLight::CreateDeviceResources()
{
    KR_2D_Light::CreateDeviceResources();
    WaterSurface::BuildRefractionTable();
    ApplyFactors();
    NewWater();
    SetMaterial();
}

// A Direct3D 9 reset puts render, texture and light states back to their defaults, so everything
// the water relies on is set here again. The water itself starts over as well, losing its present
// ripples.
void KR_WaterRingLight::ResetDeviceResources()
{
    if (IDirect3DDevice9* d = CurrentDevice) {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DXCOLOR(1, 1, 1, 1);
        light.Specular = D3DXCOLOR(1, 1, 1, 0);
        light.Direction = D3DXVECTOR3(0.5f, 1.0f, -1.0f);
        d->SetLight(0, &light);
        d->LightEnable(0, TRUE);
        SetMaterial();
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        // The world matrix scales the surface up to picture pixels and the normals with it;
        // without this the highlights would depend on the picture's size.
        d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        // WaterWorld swaps two axes, which reverses the triangles' winding, so no side may be
        // culled.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        SetStage(0, D3DTOP_SELECTARG1, D3DTOP_DISABLE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        SetStage(1, D3DTOP_DISABLE, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // Coordinates bent past the picture's edge read its mirror image instead of wrapping to
        // the opposite side.
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    }
    NewWater();
    SetViewRect(viewRect);
    if (KR_DocResManager* document = CurrentDocument())
        document->ResetDeviceResources();
    // The off-screen targets (three times the back buffer) are made by the first pass that needs them.
}

void KR_WaterRingLight::ReleaseDeviceResources()
{
    KR_2D_Light::ReleaseDeviceResources();
    surface.ReleaseBuffers();
}

// ---- frame

void KR_WaterRingLight::Update(float time)
{
    camera.Update(time);
    // When the time jumps back, the mark follows it; otherwise no drop would fall until the old
    // time was reached again.
    if (time < lastDropTime)
        lastDropTime = time;
    const float perSecond = dropRate.cached;
    // A rate of 2 lets a drop fall once more than 0.5 s have passed, and 0 means no timed drops.
    // At most one falls per call, and drops missed in a long gap are not made up for.
    if (perSecond > 0 && time - lastDropTime > 1.0f / perSecond) {
        surface.Drop();
        lastDropTime = time;
    }
    // One step per call, with no time handed over. It follows the drop, so a new drop takes part
    // in the same step.
    surface.Step(dropLight);
}

D3DXMATRIX KR_WaterRingLight::WaterWorld() const
{
    // (x, h, z) -> picture pixels (x across, z down); heights become depth, which the 2D projection ignores.
    const float w = static_cast<float>(pictureQuad.picture.width);
    const float h = static_cast<float>(pictureQuad.picture.height);
    // For a picture of 800 x 600 and a surface of 40 x 30 both scales are 20: the corner (-20, h,
    // -15) lands on pixel (0, 0) and (20, h, 15) on (800, 600).
    const float sx = w / surface.width, sz = h / surface.height;
    return D3DXMATRIX(sx, 0, 0, 0, //
                      0, 0, 1, 0,  //
                      0, sz, 0, 0, //
                      w * 0.5f, h * 0.5f, 0, 1);
}

// Draws nothing without a texture. The caller chooses the lighting; this only selects the plain
// texture, so any light shows as specular alone. The clip planes are off for the water and put
// back afterwards for later draws.
void KR_WaterRingLight::DrawWater(IDirect3DTexture9* texture)
{
    RenderContext* context = CurrentRenderContext();
    if (!CurrentDevice || !context || !texture)
        return;
    IDirect3DDevice9* d = CurrentDevice;
    const DWORD clipPlanes = ClipPlaneEnableState();
    SetClipPlaneEnableState(0);
    SetStage(0, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1);
    D3DXMATRIX world;
    context->ComposeWorld(world, WaterWorld());
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &context->view);
    d->SetTransform(D3DTS_PROJECTION, &context->projection);
    d->SetTexture(0, texture);
    surface.Draw();
    SetClipPlaneEnableState(clipPlanes);
}

void KR_WaterRingLight::RenderBackground()
{
    SetLitStates(true);
    if (wholeScene.value == 1) {
        // The picture goes in unlit, since the highlights are added when the composed scene is
        // drawn as water.
        SetLitStates(false);
        if (CurrentDevice)
            SetStage(0, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1);
        KR_2D_Light::RenderBackground();
    } else {
        if (CurrentDevice)
            CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        DrawWater(pictureQuad.drawTexture.Get());
    }
    SetLitStates(false);
}

// Only the whole-scene mode has an off-screen pass to end here. The borders are drawn last and
// unlit, so the water cannot cover or tint them.
void KR_WaterRingLight::DrawBorders()
{
    SetLitStates(true);
    if (wholeScene.value == 1) {
        // Borrowed from the target set; it stays alive until the next pass.
        IDirect3DTexture9* composed = EndOffscreen(true);
        // Calm water shows the composed target at its texel centres, as it shows the picture.
        SampleTexelCentres(0, OffscreenTarget(composed));
        DrawWater(composed);
        ResetTexelCentres(0);
    }
    SetLitStates(false);
    if (RenderContext* context = CurrentRenderContext())
        context->DrawBorders();
}

void KR_WaterRingLight::SetViewRect(const QuadRect& rect)
{
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones; the former rectangle then stays in force.
    if (!(rect.Width() > 0) || !(rect.Height() > 0))
        return;
    KR_2D_Light::SetViewRect(rect);
}

// Goes straight to the base's SetViewRect, so the size test above does not apply here.
void KR_WaterRingLight::ApplyView(int position)
{
    camera.ApplyView(viewRect, pictureQuad.picture, position, false);
    KR_2D_Light::SetViewRect(viewRect);
}

// Only the view changes. The surface depends on the picture's shape and not on its placement, so
// the ripples carry on.
void KR_WaterRingLight::SetPictureMode(int position)
{
    picturePosition = position;
    ApplyView(position);
}

// Without a render context no rectangle is added, yet the result is still true.
bool KR_WaterRingLight::GetBounds(std::vector<FloatRect>& bounds)
{
    if (const RenderContext* context = CurrentRenderContext())
        bounds.push_back(FloatRect{0, 0, context->pictureWidth, context->pictureHeight});
    return true;
}
