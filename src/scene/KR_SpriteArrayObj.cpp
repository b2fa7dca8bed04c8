/*
 * Runs one sprite swarm from a cloned description. The constructor fetches the picture's frames
 * and binds the geometry to the clone. Each Update then moves the sprites, advances the frame and
 * rewrites the vertices when needed, and Render draws them with the current frame's texture. The
 * base class and the sprite member point to the same clone, so changes to the description show in
 * the next update.
 */
#include "scene/KR_SpriteArrayObj.h"

#include "archive/document/KR_DocResManager.h"
#include "render/KR_ABRender.h"
#include "scene/KR_BaseSpriteProp.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <utility>

KR_SpriteArrayObj::KR_SpriteArrayObj(KR_BaseSpriteProp* clone) : KR_ABObj(clone), sprite(clone)
{
    // Without a current document the frames and the second texture stay empty, but the geometry is
    // still bound to the clone below.
    if (KR_DocResManager* document = CurrentDocument()) {
        switch (clone->pictureSource) {
        case KR_BaseSpriteProp::kPackedImageList:
            frames = TextureFrames(document->GetResourcePackTextures(clone->picture));
            break;
        case KR_BaseSpriteProp::kAnimatedImage:
            // No filter means the image is not stretched to the texture's size, so it may fill
            // just a part of it. WriteAnimatedTextureCoordinates makes up for that.
            frames = document->GetImageFrames(clone->picture, D3DX_FILTER_NONE);
            break;
        default:
            frames = TextureFrames(document->GetImageTexture(clone->picture));
            break;
        }
        if (!clone->secondPicture.GetName().empty()) {
            secondTexture = SafeRelease<IDirect3DTexture9>::Share(
                document->GetImageTexture(clone->secondPicture).CurrentTexture());
        }
    }
    BindOwner(*clone);
}

void KR_SpriteArrayObj::Render(KR_ABRender& renderer)
{
    renderer.DrawSpriteArray(*this, FrameTexture(), secondTexture.Get(), sprite->blendMode.value,
                             static_cast<int>(DrawableCount(*sprite)));
}

void KR_SpriteArrayObj::Update(float time)
{
    KR_BaseSpriteProp& d = *sprite;
    // Cleared before stepping, so that a value from the previous update does not carry over.
    d.frameEvent = 0;
    StepSprites(time);
    // Has to run before the early return: a static swarm is rebuilt as well when its frame
    // changes.
    const bool frameChanged = StepFrame(d.frameSpeed.total);
    // Static sprites are still built once after their quads are made.
    if (d.staticSprites.value != 0 && !frameChanged && !verticesStale)
        return;
    // Comes before the animated coordinates, which are written over the same vertices and have to
    // be the last word.
    FillVertices(d);
    if (d.pictureSource == KR_BaseSpriteProp::kAnimatedImage)
        WriteAnimatedTextureCoordinates();
}

// An animated image covers only part of its textures: every sprite shows that part, mirrored as set.
void KR_SpriteArrayObj::WriteAnimatedTextureCoordinates()
{
    if (!MatchesOwner() || sprites.empty())
        return;
    DX_V::PCT* v = LockVertices();
    if (!v)
        return;
    // The far edges end where the image ends: with a uScale of 0.75, u runs from 0 to 0.75.
    // Mirroring swaps the edges and so stays within that part, giving 0.75 to 0.
    float left = 0.0f, right = frames.uScale, top = 0.0f, bottom = frames.vScale;
    if (sprite->verticalMirror.value != 0)
        std::swap(top, bottom);
    if (sprite->horizontalMirror.value != 0)
        std::swap(left, right);
    // The four vertices of a sprite run left bottom, left top, right bottom, right top; both
    // tables depend on that order.
    const float u[4] = {left, left, right, right};
    const float tv[4] = {bottom, top, bottom, top};
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        for (int k = 0; k < 4; ++k, ++v) {
            v->u = u[k];
            v->v = tv[k];
        }
    }
    UnlockVertices();
}

void KR_SpriteArrayObj::Restart()
{
    KR_ABObj::Restart();
    for (SpriteParticle& s : sprites)
        s.ClearTimers();
}

void KR_SpriteArrayObj::RefreshPlacement()
{
    sprite->SyncEdges();
}

// Asks the description as a whole, whereas GetBounds works sprite by sprite.
bool KR_SpriteArrayObj::HitTest(const POINT& point) const
{
    return sprite->HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
}

bool KR_SpriteArrayObj::GetBounds(std::vector<FloatRect>& bounds) const
{
    // Adds to what the caller already collected. Without sprites nothing is added and the result
    // is still true.
    bounds.reserve(bounds.size() + sprites.size());
    for (const SpriteParticle& s : sprites) {
        D3DXVECTOR3 corners[4];
        SpriteCorners(s, corners);
        // Starting from a real corner rather than 0 keeps the rectangle tight for sprites far from
        // the origin or at negative places.
        float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
        for (const D3DXVECTOR3& c : corners) {
            left = std::min(left, c.x);
            right = std::max(right, c.x);
            top = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        // Stored as position and size: x from 10 to 30 and y from 5 to 15 give 10, 5, 20, 10.
        bounds.push_back(FloatRect{left, top, right - left, bottom - top});
    }
    return true;
}

void KR_SpriteArrayObj::ExportFrame(FrameTextExport& state, bool last)
{
    // The base must be named, since a plain call would come back to this method.
    ParticleGeomArray::ExportFrame(state, last);
}
