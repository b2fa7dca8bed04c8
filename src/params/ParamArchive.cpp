// Archive forms of the parameter records.
#include "archive/KR_IOF_Archive.h"

#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "params/FontParams.h"
#include "params/MediaQuad.h"
#include "params/MediaRectangle.h"
#include "params/SmartColorHSB.h"

void KR_IOF_Archive::WriteMediaQuad(const MediaQuad& quad)
{
    for (const auto& corner : quad.corners) {
        m_stream->WriteFloat(corner.value.x);
        m_stream->WriteFloat(corner.value.y);
        m_stream->WriteFloat(corner.value.z);
    }
}

void KR_IOF_Archive::ReadMediaQuad(MediaQuad& quad)
{
    for (auto& corner : quad.corners) {
        m_stream->ReadFloat(corner.value.x);
        m_stream->ReadFloat(corner.value.y);
        m_stream->ReadFloat(corner.value.z);
    }
}

void KR_IOF_Archive::WriteMediaRectangle(const MediaRectangle& rect)
{
    for (int v : {rect.left.value, rect.right.value, rect.top.value, rect.bottom.value, rect.extraA.value,
                  rect.extraB.value})
        m_stream->WriteULong(static_cast<unsigned long>(static_cast<unsigned int>(v)));
}

void KR_IOF_Archive::ReadMediaRectangle(MediaRectangle& rect)
{
    for (int* v : {&rect.left.value, &rect.right.value, &rect.top.value, &rect.bottom.value, &rect.extraA.value,
                   &rect.extraB.value}) {
        unsigned long raw = 0;
        m_stream->ReadULong(raw);
        *v = static_cast<int>(static_cast<unsigned int>(raw));
    }
}

void KR_IOF_Archive::WriteSmartColorHSB(const SmartColorHSB& colour)
{
    m_stream->WriteUInt(colour.hue.value);
    m_stream->WriteUInt(colour.saturation.value);
    m_stream->WriteUInt(colour.brightness.value);
    m_stream->WriteFloat(colour.red);
    m_stream->WriteFloat(colour.green);
    m_stream->WriteFloat(colour.blue);
    m_stream->WriteFloat(colour.valid);
}

void KR_IOF_Archive::ReadSmartColorHSB(SmartColorHSB& colour)
{
    m_stream->ReadUInt(colour.hue.value);
    m_stream->ReadUInt(colour.saturation.value);
    m_stream->ReadUInt(colour.brightness.value);
    m_stream->ReadFloat(colour.red);
    m_stream->ReadFloat(colour.green);
    m_stream->ReadFloat(colour.blue);
    m_stream->ReadFloat(colour.valid);
}

void KR_IOF_Archive::WriteColorRampParam(const ColorRampParam& ramp)
{
    m_stream->WriteULong(1);
    m_stream->WriteInt(static_cast<int>(ramp.colours.size()));
    for (unsigned long c : ramp.colours.value)
        m_stream->WriteInt(static_cast<int>(c));
    m_stream->WriteULong(static_cast<unsigned long>(ramp.mode.value));
    m_stream->WriteULong(static_cast<unsigned long>(ramp.randomPhase.value));
    m_stream->WriteUInt(ramp.opacity.value);
}

void KR_IOF_Archive::ReadColorRampParam(ColorRampParam& ramp)
{
    unsigned long version = 0;
    m_stream->ReadULong(version);
    std::vector<unsigned long>& colours = ramp.colours.value;
    colours.clear();
    const int count = ReadCount(4);
    colours.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int c = 0;
        m_stream->ReadInt(c);
        colours.push_back(static_cast<unsigned long>(static_cast<unsigned int>(c)));
    }
    unsigned long mode = 0, randomPhase = 0;
    m_stream->ReadULong(mode);
    m_stream->ReadULong(randomPhase);
    ramp.mode.value = static_cast<int>(mode);
    ramp.randomPhase.value = static_cast<int>(randomPhase);
    unsigned int opacity = 0;
    m_stream->ReadUInt(opacity);
    ramp.opacity.SetValue(opacity);
}

namespace {

void WriteScaled(KR_IOF_Virtual& stream, std::initializer_list<const UINTSclaleTo<float>*> values)
{
    for (const UINTSclaleTo<float>* v : values)
        stream.WriteUInt(v->value);
}

void ReadScaled(KR_IOF_Virtual& stream, std::initializer_list<UINTSclaleTo<float>*> values)
{
    for (UINTSclaleTo<float>* v : values) {
        unsigned int raw = 0;
        stream.ReadUInt(raw);
        v->SetValue(raw);
    }
}

} // namespace

