#pragma once
// The runtime objects of the effect sprites, each its own sprite geometry: KR_FXObj draws its sprites through
// the description's effect when the description has set it up; KR_GlowingObj renders its sprites into a glow
// target, composes the glow over the slide and then draws the sprites.

#include "archive/document/GuidResourceKey.h"
#include "scene/KR_ABObj.h"
#include "scene/ParticleGeomArray.h"

class KR_BaseFXCtrl;
class KR_GlowEffectCtrl;
class PingPongTarget;

class KR_FXObj : public KR_ABObj, public ParticleGeomArray
{
public:
    // Takes ownership of the clone, makes its sprites and loads its effect.
    explicit KR_FXObj(KR_BaseFXCtrl* clone);

    void Render(KR_ABRender& renderer) override;
    void Update(float time) override;
    void ExportFrame(FrameTextExport& state, bool last) override;

    KR_BaseFXCtrl* fx;   // the clone, owned by the KR_ABObj part
};

class KR_GlowingObj : public KR_ABObj, public ParticleGeomArray
{
public:
    static constexpr int kGlowTargetSize = 512;

    // Takes ownership of the clone, makes its sprites, loads its effect and takes a glow target of the current
    // document under a new key.
    explicit KR_GlowingObj(KR_GlowEffectCtrl* clone);

    // While visible and able to draw: without its effect or glow target it asks for nothing.
    int NeedsComposedPicture() override { return visible && CanDraw() ? 1 : 0; }
    void Render(KR_ABRender& renderer) override;
    void Update(float time) override;

    KR_GlowEffectCtrl* glow;                 // the clone, owned by the KR_ABObj part
    PingPongTarget* glowTarget = nullptr;    // owned by the document
    GuidResourceKey targetKey;               // a new GUID, empty name
    unsigned char flag = 1;

private:
    bool CanDraw() const;
};
