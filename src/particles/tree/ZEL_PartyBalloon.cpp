/*
 * Stores and draws a leaf whose quads mix three textures in a single technique. Draw composes the
 * picture if required, picks the buffer that the leaf's filling step prepared under the same
 * running index, then passes textures and weights to the effect before drawing.
 */
#include "particles/tree/ZEL_PartyBalloon.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PartsRecords.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "render/KR_ABRender.h"

void ZEL_PartyBalloon::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PartyBalloon", 1);
    archive->WriteUInt(firstLightMap.value);
    archive->WriteUInt(secondLightMap.value);
    SaveLeafBlock(archive);
}

bool ZEL_PartyBalloon::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, firstLightMap);
    ReadSetting(archive, secondLightMap);
    return LoadLeafBlock(archive, archive.ReadBaseBlockHeader());
}

void ZEL_PartyBalloon::LightMapWeights(float out[3]) const
{
    // The first picture has full weight; the order must match Texture0 to Texture2 in Draw.
    out[0] = 1.0f;
    out[1] = firstLightMap.cached;
    out[2] = secondLightMap.cached;
}

void ZEL_PartyBalloon::Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer,
                            int* pending)
{
    // Asked for by the leaf's answer for glow mode 2: without composing, the slide's pass would never end.
    ComposeWhenNeeded(renderer, effect, pending);
    // The index moves on before the test, so a missing effect or buffer does not shift the nodes
    // that follow.
    ZEL_PtclSys_Mesh::Buffer* buffer = mesh.BufferAt(index++);
    if (!buffer || !effect)
        return;
    static const char* const kTextures[3] = {"Texture0", "Texture1", "Texture2"};
    for (std::size_t i = 0; i < 3; ++i)
        effect->SetTexture(kTextures[i], FrameTexture(i));
    float weights[3];
    LightMapWeights(weights);
    effect->SetFloatArray("LightMapsOpacity", weights, 3);
    renderer.DrawWithTechnique(*buffer, effect, "PartyBalloon", DrawnTriangles(*buffer));
}
