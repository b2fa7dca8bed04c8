// The sprite swarms of the catalogue, each with the soft disc as its sprite.
#include "Catalogue.h"

#include "objects/KR_DischargeFX.h"
#include "objects/KR_FishSwarms.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/KR_PulseSwarms.h"
#include "objects/KR_StaticSwarms.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_SmartTiming.h"

namespace mkproject {

namespace {

// A picture standing at a point of the slide's 320 x 200 (at its top left corner by default).
template <class T>
CatalogueEntry StandingAt(const wchar_t* className, int x, int y)
{
    return CatalogueLayer<T>(className, [x, y](DemoBuilder& demo, T& layer) {
        DressForShow(demo, layer, nullptr);
        layer.bounding.extraA.value = x;
        layer.bounding.extraB.value = y;
    });
}

std::unique_ptr<KR_SlideContainer> MakeSwarms(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: swarms",
        {
            CatalogueLayer<KR_BirdConstructor>(L"KR_BirdConstructor"),
            StandingAt<KR_DischargeConstructor>(L"KR_DischargeConstructor", 240, 100),
            // A bolt across the picture (from and to the top left corner by default), its sprite picture the
            // built-in 95 and its glow the soft disc.
            CatalogueLayer<KR_DischargeFXConstructor>(L"KR_DischargeFXConstructor",
                                                      [](DemoBuilder& demo, KR_DischargeFXConstructor& discharge) {
                                                          DressForShow(demo, discharge, L"glow_sprites.fxo");
                                                          SoftBuiltInPicture(demo, 95);
                                                          UseSoftPicture(demo, discharge.secondPicture);
                                                          discharge.start.value = D3DXVECTOR3(40, 40, 0);
                                                          discharge.end.value = D3DXVECTOR3(280, 160, 0);
                                                      }),
            CatalogueLayer<KR_FishConstructor>(L"KR_FishConstructor"),
            CatalogueLayer<KR_FlowConstructor>(L"KR_FlowConstructor"),
            StandingAt<KR_FlowerConstructor>(L"KR_FlowerConstructor", 160, 100),
            CatalogueLayer<KR_FogConstructor>(L"KR_FogConstructor"),
            // Its manual timeline shows it over the slide (none of its time is shown by default).
            CatalogueLayer<KR_GhostConstructor>(L"KR_GhostConstructor",
                                                [](DemoBuilder& demo, KR_GhostConstructor& ghost) {
                                                    DressForShow(demo, ghost, nullptr);
                                                    ghost.timing.SetValue(TimelineManual);
                                                    static_cast<ZEL_ManualTimeLine*>(ghost.timing.Current())
                                                        ->intervals.insert(TimeInterval{0.2f, 5.8f, 0.7f, 5.3f});
                                                }),
            CatalogueLayer<KR_GodRayConstructor>(L"KR_GodRayConstructor"),
            WithTimeline(TimelineDepended, CatalogueLayer<KR_GrassConstructor>(L"KR_GrassConstructor")),
            // Its timeline is random whatever its record holds.
            WithTimeline(TimelineRandom, CatalogueLayer<KR_LightingConstructor>(L"KR_LightingConstructor")),
            // A drop falls once for each turn of its life, which does not pulse by default: the drops pulse and
            // fall slowly enough to be seen on their way down.
            CatalogueLayer<KR_RainConstructor>(L"KR_RainConstructor",
                                               [](DemoBuilder& demo, KR_RainConstructor& rain) {
                                                   DressForShow(demo, rain, nullptr);
                                                   rain.spriteCount.SetValue(60);
                                                   rain.flowSpeed = 150.0f;
                                                   rain.rate = 1.0f;
                                                   rain.lifeMinimum = 0.2f;
                                               }),
            CatalogueLayer<KR_SparkleConstructor>(L"KR_SparkleConstructor"),
            StandingAt<KR_StatObjConstructor>(L"KR_StatObjConstructor", 80, 100),
        });
}

const DemoSlideRegistration swarms(140, &MakeSwarms, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
