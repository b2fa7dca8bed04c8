/*
 * Attaches effects to single particles, steps them and compares the result with the wave or matrix
 * worked out by hand. An effect makes transforms, which a PtclTr_EffectsVector holds and runs from
 * the particle's Step; orientation is applied directly instead. Each transform has its own phase
 * but shares the wave settings of the effect that made it. Records are then read back through the
 * item registry, including pulsation records with an index outside the particle.
 */
#include "PartsTestSupport.h"

#include "particles/parts/PtclTransforms.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"

#include <cmath>

namespace {

using testsupport::ArchiveWriter;

TEST(ParticleSystemEffects, DefaultPulsationKeepsTheScaleWithinHalfToOne)
{
    ZEL_PulsationEffect pulsation;
    EXPECT_EQ(pulsation.index, TreeParticle::Scale);
    EXPECT_EQ(pulsation.wave->third.value, 100u);
    for (unsigned int amplitude : {50u, 0u}) {
        pulsation.wave->amplitude.SetValue(amplitude);
        // With no effect list given, the vector starts without effects and the transform is put in
        // by hand.
        TreeParticle p;
        AddTransform<PtclTr_EffectsVector>(p, nullptr)->transforms.push_back(
            TransformHandle(pulsation.CreateTransform()));
        // Start values outside the expected range make the first step replace both.
        float low = 2.0f, high = -1.0f;
        // 200 steps of 0.05 at the default 2.5 take the phase to 25, nearly four periods of 2 pi.
        // Samples are 0.125 apart, close enough to come within 0.01 of the trough.
        for (int i = 0; i < 200; ++i) {
            p.Step(0.05f);
            low = std::min(low, p.f[TreeParticle::Scale]);
            high = std::max(high, p.f[TreeParticle::Scale]);
        }
        if (amplitude == 0) {
            // Zero amplitude has to leave the scale exactly 1, so there is no tolerance.
            EXPECT_EQ(low, 1.0f);
            EXPECT_EQ(high, 1.0f);
        } else {
            EXPECT_GE(low, 0.5f - 1e-6f);
            EXPECT_LE(high, 1.0f + 1e-6f);
            EXPECT_LT(low, 0.51f) << "the wave reaches its trough";
        }
    }
}

TEST(ParticleSystemEffects, DefaultVibrationMovesFiftyCosTwoAndAHalfT)
{
    ZEL_SmartVectorPtr<ZEL_ParticlSystem_Effect> effects;
    effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(new ZEL_VibrationEffect()));
    TreeParticle p;
    PtclTr_EffectsVector* vector = AddTransform<PtclTr_EffectsVector>(p, &effects);
    // Reset fills the vector from the effect list, one transform for the one effect; before it
    // there may be nothing to step.
    vector->Reset();
    ASSERT_EQ(vector->transforms.size(), 1u);
    for (int i = 1; i <= 20; ++i) {
        p.Step(0.1f);
        const float t = 0.1f * static_cast<float>(i);
        // The first step gives 50 * cos(0.25), about 48.4, so the displacement is about (0, -48.4,
        // 0): the default angle points along negative y.
        const float expected = 50.0f * std::cos(2.5f * t);
        EXPECT_TRUE(VecNear(p.v[TreeParticle::Displacement], D3DXVECTOR3(0, -expected, 0), 1e-3f)) << t;
    }
}

TEST(ParticleSystemEffects, CopiesKeepTheirPhaseAndShareTheWave)
{
    ZEL_PulsationEffect stored;
    TreeParticle early, late;
    AddTransform<PtclTr_EffectsVector>(early, nullptr)->transforms.push_back(TransformHandle(stored.CreateTransform()));
    early.Step(0.4f);
    // Made after the first copy has advanced, so a phase kept in the stored effect or in the
    // shared wave would show up here.
    AddTransform<PtclTr_EffectsVector>(late, nullptr)->transforms.push_back(TransformHandle(stored.CreateTransform()));
    const auto phaseOf = [](TreeParticle& p) {
        auto* v = static_cast<PtclTr_EffectsVector*>(p.transforms.back().Get());
        return dynamic_cast<ZEL_PtclSysEffect_Pulsation*>(v->transforms.front().Get())->phase;
    };
    EXPECT_FLOAT_EQ(phaseOf(early), 2.5f * 0.4f);
    EXPECT_EQ(phaseOf(late), 0.0f);
    EXPECT_EQ(stored.phase, 0.0f);
    // The phase grows by frequency times step, so a change bends the wave without a jump: 1.0 +
    // 5.0 * 0.1 = 1.5 for the early copy and 0.5 for the late one.
    stored.wave->frequency.SetValue(100);  // 5.0, for both copies at once
    early.Step(0.1f);
    late.Step(0.1f);
    EXPECT_FLOAT_EQ(phaseOf(early), 1.0f + 0.5f);
    EXPECT_FLOAT_EQ(phaseOf(late), 0.5f);
}

