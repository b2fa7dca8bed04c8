// The image effects of the catalogue, over the whole picture, each with the effect of ours it draws with (the
// pattern brush C has none: it is stored and read, and draws nothing).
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

// The region over the whole 320 x 200 picture, corners 0 (left, top), 1 (left, bottom), 2 (right, top), 3.
void CoverPicture(KR_FX_Constructor& effect)
{
    effect.region.corners[0].value = D3DXVECTOR3(0, 0, 0);
    effect.region.corners[1].value = D3DXVECTOR3(0, 200, 0);
    effect.region.corners[2].value = D3DXVECTOR3(320, 0, 0);
    effect.region.corners[3].value = D3DXVECTOR3(320, 200, 0);
}

// An effect over the picture drawing with the given compiled effect.
template <class T>
CatalogueEntry Effect(const wchar_t* className, const wchar_t* fxoFile)
{
    return CatalogueLayer<T>(className, [fxoFile](DemoBuilder& demo, T& effect) {
        CoverPicture(effect);
        if (fxoFile)
            UseEffect(demo, effect.effectLink, fxoFile);
    });
}

// The same about the picture's centre.
template <class T>
CatalogueEntry CentredEffect(const wchar_t* className, const wchar_t* fxoFile)
{
    return CatalogueLayer<T>(className, [fxoFile](DemoBuilder& demo, T& effect) {
        CoverPicture(effect);
        effect.centre.value = D3DXVECTOR3(160, 100, 0);
        UseEffect(demo, effect.effectLink, fxoFile);
    });
}

// An effect over the picture drawing with the given compiled effect and the soft picture of ours under each of
// the picture links named (members of T, filed in the order given).
template <class T, class... Pictures>
CatalogueEntry PicturedEffect(const wchar_t* className, const wchar_t* fxoFile, Pictures... pictures)
{
    return CatalogueLayer<T>(className, [fxoFile, pictures...](DemoBuilder& demo, T& effect) {
        CoverPicture(effect);
        UseEffect(demo, effect.effectLink, fxoFile);
        (UseSoftPicture(demo, effect.*pictures), ...);
    });
}

std::unique_ptr<KR_SlideContainer> MakeImageEffects(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: image effects",
        {
            Effect<KR_BackgroundCopy>(L"KR_BackgroundCopy", L"image_background_copy.fxo"),
            CentredEffect<KR_BendFX>(L"KR_BendFX", L"image_bend.fxo"),
            PicturedEffect<KR_BumpFX>(L"KR_BumpFX", L"image_bump.fxo", &KR_BumpFX::bumpImage),
            PicturedEffect<KR_CloudFX>(L"KR_CloudFX", L"image_clouds.fxo", &KR_CloudFX::cloudImage),
            Effect<KR_DayToNight>(L"KR_DayToNight", L"image_day_to_night.fxo"),
            CentredEffect<KR_ExpandFX>(L"KR_ExpandFX", L"image_expand.fxo"),
            PicturedEffect<KR_FireFX>(L"KR_FireFX", L"image_fire.fxo", &KR_FireFX::patternImage,
                                      &KR_FireFX::noiseImage),
            Effect<KR_HeatDistortion>(L"KR_HeatDistortion", L"image_heat.fxo"),
            Effect<KR_LightFX>(L"KR_LightFX", L"image_light.fxo"),
            Effect<KR_LightFX_II>(L"KR_LightFX_II", L"image_light_blend.fxo"),
            Effect<KR_MoveFX>(L"KR_MoveFX", L"image_move.fxo"),
            PicturedEffect<KR_PatternBrush>(L"KR_PatternBrush", L"image_pattern.fxo", &KR_PatternBrush::patternImage),
            Effect<KR_PatternBrushC>(L"KR_PatternBrushC", nullptr),
            CentredEffect<KR_PerspectiveFX>(L"KR_PerspectiveFX", L"image_perspective.fxo"),
            CentredEffect<KR_RadialWaveFX>(L"KR_RadialWaveFX", L"image_radial_wave.fxo"),
            CentredEffect<KR_RotationFX>(L"KR_RotationFX", L"image_rotation.fxo"),
            Effect<KR_SarnikLinear>(L"KR_SarnikLinear", L"image_sarnik_linear.fxo"),
            CentredEffect<KR_SarnikRadial>(L"KR_SarnikRadial", L"image_sarnik_radial.fxo"),
            CentredEffect<KR_SarnikVortical>(L"KR_SarnikVortical", L"image_sarnik_vortical.fxo"),
            CentredEffect<KR_StretchFX>(L"KR_StretchFX", L"image_stretch.fxo"),
            PicturedEffect<KR_WaterFX>(L"KR_WaterFX", L"image_water.fxo", &KR_WaterFX::bumpImage),
            PicturedEffect<KR_WaterfallFX>(L"KR_WaterfallFX", L"image_waterfall.fxo", &KR_WaterfallFX::noiseImage),
            Effect<KR_WavesFX>(L"KR_WavesFX", L"image_waves.fxo"),
        });
}

const DemoSlideRegistration imageEffects(50, &MakeImageEffects, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
