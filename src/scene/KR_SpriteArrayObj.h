#pragma once
// The runtime object of the sprite swarms: its own sprite geometry, with the frames of the description's picture
// (a packed image list, an animated image or a plain picture) and an optional second texture drawn over them.

#include "archive/SafeRelease.h"
#include "scene/AnimatedTexture.h"
#include "scene/KR_ABObj.h"
#include "scene/ParticleGeomArray.h"

class KR_BaseSpriteProp;

class KR_SpriteArrayObj : public KR_ABObj, public AnimatedTexture<ParticleGeomArray>
{
public:
    // Takes ownership of the clone; resolves its pictures in the current document and makes its sprites.
    explicit KR_SpriteArrayObj(KR_BaseSpriteProp* clone);

    void Render(KR_ABRender& renderer) override;
    void Update(float time) override;
    // The timeline and the description restart; the sprites keep their places with their timers cleared.
    void Restart() override;
    void RefreshPlacement() override;
    bool HitTest(const POINT& point) const override;
    // Per sprite, the axis-aligned rectangle around its four corners.
    bool GetBounds(std::vector<FloatRect>& bounds) const override;
    void ExportFrame(FrameTextExport& state, bool last) override;

    // The second texture (null when there is none).
    SafeRelease<IDirect3DTexture9> GetSecondTexture() const { return secondTexture; }

    KR_BaseSpriteProp* sprite; // the clone, owned by the KR_ABObj part
    SafeRelease<IDirect3DTexture9> secondTexture;

private:
    void WriteAnimatedTextureCoordinates();
};