TEST(ParticleSystemEffects, OrientationModesTurnOrMirror)
{
    ZEL_OrientationInMotionEffect orientation;
    // Mode 0 leaves the quad alone, mode 2 mirrors x when the motion is to negative x, and mode 3
    // mirrors y when it is to positive y.
    const struct {
        int mode;
        D3DXVECTOR3 velocity;
        float m11, m22;
    } cases[] = {
        {0, {-1, 0, 0}, 1, 1}, {2, {-1, 0, 0}, -1, 1}, {2, {1, 0, 0}, 1, 1},
        {3, {0, 1, 0}, 1, -1}, {3, {0, -1, 0}, 1, 1},
    };
    for (const auto& c : cases) {
        orientation.mode->Assign(c.mode);
        // A new particle for each case, so no mirroring carries over in its local matrix.
        TreeParticle p;
        p.Vel() = c.velocity;
        orientation.Apply(0.1f, p);
        EXPECT_EQ(p.local._11, c.m11) << c.mode;
        EXPECT_EQ(p.local._22, c.m22) << c.mode;
    }
    orientation.mode->Assign(1);
    TreeParticle up;
    up.Vel() = D3DXVECTOR3(0, 3, 0);
    orientation.Apply(0.1f, up);
    const D3DXVECTOR3 x = Transformed(up.local, D3DXVECTOR3(1, 0, 0));
    // The absolute value accepts a turn either way along the vertical.
    EXPECT_NEAR(std::fabs(x.y), 1.0f, 1e-5f) << "the quad's x axis follows the motion";
}

TEST(ParticleSystemEffects, RecordsRoundTripThroughTheItemRegistry)
{
    ZEL_OrientationInMotionEffect orientation;
    orientation.name = L"turn";
    orientation.mode->Assign(3);
    auto o = testsupport::ReadBack(orientation, testsupport::ReadAnyItem);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->name, L"turn");
    EXPECT_EQ(o->mode->value, 3);

    ZEL_PulsationEffect pulsation;
    pulsation.name = L"pulse";
    pulsation.index = TreeParticle::Alpha;
    // Neighbouring fields get different numbers, so two read in the wrong order cannot pass.
    pulsation.value->SetValue(7);
    pulsation.value->jitter.SetValue(8);
    pulsation.wave->mode.Assign(1);
    pulsation.wave->frequency.SetValue(11);
    pulsation.wave->amplitude.SetValue(12);
    pulsation.wave->third.SetValue(13);
    auto p = testsupport::ReadBack(pulsation, testsupport::ReadAnyItem);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, L"pulse");
    EXPECT_EQ(p->index, TreeParticle::Alpha);
    EXPECT_EQ(p->value->value, 7u);
    EXPECT_EQ(p->value->jitter.value, 8u);
    EXPECT_EQ(p->wave->mode.value, 1);
    EXPECT_EQ(p->wave->frequency.value, 11u);
    // The cached frequency is a twentieth of the stored number: 11 / 20 = 0.55.
    EXPECT_FLOAT_EQ(p->wave->frequency.cached, 0.55f);
    EXPECT_EQ(p->wave->amplitude.value, 12u);
    EXPECT_EQ(p->wave->third.value, 13u);

    ZEL_VibrationEffect vibration;
    vibration.angle->SetValue(0);
    vibration.wave->amplitude.SetValue(20);
    auto v = testsupport::ReadBack(vibration, testsupport::ReadAnyItem);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->angle->value, 0u);
    EXPECT_NEAR(v->angle->direction.x, 1.0f, 1e-6f) << "the cached axis follows the stored angle";
    EXPECT_FLOAT_EQ(v->wave->amplitude.cached, 20.0f) << "the vibration's amplitude is in units";
}

TEST(ParticleSystemEffects, APulsationIndexOutsideTheParticleIsNotApplied)
{
    // The valid indices are 0 to 11. -1 and 12 lie just outside, 0 and 11 are the ends, and
    // whatever is outside is read as 1.
    for (int stored : {-1, 12, 1000, 0, 11, 5}) {
        // The blocks are written by hand to put any index into the record; they go from the most
        // derived kind to the base, and the order must match the reader's.
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_PtclSysEffect_Pulsation", 1);
        a->WriteInt(stored);
        a.WriteBlockHeader(L"ZEL_PtclSysEffect_TimeFunc", 1);
        for (unsigned int u : {0u, 0u})
            a->WriteUInt(u);
        a->WriteInt(1);
        a->WriteInt(0);
        for (unsigned int u : {50u, 50u, 100u})
            a->WriteUInt(u);
        a.WriteBlockHeader(L"ZEL_ParticlSystem_Effect", 1);
        a->WriteWString(L"");
        auto p = testsupport::ReadBack<ZEL_PtclSysEffect_Pulsation>(writer.Bytes(), testsupport::ReadAnyItem);
        ASSERT_TRUE(p);
        const bool inside = stored >= 0 && stored <= 11;
        EXPECT_EQ(p->index, inside ? stored : 1) << stored;
        TreeParticle particle;
        p->Apply(0.1f, particle);  // never outside the particle's floats
    }
}

} // namespace
