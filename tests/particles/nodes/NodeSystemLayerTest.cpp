/*
 * Runs a whole node-system layer without a device: a description makes its runtime object through
 * CreateObject, absolute times go into that object's Update, and the steps, particle points and
 * buffers that come out are checked. A probe placed in the tree as a picture node shows which step
 * each update hands down. Descriptions are also saved and read back, once from a record whose root
 * is of the wrong kind. Each runtime object is declared after its description, so it is destroyed
 * first.
 */
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "timing/ZEL_Timing.h"

#include <memory>

namespace {

// A node that records its steps and fills one buffer.
class StepProbe : public ZEL_PtclSysNode_Picture {
public:
    int Update(float dt, const TreeParticleList& parents) override
    {
        // Recorded before the base call, so the step is kept whatever the picture then does with
        // it.
        steps.push_back(dt);
        return ZEL_PtclSysNode_Picture::Update(dt, parents);
    }
    std::vector<float> steps;
};

TEST(NodeSystemLayer, TheFirstUpdateStepsAndEveryPictureGetsABuffer)
{
    ZEL_PtclSys_Constructor layer;
    EXPECT_FLOAT_EQ(layer.speed.cached, 1.0f);
    auto* probe = new StepProbe();
    probe->parent = layer.root.Get();
    layer.root->children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(probe));
    auto* second = new ZEL_PtclSysNode_Picture();
    layer.root->children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(second));

    std::unique_ptr<KR_ABObj> object(layer.CreateObject());
    auto* runtime = dynamic_cast<ZEL_PtclSys_Obj*>(object.get());
    ASSERT_TRUE(runtime);
    // These are absolute times, not steps: 0.1 gives 0.1, then 0.5 - 0.1 = 0.4 is cut to 0.2, and
    // 0.3 - 0.5 is negative and becomes 0.
    for (float t : {0.1f, 0.5f, 0.3f})
        runtime->Update(t);
    ASSERT_EQ(probe->steps.size(), 3u);
    EXPECT_NEAR(probe->steps[0], 0.1f, 1e-6f); // min(t - last, 0.2) already on the first update
    EXPECT_NEAR(probe->steps[1], 0.2f, 1e-6f);
    EXPECT_NEAR(probe->steps[2], 0.0f, 1e-6f); // time running back
    EXPECT_EQ(runtime->BufferCount(), 2u);
    EXPECT_FALSE(runtime->BufferAt(2));
}

TEST(NodeSystemLayer, WithTimeScalingOneTheRootPointTakesTheVisibility)
{
    // Scaling 0 is the counter-case: it shows that the alpha of 0.25 comes from the mode and is
    // not what the point has anyway.
    for (int scaling : {1, 0}) {
        ZEL_PtclSys_Constructor layer;
        std::unique_ptr<KR_ABObj> object(layer.CreateObject());
        auto* runtime = static_cast<ZEL_PtclSys_Obj*>(object.get());
        runtime->system->timing.timeScaling.value = scaling;
        ZEL_Timing* timeline = runtime->system->timing.Current();
        ASSERT_TRUE(timeline);
        timeline->visibility = 0.25f;
        runtime->Update(0.1f);
        const TreeParticleList& points = runtime->system->root->physics->points;
        ASSERT_FALSE(points.empty());
        if (scaling == 1)
            EXPECT_FLOAT_EQ(points[0]->f[TreeParticle::Alpha], 0.25f);
        else
            EXPECT_NE(points[0]->f[TreeParticle::Alpha], 0.25f);
        EXPECT_EQ(runtime->BufferCount(), 0u);
    }
}

TEST(NodeSystemLayer, TheRecordRoundTripsAndARootOfAnotherKindLeavesTheLayerEmpty)
{
    ZEL_PtclSys_Constructor layer;
    layer.root->name = L"top";
    layer.speed.SetValue(300);
    auto back = testsupport::ReadBack<ZEL_PtclSys_Constructor>(testsupport::SaveToBytes(layer));
    ASSERT_TRUE(back && back->root);
    EXPECT_EQ(back->root->name, L"top");
    EXPECT_FLOAT_EQ(back->speed.cached, 1.0f); // the speed is not stored

    testsupport::ArchiveWriter writer;
    KR_IOF_Archive& out = writer.Archive();
    // An emitter is written where the root belongs. The base block still has to follow, because
    // the reader must pass over the emitter and go on to it; left at 0 shows that it consumed the
    // whole record.
    out.WriteBlockHeader(L"ZEL_PtclSys_Constructor", 1);
    ZEL_PtclSysNode_Emitter(new ZEL_PtclSysPhys_PntCloud()).Save(out);
    layer.KR_ABObj_Constructor::Save(out);
    std::size_t left = 1;
    auto odd = testsupport::ReadBack<ZEL_PtclSys_Constructor>(writer.Bytes(), &left);
    ASSERT_TRUE(odd);
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(odd->root);
    // An empty layer makes its object and skips update and draw.
    std::unique_ptr<KR_ABObj> object(odd->CreateObject());
    auto* runtime = static_cast<ZEL_PtclSys_Obj*>(object.get());
    runtime->Update(0.1f);
    EXPECT_EQ(runtime->BufferCount(), 0u);
}

} // namespace
