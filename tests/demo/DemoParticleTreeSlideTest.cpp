// The demo's particle-tree slide as the player draws it: glowing stars swarming about the dusk's middle, a fractal
// ribbon of light across it and the node system's stars flying through a wider box.
#include "tools/DemoProjectFixture.h"

#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/tree/ZEL_PSTree_Root.h"

namespace {

using namespace demotest;

class DemoParticleTreeSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // How many pixels of the rectangle are clearly brighter than the picture under them (16:9 into 640 x 400:
    // half size from y = 20).
    int BrighterThanPicture(const CpuImage& image, const CpuImage& picture, int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint32_t under = PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2);
                count += Brightest(image.At(x, y)) > Brightest(under) + 40;
            }
        return count;
    }
};

TEST_F(DemoParticleTreeSlideTest, StarsAndARibbonOfLightPlayOverTheDusk)
{
    const CpuImage image = GoToSlide(L"Particle tree", 3.0f);
    const CpuImage later = FrameAt(now + 0.5f);
    const CpuImage picture = CurrentPicture();
    int trees = 0, systems = 0;
    for (const KR_SafePtr<KR_ABObj>& layer : show->CurrentSlide()->layers) {
        trees += dynamic_cast<ZEL_PtclSys_Mesh*>(layer.Get()) != nullptr;
        systems += dynamic_cast<ZEL_PtclSys_Obj*>(layer.Get()) != nullptr;
    }
    EXPECT_EQ(trees, 1);
    EXPECT_EQ(systems, 1);
    EXPECT_GT(BrighterThanPicture(image, picture, 80, 60, 560, 340), 400) << "stars and the ribbon";
    EXPECT_GT(BrighterThanPicture(image, picture, 120, 185, 520, 215), 200) << "the ribbon across the middle";
    EXPECT_GT(MeanDifference(image, later, 60, 40, 580, 360), 0.5) << "the swarms fly and the ribbon flickers";
    EXPECT_GT(LitShare(image, 0, 22, 640, 378), 0.9) << "the dusk under them";
    EXPECT_TRUE(AllBlack(image, 0, 0, 640, 18)) << "the bars";
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "trees");
        testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
