#pragma once
// The glowing electric discharge: a jagged bolt from a start point to an end point, one sprite stretched along each
// of its segments. A new random bolt is made every tenth of a unit of view time and the drawn bolt morphs from the
// previous one towards it; the sprites flicker between the halves of their picture and glow over the slide.

#include "archive/links/KR_ImageFileLink.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_FXParticleSystemCtrl.h"

#include <vector>

class KR_DischargeFXConstructor : public KR_GlowEffectCtrl
{
public:
    // One straight piece of a bolt.
    struct Segment
    {
        D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 direction{1.0f, 0.0f, 0.0f};       // unit
        D3DXVECTOR3 perpendicular{0.0f, 1.0f, 0.0f};   // unit, the whole bolt's
        float length = 0.0f;
    };

    static constexpr int kEffectId = 97;
    // The most segments whose bolts every sprite's spawn makes anew.
    static constexpr unsigned int kMaxRemadeBolts = 1024;
    static constexpr int kGlowPictureId = 95;    // glow kind not 0
    static constexpr int kPlainPictureId = 98;   // glow kind 0

    // Effect ("common_res.dll", 97), sprite size 50, screen-style glow, a pale yellow bolt glowing orange.
    KR_DischargeFXConstructor();
    KR_DischargeFXConstructor(const KR_DischargeFXConstructor&) = default;

    // "KR_DischargeFXConstructor" version 1: start, end, jaggedness, glow kind, flicker rate, morph speed, then the
    // glow record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_DischargeFXConstructor(*this); }

    // The clock and the bolt timer restart.
    void Reset() override;
    // Sizes both bolts to the sprite count and makes them anew (the sprite itself is placed by MoveSprite).
    void SpawnSprite(SpriteParticle& sprite) override;
    // The next sprite of this update along its segment of the bolt morphing from A to B.
    void MoveSprite(SpriteParticle& sprite) override;
    // Before the clocks advance: the sprites start again at the first segment, and after a tenth of a unit of view
    // time bolt B becomes A and a new B is made.
    void UpdateGlow() override;
    // The sprite picture by the glow kind, then the effect and both textures.
    void LoadEffect() override;

    // A new random bolt from start to end with one segment per sprite, into the list (sized to the sprite count).
    void MakeBolt(std::vector<Segment>& bolt) const;
    // The flicker interval in seconds of raw time.
    float FlickerInterval() const { return flickerRate.cached; }

    MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};   // design pixels
    MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    UINTSclaleTo<float> jaggedness{50, 0.01f};
    MediaParamT<int> glowKind{1};
    UINTSclaleTo<float> flickerRate{100, -0.001f, 0.1f};
    UINTSclaleTo<float> morphSpeed{50, 0.1f};
    std::vector<Segment> boltA;
    std::vector<Segment> boltB;
    int segmentCounter = 0;
    float lastBoltTime = 0.0f;
};
