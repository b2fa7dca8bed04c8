#pragma once
// Per-particle transforms of the tree engines: what a particle does after birth is the ordered list of these.
// Most read a parameter block of the object that made them (borrowed; the owner outlives its particles), so
// edits act on living particles at once.
#include "archive/BlockPool.h"
#include "archive/KR_SafePtr.h"
#include "params/Random01.h"

#include <cstdlib>
#include <vector>

struct TreeParticle;

// Pooled: particles are born and die every frame, and with them their transforms.
class ZEL_PtclTransform : public PooledObject {
public:
    virtual ~ZEL_PtclTransform() = default;
    // One step; false means the particle dies (the other transforms of the step still run).
    virtual bool Apply(float dt, TreeParticle& particle) = 0;
    virtual void Reset() {}
};

// A transform on one float parameter of the particle (TreeParticle::FloatIndex; jitter factor at index + 6).
class PtclTr_FloatPrm : public ZEL_PtclTransform {
public:
    explicit PtclTr_FloatPrm(int index_) : index(index_) {}
    int index;
};

using TransformHandle = KR_SafePtr<ZEL_PtclTransform>;
using TransformList = std::vector<TransformHandle, PoolAllocator<TransformHandle>>;

// rand() / 32767 x 2 - 1, one draw.
inline float RandSigned()
{
    return Random01() * 2.0f - 1.0f;
}

// +1 when rand() is odd, -1 when it is even.
inline int RandSignOddPlus()
{
    return (std::rand() & 1) ? 1 : -1;
}
