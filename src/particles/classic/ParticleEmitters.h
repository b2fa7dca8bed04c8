#pragma once
// Where new classic particles appear (position emitters) and how many per step (count emitters).
#include <algorithm>
#include <vector>

#include "params/MediaParamT.h"
#include "params/MediaQuad.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/InnerParticle.h"
#include "render/VertexFormats.h"

class KR_IOF_Archive;

// The most particles one call emits: one batch of 16-bit indices.
constexpr int kMaxEmitCount = 16384;
// The most particles a classic list keeps alive at once: one batch of quads (a layer draws no more).
constexpr int kMaxLiveParticles = kMaxQuadsPerBuffer;

// n new particles, or fewer when the live list would hold more than kMaxLiveParticles.
int WithinRoom(const InnerParticleList& live, int n);

class ZEL_ImetterGeom {
public:
    virtual ~ZEL_ImetterGeom() = default;
    // Appends up to n new particles (none for n <= 0) to out, in order.
    virtual void Emit(InnerParticleList& out, int n) = 0;
};

class ZEL_PointImitter : public ZEL_ImetterGeom {
public:
    void Emit(InnerParticleList& out, int n) override;
    MediaParamT<D3DXVECTOR3> point{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

// Within a circle of diameter size about the point: the length is drawn first, then the direction.
class ZEL_CircleImitter : public ZEL_PointImitter {
public:
    void Emit(InnerParticleList& out, int n) override;
    float size = 0.0f;
};

// Within radius of the point, between direction - spread/2 and direction + spread/2 (degrees).
class ZEL_SectorImitter : public ZEL_PointImitter {
public:
    void Emit(InnerParticleList& out, int n) override;
    MediaParamT<unsigned int> direction{0u};
    MediaParamT<unsigned int> spread{0u};
    MediaParamT<unsigned int> radius{0u};
};

// Uniform in the box between corners 0 and 3 of the region (y drawn before x), z = 0.
class ZEL_RectImitter : public ZEL_ImetterGeom {
public:
    void Emit(InnerParticleList& out, int n) override;
    MediaQuad region;
};

class IPR_ArrayPtclDeath;
class ZEL_PosArrImitter;

// Lives while its slot is not released; gives the slot back when its particle dies.
class IPR_ArrayPtclDeath : public InnerParticleRoutine {
public:
    IPR_ArrayPtclDeath(int slot_, ZEL_PosArrImitter* owner_) : slot(slot_), owner(owner_) {}
    ~IPR_ArrayPtclDeath() override;
    bool Apply(float, InnerParticle&) override { return !released; }

    int slot;
    ZEL_PosArrImitter* owner;
    bool released = false;
};

// Fixed positions, each held by one particle at a time.
class ZEL_PosArrImitter : public ZEL_ImetterGeom {
public:
    struct Position {
        float x, y, z;
        IPR_ArrayPtclDeath* occupant;
    };

    ZEL_PosArrImitter() = default;
    ZEL_PosArrImitter(const ZEL_PosArrImitter& other);
    ZEL_PosArrImitter& operator=(const ZEL_PosArrImitter&) = delete;
    // Releases every occupying routine, so that no particle that outlives the emitter writes into it.
    ~ZEL_PosArrImitter() override;

    void Emit(InnerParticleList& out, int n) override;
    // Replaces the positions (every slot free in order); the particles holding old slots die on their next step.
    void SetPositions(const std::vector<D3DXVECTOR3>& points);
    // The stored form: an int count (the archive's bounds rule; negative means 0), then x, y, z per position.
    void Load(KR_IOF_Archive& archive);
    void Save(KR_IOF_Archive& archive) const;

    std::vector<Position> positions;
    std::vector<int> free;

private:
    friend class IPR_ArrayPtclDeath;
    void ReleaseOccupants();
    void Add(float x, float y, float z);
};

class ZEL_ImetterCaunter {
public:
    virtual ~ZEL_ImetterCaunter() = default;
    virtual int Count(float dt) = 0;
};

// An even rate (scale 0.2: stored 100 is 20 per second) carrying its fractional remainder.
class ZEL_EvenImitter : public ZEL_ImetterCaunter {
public:
    ZEL_EvenImitter() = default;
    ZEL_EvenImitter(const ZEL_EvenImitter& other);
    ZEL_EvenImitter& operator=(const ZEL_EvenImitter& other);
    int Count(float dt) override;

    float accumulator = 0.0f;
    UINTSclaleTo<float> rate{100, 0.2f};
};

// One particle at random intervals between the two bounds (seconds).
class ZEL_RndImitter : public ZEL_ImetterCaunter {
public:
    int Count(float dt) override;

    MediaParamT<float> shortest{0.5f};
    MediaParamT<float> longest{1.5f};
    float elapsed = 0.0f;
    float next = 0.0f;
};

struct RectEmitterPair {
    // The step's particles, at most room of them (the counter's count beyond that is dropped).
    void Emit(InnerParticleList& out, float dt, int room = kMaxEmitCount)
    {
        geometry.Emit(out, std::min(counter.Count(dt), room));
    }
    ZEL_RectImitter geometry;
    ZEL_EvenImitter counter;
};

struct CircleEmitterPair {
    void Emit(InnerParticleList& out, float dt, int room = kMaxEmitCount)
    {
        geometry.Emit(out, std::min(counter.Count(dt), room));
    }
    ZEL_CircleImitter geometry;
    ZEL_EvenImitter counter;
};
