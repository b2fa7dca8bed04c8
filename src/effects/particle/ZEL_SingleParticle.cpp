/*
 * Shows one picture on a stored four-corner quad and, in the derived class, fades and spins it.
 * Attach writes the corners once through PlaceQuad; after that ZEL_StaticObject::Update changes
 * only the vertex colours and the batch's local matrix, so the spin never alters the stored
 * corners.
 */
#include "effects/particle/ZEL_SingleParticle.h"

#include "archive/BaseRecord.h"
#include "archive/KR_IOF_Archive.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/MathHelpers.h"
#include "timing/ZEL_Timing.h"

void ZEL_SingleParticle::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SingleParticle", kVersion);
    WriteMediaQuad(archive, quad);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_SingleParticle::Load(KR_IOF_Archive& archive, int)
{
    ReadMediaQuad(archive, quad);
    if (archive.Failed())
        return false;
    return ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_SingleParticle::Attach(ZEL_ParticleSystemMech* mech)
{
    renderer = mech;
    settings.CreateTextures();
    settings.CreateDeviceObjects();
    // Clearing first keeps a repeated Attach from registering the texture watch twice.
    callbacks.Clear();
    callbacks.SetTarget(this);
    callbacks.AddCallback(settings.textureLink, &ZEL_SingleParticle::OnTextureChanged);
    if (!renderer)
        return;
    renderer->SetBatchCount(1);
    renderer->counts[0] = 0;
    renderer->SetQuadCount(0, 1, settings.FirstTexture(), settings);
    PlaceQuad();
}

void ZEL_SingleParticle::PlaceQuad()
{
    if (!renderer)
        return;
    DX_V::PCT* v = renderer->LockBatch(0);
    if (!v)
        return;
    WriteCorners(v);
    renderer->UnlockBatch(0);
    renderer->FillTexCoords(0, settings.FirstTexture(), settings);
}

void ZEL_SingleParticle::WriteCorners(DX_V::PCT* v) const
{
    // The stored corners are TL, BL, TR, BR.
    static const int kCorner[4] = {1, 0, 3, 2};
    // The table swaps the two corners of each side: vertex 0 takes corner 1 and vertex 1 takes
    // corner 0, then 3 and 2 likewise.
    for (int k = 0; k < 4; ++k) {
        const D3DXVECTOR3& c = quad.corners[kCorner[k]].value;
        v[k].x = c.x;
        v[k].y = c.y;
        v[k].z = c.z;
    }
}

void ZEL_StaticObject::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_StaticObject", kVersion);
    archive->WriteUInt(spinSpeed.value);
    archive->WriteInt(reverse.value);
    ZEL_SingleParticle::Save(archive);
}

bool ZEL_StaticObject::Load(KR_IOF_Archive& archive, int)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    spinSpeed.SetValue(v);
    archive->ReadInt(reverse.value);
    return LoadBaseRecord<ZEL_SingleParticle>(archive, *this);
}

// Corners 0 and 3 lie on a diagonal, so their average is the middle: (100, 50) and (300, 150) give
// (200, 100).
D3DXVECTOR3 ZEL_StaticObject::Pivot() const
{
    const D3DXVECTOR3& a = quad.corners[0].value;
    const D3DXVECTOR3& b = quad.corners[3].value;
    return D3DXVECTOR3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.0f);
}

void ZEL_StaticObject::Update(float time)
{
    settings.AdvanceTime(time);
    const bool drawable = renderer && !renderer->batches.empty();
    if (drawable) {
        if (DX_V::PCT* v = renderer->LockBatch(0)) {
            const ZEL_Timing* timeline = timing.Current();
            renderer->FillQuadColor(timeline ? timeline->Visibility() : 1.0f, v);
            renderer->UnlockBatch(0);
        }
    }
    // A speed of 0 puts the picture back to its unturned position instead of freezing it at the
    // last angle. Otherwise the angle grows even while nothing can be drawn; a speed of 50 turns
    // it 20 degrees per second.
    if (spinSpeed.value == 0) {
        angle = 0.0f;
    } else {
        spinSpeed.Advance(time);
        angle += reverse.value != 0 ? -spinSpeed.step : spinSpeed.step;
    }
    if (!drawable)
        return;
    // The angle is absolute, so the matrix is rebuilt from it each time, and the world matrix is
    // refreshed after the local one it depends on.
    KR_Frame& frame = renderer->batches[0];
    RotationAboutPointMatrix(&frame.local, Pivot(), angle, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    frame.UpdateWorld(nullptr);
}
