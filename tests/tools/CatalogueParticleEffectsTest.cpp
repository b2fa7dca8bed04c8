// The catalogue's slide of the classic particle effects as the player draws it: each layer, alone over the picture,
// shows in its place and nowhere else; the flight through space does not flood the picture.
#include "CatalogueSlideFixture.h"

#include <iterator>
#include <vector>

namespace {

using namespace demotest;

// Design rectangles of the slide, in unit pixels.
constexpr UnitBox kFrame{0, 0, 640, 400};
constexpr UnitBox kRegion{80, 60, 560, 340}; // the middle 240 x 140, where the region emitters make their particles
constexpr UnitBox kAboveMiddle{220, 20, 420, 220}; // the fountains rise from the middle
constexpr UnitBox kRisen{160, 0, 480, 240};
constexpr UnitBox kQuad{200, 120, 440, 280}; // the middle 120 x 80 quad of the streams
constexpr UnitBox kPath{60, 80, 600, 320};   // the path of four points zigzagging across the picture

class CatalogueParticleEffectsTest : public CatalogueSlideTest {
protected:
    // The layer's frame drawn at the moment of the bare one: disabled layers are stepped as the enabled ones.
    CpuImage LayerAlone(int index)
    {
        EnableOnly(index);
        return FrameAt(now);
    }
};

TEST_F(CatalogueParticleEffectsTest, EachLayerShowsInItsPlace)
{
    // Those shown in phases are 1.75 s into their first shown phase.
    GoToSlide(L"Catalogue: particle effects", 2.0f);
    const LayerPlace places[] = {
        {"KR_BokehLights, drifting from the region", kRegion, kFrame, 5000},
        {"KR_LightBeams, rising from the middle", kAboveMiddle, kRisen, 3000},
        {"KR_PtclFire", kAboveMiddle, kRisen, 3000},
        {"KR_PtclFireStream", kAboveMiddle, kRisen, 3000},
        {"KR_PtclFog, in the region", kRegion, kFrame, 4000},
        {"KR_PtclSmoke", kAboveMiddle, kRisen, 3000},
        {"KR_PtclSmoke2, poured down the quad", kQuad, {140, 80, 500, 320}, 4000},
        {"KR_PtclSmoke3", kRegion, kFrame, 5000},
        {"KR_RainOnGlass, drops on the region", kRegion, kFrame, 8000},
        {"KR_RayOfLight, rays down its 200 x 160 quad", {120, 40, 520, 360}, {100, 20, 540, 380}, 10000},
        {"KR_Shimmer", kRegion, kFrame, 5000},
        {"KR_StreamPtclSys", kQuad, {140, 80, 500, 320}, 4000},
        {"KR_WaterJet", kAboveMiddle, kRisen, 3000},
        {"ZEL_BrownAnimation, wandering in its area", kRegion, {20, 0, 620, 400}, 3000},
        {"ZEL_BurstPtclSys, a ring flying out of the middle", {220, 100, 420, 300}, {160, 40, 480, 360}, 3000},
        {"ZEL_FieldPtclSys, on its grid", {80, 80, 560, 320}, {20, 20, 620, 380}, 4000},
        {"ZEL_Firefly, with trails", kRegion, {20, 0, 620, 400}, 8000},
        {"ZEL_FontainPtclSys", kAboveMiddle, kRisen, 3000},
        {"ZEL_GrovingLine, grown along the path", kPath, kPath, 2500},
        {"ZEL_ParticlePath, along the path", kPath, {40, 60, 620, 340}, 2500},
        {"ZEL_ParticleTrace, dropped along the path", kPath, {0, 20, 640, 380}, 2500},
        {"ZEL_ShootingLine, shots along the path", kPath, {40, 60, 620, 340}, 1200},
        {"ZEL_SigleObjectPath, walking the path", kPath, {0, 20, 640, 380}, 3000},
        {"ZEL_SlidingLine, sliding along the path", kPath, kPath, 1000},
        {"ZEL_SplashPtclSys, drifting from the region", kRegion, kFrame, 5000},
        {"ZEL_SprayPtclSys", kRegion, kFrame, 5000},
        {"ZEL_StaticObject, in the middle", {200, 120, 440, 280}, {180, 100, 460, 300}, 6000},
        {"ZEL_Tears, shots along the path", kPath, {40, 60, 620, 340}, 1200},
        {"ZEL_VortexPtclSys, arms spiralling out of the middle", {200, 100, 440, 300}, {120, 20, 520, 400}, 5000},
        {"ZEL_WavingLine, from (40, 100) to (280, 100)", {60, 140, 600, 260}, {60, 110, 600, 310}, 1500},
        {"ZEL_ThroughSpaceCtrl, flying out of the region", kRegion, kFrame, 8000},
    };
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_EQ(layers.size(), std::size(places));
    const CpuImage bare = LayerAlone(-1);
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].what);
        const CpuImage image = LayerAlone(static_cast<int>(i));
        ExpectShownIn(image, bare, places[i]);
    }
}

// The particles of the flight come towards the viewer, growing as they near it, and leave the picture: a few of
// them are large, none covers it.
TEST_F(CatalogueParticleEffectsTest, TheFlightThroughSpaceDoesNotFloodThePicture)
{
    GoToSlide(L"Catalogue: particle effects", 2.0f);
    const int flight = static_cast<int>(show->CurrentSlide()->layers.size()) - 1;
    const CpuImage bare = LayerAlone(-1);
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE(frame);
        EnableOnly(flight);
        const CpuImage image = FrameAt(now + 0.1f);
        int white = 0;
        for (int y = 0; y < kFrame.bottom; ++y)
            for (int x = 0; x < kFrame.right; ++x)
                white += Brightest(image.At(x, y)) > 250;
        EXPECT_LT(white, kFrame.right * kFrame.bottom / 8) << testsupport::SaveFailureImage(image, "flight");
        EXPECT_GT(ChangedIn(image, bare, kRegion), 4000) << testsupport::SaveFailureImage(image, "flight");
    }
}

} // namespace
