/*
 * Moves a single textured quad along the path, one step per Update. The step is added to the
 * walker's pending distance, Advance turns that into a new position and direction, and Axes turns
 * the direction into the half axes from which the four corners are built. Attach must have made
 * batch 0 first, or Update only advances the texture clocks.
 */
#include "effects/particle/ZEL_SigleObjectPath.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/TextureFrames.h"

void ZEL_SigleObjectPath::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SigleObjectPath", kVersion);
    archive->WriteUInt(stepSpeed.value);
    archive->WriteInt(orientation.value);
    ZEL_ParticlePathCtrl::Save(archive);
}

bool ZEL_SigleObjectPath::Load(KR_IOF_Archive& archive, int)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    stepSpeed.SetValue(v);
    archive->ReadInt(orientation.value);
    if (archive.Failed())
        return false;
    return ZEL_ParticlePathCtrl::Load(archive);
}

void ZEL_SigleObjectPath::Reset()
{
    walker.Restart();
    position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void ZEL_SigleObjectPath::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticlePathCtrl::Attach(mech);
    if (!renderer)
        return;
    renderer->SetBatchCount(1);
    renderer->SetQuadCount(0, 1, settings.FirstTexture(), settings);
}

// Along the path, x is the direction itself and y is perpendicular to it: direction (0.6, 0.8)
// gives y (0.8, -0.6). The mirrored modes negate one axis only, and a direction component of
// exactly 0 leaves the picture unmirrored.
void ZEL_SigleObjectPath::Axes(float w, float h, D3DXVECTOR3& halfX, D3DXVECTOR3& halfY) const
{
    const D3DXVECTOR3& t = walker.direction;
    D3DXVECTOR3 x(1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 y(0.0f, 1.0f, 0.0f);
    switch (orientation.value) {
    case AlongPath:
        x = t;
        y = D3DXVECTOR3(t.y, -t.x, 0.0f);
        break;
    case MirroredMovingLeft:
        if (t.x < 0.0f)
            x = D3DXVECTOR3(-1.0f, 0.0f, 0.0f);
        break;
    case MirroredMovingDown:
        if (t.y > 0.0f)
            y = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
        break;
    default:
        break;
    }
    halfX = x * (w * 0.5f);
    halfY = y * (h * 0.5f);
}

void ZEL_SigleObjectPath::Update(float time)
{
    settings.AdvanceTime(time);
    if (!renderer || renderer->batches.empty())
        return;
    // A path without points has nowhere to show the picture; one point holds it still there.
    const std::vector<D3DXVECTOR3>& points = path.pointList;
    // A count of 0 hides the quad when there is no point to show it at or the batch has no room
    // for it.
    renderer->counts[0] = !points.empty() && renderer->batches[0].QuadCapacity() > 0 ? 1u : 0u;
    DX_V::PCT* v = renderer->LockBatch(0);
    if (!v)
        return;
    walker.pendingDistance += stepSpeed.cached;
    walker.Advance(points, position);

    const TextureFrames* texture = settings.FirstTexture();
    // The size is a percentage of the image: 256 pixels at 50 give 128. Without a texture both
    // sides are 0 and the quad shrinks to a point.
    const float percent = static_cast<float>(settings.size.value) * 0.01f;
    const float w = texture ? static_cast<float>(texture->imageWidth) * percent : 0.0f;
    const float h = texture ? static_cast<float>(texture->imageHeight) * percent : 0.0f;
    D3DXVECTOR3 x, y;
    Axes(w, h, x, y);
    const D3DXVECTOR3 corners[4] = {position - x + y, position - x - y, position + x + y, position + x - y};
    for (int k = 0; k < 4; ++k) {
        v[k].x = corners[k].x;
        v[k].y = corners[k].y;
        v[k].z = corners[k].z;
    }
    // The colour goes through the locked pointer, so it must be written before the unlock.
    renderer->FillQuadColor(1.0f, v);
    renderer->UnlockBatch(0);
    renderer->FillTexCoords(0, texture, settings);
}
