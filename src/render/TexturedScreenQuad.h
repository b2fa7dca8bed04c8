#pragma once
// Textured rectangles in target pixels.
#include "render/QuadRect.h"
#include "render/SimpleMesh.h"

// A textured rectangle in target pixels: four pre-transformed vertices (XYZRHW, DIFFUSE, TEX1) drawn as a strip
// of two triangles. The texture may be null (the quad then draws white).
class TexturedScreenQuad : public KR_SimpleMesh<DX_V::PRCT> {
public:
    // The program's own "QRN" image resources of the splash picture and of the default picture (which the program
    // does not hold); the callers load them (LoadTextureResource, one level) and hand them over.
    static constexpr int SplashImageId = 5;
    static constexpr int DefaultImageId = 0;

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
    // Takes the default picture (image resource 0: there is none, so no texture), then as SetTexture.
    void SetDefaultTexture(SafeRelease<IDirect3DTexture9> picture, const QuadRect& quad);
    // Alpha byte of all four colours := alpha (clamped to 0..1) x 255, RGB kept; nothing without a buffer.
    void SetAlpha(float alpha);
    // The splash: takes the picture (image resource 5), stretched into a square two thirds of the back buffer's
    // height, centred.
    void BuildSplash(SafeRelease<IDirect3DTexture9> picture);
    // Texture stage 0, FVF and stream 0 of the current device for DrawPrimitive(strip, 0, 2).
    void Bind() const;
    void ReleaseTexture();

    SafeRelease<IDirect3DTexture9> texture;

private:
    // New buffer, the quad's geometry and white colours.
    void FillWhite(const QuadRect& quad);
};
