// The generator effects of the catalogue, each drawing the soft disc through the generator's layered effect of ours.
#include "Catalogue.h"

#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_AnimatedFont.h"
#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_Plant.h"
#include "effects/generator/KR_RadialRays.h"

namespace mkproject {

namespace {

std::unique_ptr<KR_SlideContainer> MakeGenerators(DemoBuilder& demo)
{
    return CatalogueSlide(demo, L"Catalogue: generator effects",
                          {
                              CatalogueLayer<KR_AnimatedFont>(L"KR_AnimatedFont", L"generator_glyphs.fxo"),
                              CatalogueLayer<KR_Aurora>(L"KR_Aurora", L"generator_layers.fxo"),
                              CatalogueLayer<KR_Bling>(L"KR_Bling", L"generator_layers.fxo"),
                              CatalogueLayer<KR_CustomAirBrush>(L"KR_CustomAirBrush", L"generator_layers.fxo"),
                              CatalogueLayer<KR_Plant>(L"KR_Plant", L"generator_plant.fxo"),
                              CatalogueLayer<KR_RadialRays>(L"KR_RadialRays", L"generator_layers.fxo"),
                              CatalogueLayer<KR_TwinklingStars>(L"KR_TwinklingStars", L"generator_layers.fxo"),
                          });
}

const DemoSlideRegistration generators(120, &MakeGenerators, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
