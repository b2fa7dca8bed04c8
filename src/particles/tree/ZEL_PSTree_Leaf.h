#pragma once
// The leaf of a particle tree: one textured quad per particle of its geometry, coloured over the particle's
// life, with an optional glow.
#include "archive/links/KR_FileLink3.h"
#include "geometry/ZEL_VGraph.h"
#include "params/ColorParams.h"
#include "params/ColorRampParam.h"
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "particles/tree/ZEL_PSTree_Node.h"
#include "render/ZEL_AlerterTextureSRC.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "render/ZEL_BlurEffect.h"

#include <memory>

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
    // Columns and rows of the texture's atlas (0 counts as 1), and its premultiplied flag (1 x 1 and 0 without a
    // source).
    unsigned int AtlasColumns() const;
    unsigned int AtlasRows() const;
    int Premultiplied() const;
    // The first frames record of the texture, or null.
    const TextureFrames* FirstFrames() const;
    // The current texture of frames record i, or null when there is none.
    IDirect3DTexture9* FrameTexture(std::size_t i) const;
    // columns x aspect of the first frames / rows (1 without frames).
    float CellAspect() const;
    // Whether the glow can be drawn: a glow mode, the blur surface with its targets and effect.
    bool CanDrawGlow() const;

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
    MediaParamT<unsigned int> blurAmount{0u}; // the glow's blur amount
    // The glow's blur targets, made with the device objects only while the glow mode is 1 or more (in the document
    // current then, which remakes them around a device reset); made or dropped again when the glow mode changes.
    std::unique_ptr<ZEL_BlurSurface> blur;

protected:
    // The blur of the glow, the layer's effect set, into the buffer: the glow laid over the picture area.
    void DrawGlow(KR_SpriteArrayT<DX_V::PCT>& buffer, ID3DXEffect* effect, KR_ABRender& renderer);
    // The leaf's quads of the buffer with its blend technique.
    void DrawQuads(KR_SpriteArrayT<DX_V::PCT>& buffer, ID3DXEffect* effect, KR_ABRender& renderer);
    // The triangles of the buffer that draw: its quads within their fill budget (render/FillBudget.h).
    virtual int DrawnTriangles(KR_SpriteArrayT<DX_V::PCT>& buffer) { return buffer.DrawnTriangles(); }
    // Composes the picture for the leaf when it asked for it (the layer asks only with its effect).
    void ComposeWhenNeeded(KR_ABRender& renderer, ID3DXEffect* effect, int* pending);

    SmartCalbackCtrl<ZEL_PSTree_Leaf> textureControl;
    SmartCalbackCtrl<ZEL_PSTree_Leaf> glowControl;

    // The blur targets of a glowing leaf; none without glow.
    void MakeGlowTargets();
    void OnGlowModeChanged();

    // The leaf block's fields after its tag and version, then the node block.
    bool LoadLeafBlock(KR_IOF_Archive& archive, int version);
    void SaveLeafBlock(KR_IOF_Archive& archive);
};
