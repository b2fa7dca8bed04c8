#pragma once
// Particle physics: the per-node strategies that turn parent particles into arranged particles. The point family
// makes free points (a root point, clouds, track followers, swarms); the stripe family makes one group per parent:
// a head carrying the strip and its points along a unit line, straight, fractal or noisy.
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "geometry/ZEL_VGeom2D.h"
#include "params/MediaParamT.h"
#include "particles/parts/PtclParamBlocks.h"
#include "particles/parts/TreeParticle.h"

#include <vector>

class KR_IOF_Archive;

class ZEL_PtclSys_Physics : public ZEL_IOF_Item {
public:
    // Releases every point or group.
    virtual void Clear() = 0;
    // New particles for the parents (none without a list); the cloud kinds answer their new points, the stripe
    // family its new heads.
    virtual TreeParticleList BuildGroups(const TreeParticleList* parents) = 0;
    virtual void Update(float dt) = 0;
    // Reset on every transform of every point (point family).
    virtual void ResetTransforms() {}

protected:
    static void SavePhysicsBlock(KR_IOF_Archive& archive);
    static void LoadPhysicsBlock(KR_IOF_Archive& archive);
};

// A list of points; also the container of a curve group's points.
// Pooled: a curve makes a point list for every group, and groups come and go with their heads.
class ZEL_PtclSysPhys_Points : public ZEL_PtclSys_Physics, public PooledObject {
public:
    void Save(KR_IOF_Archive& archive) override;
    void Clear() override { points.clear(); }
    TreeParticleList BuildGroups(const TreeParticleList*) override { return {}; }
    // Steps every point; drops the ones that answer false.
    void Update(float dt) override { StepParticles(points, dt); }
    void ResetTransforms() override;
    // Attaches a new point's transforms (none here).
    virtual void InitPoint(TreeParticle& particle) {}

    TreeParticleList points;

protected:
    void SavePointsBlocks(KR_IOF_Archive& archive) const;
    void LoadPointsBlocks(KR_IOF_Archive& archive);
};

// The single root point of a node-system layer, placed at its position parameter and turned by its orientation.
class ZEL_PtclSysPhys_RootPnt : public ZEL_PtclSysPhys_Points {
public:
    explicit ZEL_PtclSysPhys_RootPnt(const D3DXVECTOR3& at = D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The point follows the position parameter, then steps; nothing after Clear.
    void Update(float dt) override;

    MediaParamT<D3DXVECTOR3> position;
    OrientationParams orientation;
};

// Count points per parent, at the origin, not relative to the parent.
class ZEL_PtclSysPhys_PntCloud : public ZEL_PtclSysPhys_Points {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // At most kMaxPartsPerSpawn points in one call.
    TreeParticleList BuildGroups(const TreeParticleList* parents) override;

    MediaParamT<unsigned int> count{1};

protected:
    void SaveCloudBlocks(KR_IOF_Archive& archive) const;
    void LoadCloudBlocks(KR_IOF_Archive& archive);
};

// Cloud points that travel along a curve.
class ZEL_PtclSysPhys_Track : public ZEL_PtclSysPhys_PntCloud {
public:
    ZEL_PtclSysPhys_Track();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void InitPoint(TreeParticle& particle) override;

    ZEL_SmartGeom<ZEL_VGeom2D_Curve> curve;
    TrackParams track;
};

// Cloud points that fly at random inside a figure.
class ZEL_PtclSysPhys_Swarm : public ZEL_PtclSysPhys_PntCloud {
public:
    ZEL_PtclSysPhys_Swarm();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void InitPoint(TreeParticle& particle) override;

    ZEL_SmartGeom<ZEL_VGeom2D_Figure> figure;
    SwarmFlightParams flight;
};

class ZEL_PtclSysPhys_PntStripes : public ZEL_PtclSys_Physics {
public:
    // The group of points for a head.
    virtual KR_SafePtr<ZEL_PtclSys_Physics> MakeGroup(const TreeParticleHandle& head) = 0;

protected:
    static void SaveStripesBlocks(KR_IOF_Archive& archive);
    static void LoadStripesBlocks(KR_IOF_Archive& archive);
};

// One group per parent: a head with the strip's transforms and its points in a ZEL_PtclSysPhys_Points.
class ZEL_PtclSysPhys_Curves : public ZEL_PtclSysPhys_PntStripes {
public:
    struct Group {
        TreeParticleHandle head;
        KR_SafePtr<ZEL_PtclSys_Physics> group;

        const TreeParticleList& Points() const { return static_cast<ZEL_PtclSysPhys_Points*>(group.Get())->points; }
    };

    void Clear() override { groups.clear(); }
    TreeParticleList BuildGroups(const TreeParticleList* parents) override;
    // Steps the heads; a group whose head dies goes. The points are not stepped.
    void Update(float dt) override;
    // Attaches the head transforms again and remakes every group's points.
    void RebuildGroups();

    std::vector<Group> groups;
    SpinParams spin;
    StripParams strip;

protected:
    // The points of a group in a new point list.
    static KR_SafePtr<ZEL_PtclSys_Physics> NewGroup(ZEL_PtclSysPhys_Points*& points);
    // A point of the unit line: no parent, Reset, at (x, 0, 0).
    static TreeParticleHandle LinePoint(float x);
    void AttachHeadTransforms(TreeParticle& head);
    void SaveCurvesBlocks(KR_IOF_Archive& archive) const;
    void LoadCurvesBlocks(KR_IOF_Archive& archive);
};

// Count + 1 points evenly along the unit line.
class ZEL_PtclSysPhys_LineCurv : public ZEL_PtclSysPhys_Curves {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // A count of 0 makes one point at x = 0; at most kMaxPartsPerSpawn points.
    KR_SafePtr<ZEL_PtclSys_Physics> MakeGroup(const TreeParticleHandle& head) override;

    MediaParamT<unsigned int> pointCount{10};
};

// 2^levels + 1 points, each midpoint displaced across its neighbours' line by a moving random amount.
class ZEL_PtclSysPhys_FractalCurv : public ZEL_PtclSysPhys_Curves {
public:
    // The most levels a group is built with: 2^13 + 1 points.
    static constexpr unsigned int kMaxLevels = 13;

    ZEL_PtclSysPhys_FractalCurv();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_SafePtr<ZEL_PtclSys_Physics> MakeGroup(const TreeParticleHandle& head) override;
    // Advances the rate clock, steps the heads and refreshes the living groups' midpoints coarse to fine.
    void Update(float dt) override;

    FractalParams fractal;

private:
    void Refresh(const TreeParticleList& points, std::size_t a, std::size_t b);
};

// Points along the unit line moved along by octaves of moving knots.
class ZEL_PtclSysPhys_PerlinCurv : public ZEL_PtclSysPhys_Curves {
public:
    ZEL_PtclSysPhys_PerlinCurv();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // No points with 0 octaves or segments; at most kMaxPartsPerSpawn points.
    KR_SafePtr<ZEL_PtclSys_Physics> MakeGroup(const TreeParticleHandle& head) override;
    // Advances the clocks, steps the heads and then every point of the living groups with dt 0.
    void Update(float dt) override;
    // The points of one group for the present settings.
    unsigned int PointCount() const;

    NoisyCurveParams noise;
};
