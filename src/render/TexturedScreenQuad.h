#pragma once
// Textured rectangles in target pixels.
#include "render/QuadRect.h"
#include "render/SimpleMesh.h"

// A textured rectangle in target pixels: four pre-transformed vertices (XYZRHW, DIFFUSE, TEX1) drawn as a strip
// of two triangles. The texture may be null (the quad then draws white).
class TexturedScreenQuad : public KR_SimpleMesh<DX_V::PRCT> {
public:
    // The program's own "QRN" image resource of the splash picture.
    static constexpr int SplashImageId = 5;

    TexturedScreenQuad() = default;
    TexturedScreenQuad(const TexturedScreenQuad&) = delete;
    TexturedScreenQuad& operator=(const TexturedScreenQuad&) = delete;

    // A new 4-vertex buffer replaces the held one: a strip of two triangles.
    void CreateVertexBuffer();
    // Corner i's x, y, z 0, rhw = its z, and its u, v into the locked vertices; colours untouched. Nothing
    // without a lock.
    void SetGeometry(const QuadRect& quad);
    // Holds the texture (the held one keeps its single reference), then a new buffer with the quad in white.
    void SetTexture(IDirect3DTexture9* newTexture, const QuadRect& quad);
    // The program's image resource 0 (one level; there is none, so no texture), then as SetTexture.
    void SetDefaultTexture(const QuadRect& quad);
    // Alpha byte of all four colours := alpha (clamped to 0..1) x 255, RGB kept; nothing without a buffer.
    void SetAlpha(float alpha);
    // The splash: image resource 5 stretched into a square two thirds of the back buffer's height, centred.
    void BuildSplash();
    // Texture stage 0, FVF and stream 0 of the current device for DrawPrimitive(strip, 0, 2).
    void Bind() const;
    void ReleaseTexture();

    SafeRelease<IDirect3DTexture9> texture;

private:
    // New buffer, the quad's geometry and white colours.
    void FillWhite(const QuadRect& quad);
};
