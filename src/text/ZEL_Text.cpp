/*
 * Reads and writes the values that text layers share and turns a description into a playing
 * object. A subclass handles its own fields first and then calls Save or LoadTextBlock here, which
 * continue with the description block.
 */
#include "text/ZEL_Text.h"

#include "archive/KR_IOF_Archive.h"

TextParams::TextParams()
{
    font.face.value = L"Arial";
    font.size.value = 32;
    font.styleA.value = 0;
    font.styleB.value = 0;
}

void ReadTextParams(KR_IOF_Archive& archive, TextParams& params)
{
    archive->ReadInt(params.layout);
    archive->ReadWString(params.text.value);
    ReadFontParams(archive, params.font);
    archive->ReadInt(params.first.value);
    archive->ReadInt(params.second.value);
    // With layout 1 the third value keeps what it had before the read.
    if (params.layout > 1)
        archive->ReadInt(params.third.value);
}

void WriteTextParams(KR_IOF_Archive& archive, const TextParams& params)
{
    // Written as 2 whatever layout was loaded, because the third value always follows.
    archive->WriteInt(2);
    archive->WriteWString(params.text.value);
    WriteFontParams(archive, params.font);
    archive->WriteInt(params.first.value);
    archive->WriteInt(params.second.value);
    archive->WriteInt(params.third.value);
}

void ZEL_Text::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_Text", 1);
    WriteTextParams(archive, params);
    KR_ABObj_Constructor::Save(archive);
}

bool ZEL_Text::LoadTextBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    ReadTextParams(archive, params);
    if (archive.Failed())
        return false;
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* ZEL_Text::CreateObject()
{
    // The clone gives each runtime object its own clocks and matrices.
    return new ZEL_TextObj(Clone());
}

ZEL_TextObj::ZEL_TextObj(ZEL_Text* clone) : KR_ABObj(clone), m_text(clone)
{
    m_text->CreateDeviceObjects();
    m_text->Reset();
}