void ReadColor(KR_IOF_Archive& archive, SmartCOLORREF& colour)
{
    int stored = 0;
    archive->ReadInt(stored);
    colour.value = static_cast<unsigned long>(static_cast<unsigned int>(stored));
}

void WriteColor(KR_IOF_Archive& archive, const SmartCOLORREF& colour)
{
    archive->WriteInt(static_cast<int>(colour.value));
}

void ReadColorAlpha(KR_IOF_Archive& archive, ColorAlphaParam& colour)
{
    ReadColor(archive, colour.colour);
    unsigned int transparency = 0;
    archive->ReadUInt(transparency);
    colour.transparency.SetValue(transparency);
}

void WriteColorAlpha(KR_IOF_Archive& archive, const ColorAlphaParam& colour)
{
    WriteColor(archive, colour.colour);
    archive->WriteUInt(colour.transparency.value);
}

void ReadScaledSetting(KR_IOF_Archive& archive, UINTSclaleTo<float>& param)
{
    ReadScaled(archive.Stream(), {&param});
}

void ReadTextLayer(KR_IOF_Archive& archive, TextLayerParams& layer)
{
    archive->ReadInt(layer.mode.value);
    ReadColorAlpha(archive, layer.colour);
    archive->ReadUInt(layer.amount.value);
}

void WriteTextLayer(KR_IOF_Archive& archive, const TextLayerParams& layer)
{
    archive->WriteInt(layer.mode.value);
    WriteColorAlpha(archive, layer.colour);
    archive->WriteUInt(layer.amount.value);
}

void KR_IOF_Archive::WriteEnvelopeParams(const EnvelopeParams& e)
{
    WriteScaled(*m_stream, {&e.fadeInEnd, &e.fadeOutStart, &e.startLevel, &e.endLevel});
}

void KR_IOF_Archive::ReadEnvelopeParams(EnvelopeParams& e)
{
    ReadScaled(*m_stream, {&e.fadeInEnd, &e.fadeOutStart, &e.startLevel, &e.endLevel});
}

void KR_IOF_Archive::WriteAgeEnvelopeParams(const AgeEnvelopeParams& e)
{
    m_stream->WriteULong(static_cast<unsigned long>(e.flag));
    WriteScaled(*m_stream, {&e.value1, &e.fadeInEnd, &e.fadeOutStart, &e.value4, &e.startLevel, &e.endLevel,
                            &e.baseLevel});
}

void KR_IOF_Archive::ReadAgeEnvelopeParams(AgeEnvelopeParams& e)
{
    unsigned long flag = 0;
    m_stream->ReadULong(flag);  // not kept
    ReadScaled(*m_stream, {&e.value1, &e.fadeInEnd, &e.fadeOutStart, &e.value4, &e.startLevel, &e.endLevel,
                           &e.baseLevel});
}

void KR_IOF_Archive::WriteFontParams(const FontParams& font)
{
    m_stream->WriteULong(static_cast<unsigned long>(font.kind));
    m_stream->WriteWString(font.face.value);
    m_stream->WriteUInt(font.size.value);
    m_stream->WriteULong(static_cast<unsigned long>(font.styleA.value));
    m_stream->WriteULong(static_cast<unsigned long>(font.styleB.value));
    WriteColorAlpha(*this, font.colour);
}

void KR_IOF_Archive::ReadFontParams(FontParams& font)
{
    unsigned long kind = 0, styleA = 0, styleB = 0;
    m_stream->ReadULong(kind);  // not kept
    m_stream->ReadWString(font.face.value);
    m_stream->ReadUInt(font.size.value);
    m_stream->ReadULong(styleA);
    m_stream->ReadULong(styleB);
    font.styleA.value = static_cast<int>(styleA);
    font.styleB.value = static_cast<int>(styleB);
    ReadColorAlpha(*this, font.colour);
}

void KR_IOF_Archive::WriteParamVector(const std::vector<MediaParamT<int>>& params)
{
    m_stream->WriteInt(static_cast<int>(params.size()));
    for (const MediaParamT<int>& p : params)
        m_stream->WriteULong(static_cast<unsigned long>(static_cast<unsigned int>(p.value)));
}

void KR_IOF_Archive::ReadParamVector(std::vector<MediaParamT<int>>& params)
{
    params.clear();
    const int count = ReadCount(4);
    params.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        unsigned long raw = 0;
        m_stream->ReadULong(raw);
        params.emplace_back(static_cast<int>(static_cast<unsigned int>(raw)));
    }
}
