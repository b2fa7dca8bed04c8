// The generator effects of the catalogue: each draws the soft disc in white through the generator effect of ours it
// names, at a size, a rate and places of the picture that make it show. The second slide holds the smoke, the
// explosion and the three sprite animations (on a two-frame picture made here), with a short wave sound.
#include "Catalogue.h"

#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_AnimatedFont.h"
#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_BrownAnimation.h"
#include "effects/generator/KR_ExplosionConstructor.h"
#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"
#include "effects/generator/KR_PathAnimtion.h"
#include "effects/generator/KR_Plant.h"
#include "effects/generator/KR_RadialRays.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"
#include "effects/lights/DdsFiles.h"
#include "sound/KR_WAV_Constructor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

// The soft disc as each of the generator's pictures, white, at the size (where it has one), drawing through the
// compiled effect.
template <class T>
void Look(DemoBuilder& demo, T& generator, std::size_t pictures, unsigned size, const wchar_t* fxoFile)
{
    // Counts up from the pictures the generator already holds, so those are kept and only the
    // shortfall is added: with one present and two asked for, one disc is appended. A count of 0
    // adds none, for a generator that keeps its picture in a field of its own, yet the type must
    // still have an images list for this to compile.
    for (std::size_t i = generator.images.size(); i < pictures; ++i) {
        generator.images.emplace_back();
        UseSoftPicture(demo, generator.images.back());
    }
    UseEffect(demo, generator.effectLink, fxoFile);
    generator.colour1.colour.value = 0xFFFFFF;
    generator.colour2.colour.value = 0xFFFFFF;
    // The test depends on T, so a generator without a size member drops the assignment at compile
    // time instead of failing to build. For such a type the size argument has no effect.
    if constexpr (requires { generator.size.value = size; })
        generator.size.value = size;
}

// Points across the middle band of the picture, every 40 pixels.
template <class T>
void PointsAcross(T& generator, float y)
{
    // Gives eight points, at x 20, 60, 100 and so on to 300; the next, 340, fails the test.
    // Starting half a step in leaves the same 20 pixel gap at both sides of the 320 pixel width.
    // Whole numbers this small are exact in float, so the count can't drift.
    for (float x = 20.0f; x < 320.0f; x += 40.0f)
        generator.AddPoint(D3DXVECTOR3(x, y, 0.0f), 1.0f, 0.5f, 0.0f, 0.0f);
}

// Stretches a region over the whole 320 x 200 picture. The corners go left top, left bottom, right
// top, right bottom, column by column and not around the edge, the same order PlaceInCell uses for
// the image effects; swapping the last two would cross the quad.
void Region(MediaQuad& region)
{
    region.corners[0].value = D3DXVECTOR3(0, 0, 0);
    region.corners[1].value = D3DXVECTOR3(0, 200, 0);
    region.corners[2].value = D3DXVECTOR3(320, 0, 0);
    region.corners[3].value = D3DXVECTOR3(320, 200, 0);
}

