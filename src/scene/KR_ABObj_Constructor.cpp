/*
 * Stores and restores the settings common to layers as nested blocks: name and depth first, then a
 * block with the GUID and timing. Save writes its own header, while Load expects the caller to
 * have read it and to pass the version, so a derived Load reads the next header before calling its
 * base.
 */
#include "scene/KR_ABObj_Constructor.h"

#include "archive/KR_IOF_Archive.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "timing/KR_TimeLineControl.h"

void ZEL_RenderObjData::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_RenderObjData", 1);
    archive.WriteGuid(guid);
    timing.Save(archive);
}

bool ZEL_RenderObjData::Load(KR_IOF_Archive& archive, int version)
{
    archive.ReadGuid(guid);
    const int timingVersion = archive.ReadBaseBlockHeader();
    timing.Load(archive, timingVersion);
    return true;
}

KR_ABObj_Constructor::KR_ABObj_Constructor(const KR_ABObj_Constructor& other)
    : ZEL_RenderObjData(other), depth(other.depth), name(other.name), trailingValue(other.trailingValue)
{
}

KR_ABObj_Constructor& KR_ABObj_Constructor::operator=(const KR_ABObj_Constructor& other)
{
    if (this != &other) {
        ZEL_RenderObjData::operator=(other);
        depth.SetValue(other.depth.value);
        name = other.name;
        trailingValue = other.trailingValue;
    }
    return *this;
}

void KR_ABObj_Constructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ABObj_Constructor", 4);
    archive->WriteWString(name);
    archive->WriteUInt(depth.value);
    ZEL_RenderObjData::Save(archive);
}

bool KR_ABObj_Constructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadWString(name);
    // Records of versions 1 and 2 have no depth; it keeps its present value, 100 in a new
    // description.
    if (version > 2)
        archive->ReadUInt(depth.value);
    if (version < 2)
    {
        // No timing data: a continuous timeline.
        timing.value = TimelineContinuous;
        timing.NotifyChanged(nullptr);
    }
    else if (version < 4)
    {
        // Versions 2 and 3 carry the old timing block, which is converted. They bring no GUID, so
        // the present one stays.
        KR_TimeLineControl legacy;
        const int legacyVersion = archive.ReadBaseBlockHeader();
        legacy.Load(archive, legacyVersion);
        timing.SetFromLegacy(legacy);
    }
    else
    {
        const int dataVersion = archive.ReadBaseBlockHeader();
        ZEL_RenderObjData::Load(archive, dataVersion);
    }
    return true;
}

bool KR_ABObj_Constructor::GetBounds(std::vector<FloatRect>& bounds) const
{
    // Without a render context nothing is appended; the answer is false either way.
    if (const RenderContext* context = CurrentRenderContext())
        bounds.push_back(FloatRect{0.0f, 0.0f, context->pictureWidth, context->pictureHeight});
    return false;
}
