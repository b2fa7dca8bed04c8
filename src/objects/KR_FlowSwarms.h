#pragma once
// The swarms that drift: the flow (sprites drifting one way with a sideways wobble, handled at each edge of the
// placement by an edge control), rain (a flow of pulsing drops turned along their fall) and grass (blades rooted
// on the placement's bottom edge, swaying in a sine wind).

#include "archive/KR_IOF_Item.h"
#include "params/MediaParamT.h"
#include "params/ParamCallbackList.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_ParticleSystemCtrl.h"

class KR_FlowConstructor;

// What happens to a flow's sprite at one edge of the placement: it wraps to the opposite edge (fading out and in,
// with a pause between), bounces, or bounces after a pause held just outside.
class KR_BoundControl : public KR_IOF_Item
{
public:
    enum Mode { Wrap = 0, Bounce = 1, BounceWithPause = 2 };
    enum Edge { None = -1, Top = 0, Bottom = 1, Left = 2, Right = 3 };

    KR_BoundControl() = default;
    // The mode and the four times; the copy is attached anew by its owner.
    KR_BoundControl(const KR_BoundControl& other);
    KR_BoundControl& operator=(const KR_BoundControl&) = delete;

    // "KR_BoundControl" version 1: mode, fade-out, fade-in, shortest and longest pause.
    void Save(KR_IOF_Archive& archive) override;
    // Any version reads the same fields.
    bool Load(KR_IOF_Archive& archive, int version);

    // Takes the edge this control watches; a kind outside 0..3 leaves it watching nothing.
    void Attach(int edge, KR_FlowConstructor* owner);
    // One update of this edge's handling of the sprite; true when this control handled it.
    bool Apply(SpriteParticle& sprite, KR_FlowConstructor& owner) const;

    // The sprite is wholly beyond the edge; the sprite reaches over the edge.
    bool IsOutside(const SpriteParticle& sprite, const KR_FlowConstructor& owner) const;
    bool IsCrossing(const SpriteParticle& sprite, const KR_FlowConstructor& owner) const;

    MediaParamT<int> mode{Wrap};
    MediaParamT<unsigned int> fadeOutTime{0};   // milliseconds
    MediaParamT<unsigned int> fadeInTime{0};
    MediaParamT<unsigned int> shortestPause{0};
    MediaParamT<unsigned int> longestPause{0};
    int edgeKind = None;

private:
    bool Engage(SpriteParticle& sprite, KR_FlowConstructor& owner) const;
    void KeepEngaged(SpriteParticle& sprite, KR_FlowConstructor& owner) const;
    void StartPause(SpriteParticle& sprite, const KR_FlowConstructor& owner) const;

    const KR_FlowConstructor* m_owner = nullptr;
};

class KR_FlowConstructor : public KR_ParticleSystemCtrl
{
public:
    enum Orientation { Upright = 0, AlongDirection = 1, MirroredByVx = 2, FlippedByVy = 3 };

    KR_FlowConstructor();
    KR_FlowConstructor(const KR_FlowConstructor& other);
    ~KR_FlowConstructor() override;

    // "KR_FlowConstructor" version 4: direction, wobble, wobble frequency, speed, orientation, the four edge
    // controls (top, bottom, left, right), then the sprite record. Version 1 has neither orientation nor edge
    // controls, version 2 a yes/no orientation, version 3 no edge controls.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_FlowConstructor(*this); }

    bool ExportRunFull(const int*) const override { return frameEvent != 0; }
    void SpawnSprite(SpriteParticle& sprite) override;
    void MoveSprite(SpriteParticle& sprite) override;
    // In visibility mode 0 a swarm of two or more thins out with its layer's visibility.
    unsigned int SpriteCount() const override;
    // Faded only in visibility mode 1.
    DWORD ApplyLayerFade(DWORD argb) const override;

    // The drift D and its perpendicular P from the direction and the speed of this moment.
    void OnDirectionChanged(unsigned int degrees);

    MediaParamT<unsigned int> direction{0};   // degrees counter-clockwise from the right
    UINTSclaleTo<float> wobble{0, 3.0f};
    UINTSclaleTo<float> wobbleFrequency{0, 0.25f};   // changes of the wobble per unit of view time
    float flowSpeed = 0.0f;                          // design pixels per unit of view time
    MediaParamT<int> orientation{Upright};
    KR_BoundControl bounds[4];                       // top, bottom, left, right
    D3DXMATRIX rotation;
    D3DXVECTOR3 drift{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 across{0.0f, 1.0f, 0.0f};

protected:
    // Axes by orientation: along the direction, upright, or left for the move to set.
    void SetSpawnAxes(SpriteParticle& sprite) const;

private:
    void Bind();

    ParamCallbackList m_callbacks;   // destroyed before the parameters
};

class KR_RainConstructor : public KR_FlowConstructor
{
public:
    // Falling straight down at 2000, turned along the fall, sizes 0.5 to 1.
    KR_RainConstructor();
    KR_RainConstructor(const KR_RainConstructor&) = default;

    // "KR_RainConstructor" version 1: the flow record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_RainConstructor(*this); }

    bool ExportRunFull(const int* frameCounter) const override { return frameCounter && *frameCounter > 1; }
    void SpawnSprite(SpriteParticle& sprite) override;
    // The flow's move at full life (its edge fades do not last), then the life pulse.
    void MoveSprite(SpriteParticle& sprite) override;

    D3DXMATRIX rainMatrix;   // a quarter turn that stands the picture along a fall at 270 degrees
};

class KR_GrassConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_GrassConstructor();
    KR_GrassConstructor(const KR_GrassConstructor&) = default;

    // "KR_GrassConstructor" version 1: the sway amplitude, then the sprite record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_GrassConstructor(*this); }

    // A blade stands on the bottom edge at a random x, mirrored at random; the phase and the root x are kept in
    // the velocity's y and z.
    void SpawnSprite(SpriteParticle& sprite) override;
    // The tip leans by up to the amplitude in degrees, the lower end staying at the root.
    void MoveSprite(SpriteParticle& sprite) override;
    DWORD ApplyLayerFade(DWORD argb) const override;

    float swayAmplitude = 3.0f;   // degrees
};
