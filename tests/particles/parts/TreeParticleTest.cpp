/*
 * Tests the particle itself: its start values, the order of work inside a step, how it dies, and
 * how its matrices combine with those of its parent. A step runs the attached transforms, derives
 * the direction from the velocity and stores a world matrix, which children read later; so a
 * parent has to be stepped before its children for them to see current values. Small lambda
 * transforms set fields or count calls in the middle of a step. The last test covers stepping a
 * whole list and removing its dead.
 */
#include "PartsTestSupport.h"

#include <cstdlib>

namespace {

// Attaches a lambda as a transform and returns the same particle. The lambda's result decides
// whether the particle lives: false kills it.
TreeParticle& WithTransform(TreeParticle& p, std::function<bool(float, TreeParticle&)> body)
{
    AddTransform<LambdaTransform>(p, std::move(body));
    return p;
}

TEST(TreeParticle, ResetGivesTheStartValuesAndDrawsAlphaJitterFirst)
{
    // Seeding comes before the constructor, because creating the particle is what draws the two
    // jitter factors. Swapping these draws would change every later seeded result.
    std::srand(1);
    TreeParticle p(D3DXVECTOR3(5.0f, 6.0f, 7.0f));
    // The jitter factor of a value sits kJitterOffset slots after the value itself in the same
    // array.
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Alpha + TreeParticle::kJitterOffset], SeededDraw(0));
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Scale + TreeParticle::kJitterOffset], SeededDraw(1));
    for (int k : {6, 9, 10, 11})
        EXPECT_EQ(p.f[k], 0.0f) << k;
    EXPECT_EQ(p.f[TreeParticle::RelativeAge], 0.0f);
    EXPECT_EQ(p.f[TreeParticle::Scale], 1.0f);
    EXPECT_EQ(p.f[TreeParticle::Alpha], 1.0f);
    EXPECT_EQ(p.f[TreeParticle::Age], 0.0f);
    EXPECT_TRUE(VecNear(p.Pos(), D3DXVECTOR3(5, 6, 7), 0));
    EXPECT_TRUE(VecNear(p.Dir(), D3DXVECTOR3(0, 1, 0), 0));
    EXPECT_TRUE(VecNear(p.v[TreeParticle::Colour], D3DXVECTOR3(1, 1, 1), 0));
    const float atlas[4] = {1, 1, 0, 0};
    const float strip[4] = {1, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.atlas[i], atlas[i]) << i;
        EXPECT_EQ(p.strip[i], strip[i]) << i;
    }
    EXPECT_EQ(p.flags, 0u);
    EXPECT_EQ(p.Parent(), nullptr);

    // Reset keeps the displacement; the step clears it.
    p.v[TreeParticle::Displacement] = D3DXVECTOR3(3, 4, 5);
    p.Reset();
    EXPECT_TRUE(VecNear(p.v[TreeParticle::Displacement], D3DXVECTOR3(3, 4, 5), 0));
    p.Step(0.1f);
    EXPECT_TRUE(VecNear(p.v[TreeParticle::Displacement], D3DXVECTOR3(0, 0, 0), 0));
}

TEST(TreeParticle, ZeroVelocityPointsUpAndOffsetsMoveAlongYAndMinusX)
{
    TreeParticle p(D3DXVECTOR3(10, 20, 0));
    WithTransform(p, [](float, TreeParticle& q) {
        q.f[TreeParticle::Along] = 2.0f;
        q.f[TreeParticle::Across] = 3.0f;
        return true;
    });
    // Set to something other than up, so the check proves that the step rewrote it for a particle
    // at rest.
    p.Dir() = D3DXVECTOR3(1, 0, 0);
    ASSERT_TRUE(p.Step(0.1f));
    EXPECT_TRUE(VecNear(p.Dir(), D3DXVECTOR3(0, 1, 0), 0));
    // Across is subtracted from x, 10 - 3 = 7, and Along is added to y, 20 + 2 = 22.
    EXPECT_TRUE(VecNear(p.WorldPosition(), D3DXVECTOR3(7, 22, 0)));

    p.Vel() = D3DXVECTOR3(3, 4, 0);
    ASSERT_TRUE(p.Step(0.1f));
    // (3, 4) has length 5, so the direction is (0.6, 0.8).
    EXPECT_TRUE(VecNear(p.Dir(), D3DXVECTOR3(0.6f, 0.8f, 0)));
}

