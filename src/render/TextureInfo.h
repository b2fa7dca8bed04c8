#pragma once
// One texture with its pixel size; the record holds one reference on the texture.
#include "archive/SafeRelease.h"

#include <d3d9.h>

#include <cstdint>

// height / width, or 1 when the width is 0.
inline float PictureAspect(std::uint32_t width, std::uint32_t height)
{
    return width ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
}

class TextureInfo {
public:
    // Takes a reference on the texture (unless it is the one held) and stores the size.
    void Assign(IDirect3DTexture9* newTexture, std::uint32_t newWidth, std::uint32_t newHeight);
    // As Assign, taking over the caller's reference instead of adding one.
    void Adopt(IDirect3DTexture9* newTexture, std::uint32_t newWidth, std::uint32_t newHeight);
    // Releases the texture and returns to the empty record.
    void Reset();
    // Hands the texture and its reference to the caller; the size stays.
    [[nodiscard]] IDirect3DTexture9* Detach() { return texture.Detach(); }

    SafeRelease<IDirect3DTexture9> texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float aspect = 1.0f;
};
