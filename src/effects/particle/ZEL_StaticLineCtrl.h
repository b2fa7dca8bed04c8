#pragma once
// Lines along a spline path that show a stretch of it, with width and alpha profiles and one particle at the
// stretch's head: the base that builds the visible stretch, the line that grows and shrinks with its timeline's
// fades, and the stretch of fixed length that slides along the path once per shown phase.
#include "effects/particle/ZEL_LineCtrl.h"
#include "params/EnvelopeParams.h"

class ZEL_StaticLineCtrl : public ZEL_LineCtrl {
public:
    static constexpr int kVersion = 1;
    // Where the head particle starts before its first placement.
    static constexpr float kHeadStart = 500.0f;

    ZEL_StaticLineCtrl() = default;
    ZEL_StaticLineCtrl(const ZEL_StaticLineCtrl&) = default;

    // The "ZEL_StaticLineCtrl" block (version 1): width, width and alpha envelopes, then the ZEL_LineCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Textures of the strip made filtered, the line's attach, the strip's device objects, batches 0 (strip) and 1
    // (particles) and the one head particle.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The clocks only; the concrete lines build their stretch.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_StaticLineCtrl(*this); }
    void Emit(float dt, InnerParticleList& born) override { EmitNothing(dt, born); }

    // Width (design pixels) and alpha (0..255) at distance x behind the head.
    virtual float WidthAt(float x) const { return width.cached; }
    virtual float AlphaAt(float x) const { return line.Alpha(); }

    // The strip of the path between distances a and b into batch 0, the head at b into batch 1; dt steps the
    // head.
    void BuildVisibleLine(float a, float b, float dt);
    // The head particle starts a life of the given length.
    void RestartHead(float lifetime);
    InnerParticle* Head() { return head.empty() ? nullptr : head.front().Get(); }

    EnvelopeParams widthEnvelope;
    UINTSclaleTo<float> width{0, 1.0f};
    EnvelopeParams alphaEnvelope;
    InnerParticleList head;

protected:
    float m_step = 0.0f;  // this frame's clock step
};

class ZEL_GrovingLine : public ZEL_StaticLineCtrl {
public:
    static constexpr int kVersion = 2;

    ZEL_GrovingLine() = default;
    ZEL_GrovingLine(const ZEL_GrovingLine&) = default;

    // The "ZEL_GrovingLine" block (version 2): growth envelopes, retract flag, then the static line's block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Grows with the timeline's visibility; the head restarts whenever the line appears.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_GrovingLine(*this); }
    float WidthAt(float x) const override;
    float AlphaAt(float x) const override;

    EnvelopeParams widthGrowth;
    EnvelopeParams alphaGrowth;
    MediaParamT<int> retractFromTail{0};
    float grown = 0.0f;
    int previousState = 1;  // hidden
};

class ZEL_SlidingLine : public ZEL_StaticLineCtrl {
public:
    static constexpr int kVersion = 1;

    ZEL_SlidingLine() = default;
    ZEL_SlidingLine(const ZEL_SlidingLine&) = default;

    // The "ZEL_SlidingLine" block (version 1): tail length, direction mode, then the static line's block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Slides over the path with the timeline's phase; each shown phase is one cycle.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_SlidingLine(*this); }
    float WidthAt(float x) const override;
    float AlphaAt(float x) const override;
    // 1 at the head, 0 a full tail behind it (1 everywhere for a tail of 0).
    float Along(float x) const;

    MediaParamT<unsigned int> tailLength{0u};
    MediaParamT<int> directionMode{0};
    bool waiting = false;
};
