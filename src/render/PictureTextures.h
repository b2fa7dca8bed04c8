#pragma once
// The textures of one image as the document keeps them: one texture per frame, the frame delays and the clock.
#include "archive/SafeRelease.h"
#include "render/TextureInfo.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

class PictureTextures {
public:
    // Becomes the single texture of the info (a new reference), with its size; delays and frame are kept.
    void Assign(const TextureInfo& info);
    // The first texture that exists, with a new reference, and the record's size; an empty info when none exists.
    TextureInfo GetTextureInfo() const;
    // The frame clock (time in seconds).
    void Step(float time);
    // The texture of the frame shown (no new reference; null when the frame has none).
    IDirect3DTexture9* CurrentTexture() const;
    // Releases every texture and empties the vector.
    void ReleaseTextures();

    std::vector<SafeRelease<IDirect3DTexture9>> textures;
    std::vector<float> delays;                // seconds per frame; empty for a still picture
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float aspect = 1.0f;
    float lastSwitch = 0.0f;
    std::uint32_t current = 0;
};
