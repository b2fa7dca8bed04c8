// The generator effects of the catalogue: each draws the soft disc in white through the generator effect of ours it
// names, at a size, a rate and places of the picture that make it show.
#include "Catalogue.h"

#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_AnimatedFont.h"
#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"
#include "effects/generator/KR_Plant.h"
#include "effects/generator/KR_RadialRays.h"

namespace mkproject {

namespace {

// The soft disc as each of the generator's pictures, white, at the size (where it has one), drawing through the
// compiled effect.
template <class T>
void Look(DemoBuilder& demo, T& generator, std::size_t pictures, unsigned size, const wchar_t* fxoFile)
{
    for (std::size_t i = generator.images.size(); i < pictures; ++i) {
        generator.images.emplace_back();
        UseSoftPicture(demo, generator.images.back());
    }
    UseEffect(demo, generator.effectLink, fxoFile);
    generator.colour1.colour.value = 0xFFFFFF;
    generator.colour2.colour.value = 0xFFFFFF;
    if constexpr (requires { generator.size.value = size; })
        generator.size.value = size;
}

// Points across the middle band of the picture, every 40 pixels.
template <class T>
void PointsAcross(T& generator, float y)
{
    for (float x = 20.0f; x < 320.0f; x += 40.0f)
        generator.AddPoint(D3DXVECTOR3(x, y, 0.0f), 1.0f, 0.5f, 0.0f, 0.0f);
}

void Region(MediaQuad& region)
{
    region.corners[0].value = D3DXVECTOR3(0, 0, 0);
    region.corners[1].value = D3DXVECTOR3(0, 200, 0);
    region.corners[2].value = D3DXVECTOR3(320, 0, 0);
    region.corners[3].value = D3DXVECTOR3(320, 200, 0);
}

std::unique_ptr<KR_SlideContainer> MakeGenerators(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: generator effects",
        {
            CatalogueLayer<KR_AnimatedFont>(L"KR_AnimatedFont",
                                            [](DemoBuilder& demo, KR_AnimatedFont& font) {
                                                UseEffect(demo, font.effectLink, L"generator_glyphs.fxo");
                                                for (float x : {100.0f, 130.0f, 160.0f}) {
                                                    font.glyphPictures.emplace_back();
                                                    UseSoftPicture(demo, font.glyphPictures.back());
                                                    font.live.emplace_back(D3DXVECTOR3(x, 30.0f, 0.0f));
                                                }
                                                font.fontClock.SetValue(100);
                                                font.scale.SetValue(100);
                                            }),
            CatalogueLayer<KR_Aurora>(L"KR_Aurora",
                                      [](DemoBuilder& demo, KR_Aurora& aurora) {
                                          Look(demo, aurora, 1, 20, L"generator_layers.fxo");
                                          aurora.height.value = 40;
                                          PointsAcross(aurora, 60.0f);
                                      }),
            CatalogueLayer<KR_Bling>(L"KR_Bling",
                                     [](DemoBuilder& demo, KR_Bling& bling) {
                                         Look(demo, bling, 2, 20, L"generator_layers.fxo");
                                         bling.smallestScale.SetValue(100);
                                         PointsAcross(bling, 90.0f);
                                     }),
            CatalogueLayer<KR_CustomAirBrush>(L"KR_CustomAirBrush",
                                              [](DemoBuilder& demo, KR_CustomAirBrush& brush) {
                                                  Look(demo, brush, 0, 20, L"generator_layers.fxo");
                                                  UseSoftPicture(demo, brush.brushPicture);
                                                  PointsAcross(brush, 120.0f);
                                              }),
            CatalogueLayer<KR_FallingStars>(L"KR_FallingStars",
                                            [](DemoBuilder& demo, KR_FallingStars& stars) {
                                                Look(demo, stars, 4, 20, L"generator_glow.fxo");
                                                Region(stars.region);
                                                stars.starSize.value = 12;
                                                stars.starSpeed.SetValue(10);
                                                stars.starRate.SetValue(200);
                                            }),
            CatalogueLayer<KR_FireworkSimple>(L"KR_FireworkSimple",
                                              [](DemoBuilder& demo, KR_FireworkSimple& firework) {
                                                  Look(demo, firework, 2, 20, L"generator_glow.fxo");
                                                  firework.origin.value = D3DXVECTOR3(160, 100, 0);
                                                  firework.originRate.value = 50;
                                                  firework.originSize.value = 20;
                                                  firework.originLife.SetValue(50);
                                                  firework.rocketsPerLaunch.value = 20;
                                                  firework.rocketSize.value = 8;
                                                  firework.rocketSpeed.SetValue(20);
                                              }),
            CatalogueLayer<KR_LightningGN>(L"KR_LightningGN",
                                           [](DemoBuilder& demo, KR_LightningGN& lightning) {
                                               Look(demo, lightning, 2, 20, L"generator_glow.fxo");
                                               lightning.start.value = D3DXVECTOR3(40, 20, 0);
                                               lightning.end.value = D3DXVECTOR3(280, 180, 0);
                                               lightning.coreWidth.value = 4;
                                               lightning.subdivisions.value = 5;
                                               lightning.glowWidth.value = 12;
                                           }),
            CatalogueLayer<KR_Plant>(L"KR_Plant",
                                     [](DemoBuilder& demo, KR_Plant& plant) {
                                         Look(demo, plant, 1, 20, L"generator_plant.fxo");
                                         plant.rect.SetRect(60.0f, 60.0f, D3DXVECTOR3(60.0f, 150.0f, 0.0f));
                                     }),
            CatalogueLayer<KR_RadialRays>(L"KR_RadialRays",
                                          [](DemoBuilder& demo, KR_RadialRays& rays) {
                                              Look(demo, rays, 1, 20, L"generator_layers.fxo");
                                              rays.origin.value = D3DXVECTOR3(160, 100, 0);
                                              rays.length.value = 80;
                                              rays.width.value = 10;
                                              rays.count.value = 8;
                                          }),
            CatalogueLayer<KR_TwinklingStars>(L"KR_TwinklingStars",
                                              [](DemoBuilder& demo, KR_TwinklingStars& stars) {
                                                  Look(demo, stars, 1, 16, L"generator_layers.fxo");
                                                  PointsAcross(stars, 170.0f);
                                              }),
        });
}

const DemoSlideRegistration generators(120, &MakeGenerators, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
