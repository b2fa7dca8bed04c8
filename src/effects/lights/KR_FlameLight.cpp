/*
 * Draws a fire over the lower part of a scene's background and, when the heat switch is 1, redraws
 * the finished slide through a distortion effect. CreateDeviceResources builds both quads at a
 * nominal 800 x 600, and OnPictureChanged then fits them to the real picture. Update advances the
 * clocks, RenderBackground draws the fire before the layers come, and DrawBorders runs the heat
 * pass over the composed picture. Save and Load share one fixed field order, so a change in one
 * needs the same change in the other.
 */
#include "effects/lights/KR_FlameLight.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/MathHelpers.h"
#include "render/RenderGlobals.h"

namespace
{
// A four-vertex strip with the given vertices, made afresh.
void MakeQuad(KR_SimpleMesh<DX_V::PT>& mesh, const DX_V::PT (&vertices)[4])
{
    mesh.ReleaseVertexBuffer();
    mesh.CreateVertices(4);
    mesh.primitiveType = D3DPT_TRIANGLESTRIP;
    mesh.primitiveCount = mesh.vertexBuffer ? 2 : 0;
    if (DX_V::PT* v = mesh.LockVertices()) {
        for (int i = 0; i < 4; ++i)
            v[i] = vertices[i];
        mesh.UnlockVertices();
    }
}

// New positions for the quad's vertices; the texture coordinates stay.
void MoveQuad(KR_SimpleMesh<DX_V::PT>& mesh, const D3DXVECTOR3 (&positions)[4])
{
    // A mesh that does not have its four vertices yet is left alone, so a layout that comes before
    // the quad is made does nothing.
    if (mesh.vertexCount < 4)
        return;
    if (DX_V::PT* v = mesh.LockVertices()) {
        for (int i = 0; i < 4; ++i) {
            v[i].x = positions[i].x;
            v[i].y = positions[i].y;
            v[i].z = positions[i].z;
        }
        mesh.UnlockVertices();
    }
}
}

bool FlameHeatPass::CreateDeviceResources()
{
    MakeQuad(quad, {{0, 600, 0, 0, 1}, {0, 0, 0, 0, 0}, {800, 600, 0, 1, 1}, {800, 0, 0, 1, 0}});
    bumpTexture = CurrentFrameTexture(bumpImage);
    effect.Release();
    if (KR_DocResManager* document = CurrentDocument())
        effect = document->GetEffect(effectLink);
    return effect.Get() != nullptr;
}

void FlameHeatPass::SetPictureSize(float w, float h)
{
    MoveQuad(quad, {{0, h, 0}, {0, 0, 0}, {w, h, 0}, {w, 0, 0}});
    // A picture of 800 x 600 gives 0.75; 1.0 is the fallback for a width of zero.
    aspect = SafeRatio(h, w, 1.0f);
}

void FlameHeatPass::Step(float time)
{
    if (!effect)
        return;
    heatSpeed.Advance(time);
    D3DXEffectParams params(effect.Get());
    SendValues(params);
}

void FlameHeatPass::SendValues(EffectParams& params) const
{
    // Parameters are found by name, so this spelling has to match the one in the effect.
    params.SetFloat("stenght", strength.cached * 0.05f);
    const float t = heatSpeed.total;
    params.SetFloat2("Offset", t, -t);
    // The second component carries the aspect: a cached scale of 0.2 on an 800 x 600 picture sends
    // (0.2, 0.15).
    params.SetFloat2("bump_scale", bumpScale.cached, aspect * bumpScale.cached);
}

void FlameHeatPass::Draw(KR_ABRender& renderer, IDirect3DTexture9* composed)
{
    if (!effect || !composed)
        return;
    effect->SetTexture("Background", composed);
    effect->SetTexture("Bumpmap", bumpTexture.Get());
    effect->SetTechnique("BumpmapDistortLow2");
    renderer.DrawTextured(quad, effect.Get());
}

KR_FlameLight::KR_FlameLight() : fire(std::make_unique<KR_FireFX>())
{
    // These pictures belong to the initial fire object only: Load swaps in a whole new object for
    // a version 2 record that reads well.
    fire->patternImage = KR_ImageFileLink(KR_FileLink3(7, kCommonResources).key);
    fire->noiseImage = KR_ImageFileLink(KR_FileLink3(8, kCommonResources).key);
}

void KR_FlameLight::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FlameLight", 2);
    archive->WriteInt(fireOn.value);
    archive->WriteInt(heatOn.value);
    archive->WriteUInt(flameHeight.value);
    WriteUsedImageLink(archive, heat.bumpImage);
    WriteUsedEffectLink(archive, heat.effectLink);
    archive->WriteUInt(heat.heatSpeed.value);
    archive->WriteUInt(heat.strength.value);
    archive->WriteUInt(heat.bumpScale.value);
    fire->Save(archive);
    KR_2D_Light::Save(archive);
}

