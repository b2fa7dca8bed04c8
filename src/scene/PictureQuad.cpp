/*
 * Keeps a four-vertex strip in step with a picture record. Create makes the buffer and writes the
 * texture coordinates, and SetSize afterwards rewrites positions alone. SetImage hands its record
 * to SetTexture, which hands the size to SetSize; this may happen before Create, because the size
 * is stored even without a buffer and Create applies it.
 */
#include "scene/PictureQuad.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/links/KR_ImageFileLink.h"
#include "render/D3DUtils.h"

PictureQuad::PictureQuad()
{
    primitiveType = D3DPT_TRIANGLESTRIP;
}

void PictureQuad::CreateVertexBuffer()
{
    RecreateVertexBuffer(4, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    primitiveType = D3DPT_TRIANGLESTRIP;
    primitiveCount = 2;
}

void PictureQuad::Create()
{
    CreateVertexBuffer();
    DX_V::PT* v = LockVertices();
    if (!v)
        return;
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        v[i] = DX_V::PT{0, 0, 0, uv[i][0], uv[i][1]};
    }
    UnlockVertices();
    SetSize(static_cast<float>(picture.width), static_cast<float>(picture.height));
}

void PictureQuad::SetImage(const KR_ImageFileLink& image)
{
    KR_DocResManager* document = CurrentDocument();
    if (document)
        picture = document->GetImageTexture(image).GetTextureInfo();
    else
        picture = TextureInfo();
    SetTexture(picture);
}

void PictureQuad::SetTexture(const TextureInfo& record)
{
    drawTexture = record.texture;
    opaque = IsOpaqueTexture(drawTexture.Get());
    // The record can be the picture member itself, as it is from SetImage; the sizes go by value,
    // so SetSize may overwrite it.
    SetSize(static_cast<float>(record.width), static_cast<float>(record.height));
}

void PictureQuad::ReleasePicture()
{
    // Both members hold a reference, so dropping one would keep the texture alive.
    drawTexture.Release();
    picture.texture.Release();
}

void PictureQuad::SetSize(float w, float h)
{
    // The test turns negative sizes and NaN into 0 before the unsigned conversion; 640.7 becomes
    // 640.
    picture.width = w > 0 ? static_cast<std::uint32_t>(w) : 0;
    picture.height = h > 0 ? static_cast<std::uint32_t>(h) : 0;
    DX_V::PT* v = LockVertices();
    if (!v)
        return;
    const float width = static_cast<float>(picture.width);
    const float height = static_cast<float>(picture.height);
    const float positions[4][2] = {{0, height}, {0, 0}, {width, height}, {width, 0}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = positions[i][0];
        v[i].y = positions[i][1];
        v[i].z = 0;
    }
    UnlockVertices();
}
