// The demo's sprite-swarm slide as the player draws it: god rays, sparkles, gulls and a glowing discharge over the
// dusk, moving from frame to frame, with the discharge's pictures and effect stored under their built-in links.
#include "tools/DemoProjectFixture.h"

#include "objects/KR_DischargeFX.h"

namespace {

using namespace demotest;

class DemoSwarmsSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }
};

TEST_F(DemoSwarmsSlideTest, SwarmsMoveOverTheDusk)
{
    const CpuImage first = GoToSlide(L"Swarms", 3.0f);
    CpuImage later;
    for (int frame = 0; frame < 20; ++frame)
        later = FrameAt(now + 0.05f);
    const CpuImage bare = BareWidePicture(first);
    // The rays and sparkles light the sky; the discharge runs from (205, 36) to (422, 382) of the picture.
    EXPECT_GT(MeanDifference(first, bare, 0, 20, 640, 200), 2.0) << "swarms over the sky";
    EXPECT_GT(MeanDifference(first, bare, 100, 30, 215, 210), 3.0) << "the discharge";
    EXPECT_GT(MeanDifference(first, later, 0, 20, 640, 380), 1.0) << "the swarms move";
    EXPECT_TRUE(AllBlack(first, 0, 0, 640, 18)) << "the bars";
    if (HasFailure()) {
        testsupport::SaveFailureImage(first, "first");
        testsupport::SaveFailureImage(later, "later");
        testsupport::SaveFailureImage(bare, "bare");
    }
}

TEST_F(DemoSwarmsSlideTest, TheDischargesPicturesAndEffectAreStoredUnderTheirBuiltInLinks)
{
    for (int id : {KR_DischargeFXConstructor::kGlowPictureId, KR_DischargeFXConstructor::kPlainPictureId}) {
        const auto found = document->storedResources.find(ResourceKey(L"common_res.dll", id));
        ASSERT_NE(found, document->storedResources.end()) << id;
        ASSERT_FALSE(found->second.empty()) << id;
        EXPECT_GT(found->second.front().Size(), 0) << id;
    }
    EXPECT_NE(document->GetEffect(ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kEffectId)), nullptr);
}

} // namespace
