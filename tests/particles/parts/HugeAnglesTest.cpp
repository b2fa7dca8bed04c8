// Tree emitters whose stored sectors are the largest a project holds: every particle starts at a finite place
// with a finite velocity, and whole turns more send it the way of the turn that is left.
#include "PartsTestSupport.h"

#include "geometry/ZEL_VFigure.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"

#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace {

constexpr unsigned int kHuge = 4294967295u;
constexpr unsigned int kManyTurns = 360u * 11930464u;   // the most whole turns a stored angle holds

bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The velocities of the first particles emitted after srand(seed).
std::vector<D3DXVECTOR3> Velocities(ZEL_PSGeometry_Emitter& e, unsigned seed)
{
    std::srand(seed);
    TreeParticleHandle parent(new TreeParticle());
    TreeParticleList out;
    for (int k = 0; k < 20; ++k) {
        parent->f[TreeParticle::Age] = 0.05f * static_cast<float>(k);
        e.EmitForParent(out, 0.05f, parent);
    }
    std::vector<D3DXVECTOR3> v;
    for (const TreeParticleHandle& p : out) {
        EXPECT_TRUE(Finite(p->Pos()) && Finite(p->Vel())) << typeid(e).name();
        v.push_back(p->Vel());
    }
    return v;
}

} // namespace

TEST(GeometryEmittersHugeAngles, TheLargestSectorsEmitFiniteParticles)
{
    ZEL_PSGeomEmit_Sector sector;
    ZEL_PSGeomEmit_Rect rect, outline;
    outline.outlineMode.Assign(1);
    outline.figure.SetSector(kHuge, kHuge, 40);
    sector.figure.SetSector(kHuge - 100u, kHuge, 40);
    ZEL_PSGeomEmit_Path path;
    path.path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    path.path.AddPoint(D3DXVECTOR3(100, 50, 0), nullptr);
    path.path.Resample();
    for (ZEL_PSGeometry_Emitter* e : {static_cast<ZEL_PSGeometry_Emitter*>(&sector),
                                      static_cast<ZEL_PSGeometry_Emitter*>(&rect),
                                      static_cast<ZEL_PSGeometry_Emitter*>(&outline),
                                      static_cast<ZEL_PSGeometry_Emitter*>(&path)}) {
        e->speed.SetValue(20);
    }
    for (MediaSector* s : {&sector.sector, &rect.sector, &outline.sector, &path.sector}) {
        s->value = kHuge;
        s->spread.value = kHuge;
    }
    for (ZEL_PSGeometry_Emitter* e : {static_cast<ZEL_PSGeometry_Emitter*>(&sector),
                                      static_cast<ZEL_PSGeometry_Emitter*>(&rect),
                                      static_cast<ZEL_PSGeometry_Emitter*>(&outline),
                                      static_cast<ZEL_PSGeometry_Emitter*>(&path)}) {
        const std::vector<D3DXVECTOR3> v = Velocities(*e, 3);
        EXPECT_FALSE(v.empty()) << typeid(*e).name();
        for (const D3DXVECTOR3& d : v)
            EXPECT_NEAR(D3DXVec3Length(&d), 20.0f, 0.05f) << typeid(*e).name();
    }
}

// The outline's sector turned by whole turns more sends the particles where the turn that is left sends them.
TEST(GeometryEmittersHugeAngles, WholeTurnsMoreTurnTheOutlineAsTheRest)
{
    for (unsigned int rest : {0u, 45u, 200u}) {
        SCOPED_TRACE(rest);
        ZEL_PSGeomEmit_Rect plain, turned;
        for (ZEL_PSGeomEmit_Rect* e : {&plain, &turned}) {
            e->outlineMode.Assign(1);
            e->speed.SetValue(20);
            e->sector.spread.value = 10;
        }
        plain.sector.value = rest;
        turned.sector.value = kManyTurns + rest;
        const std::vector<D3DXVECTOR3> a = Velocities(plain, 5), b = Velocities(turned, 5);
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(VecNear(b[i], a[i], 1e-4f)) << i;
    }
}
