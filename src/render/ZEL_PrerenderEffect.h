#pragma once
// The base of the blurs: the full and reduced sizes, the blur effect and the target saved while a blur runs.
#include "archive/SafeRelease.h"
#include "render/ZEL_LosableObj.h"

#include <d3dx9.h>

class KR_ABRender;

class ZEL_PrerenderEffect : public ZEL_LosableObj {
public:
    ZEL_PrerenderEffect() = default;
    // Blur targets and saved surfaces are never shared between two objects.
    ZEL_PrerenderEffect(const ZEL_PrerenderEffect&) = delete;
    ZEL_PrerenderEffect& operator=(const ZEL_PrerenderEffect&) = delete;

    // Holds the effect with a reference of its own (null lets the held one go).
    void SetEffect(ID3DXEffect* newEffect);

    // Marks the renderer's prerender pass and holds render target 0 and the depth-stencil surface.
    void SaveTarget(KR_ABRender& renderer);
    // Puts both back and lets them go, pops the renderer's view state and ends the prerender pass.
    void RestoreTarget(KR_ABRender& renderer);

    int width = 0;
    int height = 0;
    int blurWidth = 0;
    int blurHeight = 0;
    SafeRelease<IDirect3DSurface9> savedTarget;
    SafeRelease<IDirect3DSurface9> savedDepth;
    SafeRelease<ID3DXEffect> effect;

protected:
    // Not virtual: owners destroy the concrete class.
    ~ZEL_PrerenderEffect() = default;
    void ReleaseSaved();
};
