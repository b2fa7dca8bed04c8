/*
 * Draws animated flames by sending an effect two colours, two pictures and scroll offsets that
 * grow with the inherited clock. Prepare has to come before a draw, because it fetches the effect
 * and pictures and builds the grid. Draw covers the effect's own grid and AsEffect a mesh of the
 * caller; both get their matrices, pictures and offsets from SetMatrices.
 */
#include "effects/image/KR_FireFX.h"

#include "archive/document/DesignFrame.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/lights/LightStates.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"

KR_FireFX::KR_FireFX()
{
    effectLink = KR_HLSLEffectFile(92, kCommonResources);
    // A value of 50 at scale 0.02 gives speed 1.
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(50);
}

void KR_FireFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FireFX", 3);
    archive->WriteInt(static_cast<int>(colourA.value));
    archive->WriteInt(static_cast<int>(colourB.value));
    archive->WriteInt(spareValue.value);
    WriteUsedImageLink(archive, patternImage);
    WriteUsedImageLink(archive, noiseImage);
    archive->WriteUInt(density.value);
    archive->WriteUInt(brightness.value);
    archive->WriteUInt(patternWidth.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_FireFX::Load(KR_IOF_Archive& archive, int version)
{
    if (version >= 2) {
        if (version == 2)
            ReadMediaQuad(archive, region);
        ReadColor(archive, colourA);
        ReadColor(archive, colourB);
        archive->ReadInt(spareValue.value);
        ReadImageFileLink(archive, patternImage);
        ReadImageFileLink(archive, noiseImage);
        if (version == 2)
            archive->ReadInt(optionValue.value);
        ReadSetting(archive, density);
        ReadSetting(archive, brightness);
        ReadSetting(archive, patternWidth);
    }
    // Read last, so whatever the base record stores replaces what a version 2 block gave above.
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FireFX::Prepare(IDirect3DTexture9* mask)
{
    KR_FX_Constructor::Prepare(mask);
    patternTexture = CurrentFrameTexture(patternImage);
    noiseTexture = CurrentFrameTexture(noiseImage);
    // The grid gets its size before BuildQuad fills it.
    grid.SetGrid(8, 8);
    BuildQuad();
}

void KR_FireFX::BuildQuad()
{
    // A pattern width of 50 is cached as 0.5, so s is 2 and the pattern repeats twice. Corners 0
    // and 1 are the left edge, 2 and 3 the right.
    const float s = PatternRepeat();
    const float u[4] = {0.0f, 0.0f, s, s};
    const float v[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    DX_V::PT corners[4];
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3& c = region.corners[i].value;
        corners[i] = DX_V::PT{c.x, c.y, c.z, u[i], v[i]};
    }
    grid.Build(corners[0], corners[1], corners[2], corners[3]);
}

void KR_FireFX::SetMatrices(EffectParams& params, const KR_Frame& mesh)
{
    // Without a render context the matrices stay as they were; pictures and offsets are still
    // sent.
    if (const RenderContext* context = CurrentRenderContext()) {
        D3DXMATRIX world;
        context->ComposeWorld(world, mesh.world);
        const D3DXMATRIX worldViewProj = world * context->view * context->projection;
        const D3DXMATRIX viewProj = context->areaView * context->projection;
        params.SetMatrix("WorldViewProj", worldViewProj);
        params.SetMatrix("ViewProj", viewProj);
    }
    params.SetTexture("Noise", noiseTexture.Get());
    params.SetTexture("Pattern", patternTexture.Get());
    const float t = speed.total;
    params.SetFloat2("c11", 0.0f, 1.3f * t);
    params.SetFloat2("c12", 0.0f, 2.1f * t);
    params.SetFloat2("c13", 0.0f, 2.3f * t);
}

void KR_FireFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    const ClipPlanesOff clipPlanes;
    SetMatrices(params, grid);
    const D3DXVECTOR3 a = ColourVector(colourA.value);
    const D3DXVECTOR3 b = ColourVector(colourB.value);
    // Sent as a base and a difference: the default yellow over red gives (1, 0, 0) and (0, 1, 0).
    // Components of the difference can be negative.
    params.SetFloat3("ColorK1", b.x, b.y, b.z);
    params.SetFloat3("ColorK2", a.x - b.x, a.y - b.y, a.z - b.z);
    const DesignFrame& design = GetDesignFrame();
    params.SetFloat2("bg_scale_factor", SafeRatio(1.0f, static_cast<float>(design.designWidth)),
                     SafeRatio(1.0f, static_cast<float>(design.designHeight)));
    params.SetTexture("Mask", maskTexture.Get());
    params.SetTexture("Background", renderer.GetComposedTexture());
    const float v = Visibility();
    // Visibility counts twice here: brightness 15 is 0.3, and at visibility 0.5 it drops to 0.075.
    params.SetFloat("Brightness", brightness.cached * v * v);
    // Fades towards -1, the density of a stored 0: the default 0 becomes -0.5 at visibility 0.5.
    params.SetFloat("Density", v * (density.cached + 1.0f) - 1.0f);
    params.SetTechnique("Main");
    renderer.DrawIndexedTextured(grid, params.Effect());
}

// Colours, brightness, density and mask are not sent here, so the caller has to set them on
// params.
void KR_FireFX::AsEffect(EffectParams& params, KR_ABRender& renderer, KR_SimpleMesh<DX_V::PT>& mesh)
{
    const ClipPlanesOff clipPlanes;
    SetMatrices(params, mesh);
    params.SetTechnique("AsEffect");
    renderer.DrawTextured(mesh, params.Effect());
}
