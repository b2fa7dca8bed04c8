/*
 * Writes and reads the records of the texture source kinds. A kind's Save writes its own header
 * and settings, then calls the base Save, which adds a nested block with the link data. The
 * matching Load expects its own header to be consumed already, reads the settings in the same
 * order and ends with LoadSourceBase. The loaders ignore the version, so a change in the field
 * order would misread existing records.
 */
#include "render/ZEL_TextureSRC.h"

#include "archive/KR_IOF_Archive.h"

ZEL_TextureSRC::ZEL_TextureSRC()
{
    value.links.emplace_back();
    value.currentName = value.links.front().key.name;
    value.currentStamp = value.links.front().key.stamp;
}

void ZEL_TextureSRC::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_TextureSRC", 1);
    WriteNamedFileLinkData(archive, value);
}

void ZEL_TextureSRC::LoadSourceBase(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    ReadNamedFileLinkData(archive, value);
}

void ZEL_ResIDTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ResIDTex", 1);
    ZEL_TextureSRC::Save(archive);
}

bool ZEL_ResIDTex::Load(KR_IOF_Archive& archive, int)
{
    LoadSourceBase(archive);
    return true;
}

void ZEL_ImgFileTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ImgFileTex", 1);
    ZEL_TextureSRC::Save(archive);
}

bool ZEL_ImgFileTex::Load(KR_IOF_Archive& archive, int)
{
    LoadSourceBase(archive);
    return true;
}

void ZEL_SoftCircleTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SoftCircleTex", 1);
    archive->WriteUInt(uintA.value);
    archive->WriteUInt(uintB.value);
    // The signed value travels as an unsigned long and is cast back on load: with the 32-bit long
    // of Windows, -1 is written as 0xFFFFFFFF and returns as -1.
    archive->WriteULong(static_cast<unsigned long>(intA.value));
    ZEL_TextureSRC::Save(archive);
}

bool ZEL_SoftCircleTex::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(uintA.value);
    archive->ReadUInt(uintB.value);
    unsigned long stored = 0;
    archive->ReadULong(stored);
    intA.value = static_cast<int>(stored);
    LoadSourceBase(archive);
    return true;
}

void ZEL_PolygonTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PolygonTex", 1);
    archive->WriteUInt(uintA.value);
    archive->WriteUInt(uintB.value);
    archive->WriteUInt(scaled.value);
    archive->WriteULong(static_cast<unsigned long>(intA.value));
    archive->WriteULong(static_cast<unsigned long>(intB.value));
    ZEL_TextureSRC::Save(archive);
}

bool ZEL_PolygonTex::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(uintA.value);
    archive->ReadUInt(uintB.value);
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    // Goes through SetValue, unlike the plain parameters around it, because this parameter has a
    // scale and an offset besides its raw value.
    scaled.SetValue(stored);
    unsigned long a = 0, b = 0;
    archive->ReadULong(a);
    archive->ReadULong(b);
    intA.value = static_cast<int>(a);
    intB.value = static_cast<int>(b);
    LoadSourceBase(archive);
    return true;
}

void ZEL_TextTexure::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_TextTexure", 1);
    // Text, font, layer and link data must keep this order, since Load finds them by position
    // alone.
    archive->WriteWString(text.value);
    WriteFontParams(archive, font);
    WriteTextLayer(archive, layer);
    ZEL_TextureSRC::Save(archive);
}

bool ZEL_TextTexure::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadWString(text.value);
    ReadFontParams(archive, font);
    ReadTextLayer(archive, layer);
    LoadSourceBase(archive);
    return true;
}
