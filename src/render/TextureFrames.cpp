/*
 * Keeps a picture's frame textures together with the clock that selects one of them. Stepping
 * moves the current index by the frame delays, and CurrentTexture reads that index. UpdateScales
 * derives from the first usable texture how much of it the image covers, and PixelU and PixelV
 * build on those scales, so they are current only after it has run. PremultiplyAlpha changes
 * pixels in place and marks each texture, so that textures shared with other holders are not
 * multiplied twice.
 */
#include "render/TextureFrames.h"

#include "render/FrameClock.h"
#include "render/PictureTextures.h"

#include <utility>

// {FC4E11FD-5193-4726-BE4E-FC166E3E435C}
const GUID PremultipliedTextureGuid = {0xFC4E11FD, 0x5193, 0x4726, {0xBE, 0x4E, 0xFC, 0x16, 0x6E, 0x3E, 0x43, 0x5C}};

bool IsMarkedPremultiplied(IDirect3DTexture9* texture)
{
    WORD mark = 0;
    DWORD size = sizeof(mark);
    // The size test rejects data shorter than the mark, which would leave part of it unwritten.
    return texture && SUCCEEDED(texture->GetPrivateData(PremultipliedTextureGuid, &mark, &size)) &&
           size == sizeof(mark) && mark == 1;
}

void MarkPremultiplied(IDirect3DTexture9* texture)
{
    const WORD mark = 1;
    // With flags 0 the texture stores its own copy of the two bytes, so the local may go out of
    // scope.
    if (texture)
        texture->SetPrivateData(PremultipliedTextureGuid, &mark, sizeof(mark), 0);
}

namespace {

// Colour times alpha / 256, truncated, in every pixel of an A8R8G8B8 top level. False when it cannot be locked.
bool PremultiplyTopLevel(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc)
{
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return false;
    auto* row = static_cast<unsigned char*>(locked.pBits);
    // Rows advance by the pitch, which can be larger than 4 x width.
    for (UINT y = 0; y < desc.Height; ++y, row += locked.Pitch) {
        unsigned char* pixel = row;
        for (UINT x = 0; x < desc.Width; ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            // Bytes lie in the order blue, green, red, alpha. 200 at alpha 128 becomes 100; 255 at
            // alpha 255 becomes 254, so even opaque pixels darken slightly and a repeated pass
            // would add up.
            pixel[0] = static_cast<unsigned char>((pixel[0] * alpha) >> 8);
            pixel[1] = static_cast<unsigned char>((pixel[1] * alpha) >> 8);
            pixel[2] = static_cast<unsigned char>((pixel[2] * alpha) >> 8);
        }
    }
    texture->UnlockRect(0);
    return true;
}

} // namespace

TextureFrames::TextureFrames(const PictureTextures& picture)
    : imageWidth(picture.width), imageHeight(picture.height), textureWidth(picture.width),
      textureHeight(picture.height), aspect(picture.aspect), textures(picture.textures), delays(picture.delays)
{
}

void TextureFrames::ReleaseTextures()
{
    // The current index and delays stay; CurrentTexture then returns null because its range test
    // fails.
    textures.clear();
}

void TextureFrames::StepForward(float time)
{
    StepFrameClock(time, lastSwitch, current, delays, textures.size(), true);
}

void TextureFrames::StepBackward(float time)
{
    StepFrameClock(time, lastSwitch, current, delays, textures.size(), false);
}

IDirect3DTexture9* TextureFrames::CurrentTexture() const
{
    return current < textures.size() ? textures[current].Get() : nullptr;
}

void TextureFrames::UpdateScales()
{
    textureWidth = 0;
    textureHeight = 0;
    uScale = 1.0f;
    vScale = 1.0f;
    for (const SafeRelease<IDirect3DTexture9>& texture : textures) {
        D3DSURFACE_DESC desc = {};
        if (texture && SUCCEEDED(texture->GetLevelDesc(0, &desc)) && desc.Width && desc.Height) {
            textureWidth = desc.Width;
            textureHeight = desc.Height;
            // A texture smaller than its image along either side holds the whole image, scaled to fit.
            if (imageWidth <= textureWidth && imageHeight <= textureHeight) {
                // An image of 600 x 400 in a texture of 1024 x 512 gives 0.586 and 0.781.
                uScale = static_cast<float>(imageWidth) / static_cast<float>(textureWidth);
                vScale = static_cast<float>(imageHeight) / static_cast<float>(textureHeight);
            }
            // One pair of scales serves all frames, so the first usable texture decides.
            break;
        }
    }
    aspect = imageWidth ? static_cast<float>(imageHeight) / static_cast<float>(imageWidth) : 1.0f;
}

float TextureFrames::PixelU() const
{
    // With 600 pixels in 1024 texels this is 0.586 / 600 = 1 / 1024, one texel; an image 4096 wide
    // held in 2048 texels gives 1 / 4096, half a texel.
    return textureWidth && imageWidth ? uScale / static_cast<float>(imageWidth) : 0.0f;
}

float TextureFrames::PixelV() const
{
    return textureHeight && imageHeight ? vScale / static_cast<float>(imageHeight) : 0.0f;
}

bool TextureFrames::PremultiplyAlpha()
{
    for (const SafeRelease<IDirect3DTexture9>& held : textures) {
        IDirect3DTexture9* texture = held.Get();
        if (!texture || IsMarkedPremultiplied(texture))
            continue;
        D3DSURFACE_DESC desc = {};
        if (FAILED(texture->GetLevelDesc(0, &desc)))
            continue;
        // DXT1 needs no pixel work, as its transparent texels already decode to black. A frame
        // whose lock fails stays unmarked, so a later call tries it again.
        if (desc.Format == D3DFMT_DXT1 || (desc.Format == D3DFMT_A8R8G8B8 && PremultiplyTopLevel(texture, desc)))
            MarkPremultiplied(texture);
    }
    return true;
}
