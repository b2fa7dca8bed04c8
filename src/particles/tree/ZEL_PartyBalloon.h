#pragma once
// A leaf whose quads blend up to three pictures of its texture source: the balloon itself and two light maps
// with opacities of their own.
#include "params/UINTSclaleTo.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"

class ZEL_PartyBalloon : public ZEL_PSTree_Leaf {
public:
    using ZEL_PSTree_Leaf::ZEL_PSTree_Leaf;

    // The "ZEL_PartyBalloon" block (version 1), then the whole leaf record.
    void Save(KR_IOF_Archive& archive) override;
    // Both opacities and the leaf record; the version is not looked at.
    bool Load(KR_IOF_Archive& archive, int version);
    // Composes the picture when it asked for it (glow mode 2), then the quads with "PartyBalloon"; no glow.
    void Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending) override;

    // "LightMapsOpacity": the balloon's weight 1, then both light-map opacities.
    void LightMapWeights(float out[3]) const;

    UINTSclaleTo<float> firstLightMap{0, 0.01f, 0.0f};
    UINTSclaleTo<float> secondLightMap{0, 0.01f, 0.0f};
};