bool KR_FlameLight::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadInt(fireOn.value);
    archive->ReadInt(heatOn.value);
    archive->ReadUInt(flameHeight.value);
    // Version 1 kept the fire's speed at this very place, before the heat pass's links, so it has
    // to be read here to keep the rest aligned.
    if (version < 2)
        ReadSetting(archive, fire->speed);
    ReadImageFileLink(archive, heat.bumpImage);
    ReadFileLink(archive, heat.effectLink);
    ReadSetting(archive, heat.heatSpeed);
    ReadSetting(archive, heat.strength);
    ReadSetting(archive, heat.bumpScale);
    if (version >= 2) {
        const int fireVersion = archive.ReadBaseBlockHeader();
        // The record goes into a fresh object first; after a failed read the current fire stays
        // whole instead of half overwritten.
        auto read = std::make_unique<KR_FireFX>();
        read->Load(archive, fireVersion);
        if (!archive.Failed())
            fire = std::move(read);
    } else {
        KR_ImageFileLink dropped;
        ReadImageFileLink(archive, dropped);
        ReadImageFileLink(archive, dropped);
    }
    return KR_2D_Light::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FlameLight::CreateDeviceResources()
{
    KR_2D_Light::CreateDeviceResources();
    // The texture stops at 0.95, which leaves the lowest 5 % of the fire's picture undrawn.
    MakeQuad(fireQuad, {{0, 0, 0, 0, 0}, {800, 0, 0, 1, 0}, {0, 600, 0, 0, 0.95f}, {800, 600, 0, 1, 0.95f}});
    if (!heat.CreateDeviceResources())
        heatOn.SetValue(0);
    OnPictureChanged();
    fire->Prepare(nullptr);
}

void KR_FlameLight::ResetDeviceResources()
{
    KR_2D_Light::ResetDeviceResources();
    IDirect3DDevice9* d = CurrentDevice;
    if (!d)
        return;
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DXMATRIX identity;
    d->SetTransform(D3DTS_WORLD, D3DXMatrixIdentity(&identity));
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (DWORD sampler = 0; sampler < 4; ++sampler) {
        d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

void KR_FlameLight::ReleaseDeviceResources()
{
    // An effect holds a reference to a texture it was given, so the link is cut before the base's
    // release.
    if (heat.effect)
        heat.effect->SetTexture("Background", nullptr);
    KR_2D_Light::ReleaseDeviceResources();
}

void KR_FlameLight::Update(float time)
{
    fire->Step(time);
    KR_2D_Light::Update(time);
    heat.Step(time);
}

void KR_FlameLight::RenderBackground()
{
    KR_2D_Light::RenderBackground();
    if (fireOn.value != 0 && fire->CanDraw()) {
        D3DXEffectParams params(fire->effect.Get());
        fire->AsEffect(params, *this, fireQuad);
    }
}

void KR_FlameLight::DrawBorders()
{
    // The same test as NeedsOffscreen, so the composed picture is asked for only when the slide
    // was drawn off-screen.
    if (heatOn.value == 1)
        heat.Draw(*this, TakeComposedPicture());
    if (CurrentDevice)
        CurrentDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    KR_2D_Light::DrawBorders();
    if (CurrentDevice)
        CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

bool KR_FlameLight::GetBounds(std::vector<FloatRect>& bounds)
{
    const RenderContext* context = CurrentRenderContext();
    bounds.push_back(FloatRect{0.0f, 0.0f, context ? context->pictureWidth : 0.0f,
                               context ? context->pictureHeight : 0.0f});
    return false;
}

void KR_FlameLight::OnPictureChanged()
{
    KR_2D_Light::OnPictureChanged();
    const float w = static_cast<float>(pictureQuad.picture.width);
    const float h = static_cast<float>(pictureQuad.picture.height);
    heat.SetPictureSize(w, h);
    // The quad is always 0.65 of the picture height tall and only slides down. For a height of
    // 600, a setting of 0 spans 210 to 600 and a setting of 20 gives c = 660, spanning 270 to 660,
    // so the lowest 60 pixels fall below the picture.
    const float c = (1.0f + 0.005f * static_cast<float>(flameHeight.value)) * h;
    const float b = -0.65f * h;
    MoveQuad(fireQuad, {{0, c + b, 0}, {w, c + b, 0}, {0, c, 0}, {w, c, 0}});
}
