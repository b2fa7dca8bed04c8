#pragma once
// A set of three render-target textures: slots 0 and 1 alternate as draw target and source, slot 2 is the spare.
#include "archive/SafeRelease.h"

#include <d3d9.h>

// Releases what the holder held and creates a one-level A8R8G8B8 render-target texture in the default pool on the
// current device.
HRESULT CreateRenderTargetTexture(SafeRelease<IDirect3DTexture9>& holder, UINT width, UINT height);
// Makes the texture's top level render target 0 of the current device; false without device or texture, or
// when the device refuses it.
bool SetTextureAsTarget(IDirect3DTexture9* texture);
// Exchanges the textures of two holders; every reference stays where it is counted.
void SwapTextureHolders(SafeRelease<IDirect3DTexture9>& a, SafeRelease<IDirect3DTexture9>& b);

class PingPongTarget {
public:
    static constexpr int SpareSlot = 2;

    PingPongTarget() = default;
    PingPongTarget(const PingPongTarget&) = delete;
    PingPongTarget& operator=(const PingPongTarget&) = delete;

    // Creates the three textures at width x height; false on a zero size or at the first failed creation (the
    // slots made before it stay).
    bool Create(int newWidth, int newHeight);
    // Create, then copies the top level of the texture (when given) into the current texture. False when Create
    // failed, in which case nothing is copied.
    bool CreateFrom(IDirect3DTexture9* texture, int newWidth, int newHeight);
    // Releases the current texture and the three slots (they belong to the default pool).
    void ReleaseTextures();
    // Makes slot index current (-1 keeps the current texture) and its top level render target 0.
    void Select(int index);
    // See the .cpp; answers the texture of slot (current index + 1) mod 2 (no new reference).
    IDirect3DTexture9* SwapSpare(bool clear);
    // Saves render target 0 and the depth-stencil surface, then draws into the texture's top level without depth.
    void BeginPass(IDirect3DTexture9* texture);
    // Puts the saved surfaces back and releases them.
    void EndPass();
    // Exchanges everything with the other set (neither may be in a pass).
    void Swap(PingPongTarget& other);

    int width = 0;
    int height = 0;
    SafeRelease<IDirect3DTexture9> currentTexture; // the texture of slot currentIndex
    SafeRelease<IDirect3DTexture9> textures[3];
    SafeRelease<IDirect3DSurface9> savedRenderTarget;
    SafeRelease<IDirect3DSurface9> savedDepthStencil;
    int currentIndex = 0;

private:
    void SetCurrentTexture(IDirect3DTexture9* texture);
    void ReleaseSavedSurfaces();
};
