#pragma once
// A glow inside a shape: the owner draws the shape into a mask of the visible size, the outside of the mask is
// blurred inwards at the blur size, and the colour is laid over the picture where the blur reaches inside.
#include "params/ColorParams.h"
#include "render/ZEL_BlurEffect.h"

class ZEL_InnerGlowEffect : public ZEL_BlurEffect {
public:
    // Extra blur pass pairs of the glow.
    static constexpr int kGlowExtraPasses = 3;

    // As the blur surface, with colour black at transparency 0 and no mask.
    ZEL_InnerGlowEffect();
    ~ZEL_InnerGlowEffect();

    // Releases both targets and the mask.
    void OnLostDevice() override;
    // UpdateSize and CreateTargets when width and height are both nonzero; the mask again at its last size.
    void OnResetDevice() override;
    // Takes the current render context's picture size; when both are nonzero, UpdateSize, CreateTargets and the
    // mask again at the context's visible size (at most the device's largest texture). A zero size leaves the mask
    // as it was.
    void Resize() override;

    // The blur's, and the glow of the last mask is gone with the old targets.
    void OnAmountChanged();

    // Saves the target, makes the mask render target 0 without depth in a view of its size and clears it. False,
    // with nothing changed, without device, effect, targets or mask: the owner then draws no shape.
    bool BeginMask(KR_ABRender& renderer);
    // Ends the mask's view, makes targetA the outside of the mask and blurs it; restores the target. With the quads
    // that drew the mask (measured as they were filled), the outside and its blur are made only as far about them
    // as ComposeMasked reads them through the mask: the glow is the same.
    void RenderGlow(KR_ABRender& renderer, const KR_SpriteArrayT<DX_V::PCT>* maskQuads = nullptr);
    // Lays the colour over the current target where the blurred outside reaches into the mask; nothing unless
    // the last RenderGlow blurred.
    void ComposeMasked(KR_ABRender& renderer);

    ColorAlphaParam colour;
    SafeRelease<IDirect3DTexture9> mask;
    int maskWidth = 0;
    int maskHeight = 0;
    SmartCalbackCtrl<ZEL_InnerGlowEffect> amountControl;

private:
    void CreateMask();

    bool maskDrawn = false; // between a BeginMask that succeeded and RenderGlow
    bool glowReady = false; // targetA holds the glow of the last mask
};
