// The image effects of the catalogue, each over a cell of its own of the picture (one drawn over the whole picture
// would cover the ones drawn before it), with the effect of ours it draws with (the pattern brush C has none: it is
// stored and read, and draws nothing).
#include "Catalogue.h"

#include "effects/image/KR_CloudFX.h"
#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_MoveFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"

namespace mkproject {

namespace {

// The picture's 320 x 200 pixels in 6 x 4 cells, one per effect in table order.
constexpr float kCellWidth = 320.0f / 6, kCellHeight = 200.0f / 4;

D3DXVECTOR3 CellCorner(int cell, float right, float bottom)
{
    return D3DXVECTOR3((static_cast<float>(cell % 6) + right) * kCellWidth,
                       (static_cast<float>(cell / 6) + bottom) * kCellHeight, 0);
}

// The region over the cell, corners 0 (left, top), 1 (left, bottom), 2 (right, top), 3.
void PlaceInCell(KR_FX_Constructor& effect, int cell)
{
    effect.region.corners[0].value = CellCorner(cell, 0, 0);
    effect.region.corners[1].value = CellCorner(cell, 0, 1);
    effect.region.corners[2].value = CellCorner(cell, 1, 0);
    effect.region.corners[3].value = CellCorner(cell, 1, 1);
}

// Settings left at their defaults.
struct Defaults {
    template <class T>
    void operator()(T&) const
    {
    }
};

// An effect over its cell drawing with the given compiled effect, its settings then changed by tune (those whose
// strengths are 0 by default get one that shows).
template <class T, class Tune = Defaults>
CatalogueEntry Effect(const wchar_t* className, const wchar_t* fxoFile, int cell, Tune tune = {})
{
    return CatalogueLayer<T>(className, [fxoFile, cell, tune](DemoBuilder& demo, T& effect) {
        PlaceInCell(effect, cell);
        if (fxoFile)
            UseEffect(demo, effect.effectLink, fxoFile);
        tune(effect);
    });
}

// The same with the soft disc as each of the pictures it names.
template <class T, class... Pictures>
CatalogueEntry PictureEffect(const wchar_t* className, const wchar_t* fxoFile, int cell, Pictures T::*... pictures)
{
    return CatalogueLayer<T>(className, [fxoFile, cell, pictures...](DemoBuilder& demo, T& effect) {
        PlaceInCell(effect, cell);
        UseEffect(demo, effect.effectLink, fxoFile);
        (UseSoftPicture(demo, effect.*pictures), ...);
    });
}

// The same about the cell's centre.
template <class T, class Tune = Defaults>
CatalogueEntry CentredEffect(const wchar_t* className, const wchar_t* fxoFile, int cell, Tune tune = {})
{
    return CatalogueLayer<T>(className, [fxoFile, cell, tune](DemoBuilder& demo, T& effect) {
        PlaceInCell(effect, cell);
        effect.centre.value = CellCorner(cell, 0.5f, 0.5f);
        UseEffect(demo, effect.effectLink, fxoFile);
        tune(effect);
    });
}

std::unique_ptr<KR_SlideContainer> MakeImageEffects(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: image effects",
        {
            CentredEffect<KR_BendFX>(L"KR_BendFX", L"image_bend.fxo", 0,
                                     [](KR_BendFX& bend) {
                                         bend.angleA.SetValue(200); // 0.4 radians
                                         bend.bend.SetValue(50);
                                     }),
            PictureEffect<KR_BumpFX>(L"KR_BumpFX", L"image_bump.fxo", 1, &KR_BumpFX::bumpImage),
            PictureEffect<KR_CloudFX>(L"KR_CloudFX", L"image_clouds.fxo", 2, &KR_CloudFX::cloudImage),
            Effect<KR_DayToNight>(L"KR_DayToNight", L"image_day_to_night.fxo", 3),
            PictureEffect<KR_FireFX>(L"KR_FireFX", L"image_fire.fxo", 4, &KR_FireFX::patternImage,
                                     &KR_FireFX::noiseImage),
            // Its bump picture is the built-in 62, filed before the layer looks it up.
            CatalogueLayer<KR_HeatDistortion>(L"KR_HeatDistortion",
                                              [](DemoBuilder& demo, KR_HeatDistortion& heat) {
                                                  PlaceInCell(heat, 5);
                                                  UseEffect(demo, heat.effectLink, L"image_heat.fxo");
                                                  SoftBuiltInPicture(demo, 62);
                                                  heat.strength.SetValue(250);
                                              }),
            CentredEffect<KR_PerspectiveFX>(L"KR_PerspectiveFX", L"image_perspective.fxo", 6,
                                            [](KR_PerspectiveFX& perspective) {
                                                perspective.tiltA.SetValue(250);
                                                perspective.depth.SetValue(1);
                                            }),
            Effect<KR_SarnikLinear>(L"KR_SarnikLinear", L"image_sarnik_linear.fxo", 7,
                                    [](KR_SarnikLinear& linear) { linear.amount.SetValue(10); }),
            CentredEffect<KR_SarnikRadial>(L"KR_SarnikRadial", L"image_sarnik_radial.fxo", 8,
                                           [](KR_SarnikRadial& radial) { radial.amplitude.SetValue(4); }),
            CentredEffect<KR_SarnikVortical>(L"KR_SarnikVortical", L"image_sarnik_vortical.fxo", 9,
                                             [](KR_SarnikVortical& vortical) { vortical.amplitude.SetValue(60); }),
            CentredEffect<KR_StretchFX>(L"KR_StretchFX", L"image_stretch.fxo", 10,
                                        [](KR_StretchFX& stretch) { stretch.amplitudeB.SetValue(30); }),
            // Three colour waves falling over its noise.
            CatalogueLayer<KR_WaterfallFX>(L"KR_WaterfallFX",
                                           [](DemoBuilder& demo, KR_WaterfallFX& waterfall) {
                                               PlaceInCell(waterfall, 11);
                                               UseEffect(demo, waterfall.effectLink, L"image_waterfall.fxo");
                                               UseSoftPicture(demo, waterfall.noiseImage);
                                               waterfall.layers.SetValue(3);
                                               waterfall.amount.SetValue(25);
                                               waterfall.angle.SetValue(270);
                                               waterfall.threshold.SetValue(800);
                                               waterfall.noiseAmplitude.SetValue(100);
                                               waterfall.colour.SetValue(0xFFE0C0);
                                           }),
            // These draw over the whole picture whatever their regions: after the others in the table, so drawn
            // under them; the expansion shows in the cells that no effect above covers.
            CentredEffect<KR_ExpandFX>(L"KR_ExpandFX", L"image_expand.fxo", 12),
            // A slow pulse, bright over most of the slide.
            Effect<KR_LightFX>(L"KR_LightFX", L"image_light.fxo", 13,
                               [](KR_LightFX& light) {
                                   light.intensity.SetValue(100);
                                   light.speed.SetValue(5);
                               }),
            Effect<KR_LightFX_II>(L"KR_LightFX_II", L"image_light_blend.fxo", 14,
                                  [](KR_LightFX_II& light) {
                                      light.intensity.SetValue(80);
                                      light.blendMode.SetValue(1); // screen
                                      light.colour.SetValue(0x40A0FF);
                                  }),
            Effect<KR_MoveFX>(L"KR_MoveFX", L"image_move.fxo", 15),
            PictureEffect<KR_PatternBrush>(L"KR_PatternBrush", L"image_pattern.fxo", 16,
                                           &KR_PatternBrush::patternImage),
            Effect<KR_PatternBrushC>(L"KR_PatternBrushC", nullptr, 17),
            CentredEffect<KR_RadialWaveFX>(L"KR_RadialWaveFX", L"image_radial_wave.fxo", 18),
            CentredEffect<KR_RotationFX>(L"KR_RotationFX", L"image_rotation.fxo", 19),
            PictureEffect<KR_WaterFX>(L"KR_WaterFX", L"image_water.fxo", 20, &KR_WaterFX::bumpImage),
            Effect<KR_WavesFX>(L"KR_WavesFX", L"image_waves.fxo", 21),
            // A copy of the picture as it is: drawn first of all.
            Effect<KR_BackgroundCopy>(L"KR_BackgroundCopy", L"image_background_copy.fxo", 22),
        });
}

const DemoSlideRegistration imageEffects(50, &MakeImageEffects, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
