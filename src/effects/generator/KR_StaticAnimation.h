#pragma once
// An animated picture (the frames of image 0 with their delays) on the one rectangle of a single-rectangle
// generator, played forwards or backwards at its own speed through the technique "Blend_Normal", tinted by colour 1
// and faded with the layer.
#include "effects/generator/KR_ParticleGenerator.h"

// The frame clock of an animated picture at the clock's time t: at most one step per call, when the shown frame's
// delay has passed since the last switch (a clock gone back restarts the wait); forwards with wrap, or backwards
// from frame 0 to the last. A record without delays never steps.
void StepPictureFrames(PictureTextures& picture, float t, bool reverse);

class KR_StaticAnimation : public KR_SingleRectGN {
public:
    // The built-in effect ("common_res.dll", 116).
    KR_StaticAnimation();
    KR_StaticAnimation(const KR_StaticAnimation&) = default;

    // "KR_StaticAnimation" version 1: frame clock, reverse, then the single rectangle's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_StaticAnimation(*this); }

    // The frame clock, then image 0's frames.
    void Update(float time, KR_ParticlesObj& object) override;
    // "Blend_Normal" with "Texture" (image 0's frame) and "Color" (colour 1, its alpha faded by the layer's
    // visibility); nothing without an effect or a picture.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;

    // Value 100 plays the picture at its own delays.
    MediaSpeedParam frameClock{1, 0.01f};
    MediaParamT<int> reverse{0};
};
