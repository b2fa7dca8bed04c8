// The catalogue's slide of the smoke, explosion and sprite animations as the player draws it: each layer shows over
// the picture on its own and in its place; the wave sound layer's wave, made in code, is stored and playable.
#include "CatalogueSlideFixture.h"

#include "archive/document/KR_DocResManager.h"
#include "scene/KR_SlideContainer.h"
#include "sound/KR_Sound_Ctrl.h"
#include "sound/KR_WAV_Constructor.h"
#include "sound/DirectSoundOutput.h"
#include "sound/SoundTestSupport.h"
#include "sound/WaveData.h"

#include <algorithm>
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
    EachLayerAlone(places, [&](const Place& place, const CpuImage& image, const CpuImage& bare) {
        ExpectShownIn(image, bare, place);
    });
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

// With a sound device, the slide plays the wave's tone (peak 0.47) looping into it.
TEST_F(CatalogueGeneratorTest, TheWaveSoundLayerPlaysItsToneIntoTheSoundDevice)
{
    soundtest::Capture capture;
    ASSERT_TRUE(capture.Available()) << "run the tests through the test command";
    ASSERT_TRUE(InitDirectSound(soundtest::HiddenWindow()));
    // The layers' buffers go before the sound device, which the other tests play without.
    struct Release {
        std::unique_ptr<KR_SlideShow_Light>& show;
        ~Release()
        {
            show.reset();
            ReleaseDirectSound();
        }
    } release{show};
    Sleep(200);
    capture.Mark();
    GoToSlide(L"Catalogue: smoke, explosion and sprite animations", 0.5f);
    ASSERT_EQ(show->CurrentSlide()->sounds.size(), 1u);
    auto* wave =
        dynamic_cast<KR_WAV_Constructor*>(static_cast<KR_Sound*>(show->CurrentSlide()->sounds[0].Get())->Sound());
    ASSERT_TRUE(wave && wave->buffer) << "no sound buffer made of the stored wave";
    float peak = 0.0f;
    int frame = 0;
    PlayInRealTimeUntil([&] {
        if (++frame % 8 == 0)
            peak = std::max(peak, capture.PeakSinceMark());
        return peak > 0.3f;
    });
    DWORD status = 0;
    wave->buffer->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    EXPECT_TRUE(status & DSBSTATUS_LOOPING);
    EXPECT_GT(peak, 0.3f) << "the tone did not reach the sound device";
}

} // namespace
