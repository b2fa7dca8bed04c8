#pragma once
// The catalogue show: one slide per family holding one of every class the player registers, each made with its
// default values plus what it needs to show something (its pictures, meshes and effects stored under the links it
// names). The tests load it, play it across device resets and save it again. Each family's file in catalogue/
// registers its slide makers with DemoShow::Catalogue and lists its classes in one table, one entry per class:
//
//     CatalogueLayer<KR_WavesFX>(L"KR_WavesFX", [](DemoBuilder& demo, KR_WavesFX& waves) {
//         demo.FileEffect(waves.effectLink, L"image_waves.fxo");
//     }),
#include "DemoSlides.h"

#include "particles/classic/ParticleSettings.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace mkproject {

// The slides' picture, made in code (small, so that the project loads quickly): 256 x 160, a colour gradient
// under a grid of soft rings, so that an effect moving or tinting it shows.
DemoImage CataloguePicture(DemoBuilder& demo);
// A small soft white disc filed under a built-in picture link (a particle, a sprite, a noise or bump picture);
// filed once.
DemoImage SoftBuiltInPicture(DemoBuilder& demo, int id);

// Links an effect to a compiled effect file: stored under the link it has (a built-in one), or, when it has none,
// under a file link of the catalogue's own ("Catalogue\<file>").
void UseEffect(DemoBuilder& demo, KR_HLSLEffectFile& link, const std::wstring& fxoFile);
// The same for a picture link: the soft disc of SoftBuiltInPicture under the link, or under "Catalogue\soft.bmp".
void UseSoftPicture(DemoBuilder& demo, KR_ImageFileLink& link);

// The classic engine's look: the soft disc as the particle picture, 16 pixels, white and added to the picture, the
// particle effect of ours under the settings' link and the glow's blur (202).
void UseParticleLook(DemoBuilder& demo, ParticleSettings& settings);

// What a layer made with its defaults needs to show something, wherever its class has it: the particle look for
// particle settings, the soft disc for a picture link or an empty picture list, and the compiled effect file (when
// one is given) for an effect link.
template <class T>
void DressForShow(DemoBuilder& demo, T& layer, const wchar_t* fxoFile)
{
    if constexpr (requires { UseParticleLook(demo, layer.settings); })
        UseParticleLook(demo, layer.settings);
    if constexpr (requires { UseSoftPicture(demo, layer.picture); })
        UseSoftPicture(demo, layer.picture);
    // A swarm's sprites are one of size 0 by default.
    if constexpr (requires {
                      layer.spriteSize.SetValue(0u);
                      layer.spriteCount.SetValue(0u);
                  }) {
        layer.spriteCount.SetValue(24);
        layer.spriteSize.SetValue(32);
    }
    if constexpr (requires { layer.images.push_back(KR_ImageFileLink()); }) {
        if (layer.images.empty()) {
            layer.images.push_back(KR_ImageFileLink());
            UseSoftPicture(demo, layer.images.back());
        }
    }
    if constexpr (requires { UseEffect(demo, layer.effectLink, std::wstring()); }) {
        if (fxoFile)
            UseEffect(demo, layer.effectLink, fxoFile);
    }
}

// One class of a slide: its registered name and how one of it is added to the slide.
struct CatalogueEntry {
    const wchar_t* className;
    std::function<void(DemoBuilder&, KR_SlideContainer&)> add;
};

// The entry with its layer's timeline switched to the kind (ZEL_SmartTiming's TimelineKind), made with the kind's
// defaults.
CatalogueEntry WithTimeline(int kind, CatalogueEntry entry);

// A slide of the catalogue over its picture: fades of 0.5 s around a hold of 5 s; its entries' layers in table
// order (drawn from the last to the first).
std::unique_ptr<KR_SlideContainer> CatalogueSlide(DemoBuilder& demo, const wchar_t* name,
                                                  std::initializer_list<CatalogueEntry> entries);

// A layer made with its default values and named after its class; setup adds what it needs to show something.
template <class T, class Setup>
CatalogueEntry CatalogueLayer(const wchar_t* className, Setup setup)
{
    return {className, [className, setup](DemoBuilder& demo, KR_SlideContainer& slide) {
                auto* layer = new T();
                layer->name = className;
                setup(demo, *layer);
                DemoBuilder::AddLayer(slide, layer);
            }};
}

// A layer made with its default values, dressed for the show (DressForShow) with the given compiled effect.
template <class T>
CatalogueEntry CatalogueLayer(const wchar_t* className, const wchar_t* fxoFile = nullptr)
{
    return CatalogueLayer<T>(className, [fxoFile](DemoBuilder& demo, T& layer) { DressForShow(demo, layer, fxoFile); });
}

} // namespace mkproject
