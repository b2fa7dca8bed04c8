// The scene renderers of the catalogue: every slide has the plain light; each other light has a slide of its own,
// with the pictures and effects it draws with.
#include "Catalogue.h"

#include "archive/document/GuidPicture.h"
#include "effects/lights/DdsFiles.h"
#include "effects/lights/FakeLake2D.h"
#include "effects/lights/FakeUndervater.h"
#include "effects/lights/KR_FlameLight.h"
#include "effects/lights/KR_GlassBallLight.h"
#include "effects/lights/KR_MatrixCodeLight.h"
#include "effects/lights/KR_WaterRingLight.h"
#include "scene/KRW_Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

// A catalogue slide whose scene renderer is a T made with its defaults over the catalogue's picture.
template <class T, class Setup>
std::unique_ptr<KR_SlideContainer> LightSlide(DemoBuilder& demo, const wchar_t* name, Setup setup)
{
    auto slide = CatalogueSlide(demo, name, {});
    const DemoImage picture = CataloguePicture(demo);
    auto* light = new T();
    light->image.key = picture.link.key;
    light->camera.mode.SetValue(KRW_Camera::Still);
    light->camera.SetViewSize(picture.width, picture.height);
    setup(demo, *light);
    slide->root.SetObject(light);
    return slide;
}

std::unique_ptr<KR_SlideContainer> MakeLake(DemoBuilder& demo)
{
    return LightSlide<FakeLake2D>(demo, L"Catalogue: FakeLake2D", [](DemoBuilder& demo, FakeLake2D& lake) {
        GuidPicture bumps;
        bumps.key = lake.bumpKey;
        const DemoImage soft = SoftBuiltInPicture(demo, 80);
        const std::vector<StoredResource>& stored = demo.document.storedResources.at(soft.link.key);
        bumps.picture.SetData(stored.front().Data(), stored.front().Size());
        demo.document.savedGuidPictures.insert(std::move(bumps));
    });
}

std::unique_ptr<KR_SlideContainer> MakeUnderwater(DemoBuilder& demo)
{
    return LightSlide<FakeUndervater>(demo, L"Catalogue: FakeUndervater", [](DemoBuilder& demo, FakeUndervater& under) {
        UseEffect(demo, under.effect.effectLink, L"image_underwater.fxo");
        // The embedded effect's description values, which a loaded project saved again must keep.
        under.effect.guid = GUID{0x7A11D00D, 0x0108, 0x4E57, {0x55, 0x6E, 0x64, 0x65, 0x72, 0x77, 0x61, 0x74}};
        under.effect.name = L"Underwater";
        under.effect.timing.SetValue(TimelineRandom);
    });
}

std::unique_ptr<KR_SlideContainer> MakeFlames(DemoBuilder& demo)
{
    return LightSlide<KR_FlameLight>(demo, L"Catalogue: KR_FlameLight", [](DemoBuilder& demo, KR_FlameLight& flames) {
        UseEffect(demo, flames.fire->effectLink, L"image_fire.fxo");
        UseSoftPicture(demo, flames.fire->patternImage);
        UseSoftPicture(demo, flames.fire->noiseImage);
        UseEffect(demo, flames.heat.effectLink, L"image_heat.fxo");
        SoftBuiltInPicture(demo, 7);
        SoftBuiltInPicture(demo, 62);
    });
}

// A white highlight fading out from a point of the picture (fractions of its side) over the radius, transparent
// elsewhere, filed under a built-in id.
DemoImage Highlight(DemoBuilder& demo, int id, float cx, float cy, float radius)
{
    constexpr unsigned kSide = 64;
    std::vector<std::uint32_t> pixels(kSide * kSide);
    for (unsigned y = 0; y < kSide; ++y)
        for (unsigned x = 0; x < kSide; ++x) {
            const float d = std::hypot((x + 0.5f) / kSide - cx, (y + 0.5f) / kSide - cy) / radius;
            const float alpha = 0.8f * std::max(0.0f, 1.0f - d);
            pixels[y * kSide + x] = static_cast<std::uint32_t>(alpha * 255.0f + 0.5f) << 24 | 0xFFFFFFu;
        }
    return demo.BuiltInPicture(id, L"common_res.dll", WriteArgbDds(kSide, kSide, pixels));
}

std::unique_ptr<KR_SlideContainer> MakeGlassBall(DemoBuilder& demo)
{
    return LightSlide<KR_GlassBallLight>(demo, L"Catalogue: KR_GlassBallLight",
                                         [](DemoBuilder& demo, KR_GlassBallLight& ball) {
                                             // Highlights over the ball (opaque ones would hide it).
                                             ball.firstOverlay = Highlight(demo, 58, 0.35f, 0.3f, 0.15f).link;
                                             ball.secondOverlay = Highlight(demo, 59, 0.7f, 0.75f, 0.08f).link;
                                             ball.stand = SoftBuiltInPicture(demo, 184).link;
                                         });
}

std::unique_ptr<KR_SlideContainer> MakeMatrixCode(DemoBuilder& demo)
{
    return LightSlide<KR_MatrixCodeLight>(
        demo, L"Catalogue: KR_MatrixCodeLight",
        [](DemoBuilder& demo, KR_MatrixCodeLight& code) {
            code.glyphImage = SoftBuiltInPicture(demo, 40).link;
            // Black glyphs by default, and streams too rare to show in a few frames.
            code.trailColour.SetValue(0x40FF40);
            code.headColour.SetValue(0xE0FFE0);
            code.density.SetValue(100);
        });
}

std::unique_ptr<KR_SlideContainer> MakeWaterRing(DemoBuilder& demo)
{
    // Half a weak drop a second by default, too few and too faint to ring the water in the slide's seconds: four
    // strong drops a second, seen through deeper water.
    return LightSlide<KR_WaterRingLight>(demo, L"Catalogue: KR_WaterRingLight",
                                         [](DemoBuilder&, KR_WaterRingLight& water) {
                                             water.dropRate.SetValue(240);
                                             water.dropStrength.SetValue(100);
                                             water.refractionDepth.SetValue(100);
                                         });
}

const DemoSlideRegistration lake(150, &MakeLake, DemoShow::Catalogue);
const DemoSlideRegistration underwater(151, &MakeUnderwater, DemoShow::Catalogue);
const DemoSlideRegistration flames(152, &MakeFlames, DemoShow::Catalogue);
const DemoSlideRegistration glassBall(153, &MakeGlassBall, DemoShow::Catalogue);
const DemoSlideRegistration matrixCode(154, &MakeMatrixCode, DemoShow::Catalogue);
const DemoSlideRegistration waterRing(155, &MakeWaterRing, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
