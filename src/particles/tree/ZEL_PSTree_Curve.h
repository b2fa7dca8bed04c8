#pragma once
// A leaf whose physics arranges particles into groups along curves; every group is drawn as a ribbon whose width
// and alpha follow profiles over its start, middle and end zones, with an optional inner glow.
#include "params/ColorParams.h"
#include "particles/parts/ZEL_PtclSys_Physics.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "render/ZEL_InnerGlowEffect.h"

#include <map>
#include <memory>
#include <vector>

class ZEL_PSTree_Curve : public ZEL_PSTree_Leaf {
public:
    // Zones, graphs and profiles are indexed in this order.
    enum Zone { Middle = 0, End = 1, Start = 2 };

    // The width profile, the alpha profile and the physics selector at kind 1, a fractal curve.
    explicit ZEL_PSTree_Curve(const ZEL_PtclSys_GeometryHandle& geometry_ = ZEL_PtclSys_GeometryHandle());
    ~ZEL_PSTree_Curve() override;

    // The "ZEL_PSTree_Curve" block (version 4), then the whole leaf record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The physics remakes the points of every group.
    void Restart() override;
    // New groups for the parents, each head coloured and given a random atlas cell.
    void SpawnForParents(const TreeParticleList& parents) override;
    // The same for one parent (as the layer spawns its first-level nodes).
    void SpawnForParent(const TreeParticleHandle& parent) override;
    int Update(float dt, const TreeParticleList& parents) override;
    void FillVertices(ZEL_PtclSys_Mesh& mesh, int& index) override;
    // The leaf's drawing; then the inner glow inside the ribbons while its blur amount is not 0.
    void Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending) override;
    void CreateDeviceObjects() override;
    void ClearParticles() override;
    void OnTextureChanged() override;
    // The curve draws from its physics: without a curve physics it is skipped by every walk.
    bool IsUsable() const override;

    // The selector's kind takes the kind and its entry the physics, which becomes the curve's physics.
    void Select(int kind, const KR_SafePtr<ZEL_PtclSys_Physics>& chosen);
    ZEL_PtclSysPhys_Curves* Curves() const;

    // A profile's factor at a length along the group whose head is h (zones of length 0 read their graph at 0).
    float Profile(const ZEL_CustomGraph (&profile)[3], float length, const TreeParticle& h) const;

    // One point of a ribbon's centre line.
    struct Sample {
        D3DXVECTOR3 position;
        D3DXVECTOR3 in;    // normal of the segment that ends here
        D3DXVECTOR3 out;   // normal of the segment that starts here
        D3DXVECTOR3 miter; // the offset to the side opposite the normals
        float length = 0.0f;
        int flag = 1;      // 0 where the line turns the other way
    };
    // The samples of a group's points (none for fewer than 2).
    void BuildSamples(const TreeParticleList& points, std::vector<Sample>& out) const;
    // Writes the ribbon of the samples for head h from vertex `vertices` on, at most up to maxVertices; answers the
    // samples emitted. Triangles (5 per pair of emitted samples) are written from triangle `triangles` on.
    int BuildRibbon(const std::vector<Sample>& samples, const TreeParticle& h, DX_V::PCT* vertexOut, WORD* indexOut,
                    int vertices, int triangles, int maxVertices) const;

    MediaParamT<unsigned int> lengths[3] = {MediaParamT<unsigned int>{0u}, MediaParamT<unsigned int>{0u},
                                            MediaParamT<unsigned int>{0u}};
    ZEL_CustomGraph widthProfile[3];
    ZEL_CustomGraph alphaProfile[3];
    MediaParamT<unsigned int> ribbonWidth{40u};
    MediaParamT<int> normalise{1};
    MediaParamT<unsigned int> innerGlowAmount{0u};
    ColorAlphaParam innerGlowColour{0, 0};
    MediaParamT<int> physicsKind{1};
    std::map<int, KR_SafePtr<ZEL_PtclSys_Physics>> physicsChoices;
    KR_HLSLEffectFile glowEffectLink{202, L"common_res.dll"};
    KR_SafePtr<ZEL_PtclSys_Physics> physics;
    // The inner glow's targets and mask, made with the device objects in the document current then, and only while
    // the inner glow amount is above 0; made, resized or dropped again when the amount changes.
    std::unique_ptr<ZEL_InnerGlowEffect> innerGlow;

protected:
    // The ribbons' own triangles (no quads) within their fill budget.
    int DrawnTriangles(KR_SpriteArrayT<DX_V::PCT>& buffer) override
    {
        return buffer.TrianglesWithinFill(buffer.drawTriangles);
    }

private:
    void PickAtlasCell(TreeParticle& head) const;
    void MakeInnerGlow();
    void OnInnerGlowChanged();

    SmartCalbackCtrl<ZEL_PSTree_Curve> m_innerGlowControl;

    std::vector<Sample> m_samples;   // one group's samples; kept for its capacity
    TreeParticleList m_oneParent;    // SpawnForParent's list; kept for its capacity
};
