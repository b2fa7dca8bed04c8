#include "render/TextureInfo.h"

void TextureInfo::Assign(IDirect3DTexture9* newTexture, std::uint32_t newWidth, std::uint32_t newHeight)
{
    texture = SafeRelease<IDirect3DTexture9>::Share(newTexture);
    width = newWidth;
    height = newHeight;
    aspect = PictureAspect(width, height);
}

void TextureInfo::Adopt(IDirect3DTexture9* newTexture, std::uint32_t newWidth, std::uint32_t newHeight)
{
    texture.Attach(newTexture); // also when it is the held one: the caller's reference takes its place
    width = newWidth;
    height = newHeight;
    aspect = PictureAspect(width, height);
}

void TextureInfo::Reset()
{
    *this = TextureInfo();
}
