#pragma once
// Shader image effects over the slide picture: KR_FX_Constructor is the description base of every one (clock and
// speed, FX mode, effect link, texture scale, region, phase, mask), KR_BrushObj their one runtime object.
//
// FX mode 0 draws with technique "Main" in the effect's own region; mode 1 has the slide compose the picture so
// far first and draws "MainFX"; mode 2 draws "MainFX" over a fresh target without composing.
#include "archive/document/GuidResourceKey.h"
#include "archive/links/KR_FileLink3.h"
#include "archive/SafeRelease.h"
#include "effects/image/EffectParams.h"
#include "params/MediaParamT.h"
#include "params/MediaQuad.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "render/GridMesh.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <d3dx9.h>

class KR_ABRender;
class KR_IOF_Archive;

// The built-in module that effects and pictures of the image effects are linked to.
inline constexpr const wchar_t* kCommonResources = L"common_res.dll";

// Red, green and blue (0 to 1) of a 0x00BBGGRR colour.
D3DXVECTOR3 ColourVector(unsigned long colour);
// The texture of a picture link's current frame in the current document, counted; null when it has none.
SafeRelease<IDirect3DTexture9> CurrentFrameTexture(const KR_ImageFileLink& link);

class KR_FX_Constructor : public KR_ABObj_Constructor
{
public:
    KR_FX_Constructor();
    // Values are copied into fresh parameters; the effect and the mask texture are shared, the grid's buffers too.
    KR_FX_Constructor(const KR_FX_Constructor& other);
    ~KR_FX_Constructor() override = default;

    // Takes over the settings of another description, as an effect embedded in a scene renderer takes those of
    // the record it read: the description base (timing, GUID, keep-GUID flag, depth, name, trailing value), the
    // speed with its clock, the FX mode, the effect link, scale, region, option value, phase and mask key; the
    // mask texture, the effect and the grid's buffers are shared.
    void Assign(const KR_FX_Constructor& other);

    // The "KR_FX_Constructor" block (version 4), then the description block; the effect link is marked as used.
    void Save(KR_IOF_Archive& archive) override;
    // Versions 1 to 4; below 4 the phase is 0, below 3 the region and option value keep their defaults.
    bool Load(KR_IOF_Archive& archive, int version);

    // Restarts the clock.
    void Reset() override;
    // The region's rectangle from corner 0 to corner 3.
    bool GetBounds(std::vector<FloatRect>& bounds) const override;
    // A KR_BrushObj over a clone.
    KR_ABObj* CreateObject() override;
    // Drops the mask texture and names a new, empty mask.
    void NewGuid() override;

    // Takes the effect of the link from the current document, then the mask texture (borrowed here, kept counted).
    virtual void Prepare(IDirect3DTexture9* mask);
    // Fills the grid (when it has buffers) between the region's corners, texture coordinates in design fractions.
    virtual void BuildQuad();
    IDirect3DTexture9* MaskTexture() const { return maskTexture.Get(); }
    // The clock: time running backwards restarts it from there; a step is at most 0.2 s, times the speed.
    virtual void Step(float time);
    // Sends this frame's values through params and draws with params.Effect() through the renderer.
    virtual void Draw(EffectParams& params, KR_ABRender& renderer) = 0;
    virtual bool IsFXMode() const { return fxMode.value > 0; }
    // Whether the composed picture is replaced by the layer (else it is copied first and the layer blends over it).
    virtual bool ReplacesPicture() const { return true; }
    void SetMaskTexture(IDirect3DTexture9* texture);
    virtual KR_FX_Constructor* Clone() const = 0;
    // Whether the layer has what it draws with; one that cannot draw asks for no composed picture and no target.
    virtual bool CanDraw() const { return effect.Get() != nullptr; }
    // Whether the effect draws the picture composed so far again (else it blends over the target as it is, and a
    // composition, which clears the target, would lose the picture): only such effects compose in FX modes 1, 2.
    virtual bool ReadsComposedPicture() const { return true; }

    // The frame as the runtime object draws it: nothing unless it can draw.
    void DrawFrame(KR_ABRender& renderer);

    // The base's Prepare, then a 2 x 2 grid over the region.
    void PrepareWithGrid(IDirect3DTexture9* mask);
    // "Scale" (aspect / s, 1 / s, s / aspect, s), "Mask", "Background" and the mode's technique.
    void SetCommonParameters(EffectParams& params, KR_ABRender& renderer);
    // The mode's technique, "Scale" (aspect / s, 1 / s), "Mask", "Background", then the whole picture quad.
    void DrawPicture(EffectParams& params, KR_ABRender& renderer);
    // Mode 0: "Main" and the grid; otherwise "MainFX" and the picture quad. The values are set before.
    void DrawByMode(EffectParams& params, KR_ABRender& renderer);
    // Kinds 2 triangle, 3 sine, 4 noise, 5 double sine of total + phase; any other kind 0.
    float PeriodicValue(int kind) const;
    // The visibility of the layer's current timeline, 1 without one.
    float Visibility() const;
    const char* ModeTechnique() const { return fxMode.value == 0 ? "Main" : "MainFX"; }
    float PictureAspect(KR_ABRender& renderer) const;

    MediaSpeedParam speed{1, 1.0f};                    // carries the clock (step, total, last)
    MediaParamT<int> fxMode{0};
    KR_HLSLEffectFile effectLink;
    UINTSclaleTo<float> scale{50, 0.02f};
    MediaQuad region;
    MediaParamTB<int> optionValue{0};                  // stored and copied; not drawn
    UINTSclaleTo<float> phase{0, 0.0628319f};          // value 100 is a whole period
    GuidResourceKey maskKey;                           // its flag is the stored mask flag
    SafeRelease<IDirect3DTexture9> maskTexture;
    SafeRelease<ID3DXEffect> effect;
    GridMesh grid;
};

class KR_BrushObj : public KR_ABObj
{
public:
    // Registers the clone, then prepares it with the mask stored under its mask key.
    explicit KR_BrushObj(KR_FX_Constructor* clone);

    void Render(KR_ABRender& renderer) override { fx->DrawFrame(renderer); }
    // FX mode 1 composes the picture first (when the layer can draw at all).
    void DrawLayer(KR_ABRender& renderer, int& count) override;
    int NeedsComposedPicture() override;
    // FX mode 2 asks for a fresh target when drawing.
    bool NeedsFreshTarget(bool forDrawing) override;
    void Update(float objectTime) override { fx->Step(objectTime); }
    int GetKind() const override { return 4; }

    KR_FX_Constructor* fx;   // the clone, owned by the KR_ABObj part
};
