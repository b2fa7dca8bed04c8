#pragma once
// The quad of a slide's background picture: four XYZ|TEX1 vertices spanning (0, 0) to (width, height) in picture
// coordinates, drawn as a strip of two triangles, with the picture record it shows.
#include "archive/SafeRelease.h"
#include "render/SimpleMesh.h"
#include "render/TextureInfo.h"

#include <d3d9.h>

class KR_ImageFileLink;

class PictureQuad : public KR_SimpleMesh<DX_V::PT> {
public:
    PictureQuad();
    PictureQuad(const PictureQuad&) = delete;
    PictureQuad& operator=(const PictureQuad&) = delete;

    // The vertex buffer and its texture coordinates.
    void Create();
    // A new 4-vertex buffer (write-only, managed) replaces the held one: a strip of two triangles.
    void CreateVertexBuffer();
    // The first frame of the link's picture in the current document becomes the picture record (an empty record
    // without a document), then SetTexture with it.
    void SetImage(const KR_ImageFileLink& image);
    // drawTexture := the record's texture (referenced); SetSize with its size.
    void SetTexture(const TextureInfo& record);
    // Lets go of the picture's texture while the slide does not play; the picture size and the buffer stay.
    void ReleasePicture();
    // Whether drawTexture has no alpha below 1 (drawing it blended over anything gives the texture itself).
    bool Opaque() const { return opaque; }
    // The picture size := w x h truncated; the positions are written into the buffer when there is one.
    void SetSize(float w, float h);

    SafeRelease<IDirect3DTexture9> drawTexture;
    TextureInfo picture; // the first frame of the background image

private:
    bool opaque = false;
};
