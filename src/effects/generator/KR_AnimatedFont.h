#pragma once
// A line of text whose letters are animated pictures: letter i is glyph picture i at the position of live particle
// i, the whole text scaled about the origin. The text, the character map and four values are kept with the layer
// and not read in play.
#include "archive/ResourceKey.h"
#include "effects/generator/KR_ParticleGenerator.h"

#include <map>
#include <string>

class KR_AnimatedFont : public KR_StaticGenerator {
public:
    KR_AnimatedFont() = default;
    KR_AnimatedFont(const KR_AnimatedFont&) = default;

    // "KR_AnimatedFont" version 1: text, clock speed, scale, the four kept values, the character map, the glyph
    // picture links, then the static generator's record (whose particles are the letter positions).
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_AnimatedFont(*this); }

    // Each letter with its current frame on stage 0 and as "Texture1", through the effect's current technique (or
    // the fixed pipeline).
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The clock, then every glyph's frame clock.
    void Update(float time, KR_ParticlesObj& object) override;
    // The static generator's objects, the glyph textures, one quad per letter, the scale about the origin.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;

    // Quad i = glyph i's picture at particle i's position, for the letters that have both.
    void BuildGlyphQuads();
    // Translation(-origin) x scaling(s) x translation(origin) as layer 0's local and world matrix.
    void ApplyScale();

    MediaParamT<std::wstring> text{std::wstring()};
    MediaSpeedParam fontClock{1, 0.01f};
    UINTSclaleTo<float> scale{0, 0.01f};
    MediaParamT<unsigned int> keptValues[3] = {MediaParamT<unsigned int>(0u), MediaParamT<unsigned int>(0u),
                                               MediaParamT<unsigned int>(0u)};
    MediaParamT<int> keptValue{0};
    std::map<unsigned short, ResourceKey> characterMap;
    std::vector<KR_ImageFileLink> glyphPictures;
    std::vector<PictureTextures> glyphTextures;
};
