#pragma once
// The separable Gaussian blur: a source drawn into the first of two reduced-size targets is blurred by vertical
// and horizontal passes of the blur effect that ping-pong between them; and the blur surface, whose targets
// follow the render context's picture size and the blur amount.
#include "params/MediaControlT.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "render/ZEL_PrerenderEffect.h"

#include <windows.h>

class ZEL_BlurEffect : public ZEL_PrerenderEffect {
public:
    // The amount cuts the target size by up to this many percent.
    static constexpr unsigned int kMaxAmount = 80;
    // Extra pass pairs a blur runs at most: beyond this the picture changes no more, only the time spent.
    static constexpr int kMaxExtraPasses = 16;

    ZEL_BlurEffect() = default;

    // Releases both targets.
    void OnLostDevice() override;
    // CreateTargets.
    void OnResetDevice() override;

    // blurWidth x blurHeight := (100 - min(amount, 80)) percent of width x height, at least 1 x 1 and at most the
    // device's largest texture; 0 x 0 while the full size is not positive.
    void UpdateSize();
    // Makes both targets again at the blur size; false, with none held, on a zero size or a failed creation.
    bool CreateTargets();
    void ReleaseTargets();
    // UpdateSize, then the targets again.
    void OnAmountChanged();

    // Saves the target, makes targetA render target 0 without depth at the blur size and clears it. False, with
    // nothing changed, without device, effect or targets: the owner then draws no source and no blur.
    bool BeginSource(KR_ABRender& renderer);
    // After a BeginSource whose source is these quads alone (as measured while they were filled): the blur's
    // passes keep to the part of the targets that the quads and the blur of them can reach. Outside it the blur
    // of an empty source is empty, so the blurred picture is the same as without the limit. Unmeasured quads or
    // a projection that is not flat leave the passes on the whole target.
    // spare: pixels kept about the quads besides the blur's reach.
    void KeepToQuads(const KR_SpriteArrayT<DX_V::PCT>& quads, int spare = 2);
    // Blurs targetA with 1 + count pass pairs (count kept to 0..kMaxExtraPasses) and restores the target. True
    // when targetA holds the blurred picture; false without a BeginSource (or BeginMask) that succeeded.
    bool Blur(KR_ABRender& renderer, int count);
    // Texels a pass spreads a texel by, in its direction (6, and 2 to spare for the sampling).
    static constexpr int kPassReach = 8;
    // Clears into, then draws from through the effect's technique over the whole of into.
    void BlurPass(IDirect3DTexture9* into, IDirect3DTexture9* from, KR_ABRender& renderer, const char* technique);

    MediaParamT<unsigned int> amount{0u};
    SafeRelease<IDirect3DTexture9> targetA;
    SafeRelease<IDirect3DTexture9> targetB;

protected:
    // Not virtual, as the base's.
    ~ZEL_BlurEffect() = default;
    // Whether the targets exist and the effect is set.
    bool Ready() const;
    // Saves the target and draws into texture's top level without depth; the caller pushes the view. False, with
    // the target and the renderer as they were, when the device does not take the texture.
    bool BeginTarget(KR_ABRender& renderer, IDirect3DTexture9* texture);

    // Between a BeginSource (or BeginMask) that succeeded and the end of its Blur.
    bool active = false;

    // The rectangle the passes of a blur with count extra pass pairs keep to (when KeepToQuads kept the source).
    void SetPassRect(int count);
    // Draws a pass's quad over the current target, within the pass rectangle when the source is kept to one.
    void DrawPass(KR_ABRender& renderer, ID3DXEffect* passEffect);

private:
    // The source's pixels in the targets (KeepToQuads), then, during Blur, the rectangle its passes keep to.
    RECT m_sourceRect = {0, 0, 0, 0};
    RECT m_passRect = {0, 0, 0, 0};
    bool m_sourceKept = false;
};

class ZEL_BlurSurface : public ZEL_BlurEffect {
public:
    // Amount 0, no targets, sizes 0; a change of amount calls OnAmountChanged.
    ZEL_BlurSurface();
    ~ZEL_BlurSurface();

    // UpdateSize and CreateTargets when width and height are both nonzero.
    void OnResetDevice() override;
    // Takes the current render context's picture size; then as OnResetDevice. Nothing without a context.
    void Resize() override;

    SmartCalbackCtrl<ZEL_BlurSurface> amountControl;
};
