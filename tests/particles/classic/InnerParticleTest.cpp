/*
 * Drives single particles, particle lists and the routines that particles carry with small
 * hand-made numbers, so that each expected value can be worked out on paper. Step asks the life
 * routine first, then runs the added routines in order until one answers false, and the routines
 * write their results into the particle's own fields. That makes the order of adding part of the
 * behaviour. The list tests cover the removal of expired particles and the sorted sweep that finds
 * touching pairs. The ramp and quad tests call the routine or helper directly, without a Step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "params/ColorRampParam.h"
#include "params/MediaQuad.h"
#include "particles/classic/ParticleRoutines.h"

namespace {

// A routine that answers a fixed value and counts its calls.
class Probe : public InnerParticleRoutine {
public:
    // The factor goes into slot 0 on each call, so a test can tell from the particle which probe
    // wrote last.
    explicit Probe(bool answer_, float factor = 1.0f) : answer(answer_), factorValue(factor) {}
    bool Apply(float, InnerParticle& p) override
    {
        ++calls;
        p.factors[0] = factorValue;
        return answer;
    }
    bool answer;
    float factorValue;
    int calls = 0;
};

} // namespace

// The loop runs over the whole factor array, so a slot added later is checked for the neutral
// value 1 as well.
TEST(InnerParticleTest, NewParticleHoldsItsCreationValues)
{
    InnerParticle p(D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(p.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(p.velocity, D3DXVECTOR3(0, 0, 0));
    EXPECT_FLOAT_EQ(p.scale, 1.0f);
    EXPECT_FLOAT_EQ(p.opacity, 1.0f);
    for (float f : p.factors)
        EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_FLOAT_EQ(p.atlasCell[0], 1.0f);
    EXPECT_FLOAT_EQ(p.atlasCell[3], 0.0f);
    EXPECT_EQ(p.colour, 0u);
    // The D3DX default constructor leaves the elements unset, so the identity call has to come
    // before the comparison.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(p.orientation, identity);
}

// A zero vector cannot be normalised, so Step falls back to (0, 1, 0). The perpendicular is (-y,
// x) of the direction, which gives (-1, 0).
TEST(InnerParticleTest, ZeroVelocityPointsDownTheYAxis)
{
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(p.Step(0.1f));
    EXPECT_EQ(p.direction, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(p.perpendicular, D3DXVECTOR3(-1, 0, 0));
}

// A 3-4-5 velocity makes direction.x 3 / 5 = 0.6 while the particle lives. The second Step brings
// the age to 1.01, past the lifetime of 1, and must return before it touches anything else.
TEST(InnerParticleTest, DeadLifeRoutineLeavesFactorsAndDirectionAlone)
{
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    p.velocity = D3DXVECTOR3(3, 4, 0);
    p.SetLifeRoutine(RoutineRef(new IPR_ConstantAge(1.0f)));
    p.factors[2] = 0.5f;
    p.force = D3DXVECTOR3(1, 1, 1);
    EXPECT_TRUE(p.Step(1.0f));  // age 1 <= lifetime 1
    EXPECT_FLOAT_EQ(p.direction.x, 0.6f);
    // With zero velocity a recomputed direction would be (0, 1, 0), so a direction.x that is still
    // 0.6 proves the early return.
    p.velocity = D3DXVECTOR3(0, 0, 0);
    p.factors[2] = 0.5f;
    EXPECT_FALSE(p.Step(0.01f));
    EXPECT_FLOAT_EQ(p.factors[2], 0.5f);
    EXPECT_FLOAT_EQ(p.direction.x, 0.6f);
}

// Unlike an expired life routine, a false answer from an added routine still lets Step refresh the
// direction: (0, -2) becomes (0, -1), with (1, 0) as its perpendicular.
TEST(InnerParticleTest, FirstFalseRoutineStopsTheRestButDirectionFollows)
{
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    // The raw pointers are kept to read the counters after the handles have gone to the particle.
    auto* first = new Probe(false, 2.0f);
    auto* second = new Probe(true, 3.0f);
    p.AddRoutine(RoutineRef(first), false);
    p.AddRoutine(RoutineRef(second), false);
    p.velocity = D3DXVECTOR3(0, -2, 0);
    EXPECT_FALSE(p.Step(0.1f));
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 0);
    EXPECT_EQ(p.direction, D3DXVECTOR3(0, -1, 0));
    EXPECT_EQ(p.perpendicular, D3DXVECTOR3(1, 0, 0));
}

TEST(InnerParticleTest, AddRoutineWithApplyNowRunsItOnceWithDtZero)
{
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    auto* probe = new Probe(true, 5.0f);
    p.AddRoutine(RoutineRef(probe), true);
    // The counter is read before ClearRoutines, which may drop the last handle to the probe.
    EXPECT_EQ(probe->calls, 1);
    EXPECT_FLOAT_EQ(p.factors[0], 5.0f);
    p.ClearRoutines();
    EXPECT_TRUE(p.routines.empty());
}

// The lifetimes run 0.05, 0.15, 0.25, 0.35, 0.45, so one update of 0.2 leaves the last three, and
// the particle created at x = 2 moves to the front.
TEST(InnerParticleTest, ListUpdateRemovesTheDeadInPlace)
{
    InnerParticleList list;
    for (int i = 0; i < 5; ++i)
        list.AddNew(D3DXVECTOR3(static_cast<float>(i), 0, 0))->SetLifeRoutine(
            RoutineRef(new IPR_ConstantAge(0.1f * static_cast<float>(i) + 0.05f)));
    // A second handle to the first particle, which is one of those that expire; its count shows
    // whether the list let go of it.
    ParticleRef kept = list.front();
    list.Update(0.2f);  // lifetimes 0.05, 0.15 die
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list.front()->position.x, 2.0f);
    EXPECT_EQ(kept.UseCount(), 1);  // the list released its handle; ours keeps the particle
}

// The flags serve as names for the particles. Two squares that share just an edge count as
// touching: particle 2 spans x from -1 to 1 and particle 3 from 1 to 3.
TEST(InnerParticleTest, InteractSortsStablyAndSweepsTouchingSquares)
{
    InnerParticleList list;
    // y low edges with size 2 (half side 1): 4, 0, 0, 10; the two at 0 keep their order.
    list.AddNew(D3DXVECTOR3(0, 5, 0))->flags = 1;
    list.AddNew(D3DXVECTOR3(0, 1, 0))->flags = 2;
    list.AddNew(D3DXVECTOR3(2, 1, 0))->flags = 3;  // touches particle 2 exactly at x = 1
    list.AddNew(D3DXVECTOR3(50, 11, 0))->flags = 4;
    std::vector<std::pair<int, int>> pairs;
    list.Interact(2.0f, [&](InnerParticle& p, ParticleRef& q) {
        pairs.emplace_back(p.flags, q->flags);
        return true;
    });
    // Interact sorts the list itself, so the new order is still there after the call.
    std::vector<int> order;
    for (auto& p : list)
        order.push_back(p->flags);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1, 4}));
    // 2-3 touch; 2's high edge 2 < 1's low edge 4 stops the walk; 1 and 4 do not meet in y.
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{2, 3}}));
}

// The kinematic routine is added last because it uses the forces that the two before it have
// summed. It moves by v x t + a x t x t / 2, so x = 10 - 7.5 / 2 = 6.25, and the speed ends at 10
// - 7.5 = 2.5.
TEST(RoutineTest, MotionRoutines)
{
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    p.velocity = D3DXVECTOR3(10, 0, 0);
    p.acceleration = D3DXVECTOR3(0, 2, 0);
    p.AddRoutine(RoutineRef(new IPR_AirResist(0.5f)), false);
    p.AddRoutine(RoutineRef(new IPR_Wind(D3DXVECTOR3(0, 0, 4), 0.25f)), false);
    p.AddRoutine(RoutineRef(new IPR_Kinematic), false);
    p.Step(1.0f);
    // force = -5, 0, 0 + (-10, 0, 4) x 0.25 = (-7.5, 0, 1); a = (-7.5, 2, 1)
    EXPECT_FLOAT_EQ(p.position.x, 10.0f - 3.75f);
    EXPECT_FLOAT_EQ(p.position.y, 1.0f);
    EXPECT_FLOAT_EQ(p.position.z, 0.5f);
    EXPECT_FLOAT_EQ(p.velocity.x, 2.5f);
    EXPECT_FLOAT_EQ(p.force.x, -7.5f);
}

TEST(RoutineTest, ColourRampModesAndDegenerateLists)
{
    struct Case {
        int mode;
        std::vector<unsigned long> colours;
        float t;
        unsigned long expected;
    } cases[] = {
        {0, {0x102030, 0}, 0.7f, 0x102030},
        {1, {0x000000, 0xFF80FF}, 0.5f, 0x7F407F},
        {2, {1, 2, 3}, 0.5f, 2},
        {2, {1, 2}, 0.5f, 1},          // ties to even
        {1, {0x123456}, 0.5f, 0x123456},  // one colour: that colour
        {1, {}, 0.5f, 0xFFFFFF},          // none: white
        {2, {1, 2, 3}, 5.0f, 3},          // past the end of life: clamped
        {2, {1, 2, 3}, NAN, 1},
    };
    for (const Case& c : cases) {
        ColorRampParam ramp;
        ramp.mode.value = c.mode;
        ramp.colours.value = c.colours;
        EXPECT_EQ(RampColour(ramp, c.t), c.expected) << c.mode << " " << c.t;
    }
}

TEST(RoutineTest, ColourFollowsTheLifeFractionOrTheRandomPhase)
{
    ColorRampParam ramp;
    ramp.mode.value = 2;
    ramp.colours.value = {1, 2, 3};
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    p.SetLifeRoutine(RoutineRef(new IPR_ConstantAge(4.0f)));
    // The routine works from the address of the ramp, so the later change of randomPhase takes
    // effect at the next Step and the ramp has to outlive the routine.
    p.AddRoutine(RoutineRef(new IPR_Color(&ramp, 0.9f)), true);
    EXPECT_EQ(p.colour, 1u);
    // Age 2 of 4 is the fraction 0.5, and 0.5 x 2 = 1 picks the second colour. With the random
    // phase on, 0.9 x 2 = 1.8 rounds to 2, whatever the age.
    p.Step(2.0f);
    EXPECT_EQ(p.colour, 2u);
    ramp.randomPhase.value = 1;
    p.Step(0.0f);
    EXPECT_EQ(p.colour, 3u);
}

// The gain follows the particle's age, not the time slice, which is 0 here. At 0.4 a second the
// third gain is trimmed to 0.2 so that the total stops at 1.
TEST(RoutineTest, IncrementStopsAtItsBudgetAndIncrementMRamps)
{
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    p.opacity = 0.0f;
    p.AddRoutine(RoutineRef(new IPR_Increment(2, 0.0f, 1.0f, 0.4f)), false);
    const float expected[] = {0.4f, 0.8f, 1.0f, 1.0f};
    for (float e : expected) {
        p.age += 1.0f;
        p.Step(0.0f);
        EXPECT_FLOAT_EQ(p.opacity, e);
    }

    // The value climbs from 2 at age 1 to 4 at age 3 and is held flat outside that span; age 2 is
    // halfway, so 3.
    IPR_IncrementM ramp(1, 2.0f, 4.0f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(ramp.Value(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(ramp.Value(2.0f), 3.0f);
    EXPECT_FLOAT_EQ(ramp.Value(3.5f), 4.0f);
    // With equal start and end ages there is no span to divide by: the first value holds up to and
    // including age 1, the second just after it.
    IPR_IncrementM jump(1, 2.0f, 4.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(jump.Value(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(jump.Value(1.0001f), 4.0f);
}

TEST(RoutineTest, QuadConditionHoldsOutsideAndNotOnAnEdge)
{
    MediaQuad quad;
    // The corners are not in rim order: 0 and 1 form the left side, 2 and 3 the right side.
    quad.corners[0].value = D3DXVECTOR3(0, 0, 0);
    quad.corners[1].value = D3DXVECTOR3(0, 10, 0);
    quad.corners[2].value = D3DXVECTOR3(10, 0, 0);
    quad.corners[3].value = D3DXVECTOR3(10, 10, 0);
    // The action runs where the condition holds, and PRA_Die turns the answer of Apply into false.
    // A point on a side or a corner counts as inside and lives.
    IPR_InteractionRoutine routine;
    routine.SetCondition(ConditionRef(new PRC_CrossQuad(quad)));
    routine.SetAction(ActionRef(new PRA_Die));
    struct Case {
        float x, y;
        bool alive;
    } cases[] = {{5, 5, true}, {0, 5, true}, {10, 10, true}, {-0.5f, 5, false}, {5, 10.5f, false}, {11, 5, false}};
    for (const Case& c : cases) {
        InnerParticle p(D3DXVECTOR3(c.x, c.y, 0));
        p.factors[4] = p.factors[5] = 0.0f;
        EXPECT_EQ(routine.Apply(0.0f, p), c.alive) << c.x << "," << c.y;
    }
}