TEST(TreeParticle, AFalseTransformKillsButTheRestStillRun)
{
    TreeParticle p;
    int later = 0;
    WithTransform(p, [](float, TreeParticle&) { return false; });
    // The counter is already 1 or more when compared, so this transform answers true and cannot be
    // the cause of the death.
    WithTransform(p, [&](float, TreeParticle&) { return ++later > 0; });
    EXPECT_FALSE(p.Step(0.25f));
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(p.IsDead());
    // The age advances even on the step that kills.
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Age], 0.25f);
    // Already dead: the step still runs and still answers false.
    EXPECT_FALSE(p.Step(0.25f));
    EXPECT_EQ(later, 2);
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Age], 0.5f);
}

TEST(TreeParticle, ADeadParentTakesItsChildOnlyWithBit2)
{
    for (bool diesWithParent : {true, false}) {
        TreeParticleHandle parent(new TreeParticle(D3DXVECTOR3(100, 0, 0)));
        parent->f[TreeParticle::Scale] = 1.0f;
        // One step while still alive stores the world matrix that the child is placed with after
        // the parent's death.
        ASSERT_TRUE(parent->Step(0.1f));
        parent->flags |= TreeParticle::Dead;
        TreeParticleHandle child = NewTreeParticle(parent);
        child->flags |= TreeParticle::RelativeToParent | (diesWithParent ? TreeParticle::DiesWithParent : 0u);
        int runs = 0;
        WithTransform(*child, [&](float, TreeParticle&) { return ++runs > 0; });
        const bool alive = child->Step(0.5f);
        EXPECT_EQ(alive, !diesWithParent);
        EXPECT_EQ(child->IsDead(), diesWithParent);
        // The check on the parent comes before the transforms and the ageing, so a child that dies
        // with its parent runs none of them.
        EXPECT_EQ(runs, diesWithParent ? 0 : 1);
        EXPECT_FLOAT_EQ(child->f[TreeParticle::Age], diesWithParent ? 0.0f : 0.5f) << "the age does not advance";
        if (!diesWithParent) {
            // The parent's last stored matrix still places the child.
            EXPECT_TRUE(VecNear(child->WorldPosition(), D3DXVECTOR3(100, 0, 0)));
        }
    }
}

TEST(TreeParticle, AParentlessStepSquaresItsScalingAboutItsPoint)
{
    TreeParticle still(D3DXVECTOR3(4, 5, 6));
    ASSERT_TRUE(still.Step(0.1f));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(still.world, identity) << "scale 1 ends every step with the identity";

    TreeParticle grown(D3DXVECTOR3(10, 0, 0));
    WithTransform(grown, [](float, TreeParticle& q) {
        q.f[TreeParticle::Scale] = 2.0f;
        return true;
    });
    ASSERT_TRUE(grown.Step(0.1f));
    // Scaled by 2 about (10, 0, 0), then once more: the stored matrix is the square.
    EXPECT_TRUE(VecNear(Transformed(grown.world, D3DXVECTOR3(11, 0, 0)), D3DXVECTOR3(14, 0, 0)));
}

