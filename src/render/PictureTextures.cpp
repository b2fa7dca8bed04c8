/*
 * Keeps a picture's frames and picks the one to show: Step hands the clock state to
 * StepFrameClock, and CurrentTexture looks up the resulting index. Assign replaces all frames with
 * a single texture and restarts the switch time at zero.
 */
#include "render/PictureTextures.h"

#include "render/FrameClock.h"

#include <utility>

void PictureTextures::ReleaseTextures()
{
    textures.clear();
}

void PictureTextures::Assign(const TextureInfo& info)
{
    SafeRelease<IDirect3DTexture9> texture = info.texture; // before the release: it may be one of ours
    ReleaseTextures();
    textures.push_back(std::move(texture));
    width = info.width;
    height = info.height;
    aspect = info.aspect;
    lastSwitch = 0.0f;
}

TextureInfo PictureTextures::GetTextureInfo() const
{
    TextureInfo info;
    for (const SafeRelease<IDirect3DTexture9>& texture : textures) {
        // Frames may lack a texture, so empty holders are passed over.
        if (texture) {
            info.Assign(texture.Get(), width, height);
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
    // The index can lie past the end, as with an empty vector, and then gives null.
    return current < textures.size() ? textures[current].Get() : nullptr;
}