// Each entry pairs a class with a lambda that sets up one generator. The layers share one picture,
// so those drawn from single points are kept apart by height: glyphs at y 30, then rows at 60, 90,
// 120 and 170. The firework and the rays both start from the centre, (160, 100).
std::unique_ptr<KR_SlideContainer> MakeGenerators(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: generator effects",
        {
            CatalogueLayer<KR_AnimatedFont>(L"KR_AnimatedFont",
                                            [](DemoBuilder& demo, KR_AnimatedFont& font) {
                                                // Look doesn't fit here, since the font keeps its
                                                // pictures in glyphPictures; the effect is therefore
                                                // set directly.
                                                UseEffect(demo, font.effectLink, L"generator_glyphs.fxo");
                                                for (float x : {100.0f, 130.0f, 160.0f}) {
                                                    // Each pass adds one picture and one live entry, so
                                                    // the two lists grow together to three, at x 100,
                                                    // 130 and 160. The new picture is filled through
                                                    // back(), so it has to be appended first.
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
                                                  // The count of 0 leaves the images list as it is:
                                                  // this brush draws from brushPicture, which the next
                                                  // call fills. Look still sets the effect, the
                                                  // colours and the size.
                                                  Look(demo, brush, 0, 20, L"generator_layers.fxo");
                                                  UseSoftPicture(demo, brush.brushPicture);
                                                  PointsAcross(brush, 120.0f);
                                              }),
            CatalogueLayer<KR_FallingStars>(L"KR_FallingStars",
                                            [](DemoBuilder& demo, KR_FallingStars& stars) {
                                                Look(demo, stars, 4, 20, L"generator_glow.fxo");
                                                // The stars get the whole picture as their region,
                                                // where the point-driven generators get a row.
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
                                               // The bolt runs corner to corner, 20 pixels in from
                                               // the top and bottom and 40 from the sides, and its
                                               // midpoint is the picture's centre.
                                               lightning.start.value = D3DXVECTOR3(40, 20, 0);
                                               lightning.end.value = D3DXVECTOR3(280, 180, 0);
                                               lightning.coreWidth.value = 4;
                                               lightning.subdivisions.value = 5;
                                               // Three times the core width, so the glow reaches
                                               // past the core on both sides.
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

// A two-frame animated picture, 16 pixels square with alpha, each frame shown for 0.2 s: a soft white disc, then
// a white ring.
KR_ImageFileLink TwoFrames(DemoBuilder& demo)
{
    constexpr unsigned side = 16;
    std::vector<StoredResource> records;
    // The order of the flags is the order of the frames: false makes the disc first, true the ring
    // second.
    for (const bool ring : {false, true}) {
        std::vector<std::uint32_t> pixels(side * side);
        for (unsigned y = 0; y < side; ++y)
            for (unsigned x = 0; x < side; ++x) {
                // Distance of the pixel's centre from the picture's centre, as a fraction of half
                // the side: 1 at the middle of an edge. The half pixel keeps the shape symmetric.
                // Pixel (0, 0) lies 7.5 off both ways, so r is about 1.33 and it stays transparent
                // in both frames.
                const float r = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
                // The ring covers distances between 4.4 and 8 pixels with hard edges. The disc
                // fades linearly and must be clamped at 0: in the corners 1 - r is negative, and
                // converting a negative float to an unsigned integer is undefined.
                const float alpha = ring ? (r > 0.55f && r < 1.0f ? 1.0f : 0.0f) : std::max(0.0f, 1.0f - r);
                // Adding 0.5 rounds to the nearest step. A pixel beside the centre has r of about
                // 0.088, hence alpha 0.912 and a top byte of 232. The colour stays white even at
                // alpha 0, because alpha is straight and filtering would otherwise pull dark
                // colour into the edges.
                pixels[y * side + x] = static_cast<std::uint32_t>(alpha * 255.0f + 0.5f) << 24 | 0xFFFFFFu;
            }
        const std::vector<std::uint8_t> bytes = WriteArgbDds(side, side, pixels);
        records.emplace_back(L"Catalogue\\frames.dds");
        records.back().SetData(bytes.data(), static_cast<int>(bytes.size()));
    }
    // One duration for each record, so a further frame needs a further entry here.
    return demo.document.ImportImageList(records, {0.2f, 0.2f});
}

// A generator drawing the two-frame picture in white through the sprites' effect of ours.
template <class T>
void AnimationLook(DemoBuilder& demo, T& generator)
{
    // Replaces whatever images the generator had, where Look only tops the list up. The picture is
    // drawn and imported anew on every call, once for each layer that uses it.
    generator.images = {TwoFrames(demo)};
    UseEffect(demo, generator.effectLink, L"generator_animation.fxo");
    generator.colour1.colour.value = 0xFFFFFF;
}

// A quarter second of a 440 Hz tone, 8-bit mono at 11025 samples a second, as a wave file.
std::vector<unsigned char> ToneWave()
{
    // Integer division gives 2756 samples, a hair under a quarter second. The count is even, which
    // matters because RIFF chunks are padded to an even length and no pad byte is written here.
    constexpr std::uint32_t rate = 11025, samples = rate / 4;
    std::vector<unsigned char> wave;
    // Copies exactly four characters without the terminator, so a tag must be four long; "fmt "
    // needs its trailing space.
    const auto text = [&](const char* four) { wave.insert(wave.end(), four, four + 4); };
    // Writes the low byte first, as RIFF requires, whatever the machine's own byte order: 2792 in
    // four bytes becomes E8 0A 00 00.
    const auto number = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wave.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    text("RIFF");
    // The size of all that follows this field: 4 for WAVE, 24 for the format chunk with its
    // header, 8 for the data header, then the samples. That is 2792, in a file of 2800 bytes.
    number(36 + samples, 4);
    text("WAVE");
    text("fmt ");
    // The length of the format fields below: 2 + 2 + 4 + 4 + 2 + 2.
    number(16, 4);
    number(1, 2);      // PCM
    number(1, 2);      // mono
    number(rate, 4);
    // Equals the sample rate only because a sample is one byte on one channel. Another width or
    // channel count changes this, the block alignment and both size fields.
    number(rate, 4);   // bytes a second
    number(1, 2);      // block alignment
    number(8, 2);      // bits a sample
    text("data");
    number(samples, 4);
    // Eight-bit wave samples are unsigned with silence at 128, so the tone swings between 68 and
    // 188 and can't wrap in the conversion. One period takes about 25 samples.
    for (std::uint32_t i = 0; i < samples; ++i)
        wave.push_back(static_cast<unsigned char>(128.0 + 60.0 * std::sin(i * 2.0 * 3.14159265 * 440.0 / rate)));
    return wave;
}

// The wave sound layer, its wave stored in the document under a file link of the catalogue's own.
void AddWave(KR_SlideContainer& slide, DemoBuilder& demo)
{
    // The same key files the bytes and makes the link below; the two must agree for the link to
    // lead to this wave.
    const ResourceKey key(L"Catalogue\\tone.wav", 1);
    const std::vector<unsigned char> bytes = ToneWave();
    std::vector<StoredResource>& stored = demo.document.GetStoredResources(key);
    stored.emplace_back(key.name);
    stored.back().SetData(bytes.data(), static_cast<int>(bytes.size()));
    // A local constructor object: its name and link are set before CreateObject is called, and the
    // slide's sound list receives the result.
    KR_WAV_Constructor wave;
    wave.name = L"KR_WAV_Constructor";
    wave.link = KR_FileLink3(key);
    slide.sounds.emplace_back(wave.CreateObject());
}

// Makes the slide in two steps, because the sound is added to the finished slide and isn't an
// entry of the layer table. Four of the five layers take the two-frame picture through
// AnimationLook; the explosion sets its own pictures.
std::unique_ptr<KR_SlideContainer> MakeAnimations(DemoBuilder& demo)
{
    auto slide = CatalogueSlide(
        demo, L"Catalogue: smoke, explosion and sprite animations",
        {
            CatalogueLayer<KR_BrownAnimation>(L"KR_BrownAnimation",
                                              [](DemoBuilder& demo, KR_BrownAnimation& brown) {
                                                  AnimationLook(demo, brown);
                                                  Region(brown.region);
                                                  brown.spriteCount.value = 12;
                                                  brown.spriteSize.SetValue(100);
                                                  brown.motionScale.SetValue(10);     // 40 pixels a second
                                                  brown.retargetPeriod.SetValue(10);  // 1.05 s
                                                  brown.steeringTime.SetValue(10);    // 0.22 s
                                              }),
            CatalogueLayer<KR_PathAnimtion>(L"KR_PathAnimtion",
                                            [](DemoBuilder& demo, KR_PathAnimtion& path) {
                                                AnimationLook(demo, path);
                                                // The points are added in travel order, left to
                                                // right with a dip in the middle, as y grows
                                                // downwards. Along straight lines they span about
                                                // 286 pixels, so a run at the speed below lasts a
                                                // little under 5 s.
                                                for (const D3DXVECTOR3& p : {D3DXVECTOR3(20.0f, 30.0f, 0.0f),
                                                                             D3DXVECTOR3(160.0f, 60.0f, 0.0f),
                                                                             D3DXVECTOR3(300.0f, 30.0f, 0.0f)})
                                                    path.path.AddPoint(p, nullptr);
                                                path.moveClock.SetValue(20);   // 60 pixels a second
                                                path.spriteSize.SetValue(200);
                                                path.orientation.value = KR_PathAnimtion::kAlongMotion;
                                            }),
            CatalogueLayer<KR_StaticAnimation>(L"KR_StaticAnimation",
                                               [](DemoBuilder& demo, KR_StaticAnimation& animation) {
                                                   AnimationLook(demo, animation);
                                                   animation.rect.SetRect(40.0f, 40.0f,
                                                                          D3DXVECTOR3(50.0f, 150.0f, 0.0f));
                                                   animation.frameClock.SetValue(100);
                                               }),
            CatalogueLayer<KR_Smoke>(L"KR_Smoke",
                                     [](DemoBuilder& demo, KR_Smoke& smoke) {
                                         AnimationLook(demo, smoke);
                                         smoke.origin.value = D3DXVECTOR3(260.0f, 180.0f, 0.0f);
                                         smoke.originLife.SetValue(75);   // 3 s
                                         smoke.originRate.value = 10;
                                         smoke.originSize.value = 30;
                                         smoke.direction.SetValue(90);
                                         smoke.direction.spread.value = 20;
                                         smoke.originClock.SetValue(50);
                                         smoke.wind.SetValue(50);        // no wind
                                     }),
            CatalogueLayer<KR_ExplosionConstructor>(
                L"KR_ExplosionConstructor",
                [](DemoBuilder& demo, KR_ExplosionConstructor& explosion) {
                    // The explosion holds its two pictures in separate fields and has an effect of
                    // its own, so AnimationLook isn't used.
                    UseEffect(demo, explosion.effectLink, L"generator_explosion.fxo");
                    UseSoftPicture(demo, explosion.picture);
                    UseSoftPicture(demo, explosion.secondPicture);
                    explosion.centre.SetValue(D3DXVECTOR3(160.0f, 110.0f, 0.0f));
                    explosion.spriteSize.SetValue(120);
                    explosion.colour2.SetValue(0x0030C0);
                }),
        });
    AddWave(*slide, demo);
    return slide;
}

// Namespace-scope objects that hand over each maker's address when they are constructed, so no
// other code here has to name the makers. Their numbers differ from each other and from those of
// the image effect and light slides.
const DemoSlideRegistration generators(120, &MakeGenerators, DemoShow::Catalogue);
const DemoSlideRegistration animations(125, &MakeAnimations, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
