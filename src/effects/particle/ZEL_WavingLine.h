#pragma once
// Lines placed by a start and an end point; the waving line is a strip from the start towards the end that
// undulates sideways like a rope shaken at one end, cut where its wavy length reaches the straight distance, with
// one particle riding at its far end. The strip goes into batch 0, the particle into batch 1.
#include "effects/particle/LineSettings.h"
#include "params/EnvelopeParams.h"
#include "params/ZEL_MediaFloat.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class KR_StraightLine : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    KR_StraightLine() = default;
    KR_StraightLine(const KR_StraightLine&) = default;

    // The "KR_StraightLine" block (version 1): start and end, then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

class ZEL_WavingLine : public KR_StraightLine {
public:
    static constexpr int kVersion = 1;
    static constexpr int kSegments = 100;

    ZEL_WavingLine() = default;
    ZEL_WavingLine(const ZEL_WavingLine&) = default;

    // The "ZEL_WavingLine" block (version 1), then the straight line's block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    int NeedsComposedPicture() const override;
    // The base's, batches 0 and 1, the strip's settings, the axis and the end particle.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The base's; a layer that lost its end particle gets a new one.
    void Reset() override;
    // The wave's strip, then the end particle.
    void Update(float time) override;
    void Draw(KR_ABRender& scene, int& count) override;
    void ReleaseDeviceObjects() override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_WavingLine(*this); }
    void Emit(float dt, InnerParticleList& born) override { EmitNothing(dt, born); }

    // The wave's point and unit tangent at segment i of N, at wave time t.
    D3DXVECTOR3 WavePoint(int i, float t) const;
    D3DXVECTOR3 WaveDirection(int i, float t) const;
    // Width (design pixels) and alpha (0..255) at fraction s of the straight length.
    float WidthAt(float s) const { return width.cached * widthEnvelope.Factor(s); }
    float AlphaAt(float s) const { return line.Alpha() * line.settings.opacityEnvelope.Factor(s); }

    EnvelopeParams widthEnvelope;
    UINTSclaleTo<float> width{0, 1.0f};
    LineSettings line;
    MediaParamT<unsigned int> amplitude{0u};
    UINTSclaleTo<float> ripple{0, 0.01f};
    MediaParamT<int> showParticles{0};
    ZEL_MediaFloat across;
    ZEL_MediaFloat along;
    int segments = kSegments;
    float straightLength = 0.0f;
    D3DXVECTOR3 axis{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};

private:
    void AddEndParticle();
    // Writes the strip; answers the quads written and leaves the end of the strip in end, its direction in d.
    int WriteStrip(DX_V::PCT* vertices, float t, D3DXVECTOR3& end, D3DXVECTOR3& d) const;
};
