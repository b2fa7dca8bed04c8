#include "render/TextureInfo.h"

#include <utility>

TextureInfo::TextureInfo(const TextureInfo& other)
    : texture(other.texture), width(other.width), height(other.height), aspect(other.aspect)
{
    if (texture)
        texture->AddRef();
}

TextureInfo::TextureInfo(TextureInfo&& other) noexcept
    : texture(std::exchange(other.texture, nullptr)), width(other.width), height(other.height), aspect(other.aspect)
{
}

TextureInfo& TextureInfo::operator=(const TextureInfo& other)
{
    if (this != &other) {
        Assign(other.texture, other.width, other.height);
        aspect = other.aspect;
    }
    return *this;
}

TextureInfo& TextureInfo::operator=(TextureInfo&& other) noexcept
{
    if (this != &other) {
        Adopt(std::exchange(other.texture, nullptr), other.width, other.height);
        aspect = other.aspect;
    }
    return *this;
}

TextureInfo::~TextureInfo()
{
    if (texture)
        texture->Release();
}

void TextureInfo::Assign(IDirect3DTexture9* newTexture, std::uint32_t newWidth, std::uint32_t newHeight)
{
    if (newTexture != texture) {
        if (newTexture)
            newTexture->AddRef();
        if (texture)
            texture->Release();
        texture = newTexture;
    }
    width = newWidth;
    height = newHeight;
    aspect = PictureAspect(width, height);
}

void TextureInfo::Adopt(IDirect3DTexture9* newTexture, std::uint32_t newWidth, std::uint32_t newHeight)
{
    if (texture)
        texture->Release(); // also when it is the new one: the caller's reference takes its place
    texture = newTexture;
    width = newWidth;
    height = newHeight;
    aspect = PictureAspect(width, height);
}

void TextureInfo::Reset()
{
    if (texture)
        texture->Release();
    texture = nullptr;
    width = 0;
    height = 0;
    aspect = 1.0f;
}
