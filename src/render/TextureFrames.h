#pragma once
// The frame textures of a picture as drawing code uses them: sizes, the part of the texture the image covers,
// frame delays and the frame clock in both directions.
#include "archive/SafeRelease.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

class PictureTextures;

// Textures that the program premultiplied itself carry the 16-bit value 1 as private data under this GUID.
extern const GUID PremultipliedTextureGuid;
bool IsMarkedPremultiplied(IDirect3DTexture9* texture);
void MarkPremultiplied(IDirect3DTexture9* texture);

class TextureFrames {
public:
    TextureFrames() = default;
    // Takes the picture's textures (new references) and delays; image and texture size are the picture's.
    explicit TextureFrames(const PictureTextures& picture);

    void StepForward(float time);
    void StepBackward(float time);
    // Texture size from the first texture that exists, the scales of the image inside it and the aspect; without
    // any texture, or with one smaller than the image (which it holds scaled), both scales are 1.
    void UpdateScales();
    // The texture coordinate one pixel of the image spans across (U) and down (V): one texel, or less where the
    // texture holds the image scaled to fit; 0 without a texture size or an image size.
    float PixelU() const;
    float PixelV() const;
    // Multiplies colour by alpha in every A8R8G8B8 frame not done before and marks it; always true.
    bool PremultiplyAlpha();
    // The texture of the frame shown (no new reference; null when the frame has none).
    IDirect3DTexture9* CurrentTexture() const;
    void ReleaseTextures();

    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    float uScale = 1.0f;
    float vScale = 1.0f;
    float aspect = 1.0f;
    std::vector<SafeRelease<IDirect3DTexture9>> textures;
    std::vector<float> delays;                // seconds per frame
    std::uint32_t current = 0;
    float lastSwitch = 0.0f;
};
