#include "render/PictureTextures.h"

#include "render/FrameClock.h"

#include <utility>

namespace {

void AddRefAll(const std::vector<IDirect3DTexture9*>& textures)
{
    for (IDirect3DTexture9* texture : textures)
        if (texture)
            texture->AddRef();
}

} // namespace

PictureTextures::PictureTextures(const PictureTextures& other)
    : textures(other.textures), delays(other.delays), width(other.width), height(other.height),
      aspect(other.aspect), lastSwitch(other.lastSwitch), current(other.current)
{
    AddRefAll(textures);
}

PictureTextures::PictureTextures(PictureTextures&& other) noexcept
    : textures(std::move(other.textures)), delays(std::move(other.delays)), width(other.width),
      height(other.height), aspect(other.aspect), lastSwitch(other.lastSwitch), current(other.current)
{
    other.textures.clear();
}

PictureTextures& PictureTextures::operator=(const PictureTextures& other)
{
    if (this != &other) {
        AddRefAll(other.textures);
        ReleaseTextures();
        textures = other.textures;
        delays = other.delays;
        width = other.width;
        height = other.height;
        aspect = other.aspect;
        lastSwitch = other.lastSwitch;
        current = other.current;
    }
    return *this;
}

PictureTextures& PictureTextures::operator=(PictureTextures&& other) noexcept
{
    if (this != &other) {
        ReleaseTextures();
        textures = std::move(other.textures);
        other.textures.clear();
        delays = std::move(other.delays);
        width = other.width;
        height = other.height;
        aspect = other.aspect;
        lastSwitch = other.lastSwitch;
        current = other.current;
    }
    return *this;
}

PictureTextures::~PictureTextures()
{
    ReleaseTextures();
}

void PictureTextures::ReleaseTextures()
{
    for (IDirect3DTexture9* texture : textures)
        if (texture)
            texture->Release();
    textures.clear();
}

void PictureTextures::Assign(const TextureInfo& info)
{
    if (info.texture)
        info.texture->AddRef();
    ReleaseTextures();
    textures.push_back(info.texture);
    width = info.width;
    height = info.height;
    aspect = info.aspect;
    lastSwitch = 0.0f;
}

TextureInfo PictureTextures::GetTextureInfo() const
{
    TextureInfo info;
    for (IDirect3DTexture9* texture : textures) {
        if (texture) {
            info.Assign(texture, width, height);
            info.aspect = aspect;
            break;
        }
    }
    return info;
}

void PictureTextures::Step(float time)
{
    StepFrameClock(time, lastSwitch, current, delays, textures.size(), true);
}

IDirect3DTexture9* PictureTextures::CurrentTexture() const
{
    return current < textures.size() ? textures[current] : nullptr;
}
