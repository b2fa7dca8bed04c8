/*
 * Draws a thresholded, coloured cloud picture over a region by filling in the parameters of an
 * effect. Prepare fetches the picture's frames and builds the grid, BuildQuad derives the geometry
 * and the mask mapping from the region's corners, and Draw combines these with the current clock
 * and settings. After the corners change, BuildQuad must run again before the mask mapping fits.
 */
#include "effects/image/KR_CloudFX.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

void NoiseTransformParams::Read(KR_IOF_Archive& archive)
{
    ReadSetting(archive, a);
    ReadSetting(archive, b);
    ReadSetting(archive, c);
    archive->ReadInt(flip.value);
    ReadSetting(archive, fifth);
    ReadSetting(archive, sixth);
}

void NoiseTransformParams::Write(KR_IOF_Archive& archive) const
{
    archive->WriteUInt(a.value);
    archive->WriteUInt(b.value);
    archive->WriteUInt(c.value);
    archive->WriteInt(flip.value);
    archive->WriteUInt(fifth.value);
    archive->WriteUInt(sixth.value);
}

void NoiseTransformParams::Apply(EffectParams& params) const
{
    // The ratios depend on a, which starts at 1 for a stored 0 and then gives 0 here. A stored a
    // of 50 is 2 and a stored b of 4 is 1, which makes the three values 0.5, 1.5 and 1.
    params.SetFloat("PX_Transform", SafeRatio(a.cached - 1.0f, a.cached));
    params.SetFloat("PY_TransformH", SafeRatio(b.cached, a.cached) + 1.0f);
    params.SetFloat("PY_TransformZ", b.cached);
    // The flip changes only the second and fourth components; c goes in negated either way.
    if (flip.value != 0)
        params.SetFloat4("tex_shift", 1.0f, -1.0f, -c.cached, 1.0f);
    else
        params.SetFloat4("tex_shift", 1.0f, 1.0f, -c.cached, 0.0f);
}

KR_CloudFX::KR_CloudFX()
{
    // These replace the factors of the inherited settings and are in place before Load reads any
    // value; a stored scale of 125 then means 1.
    scale.SetScale(0.008f, 0.0f);
    speed.SetScale(0.001f, 0.0f);
}

void KR_CloudFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_CloudFX", 1);
    archive->WriteInt(static_cast<int>(colour1.value));
    archive->WriteInt(static_cast<int>(colour2.value));
    WriteUsedImageLink(archive, cloudImage);
    WriteUsedImageLink(archive, secondImage);
    archive->WriteUInt(threshold.value);
    archive->WriteUInt(density.value);
    noise.Write(archive);
    KR_DirectionBased::Save(archive);
}

bool KR_CloudFX::Load(KR_IOF_Archive& archive, int version)
{
    int stored = 0;
    archive->ReadInt(stored);
    // The colours are stored as signed integers, and the cast back keeps the same bits.
    colour1.value = static_cast<unsigned int>(stored);
    archive->ReadInt(stored);
    colour2.value = static_cast<unsigned int>(stored);
    ReadImageFileLink(archive, cloudImage);
    // Read although it is not drawn, because skipping it would shift all the fields that follow.
    ReadImageFileLink(archive, secondImage);
    ReadSetting(archive, threshold);
    ReadSetting(archive, density);
    noise.Read(archive);
    return KR_DirectionBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_CloudFX::Prepare(IDirect3DTexture9* mask)
{
    // Cleared first, so that no frames of an earlier document remain when there is no current one.
    cloudFrames = PictureTextures();
    if (KR_DocResManager* document = CurrentDocument())
        cloudFrames = document->GetImageTexture(cloudImage);
    KR_FX_Constructor::Prepare(mask);
    // The grid's division has to be set before BuildQuad fills it.
    grid.SetGrid(2, 2);
    BuildQuad();
}

void KR_CloudFX::BuildQuad()
{
    const DesignFrame& design = GetDesignFrame();
    const float w = static_cast<float>(design.designWidth);
    const float h = static_cast<float>(design.designHeight);
    const D3DXVECTOR3* c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = &region.corners[i].value;
    // These fix the corner order: top left, bottom left, top right, bottom right.
    const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float v[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    DX_V::PT corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = DX_V::PT{c[i]->x, c[i]->y, c[i]->z, u[i], v[i]};
    grid.Build(corners[0], corners[1], corners[2], corners[3]);
    // Holds width and left edge over the design width, then height and top edge over the design
    // height. A region from (200, 150) to (600, 450) in an 800 x 600 design gives (0.5, 0.25, 0.5,
    // 0.25), and the whole picture gives (1, 0, 1, 0).
    maskShift = D3DXVECTOR4(SafeRatio(c[2]->x - c[0]->x, w), SafeRatio(c[0]->x, w), SafeRatio(c[3]->y - c[2]->y, h),
                            SafeRatio(c[0]->y, h));
}

void KR_CloudFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetTexture("Mask", maskTexture.Get());
    // "Background" receives the cloud picture here, not the picture beneath the layer.
    params.SetTexture("Background", cloudFrames.CurrentTexture());
    const float s = scale.cached;
    // The aspect goes into x only; an aspect of 1.5 with s = 0.5 gives (3, 2).
    params.SetFloat2("Scale", SafeRatio(PictureAspect(renderer), s), SafeRatio(1.0f, s));
    const float t = speed.total;
    // Negated because a picture moves forwards when its sampling coordinates move backwards.
    params.SetFloat2("Velocity", -direction.x * t, -direction.y * t);
    params.SetFloat("Threshold", threshold.cached);
    params.SetFloat("Density", density.cached);
    const D3DXVECTOR3 k1 = ColourVector(colour1.value);
    const D3DXVECTOR3 k2 = ColourVector(colour2.value);
    params.SetFloat3("ColorK1", k1.x, k1.y, k1.z);
    params.SetFloat3("ColorK2", k2.x, k2.y, k2.z);
    params.SetFloats("mask_tex_shift", &maskShift.x, 4);
    noise.Apply(params);
    // Comes last, since the draw uses the parameters set above.
    DrawByMode(params, renderer);
}
