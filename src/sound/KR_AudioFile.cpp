/*
 * Writes and reads the record of one music track; Save and Load must keep the same field order.
 * Read takes the tag and version from the head and passes the version on to Load.
 */
#include "sound/KR_AudioFile.h"

#include "archive/KR_IOF_Archive.h"

void KR_AudioFile::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_AudioFile", kVersion);
    archive->WriteWString(name);
    archive->WriteNamedData(data);
    archive->WriteUInt(volume.GetValue());
}

bool KR_AudioFile::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadWString(name);
    archive->ReadNamedData(data);
    if (version > 1) {
        unsigned int value = 0;
        archive->ReadUInt(value);
        // After a failed read the value may still be 0, which would mute the track, so the default
        // volume stays.
        if (!archive.Failed())
            volume.SetValue(value);
    }
    return true;
}

std::unique_ptr<KR_AudioFile> KR_AudioFile::Read(KR_IOF_Archive& archive)
{
    std::wstring tag;
    int version = 0;
    archive->ReadWString(tag);
    archive->ReadInt(version);
    if (archive.Failed())
        return nullptr;
    auto track = std::make_unique<KR_AudioFile>();
    // Load answers true in every case; a failure among the fields shows only in the archive's
    // state.
    track->Load(archive, version);
    return track;
}
