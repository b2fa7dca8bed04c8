#pragma once
// The leaf of a particle tree: one textured quad per particle of its geometry, coloured over the particle's
// life, with an optional glow.
#include "archive/KR_FileLink3.h"
#include "geometry/ZEL_VGraph.h"
#include "params/ColorParams.h"
#include "params/ColorRampParam.h"
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "particles/tree/ZEL_PSTree_Node.h"
#include "render/ZEL_AlerterTextureSRC.h"
#include "render/ZEL_BlurEffect.h"

class ZEL_PSTree_Leaf : public ZEL_PSTree_Node {
public:
    explicit ZEL_PSTree_Leaf(const ZEL_PtclSys_GeometryHandle& geometry_ = ZEL_PtclSys_GeometryHandle());

    // The "ZEL_PSTree_Leaf" block (version 5), then the node block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The texture's frames from the current document and the geometry's atlas grid.
    virtual void OnTextureChanged();
    int NeedsComposedPicture() override;
    // The geometry's children of the parent, each coloured by the leaf's colour block; not handed on.
    void SpawnForParent(const TreeParticleHandle& parent) override;
    int Update(float dt, const TreeParticleList& parents) override;
    void FillVertices(ZEL_PtclSys_Mesh& mesh, int& index) override;
    void Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending) override;
    void CreateDeviceObjects() override;

    // The blend technique of a blend mode (1 additive, anything else normal) and premultiplied flag (not 0: set).
    static const char* BlendTechnique(int blendMode, int premultiplied);
    // Columns and rows of the texture's atlas, and its premultiplied flag (1 x 1 and 0 without a source).
    unsigned int AtlasColumns() const;
    unsigned int AtlasRows() const;
    int Premultiplied() const;

    KR_HLSLEffectFile effectLink{202, L"common_res.dll"};
    ZEL_AlerterTextureSRC texture;
    MediaParamT<int> flipV{0};
    MediaParamT<int> flipU{0};
    MediaParamT<unsigned int> size{0};
    ColorRampParam colour;
    MediaParamT<int> blendMode{0};
    MediaParamT<int> glowMode{0};
    SmartCOLORREF glowColour{0};
    UINTSclaleTo<float> glowBrightness{0, 0.02f, 0.0f};
    MediaParamT<int> blurPasses{0};
    ZEL_JitterParam width{100, 0};
    ZEL_CustomGraph widthGraph;
    MediaDirection direction{0};
    UINTSclaleTo<float> pivotX{50, 0.01f, -0.5f};
    UINTSclaleTo<float> pivotY{50, 0.01f, -0.5f};
    ZEL_BlurSurface blur;

protected:
    // The leaf block's fields after its tag and version, then the node block.
    bool LoadLeafBlock(KR_IOF_Archive& archive, int version);
    void SaveLeafBlock(KR_IOF_Archive& archive);
};
