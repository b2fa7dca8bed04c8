/*
 * Keeps the point path of a path-following layer, storing it ahead of the base layer's block and,
 * on Attach, filling in a default path when keepGuid is 0 before resampling it.
 */
#include "particles/classic/ZEL_ParticlePathCtrl.h"

#include "archive/KR_IOF_Archive.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

void ZEL_ParticlePathCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ParticlePathCtrl", kVersion);
    WritePointVector(archive, path.points);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_ParticlePathCtrl::Load(KR_IOF_Archive& archive)
{
    std::wstring tag;
    int version = 0;
    archive->ReadWString(tag);
    archive->ReadInt(version);
    ReadSafePtrVector(archive, path.points);
    if (archive.Failed())
        return false;
    return ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_ParticlePathCtrl::Attach(ZEL_ParticleSystemMech* mech)
{
    // The base goes first, so its textures and device objects are made before the path is touched.
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (keepGuid == 0) {
        const RenderContext* context = CurrentRenderContext();
        const float width = context ? context->pictureWidth : 0.0f;
        const float height = context ? context->pictureHeight : 0.0f;
        path.points.clear();
        // In a 1920 by 1080 picture the points are (640, 540) and (1280, 540); without a render
        // context both fall on the origin.
        path.AddPoint(D3DXVECTOR3(width / 3.0f, height / 2.0f, 0.0f), nullptr);
        path.AddPoint(D3DXVECTOR3(2.0f * width / 3.0f, height / 2.0f, 0.0f), nullptr);
    }
    path.Resample();
    walker.Restart();
}
