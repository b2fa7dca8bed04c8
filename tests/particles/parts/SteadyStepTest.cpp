/*
 * Checks that advancing particles which already exist does no heap allocation. The setup does all
 * the allocating work first: sources spawn children of one shared parent, emitters emit over
 * twenty calls, physics objects build their groups, and ten loose particles get an effects
 * transform. The frame lambda then advances all of these by 0.02, and the support helper runs it
 * and checks the allocations. Spawning or emitting inside the lambda would spoil the measurement.
 */
#include "PartsTestSupport.h"

#include "support/AllocationCounter.h"

#include "particles/parts/PtclTransforms.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/parts/ZEL_PtclSys_Physics.h"

namespace {

// Once the particles exist, stepping them (every transform kind the parts attach) allocates nothing.
TEST(TreePartsSteadyStep, SteppingLivingParticlesAllocatesNothing)
{
    TreeParticleHandle parent(new TreeParticle());
    TreeParticleList parents{parent};
    TreeParticleList out;

    ZEL_PSSource_Group group;
    group.rows.Assign(3);
    group.columns.Assign(3);
    group.scaleOscillation.mode.Assign(1);
    group.alphaOscillation.mode.Assign(2);
    group.spin.rotationMode.Assign(2);
    group.SpawnChildren(out, parent);
    ZEL_PSGeometry_Swarm swarm;
    swarm.swarm.count.Assign(5);
    swarm.SpawnChildren(out, parent);
    ZEL_PSGeometry_Point point;
    point.SpawnChildren(out, parent);

    ZEL_PSGeomEmit_Field field;
    ZEL_PSGeomEmit_Stream stream;
    stream.stream.perspective.Assign(1);
    stream.stream.end.Assign(D3DXVECTOR3(100, 0, 0));
    ZEL_PSGeomEmit_Circular circular;
    ZEL_PSGeomEmit_Line line;
    // The path is 1000 long and the speed 10, so a particle needs about 100 units of time to reach
    // the end, where a path tracker would drop it.
    line.path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    line.path.AddPoint(D3DXVECTOR3(1000, 0, 0), nullptr);
    line.path.Resample();
    line.speed.SetValue(10);
    ZEL_PSGeometry_Emitter* emitters[] = {&field, &stream, &circular, &line};
    for (ZEL_PSGeometry_Emitter* e : emitters) {
        // Far longer than the frames below last in total, so emitted particles do not die of age
        // during the measurement.
        e->lifetime.SetValue(1000.0f);
        for (int k = 0; k < 20; ++k) {
            // The parent is not stepped here, so its age is moved by hand from 0 to 0.95, in line
            // with the 0.05 passed to each call.
            parent->f[TreeParticle::Age] = 0.05f * static_cast<float>(k);
            e->EmitForParent(out, 0.05f, parent);
        }
    }

    ZEL_PtclSysPhys_LineCurv lineCurve;
    ZEL_PtclSysPhys_FractalCurv fractal;
    ZEL_PtclSysPhys_PerlinCurv noisy;
    ZEL_PtclSysPhys_Track track;
    ZEL_PtclSysPhys_Swarm flock;
    flock.count.Assign(5);
    ZEL_PtclSys_Physics* physics[] = {&lineCurve, &fractal, &noisy, &track, &flock};
    for (ZEL_PtclSys_Physics* p : physics)
        p->BuildGroups(&parents);

    // Declared before the particles whose transforms point to it, so it is destroyed after them.
    ZEL_SmartVectorPtr<ZEL_ParticlSystem_Effect> effects;
    effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(new ZEL_PulsationEffect()));
    effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(new ZEL_VibrationEffect()));
    effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(new ZEL_OrientationInMotionEffect()));
    TreeParticleList effected(10);
    for (TreeParticleHandle& p : effected) {
        p = TreeParticleHandle(new TreeParticle());
        AddTransform<PtclTr_EffectsVector>(*p, &effects)->Reset();
    }

    ZEL_PtclSys_Geometry* geometries[] = {&group, &swarm, &point, &field, &stream, &circular, &line};
    const auto frame = [&] {
        // The parent goes first, so that children which read its matrix or age see the values of
        // this frame.
        parent->Step(0.02f);
        for (ZEL_PtclSys_Geometry* g : geometries)
            g->UpdateParticles(0.02f);
        for (ZEL_PtclSys_Physics* p : physics)
            p->Update(0.02f);
        StepParticles(effected, 0.02f);
    };
    testsupport::ExpectSteadyFramesAllocateNothing(frame, 1, 50);
    // Stepping empty lists would allocate nothing either, so this shows that the geometries still
    // held particles after the run.
    for (ZEL_PtclSys_Geometry* g : geometries)
        EXPECT_FALSE(g->particles.empty());
}

} // namespace
