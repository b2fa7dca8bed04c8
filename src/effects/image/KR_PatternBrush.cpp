/*
 * Turns saved settings and a clock into shader parameters for two whole-picture effects: a tiled,
 * optionally animated pattern and a shifted redraw of the picture. For the pattern, Prepare
 * fetches the textures, Step moves currentFrame along with the effect clock, and Draw combines
 * that frame with the size, angle, flip and offset settings. The three share the pattern record
 * and currentFrame, so frames must be loaded before stepping or drawing has an effect. Each Load
 * reads fields in the order its Save wrote them, and each class level wraps its parent's block in
 * its own header.
 */
#include "effects/image/KR_PatternBrush.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <algorithm>

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;
}

KR_PatternBrush::KR_PatternBrush()
{
    effectLink = KR_HLSLEffectFile(78, kCommonResources);
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(50);
    // Draw compares this setting with 1 to decide whether Visibility() goes into the alpha of
    // mix_color.
    timing.timeScaling.value = 1;
    timing.flags |= 1;
    trailingValue = 6;
}

void KR_PatternBrush::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PatternBrush", 1);
    WriteUsedImageLink(archive, patternImage);
    archive->WriteInt(flipVertical.value);
    archive->WriteInt(flipHorizontal.value);
    archive->WriteUInt(angle.value);
    archive->WriteUInt(size.value);
    archive->WriteUInt(offsetX.value);
    archive->WriteUInt(offsetY.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_PatternBrush::Load(KR_IOF_Archive& archive, int version)
{
    ReadImageFileLink(archive, patternImage);
    archive->ReadInt(flipVertical.value);
    archive->ReadInt(flipHorizontal.value);
    archive->ReadUInt(angle.value);
    // Draw uses the cached numbers of size and the offsets, so these are read as whole settings,
    // while the flips and the angle are used by their raw value.
    ReadSetting(archive, size);
    ReadSetting(archive, offsetX);
    ReadSetting(archive, offsetY);
    // The base header follows this block's fields in the stream; its result is passed on as the
    // base's own version, separate from the version of this block.
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_PatternBrush::Prepare(IDirect3DTexture9* mask)
{
    KR_FX_Constructor::Prepare(mask);
    LoadPattern();
}

void KR_PatternBrush::LoadPattern()
{
    // Starting from a fresh record keeps frames of a former picture from surviving when there is
    // no current document.
    pattern = PictureTextures();
    if (KR_DocResManager* document = CurrentDocument())
        pattern = patternImage.GetExtension() == L".dll" ? document->GetResourcePackTextures(patternImage)
                                                         : document->GetImageTexture(patternImage);
    currentFrame = 0;
}

void KR_PatternBrush::Step(float time)
{
    KR_FX_Constructor::Step(time);
    const float total = speed.total;
    // If the clock has gone back, the difference would stay negative and hold the frame until the
    // clock caught up, so the interval restarts from the present time.
    if (total - lastSwitch < 0.0f)
        lastSwitch = total;
    // Frames switch only among those that have both a delay and a texture.
    const std::size_t frames = std::min(pattern.delays.size(), pattern.textures.size());
    if (frames == 0)
        return;
    if (currentFrame >= frames)
        currentFrame = 0;
    // At most one frame is advanced per call, and time beyond the delay is dropped. With a delay
    // of 0.1, lastSwitch 1.0 and total 1.25, one frame passes and lastSwitch becomes 1.25; after
    // frame 2 of 3 comes frame 0.
    if (pattern.delays[currentFrame] < total - lastSwitch) {
        lastSwitch = total;
        currentFrame = static_cast<std::uint32_t>((currentFrame + 1) % frames);
    }
}

IDirect3DTexture9* KR_PatternBrush::PatternTexture() const
{
    return currentFrame < pattern.textures.size() ? pattern.textures[currentFrame].Get() : nullptr;
}

void KR_PatternBrush::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetFloat4("mix_color", 1.0f, 1.0f, 1.0f, timing.timeScaling.value == 1 ? Visibility() : 1.0f);
    if (pattern.height == 0)
        return;
    if (IDirect3DTexture9* texture = PatternTexture())
        params.SetTexture("Pattern", texture);
    const float s = size.cached;
    const float w = static_cast<float>(pattern.width);
    const float h = static_cast<float>(pattern.height);
    // Number of tiles across the picture: a width of 1000 with a pattern 200 wide at a scale of
    // 0.5 gives 1000 / 100 = 10.
    repeatX = SafeRatio(static_cast<float>(renderer.GetPictureWidth()), w * s);
    repeatY = SafeRatio(static_cast<float>(renderer.GetPictureHeight()), h * s);
    params.SetFloat2("scale", SafeRatio(w, h, 1.0f), 1.0f);
    params.SetFloat2("offset", offsetX.cached, offsetY.cached);
    // A negative repeat count mirrors the pattern on that axis without changing the tile size.
    const float rx = flipHorizontal.value ? -repeatX : repeatX;
    const float ry = flipVertical.value ? -repeatY : repeatY;
    D3DXMATRIX scaling, rotation;
    D3DXMatrixScaling(&scaling, rx, ry, 1.0f);
    D3DXMatrixRotationZ(&rotation, static_cast<float>(angle.value % 360u) * kDegrees);
    // With D3DX row vectors the left factor applies first, so coordinates are scaled and then
    // turned. Only the upper 2 x 2 part is sent; at 90 degrees it is about (0, rx, -ry, 0).
    const D3DXMATRIX m = scaling * rotation;
    params.SetFloat4("coord_transf", m._11, m._12, m._21, m._22);
    DrawPicture(params, renderer);
}

void KR_PatternBrushC::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PatternBrushC", 1);
    KR_PatternBrush::Save(archive);
}

bool KR_PatternBrushC::Load(KR_IOF_Archive& archive, int version)
{
    // The argument consumes the nested KR_PatternBrush header that Save wrote after this one,
    // leaving the stream at the pattern's fields.
    return KR_PatternBrush::Load(archive, archive.ReadBaseBlockHeader());
}

KR_BackgroundCopy::KR_BackgroundCopy()
{
    effectLink = KR_HLSLEffectFile(75, kCommonResources);
}

void KR_BackgroundCopy::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BackgroundCopy", 1);
    WriteMediaRectangle(archive, placement);
    archive->WriteInt(verticalFlag.value);
    archive->WriteInt(horizontalFlag.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_BackgroundCopy::Load(KR_IOF_Archive& archive, int version)
{
    ReadMediaRectangle(archive, placement);
    archive->ReadInt(verticalFlag.value);
    archive->ReadInt(horizontalFlag.value);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_BackgroundCopy::Draw(EffectParams& params, KR_ABRender& renderer)
{
    // The offset is a fraction of the picture: 100 on a width of 400 gives 0.25, or 1.25 with the
    // horizontal flag set.
    float x = SafeRatio(static_cast<float>(placement.extraA.value), static_cast<float>(renderer.GetPictureWidth()));
    float y = SafeRatio(static_cast<float>(placement.extraB.value), static_cast<float>(renderer.GetPictureHeight()));
    if (horizontalFlag.value)
        x += 1.0f;
    if (verticalFlag.value)
        y += 1.0f;
    params.SetFloat2("offset", x, y);
    DrawPicture(params, renderer);
}
