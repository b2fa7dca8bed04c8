// The catalogue's slide of the shapes, figures and graphs as the player draws it: each of its layers, each track of
// the node-system layer along its curve and each emitter of the tree layer from its figure shows over the picture
// on its own and in its place.
#include "CatalogueSlideFixture.h"

#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"

#include <iterator>
#include <vector>

namespace {

using namespace demotest;

using CatalogueShapesTest = CatalogueSlideTest;

// The node system's root stands at design (160, 100), its curves up to 140 pixels to either side and 80 above it;
// the tree's root at (160, 140), its sector's discs rising from (80, 140) and its spline's flying from the lower
// right.
TEST_F(CatalogueShapesTest, EachLayerShowsInItsPlace)
{
    GoToSlide(L"Catalogue: shapes, figures and graphs", 1.5f);
    const LayerPlace places[] = {
        {"ZEL_PtclSys_Constructor, a disc on each curve", {20, 20, 620, 160}, {20, 20, 620, 160}, 600},
        {"ZEL_PSTree_Root, discs from the sector and the spline", {20, 20, 640, 400}, {20, 20, 640, 400}, 1000},
    };
    EachLayerAlone(places, [&](const LayerPlace& place, const CpuImage& image, const CpuImage& bare) {
        ExpectShownIn(image, bare, place);
    });
}

// Each track of the node-system layer alone (the other's disc fully transparent) shows along its curve.
TEST_F(CatalogueShapesTest, EachTrackShowsAlongItsCurve)
{
    GoToSlide(L"Catalogue: shapes, figures and graphs", 1.5f);
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_GE(layers.size(), 1u);
    auto* system = dynamic_cast<ZEL_PtclSys_Obj*>(layers[0].Get());
    ASSERT_TRUE(system && system->system->root);
    std::vector<ZEL_PtclSysNode_Picture*> discs;
    for (std::size_t i = 0; i < system->system->root->children.size(); ++i)
        discs.push_back(dynamic_cast<ZEL_PtclSysNode_Picture*>(system->system->root->children[i]->children[0].Get()));
    const LayerPlace places[] = {
        {"the disc on the polyline", {20, 20, 300, 160}, {20, 20, 300, 160}, 300},
        {"the disc on the cubic spline", {340, 20, 620, 160}, {340, 20, 620, 160}, 300},
    };
    ASSERT_EQ(discs.size(), std::size(places));
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    EnableOnly(0);
    for (std::size_t i = 0; i < discs.size(); ++i) {
        SCOPED_TRACE(places[i].what);
        ASSERT_NE(discs[i], nullptr);
        for (std::size_t j = 0; j < discs.size(); ++j)
            discs[j]->colour.opacity.SetValue(i == j ? 0 : 100);
        ExpectShownIn(FrameAt(now + 0.05f), bare, places[i]);
    }
}

// Each emitter of the tree layer alone (the other's discs fully transparent) sends its discs out from its figure:
// upwards from the ring sector on the left, along the spline on the right.
TEST_F(CatalogueShapesTest, EachEmitterSendsItsDiscsFromItsFigure)
{
    GoToSlide(L"Catalogue: shapes, figures and graphs", 1.5f);
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_EQ(layers.size(), 2u);
    auto* tree = dynamic_cast<ZEL_PtclSys_Mesh*>(layers[1].Get());
    ASSERT_TRUE(tree && tree->tree);
    std::vector<ZEL_PSTree_Leaf*> leaves;
    for (std::size_t i = 0; i < tree->tree->children.size(); ++i)
        leaves.push_back(dynamic_cast<ZEL_PSTree_Leaf*>(tree->tree->children[i]->children[0].Get()));
    const LayerPlace places[] = {
        {"the discs from the ring sector", {20, 20, 300, 380}, {20, 20, 300, 380}, 100},
        {"the discs from along the spline", {320, 140, 640, 400}, {320, 140, 640, 400}, 100},
    };
    ASSERT_EQ(leaves.size(), std::size(places));
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    EnableOnly(1);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        SCOPED_TRACE(places[i].what);
        ASSERT_NE(leaves[i], nullptr);
        for (std::size_t j = 0; j < leaves.size(); ++j)
            leaves[j]->colour.opacity.SetValue(i == j ? 0 : 100);
        ExpectShownIn(FrameAt(now + 0.05f), bare, places[i]);
    }
}

} // namespace
