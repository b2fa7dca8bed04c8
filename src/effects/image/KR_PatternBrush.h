#pragma once
// Picture effects over the whole picture: KR_PatternBrush tiles a (possibly animated) pattern, turned, mirrored,
// scaled and shifted; KR_PatternBrushC is the same saved under its own tag; KR_BackgroundCopy draws the composed
// picture again shifted by an offset.
#include "effects/image/KR_FX_Constructor.h"
#include "params/MediaRectangle.h"
#include "render/PictureTextures.h"

class KR_PatternBrush : public KR_FX_Constructor
{
public:
    KR_PatternBrush();
    KR_PatternBrush(const KR_PatternBrush&) = default;

    // The "KR_PatternBrush" block (version 1): the pattern picture, flips, angle, size and offsets, then the base.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_PatternBrush(*this); }

    // The base's preparation, then the pattern's frames.
    void Prepare(IDirect3DTexture9* mask) override;
    // The pattern's frames from the current document (a module's packed list for a ".dll" link); frame 0.
    void LoadPattern();
    // The clock, then the pattern's frame animation on it.
    void Step(float time) override;
    // Without a pattern picture (height 0) nothing is drawn.
    bool CanDraw() const override { return effect.Get() != nullptr && pattern.height > 0; }
    // The pattern texture of the current frame; null when the record has none for it.
    IDirect3DTexture9* PatternTexture() const;
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    KR_ImageFileLink patternImage;
    MediaParamT<int> flipVertical{0};
    MediaParamT<int> flipHorizontal{0};
    MediaParamT<unsigned int> angle{0};
    UINTSclaleTo<float> size{100, 0.01f};
    UINTSclaleTo<float> offsetX{0, -0.01f};
    UINTSclaleTo<float> offsetY{0, 0.01f};
    PictureTextures pattern;
    float repeatX = 1.0f;
    float repeatY = 1.0f;
    std::uint32_t currentFrame = 0;
    float lastSwitch = 0.0f;
};

class KR_PatternBrushC : public KR_PatternBrush
{
public:
    KR_PatternBrushC() = default;
    KR_PatternBrushC(const KR_PatternBrushC&) = default;

    // "KR_PatternBrushC" (version 1), then the whole pattern brush record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
};

class KR_BackgroundCopy : public KR_FX_Constructor
{
public:
    KR_BackgroundCopy();
    KR_BackgroundCopy(const KR_BackgroundCopy&) = default;

    // The "KR_BackgroundCopy" block (version 1): placement, vertical and horizontal flags, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_BackgroundCopy(*this); }

    // "offset" = the placement's further values over the picture size (plus 1 by the flags), then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    MediaRectangle placement;
    MediaParamT<int> verticalFlag{0};
    MediaParamT<int> horizontalFlag{0};
};
