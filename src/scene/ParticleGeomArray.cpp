/*
 * Keeps a list of sprites and a quad mesh of matching length, and writes the first into the
 * second. BindOwner ties the owner's sprite count to Resize, which remakes the mesh and grows or
 * trims the list; StepSprites moves the sprites and FillVertices then turns them into vertices.
 * FillVertices leaves the mesh alone while the counts disagree, so Resize has to succeed before
 * anything is written. The text export reads the same sprites but needs no mesh.
 */
#include "scene/ParticleGeomArray.h"

#include "render/FillBudget.h"
#include "render/RenderContext.h"
#include "scene/KR_BaseSpriteProp.h"
#include "timing/ZEL_Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

ParticleGeomArray::ParticleGeomArray()
{
    callbacks.SetTarget(this);
}

ParticleGeomArray::~ParticleGeomArray()
{
    sprites.clear();
    callbacks.Clear();
    ReleaseBuffers();
}

void ParticleGeomArray::BindOwner(KR_BaseSpriteProp& description)
{
    // The old binding goes first, so an earlier owner's count no longer drives this swarm. The
    // owner is set before the new binding because Resize runs during it and makes no sprites
    // without an owner.
    callbacks.Clear();
    owner = &description;
    callbacks.AddValueCallback(description.spriteCount, &ParticleGeomArray::Resize);
}

// For a sprite at (10, 20) with axes along x and y and half sizes 4 and 3, the corners are (6,
// 23), (6, 17), (14, 23) and (14, 17).
void ParticleGeomArray::SpriteCorners(const SpriteParticle& s, D3DXVECTOR3 (&corners)[4])
{
    const D3DXVECTOR3 a = s.widthAxis * s.halfWidth;
    const D3DXVECTOR3 b = s.heightAxis * s.halfHeight;
    corners[0] = s.position - a + b;
    corners[1] = s.position - a - b;
    corners[2] = s.position + a + b;
    corners[3] = s.position + a - b;
}

unsigned int ParticleGeomArray::DrawableCount(const KR_BaseSpriteProp& description)
{
    return std::min(description.SpriteCount(), static_cast<unsigned int>(kMaxQuadsPerBuffer));
}

bool ParticleGeomArray::MatchesOwner() const
{
    if (!owner)
        return false;
    const unsigned int count = DrawableCount(*owner);
    // The comparison uses the clamped count, so an owner asking for 20000 sprites still matches at
    // 16383.
    return sprites.size() == count && static_cast<unsigned int>(QuadCapacity()) == count;
}

void ParticleGeomArray::Resize(unsigned int count)
{
    count = std::min(count, static_cast<unsigned int>(kMaxQuadsPerBuffer));
    if (count != 0) {
        CreateQuads(static_cast<int>(count));
    } else {
        ReleaseBuffers();   // nothing left to draw
    }
    // Derived from the capacity the mesh reports, not from the requested count, at two triangles
    // per quad.
    drawTriangles = 2 * QuadCapacity();
    verticesStale = true;
    if (!owner)
        return;
    sprites.reserve(count);
    while (sprites.size() < count) {
        // The sprite is built in place, and the reserve above keeps the list from reallocating
        // while the owner works on the reference.
        sprites.emplace_back();
        SpriteParticle& sprite = sprites.back();
        sprite.Init(*owner);
        sprite.Reset(*owner);
        owner->SpawnSprite(sprite);
    }
    while (sprites.size() > count)
        sprites.pop_back();
}

void ParticleGeomArray::StepSprites(float time)
{
    if (!owner)
        return;
    // The clocks advance once, before the loop, so all sprites of a step move by the same clock
    // step.
    owner->AdvanceClocks(time);
    for (SpriteParticle& sprite : sprites)
        owner->MoveSprite(sprite);
}

