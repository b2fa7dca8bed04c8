#pragma once
// One off-screen render-target texture that an effect draws into and then uses as a texture.
#include "archive/SafeRelease.h"
#include "render/ZEL_LosableObj.h"

#include <d3d9.h>

class KR_ABRender;

class ZEL_PrerenderSurface : public ZEL_LosableObj {
public:
    ZEL_PrerenderSurface() = default;
    // The size only, under a new key in the current document; the texture is made at the next device reset.
    ZEL_PrerenderSurface(const ZEL_PrerenderSurface& other);
    ZEL_PrerenderSurface& operator=(const ZEL_PrerenderSurface&) = delete;

    // Releases the texture.
    void OnLostDevice() override;
    // Makes the texture again at width x height (none while either is not positive).
    void OnResetDevice() override;

    // Makes the texture render target 0 without depth, pushes a view of its size in which the picture quad covers
    // it, and clears it to transparent black. False, with nothing changed, without device or texture: the owner
    // then draws nothing.
    bool Begin(KR_ABRender& renderer);
    // Puts back the target and depth surface in force before Begin and pops its view; answers the texture (null
    // without one). Without a Begin that succeeded only the texture is answered.
    IDirect3DTexture9* End(KR_ABRender& renderer);

    int width = 0;
    int height = 0;
    SafeRelease<IDirect3DTexture9> texture;
    SafeRelease<IDirect3DSurface9> savedTarget; // held between Begin and End
    SafeRelease<IDirect3DSurface9> savedDepth;

private:
    bool active = false;
};
