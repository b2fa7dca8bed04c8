/*
 * Moves a GUID picture record through an archive; reading and writing must keep the same field
 * order, since no field is marked.
 */
#include "archive/document/GuidPicture.h"

#include "archive/KR_IOF_Archive.h"

void GuidPicture::Read(KR_IOF_Archive& archive)
{
    archive.ReadGuid(key.guid);
    archive->ReadWString(key.name);
    archive->ReadByte(key.flag);
    archive->ReadNamedData(picture);
}

void GuidPicture::Write(KR_IOF_Archive& archive) const
{
    archive.WriteGuid(key.guid);
    archive->WriteWString(key.name);
    archive->WriteByte(key.flag);
    archive->WriteNamedData(picture);
}
