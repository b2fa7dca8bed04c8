#pragma once
// A shader-drawn explosion: one sprite at the centre, drawn through the technique "Main" with a gradient and a
// noise picture. The noise offsets are redrawn every whole second of the sprite clock (replaying a seeded sequence
// unless a new pattern is asked for) and cross-faded within it, the noise drifts along a direction, and the fade
// phases of the layer's timeline grow the sprite in and burn it out.
#include "archive/SafeRelease.h"
#include "params/ColorParams.h"
#include "params/MediaDirection.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_FXParticleSystemCtrl.h"

#include <d3dx9.h>

// The effect's variables of one frame.
struct ExplosionVariables {
    float color1[3];
    float color2[3];
    float noiseShift[4];   // previous offsets, next offsets, both drifted
    float noiseParams[3];
    float time[2];         // the sprite clock's fraction of a second, 1 - it
    float phase3rd[2];     // (e, 1 - e), e rising while fading out
    float phase1st;        // 2 to 0 while fading in
};

class KR_ExplosionConstructor : public KR_StatBaseFXCtrl {
public:
    // Sprite size 250 and a layer clock of 2 per second.
    KR_ExplosionConstructor();
    KR_ExplosionConstructor(const KR_ExplosionConstructor&) = default;

    // "KR_ExplosionConstructor" version 3: noise parameters, drift direction and speed, seed, new pattern, second
    // colour, then the static effect record.
    void Save(KR_IOF_Archive& archive) override;
    // Versions below 2 carry five timing values (milliseconds) that become a random timeline of the layer.
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_ExplosionConstructor(*this); }

    // The effect, the gradient and noise textures (the shown frames of the two pictures), the first offsets.
    void LoadEffect() override;
    // The explosion clock; while hidden a restart and size 0; the sprite at the centre, growing from a quarter of
    // its size and gaining opacity while the layer fades in.
    void MoveSprite(SpriteParticle& sprite) override;
    // "Main" and the frame's variables; always draws.
    bool SetupEffect(KR_ABRender& renderer, ParticleGeomArray& geometry) override;
    // This frame's variables; at each new whole second of the sprite clock the next offsets become the previous
    // ones and new next ones are drawn.
    ExplosionVariables FrameVariables();
    // Offsets, replay and the explosion clock back to the start.
    void Reset() override;

    // The next offsets: free random ones, or the replay-index-th pair of the seed's sequence (the index then grows).
    void DrawNextOffsets();

    UINTSclaleTo<float> noise1{21, -0.01f, 1.0f};
    UINTSclaleTo<float> noise2{15, 0.01f};
    UINTSclaleTo<float> noise3{42, 0.01f};
    MediaDirection driftDirection;
    MediaSpeedParam driftSpeed{50, 0.005f};   // speed of the explosion clock
    MediaParamT<unsigned int> seed{0};
    MediaParamT<int> newPattern{0};
    SmartCOLORREF colour2{0};
    unsigned int legacyTiming[5] = {};        // versions below 2, milliseconds
    SafeRelease<IDirect3DTexture9> gradientTexture;
    SafeRelease<IDirect3DTexture9> noiseTexture;
    D3DXVECTOR2 previousOffsets{0.0f, 0.0f};
    D3DXVECTOR2 nextOffsets{0.0f, 0.0f};
    float lastWholeSecond = 0.0f;
    int replayIndex = 1;

private:
    void Restart();
    void LegacyTimingToTimeline();
};
