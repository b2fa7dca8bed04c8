/*
 * Checks the frame hierarchy: how a frame starts out, how world matrices travel from parent to
 * child, and who owns a frame's controller. The animator defined here stands between a frame's
 * local and world matrix during UpdateWorld and counts its own destruction, so the tests can see
 * both its effect on positions and the moment of deletion. Frames are linked by plain pointers to
 * stack objects, and the counter must outlive the animators that refer to it.
 */
#include "render/GridMesh.h"
#include "render/KR_Frame.h"
#include "render/SpriteArray.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Scales the local matrix by 2 and counts its deletions.
class DoublingAnimator : public KR_AnimationBase {
public:
    explicit DoublingAnimator(int& deletions) : deletions_(deletions) {}
    ~DoublingAnimator() override { ++deletions_; }
    void Apply(KR_Frame& frame, D3DXMATRIX& world) override
    {
        D3DXMATRIX scale;
        D3DXMatrixScaling(&scale, 2, 2, 2);
        // Row vectors pass through the left factor first, so the scale also doubles the local
        // offset: (0, 5) ends up at (0, 10) before the parent's matrix is applied.
        world = frame.local * scale;
    }

private:
    int& deletions_;
};

D3DXMATRIX Translation(float x, float y)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, 0);
    return m;
}

} // namespace

TEST(FrameTest, ConstructedAsIdentityWithCounterClockwiseCulling)
{
    KR_Frame frame;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(frame.world == identity);
    EXPECT_TRUE(frame.local == identity);
    EXPECT_EQ(frame.controller, nullptr);
    EXPECT_TRUE(frame.cullCounterClockwise);
    EXPECT_TRUE(frame.children.empty());
}

TEST(FrameTest, UpdateWorldWalksChildrenWithTheParentsWorld)
{
    int deletions = 0;
    KR_Frame root, child, grandChild;
    root.local = Translation(10, 0);
    child.local = Translation(0, 5);
    grandChild.local = Translation(1, 1);
    child.SetController(new DoublingAnimator(deletions));
    root.AddChild(&child);
    child.AddChild(&grandChild);

    root.UpdateWorld(nullptr);
    EXPECT_TRUE(root.world == root.local); // no parent: the world is the local matrix
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &origin, &child.world);
    EXPECT_FLOAT_EQ(p.x, 10); // (0, 5) doubled, then the root's (10, 0)
    EXPECT_FLOAT_EQ(p.y, 10);
    D3DXVec3TransformCoord(&p, &origin, &grandChild.world);
    EXPECT_FLOAT_EQ(p.x, 12); // (1, 1), then the child's scale 2 and offsets
    EXPECT_FLOAT_EQ(p.y, 12);

    const D3DXMATRIX parent = Translation(0, 100);
    root.UpdateWorld(&parent);
    D3DXVec3TransformCoord(&p, &origin, &root.world);
    EXPECT_FLOAT_EQ(p.y, 100);
}

TEST(FrameTest, CopiesNeverShareTheController)
{
    int deletions = 0;
    {
        KR_Frame original;
        original.SetController(new DoublingAnimator(deletions));
        KR_Frame copy(original);
        EXPECT_EQ(copy.controller, nullptr);
        KR_Frame assigned;
        assigned.SetController(new DoublingAnimator(deletions));
        KR_AnimationBase* own = assigned.controller;
        assigned = original;
        EXPECT_EQ(assigned.controller, own);

        // Meshes copy their frame part the same way, and vectors of meshes may copy on growth.
        KR_SpriteArrayT<DX_V::PCT> mesh;
        mesh.SetController(new DoublingAnimator(deletions));
        KR_SpriteArrayT<DX_V::PCT> meshCopy = mesh;
        EXPECT_EQ(meshCopy.controller, nullptr);
        std::vector<GridMesh> grids(1);
        grids[0].SetController(new DoublingAnimator(deletions));
        // Growth relocates the first element. It has to be moved for this, because a copy would
        // arrive with a null controller.
        grids.resize(40);
        EXPECT_NE(grids[0].controller, nullptr);

        KR_Frame moved(std::move(original));
        EXPECT_NE(moved.controller, nullptr);
        EXPECT_EQ(original.controller, nullptr);
    }
    // One deletion per animator: those of original (by now held by moved), assigned, mesh and
    // grids[0]. A controller shared between copies would be deleted twice.
    EXPECT_EQ(deletions, 4);
}
