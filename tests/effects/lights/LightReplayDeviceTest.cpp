// The lights as a show replays their slide: played, ended (the slide lets go of what the light made for it) and
// played again, each kind drawing the same pixels the second time.
#include "effects/lights/FakeLake2D.h"
#include "effects/lights/KR_GlassBallLight.h"
#include "effects/lights/KR_MatrixCodeLight.h"
#include "effects/lights/KR_WaterRingLight.h"

#include "LightDeviceFixture.h"
#include "WaveBumpMap.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/ResourceKey.h"
#include "effects/lights/DdsFiles.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace lighttest;

class LightReplayTest : public LightDeviceTest {
public:
    template <class T>
    T& MakeLight()
    {
        return Make<T>();
    }

protected:
    // Two frames of a play from the slide's start; the image of the second.
    testsupport::CpuImage Play()
    {
        std::srand(7);
        StartSlide();
        Frame(0.0f);
        Frame(0.5f);
        return Image();
    }
};

struct ReplayCase {
    const char* name;
    std::function<void(LightReplayTest&, KR_DocResManager&)> make;
    // What the light holds for its slide that must be gone once the slide ended (empty: nothing checked).
    std::function<std::string(KR_2D_Light&, KR_DocResManager&)> heldAfterEnd;
};

} // namespace

TEST_F(LightReplayTest, EveryKindDrawsTheSamePixelsWhenItsSlidePlaysAgain)
{
    const ReplayCase cases[] = {
        {"plain light", [](LightReplayTest& t, KR_DocResManager&) { t.MakeLight<KR_2D_Light>(); }, nullptr},
        {"lake",
         [](LightReplayTest& t, KR_DocResManager& document) {
             FakeLake2D& lake = t.MakeLight<FakeLake2D>();
             lake.lakeLevel.SetValue(0);
             lake.speed.SetValue(0); // its ripple clock runs on from play to play
             StoreWaveBumpMap(document, lake.bumpKey, 32);
         },
         [](KR_2D_Light& light, KR_DocResManager& document) {
             auto& lake = static_cast<FakeLake2D&>(light);
             std::string held;
             if (lake.reflection.texture)
                 held += " reflection";
             if (lake.bumpTexture)
                 held += " bump map";
             if (document.guidTextures.count(lake.bumpKey) && document.guidTextures[lake.bumpKey])
                 held += " the document's bump map";
             return held;
         }},
        {"glass ball",
         [](LightReplayTest& t, KR_DocResManager&) {
             KR_GlassBallLight& ball = t.MakeLight<KR_GlassBallLight>();
             ball.backdrop.key = ResourceKey(L"", 5);
             ball.backdropKind.value = 1;
             ball.firstOverlay.key = ResourceKey(L"", 5);
             ball.motionMode.value = KR_GlassBallLight::Still;
         },
         [](KR_2D_Light& light, KR_DocResManager&) {
             auto& ball = static_cast<KR_GlassBallLight&>(light);
             std::string held;
             if (ball.bumpMap || ball.mask || ball.gradient)
                 held += " ball textures";
             if (ball.firstOverlayTexture || ball.backdropInfo.texture || ball.backdropQuad.texture)
                 held += " pictures";
             if (ball.ballSquare || ball.standRect)
                 held += " buffers";
             return held;
         }},
        {"water ring",
         [](LightReplayTest& t, KR_DocResManager&) { t.MakeLight<KR_WaterRingLight>(); }, nullptr},
        {"matrix code",
         [](LightReplayTest& t, KR_DocResManager&) { t.MakeLight<KR_MatrixCodeLight>(); }, nullptr},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(*this, *document);
        const testsupport::CpuImage first = Play();

        // The slide ends: the light lets go of its slide's objects and the document of what nobody asked for.
        light->ReleaseSlideResources();
        document->BeginUse();
        document->ReleaseUnused(document->UseMark());
        if (c.heldAfterEnd) {
            EXPECT_EQ(c.heldAfterEnd(*light, *document), "");
        }

        document->BeginUse();
        const testsupport::CpuImage again = Play();
        int differing = 0;
        for (std::size_t i = 0; i < first.pixels.size(); ++i)
            differing += first.pixels[i] != again.pixels[i];
        EXPECT_EQ(differing, 0);
        if (HasFailure()) {
            testsupport::SaveFailureImage(first, (std::string("replay_first_") + c.name).c_str());
            testsupport::SaveFailureImage(again, (std::string("replay_again_") + c.name).c_str());
            return;
        }
        light.reset();
    }
}
