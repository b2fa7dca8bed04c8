/*
 * Checks the path part of a particle layer: how its points are stored ahead of the particle block,
 * and what Attach does to the path and to the walker that moves along it. A minimal subclass makes
 * the layer usable without emitting anything. The records are written to memory and read back,
 * while the attach test needs a current render context, because the default path is laid out from
 * the picture size.
 */
#include <gtest/gtest.h>

#include "particles/classic/ZEL_ParticlePathCtrl.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "support/MemoryWriteStream.h"

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

// The smallest path layer: it follows its path and emits nothing.
class PathFollower : public ZEL_ParticlePathCtrl {
public:
    ZEL_ParticleSystemCtrl* Clone() const override { return new PathFollower(*this); }
    void Emit(float, InnerParticleList&) override {}
};

std::vector<D3DXVECTOR3> Positions(const SmartPath<DX_SmartPnt>& path)
{
    // The points are held through pointers, so their values are copied out; two layers can then be
    // compared by position.
    std::vector<D3DXVECTOR3> out;
    for (const auto& point : path.points)
        out.push_back(point->value);
    return out;
}

} // namespace

TEST(ParticlePathCtrlTest, RecordHoldsThePathPointsBeforeTheParticleBlock)
{
    PathFollower layer;
    layer.path.AddPoint(D3DXVECTOR3(10, 20, 0), nullptr);
    layer.path.AddPoint(D3DXVECTOR3(30, 40, 5), nullptr);
    layer.path.AddPoint(D3DXVECTOR3(50, 60, 0), nullptr);
    layer.settings.size.value = 40;
    layer.speed.SetValue(150);

    ArchiveWriter writer;
    layer.Save(writer.Archive());
    const std::vector<unsigned char> saved = writer.Bytes();
    ArchiveReader reader(saved);
    PathFollower back;
    back.path.AddPoint(D3DXVECTOR3(1, 1, 1), nullptr);  // replaced by the record's points
    ASSERT_TRUE(back.Load(reader.Archive()));
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_EQ(Positions(back.path), Positions(layer.path));
    EXPECT_EQ(back.settings.size.value, 40u);
    EXPECT_EQ(back.speed.value, 150u);

    // Saving the loaded layer again and comparing the bytes also covers stored fields that have no
    // check of their own.
    ArchiveWriter again;
    back.Save(again.Archive());
    EXPECT_EQ(again.Bytes(), saved);
}

TEST(ParticlePathCtrlTest, ACountBeyondTheRecordFailsTheLoad)
{
    ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"ZEL_ParticlePathCtrl", 1);
    // The count claims 268,435,456 points and no data follows. Load must report failure and leave
    // the path empty.
    writer.Archive()->WriteInt(1 << 28);
    ArchiveReader reader(writer.Bytes());
    PathFollower back;
    EXPECT_FALSE(back.Load(reader.Archive()));
    EXPECT_TRUE(back.path.points.empty());
}

TEST(ParticlePathCtrlTest, AttachGivesANewLayerItsDefaultPathAndRestartsTheWalk)
{
    RenderContext context;
    context.pictureWidth = 600;
    context.pictureHeight = 300;
    // The current context is global and this one is local to the test, so the previous one is put
    // back before the function ends.
    RenderContext* previous = CurrentRenderContext();
    SetCurrentRenderContext(&context);

    // Without keepGuid the points are replaced by two at thirds of the width and half the height:
    // 600 / 3 = 200, 400, and 300 / 2 = 150. With it the three own points stay.
    struct Case {
        unsigned char keepGuid;
        std::vector<D3DXVECTOR3> expected;
    };
    const Case cases[] = {
        {0, {D3DXVECTOR3(200, 150, 0), D3DXVECTOR3(400, 150, 0)}},
        {1, {D3DXVECTOR3(5, 6, 0), D3DXVECTOR3(7, 8, 0), D3DXVECTOR3(9, 10, 0)}},
    };
    for (const Case& c : cases) {
        PathFollower layer;
        layer.keepGuid = c.keepGuid;
        for (const D3DXVECTOR3& p : {D3DXVECTOR3(5, 6, 0), D3DXVECTOR3(7, 8, 0), D3DXVECTOR3(9, 10, 0)})
            layer.path.AddPoint(p, nullptr);
        // The walker is moved off its start in both cases, since Attach must reset it whether or
        // not the path is replaced.
        layer.walker.currentIndex = 2;
        layer.walker.forward = false;
        layer.walker.pendingDistance = 3.0f;
        layer.Attach(nullptr);
        EXPECT_EQ(Positions(layer.path), c.expected) << int(c.keepGuid);
        EXPECT_EQ(layer.walker.currentIndex, 0);
        EXPECT_TRUE(layer.walker.forward);
        EXPECT_EQ(layer.walker.pendingDistance, 0.0f);
    }
    SetCurrentRenderContext(previous);
}
