// The catalogue's particle-tree slide as the player draws it: its tree layers show over the picture at their places,
// each on its own.
#include "CatalogueSlideFixture.h"

#include "particles/tree/ZEL_PtclSysPreset.h"
#include "sound/KR_MP3_Constructor.h"
#include "sound/SoundTestSupport.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using namespace demotest;

using CatalogueTreeTest = CatalogueSlideTest;

// The picture is 320 x 200 design pixels, drawn twice as large on the 640 x 400 unit; each layer stands at its
// design point, and its emitted particles fly up to 60 design pixels from it.
TEST_F(CatalogueTreeTest, EveryTreeLayerShowsAtItsPlace)
{
    GoToSlide(L"Catalogue: particle tree", 2.0f); // the emitters' particles and the trails are out
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    const struct {
        const char* what;
        int x, y;   // design point
        bool shows;
    } places[] = {
        {"point geometry", 40, 40, true},   {"stem over a swarm", 120, 40, true}, {"trace", 200, 40, true},
        {"group", 280, 40, true},           {"circular emitter", 40, 110, true},  {"sector emitter", 120, 110, true},
        {"rect emitter", 200, 110, true},   {"field emitter", 280, 110, true},    {"stream emitter", 40, 170, true},
        {"line emitter", 120, 170, true},   {"path emitter", 200, 170, true},     {"party balloons", 280, 170, true},
        {"preset", 160, 75, true},
    };
    ASSERT_EQ(layers.size(), std::size(places));
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!places[i].shows)
            continue;
        SCOPED_TRACE(places[i].what);
        EnableOnly(static_cast<int>(i));
        const CpuImage image = FrameAt(now + 0.05f);
        const int x = 2 * places[i].x, y = 2 * places[i].y;
        EXPECT_GT(Brighter(image, bare, x - 130, y - 130, x + 130, y + 130), 40)
            << testsupport::SaveFailureImage(image, "tree") << " against " << testsupport::SaveFailureImage(bare);
    }
}

// The preset is stored as one: it loads as a preset, whose runtime object runs a plain tree layer cloned from it.
TEST_F(CatalogueTreeTest, ThePresetLoadsAsAPresetAndPlaysAsATreeLayer)
{
    KR_SlideContainer* slide = nullptr;
    for (const KR_SafePtr<KR_SlideContainer>& each : show->Slides())
        if (each->name.GetValue() == L"Catalogue: particle tree")
            slide = each.Get();
    ASSERT_TRUE(slide);
    ASSERT_FALSE(slide->RuntimeObjectsMade());
    int index = -1, at = 0;
    const KR_ABObj_Constructor* stored = nullptr;
    for (const KR_ABObj_Constructor* description : slide->layerDescriptions) {
        if (description->name == L"ZEL_PtclSysPreset") {
            index = at;
            stored = description;
        }
        ++at;
    }
    ASSERT_TRUE(stored) << "no preset on the slide";
    const auto* preset = dynamic_cast<const ZEL_PtclSysPreset*>(stored);
    ASSERT_TRUE(preset) << "the preset was saved as another class";
    EXPECT_EQ(preset->GetKind(), 3);
    EXPECT_EQ(preset->children.value.size(), 1u);

    GoToSlide(L"Catalogue: particle tree", 2.0f);
    ASSERT_LT(static_cast<std::size_t>(index), show->CurrentSlide()->layers.size());
    const KR_ABObj_Constructor* clone = show->CurrentSlide()->layers[index]->Description();
    EXPECT_FALSE(dynamic_cast<const ZEL_PtclSysPreset*>(clone));
    EXPECT_TRUE(dynamic_cast<const ZEL_PSTree_Root*>(clone));
    EXPECT_EQ(clone->GetKind(), 8);
}

// The slide plays its compressed sound layer, the first music track, into the sound device while it plays.
TEST_F(CatalogueTreeTest, TheCompressedSoundLayerPlaysIntoTheSoundDevice)
{
    soundtest::Capture capture;
    ASSERT_TRUE(capture.Available()) << "run the tests through the test command";
    capture.Mark();
    GoToSlide(L"Catalogue: particle tree", 0.5f);
    ASSERT_EQ(show->CurrentSlide()->sounds.size(), 1u);
    auto* mp3 = dynamic_cast<KR_MP3_Constructor*>(
        static_cast<KR_Sound*>(show->CurrentSlide()->sounds[0].Get())->Sound());
    ASSERT_TRUE(mp3 && mp3->graph.Exists()) << "the stored track did not open";
    EXPECT_GT(mp3->length, 0);
    // Rendering the graph opens the sound device anew, which starts the capture again: look while it plays.
    bool ran = false;
    float peak = 0.0f;
    int frame = 0;
    PlayInRealTimeUntil([&] {
        ran |= mp3->graph.State(0) == State_Running;
        if (++frame % 8 == 0)
            peak = std::max(peak, capture.PeakSinceMark());
        return ran && peak > 0.2f;
    });
    EXPECT_TRUE(ran);
    EXPECT_GT(peak, 0.2f) << "the track did not reach the sound device";
}

} // namespace
