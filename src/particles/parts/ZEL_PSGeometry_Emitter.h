#pragma once
// Geometry emitters: geometries that make particles continuously while a parent lives, count particles per
// cycle spread evenly over the cycle's duration, from the parent's own birth. The eight kinds differ in how they
// place and launch a particle.
#include "geometry/SplinePath.h"
#include "geometry/ZEL_VFigure.h"
#include "params/MediaDirection.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"

class ZEL_PSGeometry_Emitter : public ZEL_PtclSys_Geometry {
public:
    // The particles due in a step of dt at parent age t: whole steps of duration / count crossed inside the
    // cycle's duration; at most kMaxPartsPerSpawn.
    int ScheduleCount(float dt, float t) const;
    // ScheduleCount, less what would take the list past kMaxPartsPerSpawn particles alive (a leaf draws one quad
    // buffer of them): a huge stored count does not grow the list step after step.
    int Births(float dt, float t) const;
    // The scheduled particles with the lifetime, position and standard transforms; not in the list yet.
    void EmitBatch(TreeParticleList& out, float dt, const TreeParticleHandle& parent);

    MediaParamTB<float> lifetime{2.0f};
    MediaParamT<unsigned int> count{5};
    MediaParamTB<float> duration{1.0f};
    MediaParamTB<float> pause{0.0f};
    MediaParamTB<float> startDelay{0.0f};
    ZEL_JitterParam speed;    // units (or degrees) per second, and its jitter
    MediaParamT<int> attached{0};
    ZEL_CustomFigure figure;

protected:
    // velocity = direction x v (r (1 - j) + j), one draw.
    void DrawSpeed(TreeParticle& particle) const;
    // The scale and alpha envelopes at the parent's relative age, as two multiplicators.
    void AttachEnvelopeMultiplicators(TreeParticle& particle, const TreeParticle* parent);
    // Appends the batch from `first` on to the particle list.
    void AppendToList(const TreeParticleList& out, std::size_t first);
    // EmitBatch, then place(particle) and the envelope multiplicators on each new particle in order; then the
    // batch joins the list.
    template <class Place>
    void EmitPlaced(TreeParticleList& out, float dt, const TreeParticleHandle& parent, Place place)
    {
        const std::size_t first = out.size();
        EmitBatch(out, dt, parent);
        for (std::size_t i = first; i < out.size(); ++i) {
            place(*out[i]);
            AttachEnvelopeMultiplicators(*out[i], parent.Get());
        }
        AppendToList(out, first);
    }
    void SaveEmitterBlocks(KR_IOF_Archive& archive) const;
    void LoadEmitterBlocks(KR_IOF_Archive& archive);
};

// From the figure, along its direction (turned about y in 3D), with gravity and drag.
class ZEL_PSGeomEmit_Point : public ZEL_PSGeometry_Emitter {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    MediaParamT<int> threeD{0};
    ForceParams forces;
    MediaParamT<int> reverse{0};
};

// Around the birth place: the speed turns the particle about it, the radial speed moves it out or in.
class ZEL_PSGeomEmit_Circular : public ZEL_PSGeometry_Emitter {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    MediaParamT<int> rotationMode{0};
    ZEL_JitterParam radialSpeed;
    MediaParamT<int> radialMode{0};
};

// Into an angular sector, from the figure.
class ZEL_PSGeomEmit_Sector : public ZEL_PSGeometry_Emitter {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    MediaSector sector;
    ForceParams forces;
};

// From a rectangle into a sector, or from its outline outwards.
class ZEL_PSGeomEmit_Rect : public ZEL_PSGeometry_Emitter {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    MediaSector sector;
    ForceParams forces;
    MediaParamT<int> outlineMode{0};
};

// On a tilted ground field seen in perspective; the list is kept sorted back to front.
class ZEL_PSGeomEmit_Field : public ZEL_PSGeometry_Emitter {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    FieldParams field;
};

// Along a stream between two points, its edges given by two directions.
class ZEL_PSGeomEmit_Stream : public ZEL_PSGeometry_Emitter {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    StreamParams stream;
};

// An emitter with a spline path.
class ZEL_PSGeometry_Line : public ZEL_PSGeometry_Emitter {
public:
    ZEL_PSGeometry_Line();

    SplinePath path;

protected:
    void SaveLineBlocks(KR_IOF_Archive& archive) const;
    void LoadLineBlocks(KR_IOF_Archive& archive);
    // The path's points (a counted list), resampled.
    void LoadPathPoints(KR_IOF_Archive& archive);
};

// Particles that travel the path from its start.
class ZEL_PSGeomEmit_Line : public ZEL_PSGeometry_Line {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;
};

// Particles launched from random places on the path, along its tangent turned by the sector or into the sector.
class ZEL_PSGeomEmit_Path : public ZEL_PSGeomEmit_Line {
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    void EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent) override;

    MediaParamT<int> directionMode{0};
    MediaSector sector;
};
