/*
 * Moves one picture quad back and forth along a path of points, and stores the settings for it.
 * Each Update advances one clock for the way travelled and one for the picture frame, then locks
 * the single layer, lets Travel find the new position and writes the quad that SpriteQuad builds
 * from the current and previous positions. The state of the walk (point index, distance from that
 * point, direction) lasts between frames; CreateDeviceObjects resets it and makes the layer, so it
 * has to run first.
 */
#include "effects/generator/KR_PathAnimtion.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"
#include "params/ParamRecords.h"

#include <cmath>

// ---- KR_PathGenerator

void KR_PathGenerator::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PathGenerator", 1);
    WritePointVector(archive, path.points);
    KR_TexParticleGenerator::Save(archive);
}

bool KR_PathGenerator::Load(KR_IOF_Archive& archive, int)
{
    ReadSafePtrVector(archive, path.points);
    // The base record has its own header, whose version goes to the base's Load; the version of
    // this block says nothing about it.
    return KR_TexParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

// ---- KR_PathAnimtion

void KR_PathAnimtion::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PathAnimtion", 2);
    archive->WriteUInt(moveClock.value);
    archive->WriteUInt(spriteSize.value);
    archive->WriteInt(orientation.value);
    archive->WriteInt(flipVert.value);
    archive->WriteInt(flipHorz.value);
    archive->WriteUInt(frameClock.value);
    KR_PathGenerator::Save(archive);
}

bool KR_PathAnimtion::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, moveClock);
    ReadSetting(archive, spriteSize);
    archive->ReadInt(orientation.value);
    archive->ReadInt(flipVert.value);
    archive->ReadInt(flipHorz.value);
    // A version 1 record has no such field, so reading it would eat into the base record that
    // follows. The clock then keeps the value it had.
    if (version > 1)
        ReadSetting(archive, frameClock);
    return KR_PathGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_PathAnimtion::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_TexParticleGenerator::CreateDeviceObjects(runtime);
    live.clear();
    runtime.SetLayerCount(1);
    currentPoint = 0;
    distance = 0.0f;
    backwards = false;
    // Travel copies currentPosition into previousPosition, so without this a restart would show a
    // false movement from the old place.
    currentPosition = previousPosition = PointAt(0);
}

D3DXVECTOR3 KR_PathAnimtion::PointAt(int index) const
{
    const int n = static_cast<int>(path.points.size());
    if (n == 0)
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // An index past either end gives the nearest end point, and a null point counts as the zero
    // vector.
    index = index < 0 ? 0 : index >= n ? n - 1 : index;
    const DX_SmartPnt* point = path.points[static_cast<std::size_t>(index)].Get();
    return point ? point->value : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

float KR_PathAnimtion::PathLength() const
{
    float length = 0.0f;
    for (int i = 1; i < static_cast<int>(path.points.size()); ++i) {
        const D3DXVECTOR3 d = PointAt(i) - PointAt(i - 1);
        length += D3DXVec3Length(&d);
    }
    return length;
}

void KR_PathAnimtion::Travel(float s)
{
    previousPosition = currentPosition;
    const int n = static_cast<int>(path.points.size());
    const float length = PathLength();
    // The walk needs a real length and a finite step: a NaN distance would never pass the test
    // that ends the loop below. The negated comparison also catches a NaN length.
    if (n < 2 || !(length > 0.0f) || !std::isfinite(s)) {
        currentPosition = PointAt(currentPoint);
        return;
    }
    if (currentPoint < 0 || currentPoint >= n)
        currentPoint = 0;
    distance += s;
    // A whole way there and back ends where it began: only the rest is walked.
    if (distance > 2.0f * length)
        distance = std::fmod(distance, 2.0f * length);
    // distance is measured from currentPoint, and each point passed takes its segment off. With
    // points at x = 0, 100 and 300, a distance of 350 from the start leaves 250 at the second
    // point and 50 at the last, where the walk turns and stops at x = 250.
    for (;;) {
        const int next = backwards ? currentPoint - 1 : currentPoint + 1;
        const D3DXVECTOR3 d = PointAt(next) - PointAt(currentPoint);
        const float segment = D3DXVec3Length(&d);
        if (distance <= segment) {
            // Repeated points make a segment of length 0, which must not be divided by.
            currentPosition = PointAt(currentPoint) + (segment > 0.0f ? d * (distance / segment) : d * 0.0f);
            return;
        }
        currentPoint = next;
        if (!backwards && currentPoint == n - 1)
            backwards = true;
        else if (backwards && currentPoint == 0)
            backwards = false;
        distance -= segment;
    }
}

GenQuad KR_PathAnimtion::SpriteQuad()
{
    const PictureTextures* picture = textures.empty() ? nullptr : &textures.front();
    const float w = picture ? static_cast<float>(picture->width) * spriteSize.cached : 0.0f;
    const float h = picture ? static_cast<float>(picture->height) * spriteSize.cached : 0.0f;
    GenQuad quad;
    if (orientation.value == kAlongMotion) {
        D3DXVECTOR3 d = currentPosition - previousPosition;
        // A sprite that has not moved has no direction to normalise, so it keeps the last one.
        if (D3DXVec3Length(&d) > 0.0f)
            D3DXVec3Normalize(&lastDirection, &d);
        const D3DXVECTOR3& u = lastDirection;
        quad = OrientedQuad(currentPosition, u * w, D3DXVECTOR3(u.y, -u.x, 0.0f) * h, 1.0f);
    } else {
        quad = CentredQuad(currentPosition, w, h);
    }
    bool mirrorU = flipHorz.value != 0;
    // Standing still counts as moving left here, while the vertical test below leaves a resting
    // sprite as it is.
    if (orientation.value == kMirrorHorizontally && !(previousPosition.x < currentPosition.x))
        mirrorU = !mirrorU;
    bool mirrorV = flipVert.value != 0;
    if (orientation.value == kMirrorVertically && previousPosition.y < currentPosition.y)
        mirrorV = !mirrorV;
    if (mirrorU) {
        std::swap(quad.v[0].u, quad.v[2].u);
        std::swap(quad.v[1].u, quad.v[3].u);
    }
    if (mirrorV) {
        // The pairs are diagonal, yet the result is a plain top-to-bottom flip, because both
        // vertices of an edge share the same v: 1, 0, 1, 0 becomes 0, 1, 0, 1.
        std::swap(quad.v[0].v, quad.v[3].v);
        std::swap(quad.v[1].v, quad.v[2].v);
    }
    SetQuadColor(quad, ToD3DColor(colour1.colour.value, static_cast<float>(colour1.Alpha()) / 255.0f));
    return quad;
}

void KR_PathAnimtion::Update(float time, KR_ParticlesObj& runtime)
{
    moveClock.Advance(time);
    frameClock.Advance(time);
    if (!textures.empty())
        StepPictureFrames(textures.front(), frameClock.total, false);
    runtime.SetLayerQuadCount(0, 1);
    // Without a lock the sprite is not moved either, so its position stays that of the quad last
    // written.
    if (!runtime.LockLayer(0))
        return;
    Travel(moveClock.step);
    runtime.WriteQuad(0, 0, SpriteQuad());
    runtime.UnlockLayer(0);
}

void KR_PathAnimtion::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    KR_Smoke::RenderLayer(*this, renderer, runtime);
}
