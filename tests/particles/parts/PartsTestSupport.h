#pragma once
// Shared helpers of the tree-part tests: vector checks, a transform made of a lambda, and item records read back
// through the item registry.
#include <gtest/gtest.h>

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/TreeParticle.h"

#include <d3dx9math.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

inline std::ostream& operator<<(std::ostream& out, const D3DXVECTOR3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected,
                                          float tolerance = 1e-4f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Point transformed as D3DX does (row vector).
inline D3DXVECTOR3 Transformed(const D3DXMATRIX& m, const D3DXVECTOR3& point)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &m);
    return out;
}

// A transform doing what the test says.
class LambdaTransform : public ZEL_PtclTransform {
public:
    explicit LambdaTransform(std::function<bool(float, TreeParticle&)> body_) : body(std::move(body_)) {}
    bool Apply(float dt, TreeParticle& p) override { return body(dt, p); }
    std::function<bool(float, TreeParticle&)> body;
};

// rand()/32767 of the msvcrt generator seeded with 1: 41, 18467, 6334, ...
inline float SeededDraw(int n)
{
    static const int draws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    return static_cast<float>(draws[n]) / 32767.0f;
}
