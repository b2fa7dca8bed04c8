#pragma once
// A catalogue slide as the player draws it, whose layers the tests switch on one at a time.
#include "DemoProjectFixture.h"

#include <cstddef>
#include <cstdlib>

namespace demotest {

// A rectangle of unit pixels (the catalogue's 320 x 200 picture is drawn at 640 x 400).
struct UnitBox {
    int left, top, right, bottom;
};

// Where a layer shows on its own.
struct LayerPlace {
    const char* what;
    UnitBox where;  // it shows here
    UnitBox bounds; // and nowhere outside
    int least;      // pixels of where that differ clearly from the bare frame
};

// How many pixels of the box differ by more than 24 in a channel from the bare frame.
inline int ChangedIn(const CpuImage& image, const CpuImage& bare, const UnitBox& box)
{
    return testsupport::DifferingPixels(image, bare, box.left, box.top, box.right, box.bottom, 24);
}

class CatalogueSlideTest : public DemoProjectTest {
protected:
    // The layer's frame, alone over the picture, shows in its place and nowhere else.
    static void ExpectShownIn(const CpuImage& image, const CpuImage& bare, const LayerPlace& place)
    {
        EXPECT_GT(ChangedIn(image, bare, place.where), place.least)
            << testsupport::SaveFailureImage(image, "layer") << " against " << testsupport::SaveFailureImage(bare);
        EXPECT_EQ(ChangedIn(image, bare, {0, 0, kWidth, kHeight}), ChangedIn(image, bare, place.bounds))
            << "drawn outside its place: " << testsupport::SaveFailureImage(image, "outside");
    }

    // Each layer of the current slide alone, in the order of the table (one entry a layer): check(place, frame,
    // bare) with the frame drawn 0.05 s after the bare one (no layer shown) or after the layer before.
    template <class Place, std::size_t N, class Check>
    void EachLayerAlone(const Place (&places)[N], Check check)
    {
        ASSERT_EQ(show->CurrentSlide()->layers.size(), N);
        EnableOnly(-1);
        const CpuImage bare = FrameAt(now + 0.05f);
        for (std::size_t i = 0; i < N; ++i) {
            SCOPED_TRACE(places[i].what);
            EnableOnly(static_cast<int>(i));
            check(places[i], FrameAt(now + 0.05f), bare);
        }
    }

    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        bytes = CatalogueProject();
        ASSERT_FALSE(bytes.empty()) << "no catalogue at " << VELMORA_CATALOGUE_FILE;
        std::srand(1); // the random draws made with the runtime objects
        Prepare();
    }

    // Moves the show on in real time (the sound layers play meanwhile) until done() answers true after a frame, for
    // 30 s at the most; answers whether it did.
    template <class Done>
    bool PlayInRealTimeUntil(Done done)
    {
        const DWORD start = GetTickCount();
        const float from = now;
        for (DWORD elapsed = 0; elapsed < 30000; elapsed = GetTickCount() - start) {
            Sleep(15);
            FrameMove(from + static_cast<float>(GetTickCount() - start) / 1000.0f);
            if (done())
                return true;
        }
        return false;
    }
};

} // namespace demotest
