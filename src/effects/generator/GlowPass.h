#pragma once
// The pass of the glowing generators (falling stars, fireworks, lightning): their core layers and their glow layers
// drawn into the two targets of the generator's pair, then both laid over the picture composed so far.
#include "effects/generator/KR_ParticleGenerator.h"

#include <cstddef>
#include <initializer_list>

class KR_ABRender;
class KR_ParticlesObj;

// A layer of the runtime object drawn with the current frame of one of the generator's images.
struct GlowLayer {
    int layer;
    std::size_t image;
};

// Whether the pass can run: an effect, the target set with its textures, and the current frame of every image
// below imageCount. A layer that cannot run it draws nothing and asks for no composed picture.
bool CanDrawGlowPass(const KR_TexParticleGenerator& generator, std::size_t imageCount);

// "BlendMask_Max": the core layers, in order, into the current target of the pair cleared to transparent black,
// then the glow layers into the other one; "Main" with "Texture1" the composed picture, "Texture2" the glow target
// and "Texture3" the core target, drawn over the picture quad.
// Without a Targets step before it, the whole pass; after one, the compose step alone over the targets it drew.
enum class GlowStep { Targets, Whole };
void RenderGlowPass(KR_TexParticleGenerator& generator, KR_ABRender& renderer, KR_ParticlesObj& object,
                    std::initializer_list<GlowLayer> core, std::initializer_list<GlowLayer> glow,
                    GlowStep step = GlowStep::Whole);