TEST(TreeParticle, ChildrenComposeWithTheParentChain)
{
    TreeParticleHandle parent(new TreeParticle(D3DXVECTOR3(100, 0, 0)));
    AddTransform<LambdaTransform>(*parent, [](float, TreeParticle& q) {
        q.f[TreeParticle::Scale] = 2.0f;
        q.f[TreeParticle::Alpha] = 0.5f;
        return true;
    });
    ASSERT_TRUE(parent->Step(0.1f));

    // Relative child: placed from the parent's position, its matrix is the parent's stored one.
    TreeParticleHandle relative = NewTreeParticle(parent);
    relative->Pos() = D3DXVECTOR3(1, 2, 0);
    relative->flags |= TreeParticle::RelativeToParent;
    ASSERT_TRUE(relative->Step(0.1f));
    // The parent's scale of 2 does not stretch the child's offset: the result is 100 + 1 and 0 +
    // 2, not (102, 4).
    EXPECT_TRUE(VecNear(relative->WorldPosition(), D3DXVECTOR3(101, 2, 0)));
    EXPECT_EQ(relative->world, parent->world);

    // Free child: not moved by the parent, but scaled about its own position by the parent's scale (and the
    // parentless parent's own squared matrix).
    TreeParticleHandle free = NewTreeParticle(parent);
    free->Pos() = D3DXVECTOR3(0, 0, 0);
    ASSERT_TRUE(free->Step(0.1f));
    EXPECT_TRUE(VecNear(free->WorldPosition(), D3DXVECTOR3(0, 0, 0)));
    D3DXMATRIX expected;
    // The child stands at the origin, so scaling about its own position needs no translation. With
    // row vectors the left matrix acts first: the child's scaling, then the parent's stored
    // matrix.
    D3DXMatrixScaling(&expected, 2, 2, 2);
    expected = expected * parent->world;
    EXPECT_EQ(free->world, expected);

    relative->f[TreeParticle::Alpha] = 0.5f;
    // The alphas multiply up the chain, 0.5 x 0.5 = 0.25, and are read as they are now, without
    // another step.
    EXPECT_FLOAT_EQ(relative->ChainAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(parent->ChainAlpha(), 0.5f);
}

// No step is taken here, so the matrix is built from the current fields. The point (1, 0, 0) is
// scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0), moved by position and displacement to
// (10, 7, 0), and then by the parent to (110, 7, 0).
TEST(TreeParticle, NodeWorldMatrixIsScaleLocalTranslationThenParent)
{
    TreeParticleHandle parent(new TreeParticle(D3DXVECTOR3(100, 0, 0)));
    TreeParticleHandle child = NewTreeParticle(parent);
    child->Pos() = D3DXVECTOR3(10, 0, 0);
    child->v[TreeParticle::Displacement] = D3DXVECTOR3(0, 5, 0);
    child->f[TreeParticle::Scale] = 2.0f;
    D3DXMatrixRotationZ(&child->local, 3.1415927f / 2.0f);
    // Bit 1 is clear: the node matrix includes the parent anyway, the world position does not.
    EXPECT_TRUE(VecNear(Transformed(child->NodeWorldMatrix(), D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(110, 7, 0)));
    // The displacement of 5 in y enters the node matrix but not the world position.
    EXPECT_TRUE(VecNear(child->WorldPosition(), D3DXVECTOR3(10, 0, 0)));
    child->flags |= TreeParticle::RelativeToParent;
    EXPECT_TRUE(VecNear(child->WorldPosition(), D3DXVECTOR3(110, 0, 0)));
}

TEST(TreeParticle, StepParticlesDropsTheDeadAndKeepsTheOrder)
{
    TreeParticleList list;
    for (int i = 0; i < 5; ++i) {
        list.push_back(TreeParticleHandle(new TreeParticle(D3DXVECTOR3(float(i), 0, 0))));
        // The odd ones die at the first step, so the dead lie between survivors and their removal
        // could disturb the order.
        if (i % 2)
            AddTransform<LambdaTransform>(*list.back(), [](float, TreeParticle&) { return false; });
    }
    StepParticles(list, 0.1f);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->Pos().x, 0.0f);
    EXPECT_EQ(list[1]->Pos().x, 2.0f);
    EXPECT_EQ(list[2]->Pos().x, 4.0f);
}

} // namespace
