// The catalogue's slides of the smoke, explosion and sprite animations and of the shapes as the player draws them:
// each layer, and each track of the node-system layer, shows over the picture on its own and in its place; the
// wave sound layer's wave, made in code, is stored and playable.
#include "CatalogueSlideFixture.h"

#include "archive/KR_DocResManager.h"
#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "scene/KR_SlideContainer.h"
#include "sound/KR_Sound_Ctrl.h"
#include "sound/KR_WAV_Constructor.h"
#include "sound/WaveData.h"

#include <vector>

namespace {

using namespace demotest;

struct Place {
    const char* what;
    int left, top, right, bottom; // where it may be, in unit pixels (the 320 x 200 picture drawn at 640 x 400)
    int least;                    // pixels that differ clearly from the bare frame
};

class CatalogueGeneratorTest : public CatalogueSlideTest {
protected:
    // How many pixels of the rectangle differ by more than 24 from the bare frame.
    static int Changed(const CpuImage& image, const CpuImage& bare, int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += testsupport::ColorDistance(image.At(x, y), bare.At(x, y)) > 24;
        return count;
    }

    void ExpectShownIn(const CpuImage& image, const CpuImage& bare, const Place& place)
    {
        EXPECT_GT(Changed(image, bare, place.left, place.top, place.right, place.bottom), place.least)
            << testsupport::SaveFailureImage(image, "layer") << " against " << testsupport::SaveFailureImage(bare);
        EXPECT_EQ(Changed(image, bare, 0, 0, 640, 400),
                  Changed(image, bare, place.left, place.top, place.right, place.bottom))
            << "drawn outside its place";
    }
};

TEST_F(CatalogueGeneratorTest, EachAnimationTheSmokeAndTheExplosionShowInTheirPlaces)
{
    GoToSlide(L"Catalogue: smoke, explosion and sprite animations", 1.5f);
    const Place places[] = {
        {"the Brownian sprites, over the whole picture", 0, 0, 640, 400, 2500},
        {"the path sprite, along the path across the top", 0, 20, 640, 160, 1000},
        {"the static animation, its 40 x 40 rectangle", 56, 256, 144, 344, 2000},
        {"the smoke, rising on the right", 360, 0, 640, 400, 6000},
        {"the explosion, 120 pixels wide at the middle", 190, 90, 450, 350, 10000},
    };
    ASSERT_EQ(show->CurrentSlide()->layers.size(), std::size(places));
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].what);
        EnableOnly(static_cast<int>(i));
        ExpectShownIn(FrameAt(now + 0.05f), bare, places[i]);
    }
}

TEST_F(CatalogueGeneratorTest, TheWaveSoundLayerHoldsAPlayableWave)
{
    GoToSlide(L"Catalogue: smoke, explosion and sprite animations", 0.5f);
    const std::vector<KR_SafePtr<KR_ABObj>>& sounds = show->CurrentSlide()->sounds;
    ASSERT_EQ(sounds.size(), 1u);
    auto* sound = dynamic_cast<KR_Sound*>(sounds[0].Get());
    ASSERT_NE(sound, nullptr);
    auto* wave = dynamic_cast<KR_WAV_Constructor*>(sound->Sound());
    ASSERT_NE(wave, nullptr);
    const StoredResource* stored = document->GetStoredResource(wave->link);
    ASSERT_NE(stored, nullptr);
    WaveData data;
    ASSERT_TRUE(ParseWave(stored->Data(), static_cast<std::size_t>(stored->Size()), data));
    EXPECT_EQ(data.LengthHundredths(), 25);
    EXPECT_EQ(wave->length, 25);
}

// Each track of the node-system layer alone (the other's disc fully transparent) shows along its curve.
TEST_F(CatalogueGeneratorTest, EachTrackShowsAlongItsCurve)
{
    GoToSlide(L"Catalogue: shapes, figures and graphs", 1.5f);
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_GE(layers.size(), 1u);
    auto* system = dynamic_cast<ZEL_PtclSys_Obj*>(layers[0].Get());
    ASSERT_TRUE(system && system->system->root);
    std::vector<ZEL_PtclSysNode_Picture*> discs;
    for (std::size_t i = 0; i < system->system->root->children.size(); ++i)
        discs.push_back(dynamic_cast<ZEL_PtclSysNode_Picture*>(system->system->root->children[i]->children[0].Get()));
    const Place places[] = {
        {"the disc on the polyline", 20, 20, 300, 160, 300},
        {"the disc on the cubic spline", 340, 20, 620, 160, 300},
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
TEST_F(CatalogueGeneratorTest, EachEmitterSendsItsDiscsFromItsFigure)
{
    GoToSlide(L"Catalogue: shapes, figures and graphs", 1.5f);
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_EQ(layers.size(), 2u);
    auto* tree = dynamic_cast<ZEL_PtclSys_Mesh*>(layers[1].Get());
    ASSERT_TRUE(tree && tree->tree);
    std::vector<ZEL_PSTree_Leaf*> leaves;
    for (std::size_t i = 0; i < tree->tree->children.size(); ++i)
        leaves.push_back(dynamic_cast<ZEL_PSTree_Leaf*>(tree->tree->children[i]->children[0].Get()));
    const Place places[] = {
        {"the discs from the ring sector", 20, 20, 300, 380, 100},
        {"the discs from along the spline", 320, 140, 640, 400, 100},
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
