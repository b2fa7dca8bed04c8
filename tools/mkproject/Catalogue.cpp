/*
 * Supplies the pictures, effects and slides for a demo catalogue, with the image pixels computed
 * in code. CatalogueSlide puts a generated background on a slide and lets the given entries add
 * their layers to it. The Use... helpers fill in links and settings and register the files behind
 * them with the DemoBuilder, which they all share.
 */
#include "Catalogue.h"

#include "timing/ZEL_SmartTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

constexpr unsigned kPictureWidth = 320, kPictureHeight = 200;
constexpr unsigned kSoftSide = 16;

std::uint32_t Rgb(float r, float g, float b)
{
    // Clamps first, so out-of-range colours cannot spill into a neighbouring channel; adding 0.5
    // rounds to nearest, making 0.5 into 128.
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

} // namespace

DemoImage CataloguePicture(DemoBuilder& demo)
{
    std::vector<std::uint32_t> pixels(kPictureWidth * kPictureHeight);
    for (unsigned y = 0; y < kPictureHeight; ++y)
        for (unsigned x = 0; x < kPictureWidth; ++x) {
            const float u = static_cast<float>(x) / kPictureWidth, v = static_cast<float>(y) / kPictureHeight;
            // Rings 40 pixels apart, darkening the gradient between them.
            const float dx = std::fmod(static_cast<float>(x), 40.0f) - 20.0f;
            const float dy = std::fmod(static_cast<float>(y), 40.0f) - 20.0f;
            // The factor swings between 0.5 and 1: it is 1 at a cell's centre and reaches 0.5
            // about 7 pixels out, where the cosine is -1.
            const float ring = 0.75f + 0.25f * std::cos(std::sqrt(dx * dx + dy * dy) * 0.45f);
            pixels[y * kPictureWidth + x] = Rgb((0.25f + 0.5f * u) * ring, (0.2f + 0.4f * v) * ring, 0.45f * ring);
        }
    return demo.MadePicture(L"Catalogue\\picture.bmp", EncodeBmp(kPictureWidth, kPictureHeight, pixels));
}

namespace {

std::vector<unsigned char> SoftDisc()
{
    std::vector<std::uint32_t> pixels(kSoftSide * kSoftSide);
    for (unsigned y = 0; y < kSoftSide; ++y)
        for (unsigned x = 0; x < kSoftSide; ++x) {
            // Measured from the pixel's centre, which keeps the even-sided disc symmetric: columns
            // 7 and 8 get -1/32 and +1/32.
            const float dx = (static_cast<float>(x) + 0.5f) / kSoftSide - 0.5f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSoftSide - 0.5f;
            // Fades to 0 at half the side; max keeps the corners, about 0.66 away, from going
            // negative.
            const float f = std::max(0.0f, 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy));
            pixels[y * kSoftSide + x] = Rgb(f, f, f);
        }
    return EncodeBmp(kSoftSide, kSoftSide, pixels);
}

bool IsBuiltIn(const ResourceKey& key)
{
    return key.name == L"common_res.dll";
}

} // namespace

DemoImage SoftBuiltInPicture(DemoBuilder& demo, int id)
{
    return demo.BuiltInPicture(id, L"common_res.dll", SoftDisc());
}

void UseEffect(DemoBuilder& demo, KR_HLSLEffectFile& link, const std::wstring& fxoFile)
{
    // An unnamed link gets a catalogue key with stamp 1; a named one keeps its key. Either way the
    // file is registered under it.
    if (link.Key().name.empty())
        link = KR_HLSLEffectFile(ResourceKey(L"Catalogue\\" + fxoFile, 1));
    demo.FileEffect(link, fxoFile);
}

void UseSoftPicture(DemoBuilder& demo, KR_ImageFileLink& link)
{
    // For a built-in picture the stamp carries the resource id, so it is passed on as the id.
    if (IsBuiltIn(link.key))
        link = SoftBuiltInPicture(demo, static_cast<int>(link.key.stamp)).link;
    else
        link = demo.MadePicture(link.key.name.empty() ? L"Catalogue\\soft.bmp" : link.key.name, SoftDisc()).link;
}

void UseParticleLook(DemoBuilder& demo, ParticleSettings& settings)
{
    KR_ImageFileLink soft;
    UseSoftPicture(demo, soft);
    settings.textureLink.value.links.push_back(soft);
    // The current name and stamp repeat the key of the link just added, so the selection matches
    // an item in the list.
    settings.textureLink.value.currentName = soft.key.name;
    settings.textureLink.value.currentStamp = soft.key.stamp;
    settings.size.SetValue(16);
    settings.blendMode.SetValue(1);
    settings.colour.colours.value = {0xFFFFFF};
    UseEffect(demo, settings.effectLink, L"particle_system.fxo");
    demo.FileEffect(202, L"blur_effect.fxo");
}

// Wraps the entry so that the timing is set after its layer exists. The wrapped add has to append
// at least one layer, as back() picks the last one.
CatalogueEntry WithTimeline(int kind, CatalogueEntry entry)
{
    return {entry.className, [kind, add = std::move(entry.add)](DemoBuilder& demo, KR_SlideContainer& slide) {
                add(demo, slide);
                slide.layers.back()->GetTiming().SetValue(kind);
            }};
}

std::unique_ptr<KR_SlideContainer> CatalogueSlide(DemoBuilder& demo, const wchar_t* name,
                                                  std::initializer_list<CatalogueEntry> entries)
{
    auto slide = DemoBuilder::Slide(name, CataloguePicture(demo), 5.0f);
    slide->fadeIn.SetValue(0.5f);
    slide->fadeOut.SetValue(0.5f);
    // Entries run in the order given, which also sets the order of the layers they append.
    for (const CatalogueEntry& entry : entries)
        entry.add(demo, *slide);
    return slide;
}

} // namespace mkproject
