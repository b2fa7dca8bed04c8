/*
 * Wraps the tree layer's record in a block with extra values, which are read and written back but
 * used nowhere else here. Load must follow the order of Save and finish with the base record.
 */
#include "particles/tree/ZEL_PtclSysPreset.h"

#include "archive/KR_IOF_Archive.h"

ZEL_PtclSysPreset::~ZEL_PtclSysPreset() = default;

void ZEL_PtclSysPreset::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPreset", 3);
    archive->WriteUInt(presetValue);
    archive->WriteInt(static_cast<int>(presetFloats.size()));
    for (float f : presetFloats)
        archive->WriteFloat(f);
    archive->WriteInt(static_cast<int>(presetParams.size()));
    for (const MediaParamT<unsigned int>& param : presetParams)
        archive->WriteUInt(param.value);
    ZEL_PSTree_Root::Save(archive);
}

bool ZEL_PtclSysPreset::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(presetValue);
    // Version 1 holds only the single value; version 2 adds the floats and version 3 the
    // parameters.
    if (version >= 2) {
        const int count = archive.ReadCount(sizeof(float));
        presetFloats.assign(static_cast<std::size_t>(count), 0.0f);
        for (float& f : presetFloats)
            archive->ReadFloat(f);
    }
    if (version >= 3) {
        presetParams.clear();
        const int count = archive.ReadCount(sizeof(std::uint32_t));
        // A failed archive ends the loop early, leaving just the parameters added so far.
        for (int i = 0; i < count && !archive.Failed(); ++i) {
            unsigned int value = 0;
            archive->ReadUInt(value);
            presetParams.emplace_back(value);
        }
    }
    return ZEL_PSTree_Root::Load(archive, archive.ReadBaseBlockHeader());
}
