// The sprite swarms of the catalogue, each with the soft disc as its sprite.
#include "Catalogue.h"

#include "objects/KR_DischargeFX.h"
#include "objects/KR_FishSwarms.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/KR_PulseSwarms.h"
#include "objects/KR_StaticSwarms.h"
#include "timing/ZEL_SmartTiming.h"

namespace mkproject {

namespace {

std::unique_ptr<KR_SlideContainer> MakeSwarms(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: swarms",
        {
            CatalogueLayer<KR_BirdConstructor>(L"KR_BirdConstructor"),
            CatalogueLayer<KR_DischargeConstructor>(L"KR_DischargeConstructor"),
            CatalogueLayer<KR_DischargeFXConstructor>(L"KR_DischargeFXConstructor", L"glow_sprites.fxo"),
            CatalogueLayer<KR_FishConstructor>(L"KR_FishConstructor"),
            CatalogueLayer<KR_FlowConstructor>(L"KR_FlowConstructor"),
            CatalogueLayer<KR_FlowerConstructor>(L"KR_FlowerConstructor"),
            CatalogueLayer<KR_FogConstructor>(L"KR_FogConstructor"),
            WithTimeline(TimelineManual, CatalogueLayer<KR_GhostConstructor>(L"KR_GhostConstructor")),
            CatalogueLayer<KR_GodRayConstructor>(L"KR_GodRayConstructor"),
            WithTimeline(TimelineDepended, CatalogueLayer<KR_GrassConstructor>(L"KR_GrassConstructor")),
            // Its timeline is random whatever its record holds.
            WithTimeline(TimelineRandom, CatalogueLayer<KR_LightingConstructor>(L"KR_LightingConstructor")),
            CatalogueLayer<KR_RainConstructor>(L"KR_RainConstructor"),
            CatalogueLayer<KR_SparkleConstructor>(L"KR_SparkleConstructor"),
            CatalogueLayer<KR_StatObjConstructor>(L"KR_StatObjConstructor"),
        });
}

const DemoSlideRegistration swarms(140, &MakeSwarms, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
