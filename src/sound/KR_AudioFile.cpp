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
        if (!archive.Failed())
            volume.SetValue(value);
    }
    return true;
}

KR_AudioFile* KR_IOF_Archive::ReadAudioFile()
{
    std::wstring tag;
    int version = 0;
    m_stream->ReadWString(tag);
    m_stream->ReadInt(version);
    if (Failed())
        return nullptr;
    KR_AudioFile* track = new KR_AudioFile();
    track->Load(*this, version);
    return track;
}
