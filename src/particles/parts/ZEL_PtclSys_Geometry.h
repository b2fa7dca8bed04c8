#pragma once
// Particle geometries: each node's strategy for making its particles for the particles of the parent node. It
// gives them their start values and transforms, keeps the node's particle list and steps it. Structural kinds
// make a fixed set once per parent (a point, a swarm, a grid or scatter group); the trace and the emitters make
// particles continuously while a parent lives.
#include "archive/KR_IOF_Item.h"
#include "geometry/ZEL_VFigure.h"
#include "params/EnvelopeParams.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/OscillationParam.h"
#include "particles/parts/PtclParamBlocks.h"
#include "particles/parts/TreeParticle.h"

#include <string>

class KR_IOF_Archive;

class ZEL_PtclSys_Geometry : public ZEL_IOF_Item {
public:
    ZEL_PtclSys_Geometry();

    // The atlas cell and the seven standard transforms (jitter, oscillations, spin).
    virtual void InitParticle(TreeParticle& particle);
    // Appends to out the children made once for a new parent (none here).
    virtual void SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent) {}
    // Appends to out the particles made for a living parent in this step (none here).
    virtual void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) {}
    // Releases every particle.
    virtual void ClearAll() { particles.clear(); }
    // Whether the list holds kMaxPartsPerSpawn particles (what a leaf draws) or more: its node then spawns no
    // children into it, so that counts read as huge do not multiply down the tree.
    bool IsFull() const { return particles.size() >= kMaxPartsPerSpawn; }

    // A new particle of the parent at the geometry's position, initialised and appended to the list.
    TreeParticleHandle NewParticle(const TreeParticleHandle& parent);
    // Steps the list; the particles that answer false leave it, the others keep their order.
    void UpdateParticles(float dt) { StepParticles(particles, dt); }
    // Marks every particle dead; they leave at the next UpdateParticles.
    void KillAll();
    // Stores the grid and gives every particle a new random cell.
    void SetAtlas(int columns, int rows);
    // Reads the geometry block's fields (after its tag and version).
    void Load(KR_IOF_Archive& archive);

    std::wstring name;
    MediaParamT<D3DXVECTOR3> position{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    OscillationParam scaleOscillation;
    OscillationParam alphaOscillation;
    ZEL_JitterParam size;     // percent, scale 0.01
    ZEL_JitterParam opacity;  // transparency percent read as 1 - value / 100
    AgeEnvelopeParams scaleEnvelope;
    AgeEnvelopeParams alphaEnvelope;
    OscillationParam alongOscillation;   // amplitude in units
    OscillationParam acrossOscillation;
    SpinParams spin;
    TreeParticleList particles;
    int atlasColumns = 1;
    int atlasRows = 1;
    int depth = 0;  // written by the node; no geometry reads it

protected:
    // The random atlas cell (column drawn first); a grid count below 1 counts as 1.
    void PickAtlasCell(TreeParticle& particle) const;
    // The seven standard transforms; the oscillators start at the phase, or at random ones when it is null.
    void AttachStandardTransforms(TreeParticle& particle, const float* phase);
    // The geometry block, after the subclass's own blocks.
    void SaveGeometryBlock(KR_IOF_Archive& archive) const;
    void LoadGeometryBlock(KR_IOF_Archive& archive);
};

// One child per parent, relative to it and dying with it, with the parent's age and direction.
class ZEL_PSGeometry_Point : public ZEL_PtclSys_Geometry {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent) override;
};

// A chain of points that follows the parent: a new point every 10 units, each living 2 seconds.
class ZEL_PSGeometry_Trace : public ZEL_PtclSys_Geometry {
public:
    static constexpr float kPointSpacing = 10.0f;
    static constexpr float kPointLifetime = 2.0f;

    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;
    // A parentless point at the parent's world position, with the distance to the previous point.
    static TreeParticleHandle NewTracePoint(const TreeParticle& parent, float distance);
};

// Count children per parent spread over a box, flying at random inside it.
class ZEL_PSGeometry_Swarm : public ZEL_PtclSys_Geometry {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent) override;

    SwarmGeometryParams swarm;
};

// A geometry with an emission figure.
class ZEL_PtclSys_Source : public ZEL_PtclSys_Geometry {
public:
    ZEL_CustomFigure figure;

protected:
    void SaveSourceBlocks(KR_IOF_Archive& archive) const;
    void LoadSourceBlocks(KR_IOF_Archive& archive);
};

// Rows x columns children on the figure's grid (or scattered over it), their oscillators phased by row and column.
class ZEL_PSSource_Group : public ZEL_PtclSys_Source {
public:
    ZEL_PSSource_Group();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void InitParticle(TreeParticle& particle) override;
    // At most kMaxPartsPerSpawn children; the product of rows and columns is taken in 64 bits.
    void SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent) override;

    MediaParamT<unsigned int> rows{0};
    MediaParamT<unsigned int> columns{0};
    MediaParamT<int> scatter{0};
    UINTSclaleTo<float> rowPhaseSpan{0, 0.0174533f};     // degrees to radians
    UINTSclaleTo<float> columnPhaseSpan{0, 0.0174533f};
    float phase = 0.0f;  // of the child being made
};
