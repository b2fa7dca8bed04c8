// The catalogue's node-system slide as the player draws it: each picture node of the node-system layer and each
// ribbon of the three curve physics shows over the picture on its own.
#include "DemoProjectFixture.h"

#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/tree/ZEL_PSTree_Root.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace demotest;

class CatalogueNodeSystemTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        bytes = CatalogueProject();
        ASSERT_FALSE(bytes.empty()) << "no catalogue at " << VELMORA_CATALOGUE_FILE;
        std::srand(1); // the swarm's and the curves' random draws, made with the runtime objects
        Prepare();
    }

    // Only the layer at the index enabled (none for -1).
    void EnableOnly(int index)
    {
        std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
        for (std::size_t i = 0; i < layers.size(); ++i)
            layers[i]->SetEnabled(static_cast<int>(i) == index);
    }

    // How many pixels of the rectangle are clearly brighter in the image than in the bare frame.
    static int Brighter(const CpuImage& image, const CpuImage& bare, int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += Brightest(image.At(x, y)) > Brightest(bare.At(x, y)) + 40;
        return count;
    }

    // The picture nodes of a node-system layer, depth first.
    static void Pictures(ZEL_PtclSys_Node& node, std::vector<ZEL_PtclSysNode_Picture*>& out)
    {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (auto* picture = dynamic_cast<ZEL_PtclSysNode_Picture*>(node.children[i].Get()))
                out.push_back(picture);
            Pictures(*node.children[i], out);
        }
    }
};

// The picture is 320 x 200 design pixels, drawn twice as large on the 640 x 400 unit.
TEST_F(CatalogueNodeSystemTest, EveryPictureNodeAndEveryCurveShows)
{
    GoToSlide(L"Catalogue: node system", 1.5f);
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_EQ(layers.size(), 4u);
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);

    // The node-system layer: each picture node alone (the others fully transparent).
    auto* system = dynamic_cast<ZEL_PtclSys_Obj*>(layers[0].Get());
    ASSERT_TRUE(system && system->system->root);
    std::vector<ZEL_PtclSysNode_Picture*> pictures;
    Pictures(*system->system->root, pictures);
    ASSERT_EQ(pictures.size(), 3u);
    const struct {
        const char* what;
        int left, top, right, bottom; // where it may be, in unit pixels
        int least;                    // pixels clearly brighter than the bare frame
    } nodes[] = {
        {"the pulsing, vibrating disc at the root point", 110, 50, 210, 350, 200},
        {"the disc on the track", 20, 30, 300, 150, 60},
        {"the swarm's discs", 0, 150, 340, 400, 150},
    };
    EnableOnly(0);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(nodes[i].what);
        for (std::size_t j = 0; j < pictures.size(); ++j)
            pictures[j]->colour.opacity.SetValue(i == j ? 0 : 100);
        const CpuImage image = FrameAt(now + 0.05f);
        EXPECT_GT(Brighter(image, bare, nodes[i].left, nodes[i].top, nodes[i].right, nodes[i].bottom), nodes[i].least)
            << testsupport::SaveFailureImage(image, "node") << " against " << testsupport::SaveFailureImage(bare);
        EXPECT_EQ(Brighter(image, bare, 0, 0, 640, 400),
                  Brighter(image, bare, nodes[i].left, nodes[i].top, nodes[i].right, nodes[i].bottom))
            << "drawn outside its place";
    }

    // The ribbons of the line, fractal and noisy curves, each 240 x 20 pixels across the right of the unit (the
    // fractal one bends by up to a fifth of its length, and all of them turn slowly).
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EnableOnly(i);
        const CpuImage image = FrameAt(now + 0.05f);
        const int y = 100 * i;
        EXPECT_GT(Brighter(image, bare, 360, y - 60, 600, y + 60), 240 * 20 / 2)
            << testsupport::SaveFailureImage(image, "ribbon");
        EXPECT_EQ(Brighter(image, bare, 0, 0, 640, 400), Brighter(image, bare, 300, y - 70, 640, y + 70))
            << "drawn outside its place";
    }
}

} // namespace