void ParticleGeomArray::FillVertices(KR_BaseSpriteProp& description)
{
    // MatchesOwner checks the stored owner, so the description passed in has to be that same
    // object.
    if (&description != owner || !MatchesOwner() || sprites.empty())
        return;
    DX_V::PCT* v = LockVertices();
    if (!v)
        return;

    const bool mirrorV = description.verticalMirror.value != 0;
    const bool mirrorU = description.horizontalMirror.value != 0;
    const bool strip = description.stripFlag != 0;
    float stripLeft = 0.0f, stripRight = 1.0f;
    if (strip) {
        const float total = description.clockTotal;
        // A total below the last switch time means the clock was restarted. Without this the strip
        // would stand still until the clock passed the old time again.
        if (total < stripSwitchTime)
            stripSwitchTime = 0.0f;
        // At most one frame is taken per fill and the excess time is dropped: at rate 10, a gap of
        // 0.25 advances one frame, not two. The rate test also guards the division.
        if (description.stripFrameRate > 0.0f && total - stripSwitchTime > 1.0f / description.stripFrameRate) {
            stripFrame = description.NextFrame(stripFrame);
            stripSwitchTime = total;
        }
        const float frames = static_cast<float>(description.FrameDivisor());
        // The whole swarm shows one strip frame: with a divisor of 4, frame 1 covers u from 0.25
        // to 0.5, or 0.5 to 0.25 when mirrored.
        stripLeft = static_cast<float>(stripFrame) / frames;
        stripRight = static_cast<float>(stripFrame + 1) / frames;
        if (mirrorU)
            std::swap(stripLeft, stripRight);
    }

    FillBudget fill(description.DesignWidth(), description.DesignHeight());
    for (const SpriteParticle& s : sprites) {
        D3DXVECTOR3 corners[4];
        SpriteCorners(s, corners);
        if (!fill.Take(corners)) {
            // A sprite over the budget still writes its four vertices, collapsed to a point;
            // otherwise later sprites would shift into its slot and old vertices would remain at
            // the end.
            for (int k = 0; k < 4; ++k)
                *v++ = DX_V::PCT{0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f};
            continue;
        }
        float left = s.uLeft, right = s.uRight, top = s.vTop, bottom = s.vBottom;
        if (mirrorV)
            std::swap(top, bottom);
        if (mirrorU)
            std::swap(left, right);
        // The strip replaces u alone and was mirrored above, so v still comes from the sprite.
        if (strip) {
            left = stripLeft;
            right = stripRight;
        }
        // The order follows SpriteCorners: vertices 0 and 1 lie on the left, 0 and 2 at the bottom
        // of the texture.
        const float u[4] = {left, left, right, right};
        const float tv[4] = {bottom, top, bottom, top};
        const D3DCOLOR colour = description.ApplyLayerFade(s.colour);
        for (int k = 0; k < 4; ++k)
            *v++ = DX_V::PCT{corners[k].x, corners[k].y, corners[k].z, colour, u[k], tv[k]};
    }
    UnlockVertices();
    verticesStale = false;
}

namespace {

void AppendNumber(std::string& text, float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    text += buffer;
}

void AppendInt(std::string& text, int value)
{
    text += std::to_string(value);
}

} // namespace

void ParticleGeomArray::AppendFrameText(std::string& text) const
{
    const RenderContext* context = CurrentRenderContext();
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    if (context)
        view = context->view;
    text += "[ ";
    for (const SpriteParticle& s : sprites) {
        D3DXVECTOR3 corners[4];
        SpriteCorners(s, corners);
        D3DXVECTOR3 corner = corners[1];
        D3DXVECTOR3 size(2.0f * std::fabs(s.halfWidth), 2.0f * std::fabs(s.halfHeight), 0.0f);
        D3DXVec3TransformCoord(&corner, &corner, &view);
        D3DXVec3TransformCoord(&size, &size, &view);
        D3DXVECTOR3 x, y;
        D3DXVec3Normalize(&x, &s.widthAxis);
        D3DXVec3Normalize(&y, &s.heightAxis);
        // The normalised axes form the first two rows, and two rows of the inverse are written
        // out. Axes (0, 1, 0) and (-1, 0, 0) give the rows (0, -1, 0) and (1, 0, 0). Parallel or
        // zero axes have no inverse and fall back to the identity.
        D3DXMATRIX axes(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        D3DXMATRIX inverse;
        if (!D3DXMatrixInverse(&inverse, nullptr, &axes))
            D3DXMatrixIdentity(&inverse);
        const DWORD faded = owner ? owner->ApplyLayerFade(s.colour) : s.colour;
        text += "{x:";
        AppendNumber(text, corner.x);
        text += ",y:";
        AppendNumber(text, corner.y);
        text += ",cx:";
        AppendNumber(text, size.x);
        text += ",cy:";
        AppendNumber(text, size.y);
        text += ",tr:[";
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) {
                AppendNumber(text, inverse.m[row][col]);
                if (row != 1 || col != 2)
                    text += ",";
            }
        }
        text += "],a:";
        AppendNumber(text, static_cast<float>(faded >> 24) / 255.0f);
        text += "},";
    }
    text += " ],";
}

// The first call opens the output and stores a key frame. Later calls just count, until the run is
// full, the timeline state changes or the last frame comes; those store another key frame and
// write the count. If the third call ends a run and the fifth is last, the output reads "[
// [0,1,3],[1,2,2] ]".
void ParticleGeomArray::ExportFrame(FrameTextExport& state, bool last)
{
    const ZEL_Timing* timeline = owner ? owner->timing.Current() : nullptr;
    const int timelineState = timeline ? timeline->State() : 0;
    ++state.frames;
    if (state.output.empty()) {
        state.output = "[ [0,1,";
        state.run = "[ ";
        AppendFrameText(state.run);
    } else if (last) {
        AppendFrameText(state.run);
        state.run += " ]";
        AppendInt(state.output, state.frames);
        state.output += "] ]";
    } else if ((owner && owner->ExportRunFull(&state.frames)) || timelineState != exportState) {
        AppendFrameText(state.run);
        AppendInt(state.output, state.frames);
        state.output += "],[";
        AppendInt(state.output, state.runs + 1);
        state.output += ",";
        AppendInt(state.output, state.runs + 2);
        state.output += ",";
        ++state.runs;
        state.frames = 0;
    }
    // A value of -1 is kept, so every middle call whose timeline state is not -1 then ends a run.
    if (exportState != -1)
        exportState = timelineState;
}
