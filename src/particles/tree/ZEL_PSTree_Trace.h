#pragma once
// A leaf that keeps a trail of points behind every particle of its parent node and draws each trail as a strip.
#include "params/EnvelopeParams.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"

#include <map>

class ZEL_PSTree_Trace : public ZEL_PSTree_Leaf {
public:
    // A move shorter than this (design pixels) moves the newest point instead of adding one.
    static constexpr float kMinSegment = 5.0f;

    using ZEL_PSTree_Leaf::ZEL_PSTree_Leaf;

    // The "ZEL_PSTree_Trace" block (version 1), then the whole leaf record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The parent's trail (made when it has none) gets a point.
    void SpawnForParent(const TreeParticleHandle& parent) override;
    // A point on every parent's trail, then every point steps; an empty trail of a dead parent goes.
    int Update(float dt, const TreeParticleList& parents) override;
    void FillVertices(ZEL_PtclSys_Mesh& mesh, int& index) override;
    void ClearParticles() override;

    // Moves the newest point to the parent when it is less than kMinSegment from the point before, or adds one.
    void AddTrailPoint(const TreeParticle& parent, TreeParticleList& trail);
    // A parentless point at the parent's world position; its atlas u scale keeps the segment length.
    TreeParticleHandle MakeTrailPoint(const TreeParticle& parent, float length);

    struct ParticleOrder {
        bool operator()(const TreeParticleHandle& a, const TreeParticleHandle& b) const { return a.Get() < b.Get(); }
    };

    MediaParamTB<float> trailLifetime{1.0f}; // seconds a trail point lives
    AgeEnvelopeParams scaleOverAge;
    AgeEnvelopeParams alphaOverAge;
    // Parent particle to its trail points, oldest first.
    std::map<TreeParticleHandle, TreeParticleList, ParticleOrder,
             PoolAllocator<std::pair<const TreeParticleHandle, TreeParticleList>>>
        trails;
};
