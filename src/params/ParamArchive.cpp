// Archive forms of the parameter records.
#include "archive/KR_IOF_Archive.h"

#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "params/FontParams.h"
#include "params/MediaQuad.h"
#include "params/MediaRectangle.h"
#include "params/ParamRecords.h"
#include "params/SmartColorHSB.h"

// Twelve floats go out with no count or version before them, so ReadMediaQuad must take them back
// in exactly this order.
void WriteMediaQuad(KR_IOF_Archive& archive, const MediaQuad& quad)
{
    for (const auto& corner : quad.corners) {
        archive->WriteFloat(corner.value.x);
        archive->WriteFloat(corner.value.y);
        archive->WriteFloat(corner.value.z);
    }
}

void ReadMediaQuad(KR_IOF_Archive& archive, MediaQuad& quad)
{
    for (auto& corner : quad.corners) {
        archive->ReadFloat(corner.value.x);
        archive->ReadFloat(corner.value.y);
        archive->ReadFloat(corner.value.z);
    }
}

void WriteMediaRectangle(KR_IOF_Archive& archive, const MediaRectangle& rect)
{
    // Going through unsigned int keeps the 32-bit pattern without sign extension where unsigned
    // long is wider: -1 goes out as 4294967295.
    for (int v : {rect.left.value, rect.right.value, rect.top.value, rect.bottom.value, rect.extraA.value,
                  rect.extraB.value})
        archive->WriteULong(static_cast<unsigned long>(static_cast<unsigned int>(v)));
}

void ReadMediaRectangle(KR_IOF_Archive& archive, MediaRectangle& rect)
{
    // Writing through these pointers tells no observer and leaves the undo snapshots of the four
    // edges at their earlier values. The order must match the list in WriteMediaRectangle.
    for (int* v : {&rect.left.value, &rect.right.value, &rect.top.value, &rect.bottom.value, &rect.extraA.value,
                   &rect.extraB.value}) {
        unsigned long raw = 0;
        archive->ReadULong(raw);
        *v = static_cast<int>(static_cast<unsigned int>(raw));
    }
}

void WriteSmartColorHSB(KR_IOF_Archive& archive, const SmartColorHSB& colour)
{
    archive->WriteUInt(colour.hue.value);
    archive->WriteUInt(colour.saturation.value);
    archive->WriteUInt(colour.brightness.value);
    // The floats are stored beside the three integers, so loading restores them as they were
    // instead of computing them from hue, saturation and brightness.
    archive->WriteFloat(colour.red);
    archive->WriteFloat(colour.green);
    archive->WriteFloat(colour.blue);
    archive->WriteFloat(colour.valid);
}

void ReadSmartColorHSB(KR_IOF_Archive& archive, SmartColorHSB& colour)
{
    archive->ReadUInt(colour.hue.value);
    archive->ReadUInt(colour.saturation.value);
    archive->ReadUInt(colour.brightness.value);
    archive->ReadFloat(colour.red);
    archive->ReadFloat(colour.green);
    archive->ReadFloat(colour.blue);
    archive->ReadFloat(colour.valid);
}

void WriteColorRampParam(KR_IOF_Archive& archive, const ColorRampParam& ramp)
{
    // This 1 fills the version slot that ReadColorRampParam consumes first; dropping it would
    // shift the fields after it.
    archive->WriteULong(1);
    archive->WriteInt(static_cast<int>(ramp.colours.size()));
    for (unsigned long c : ramp.colours.value)
        archive->WriteInt(static_cast<int>(c));
    archive->WriteULong(static_cast<unsigned long>(ramp.mode.value));
    archive->WriteULong(static_cast<unsigned long>(ramp.randomPhase.value));
    archive->WriteUInt(ramp.opacity.value);
}

void ReadColorRampParam(KR_IOF_Archive& archive, ColorRampParam& ramp)
{
    // The version is read only to move the stream past its slot; the layout below does not depend
    // on it.
    unsigned long version = 0;
    archive->ReadULong(version);
    std::vector<unsigned long>& colours = ramp.colours.value;
    colours.clear();
    // The count is cast to size_t for the reserve, so it must not be negative; zero leaves the
    // ramp without colours.
    const int count = archive.ReadCount(4);
    colours.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int c = 0;
        archive->ReadInt(c);
        // A colour with the top bit set, such as 0xFF000000, was written as a negative int; the
        // step through unsigned int restores it without sign extension.
        colours.push_back(static_cast<unsigned long>(static_cast<unsigned int>(c)));
    }
    unsigned long mode = 0, randomPhase = 0;
    archive->ReadULong(mode);
    archive->ReadULong(randomPhase);
    ramp.mode.value = static_cast<int>(mode);
    ramp.randomPhase.value = static_cast<int>(randomPhase);
    unsigned int opacity = 0;
    archive->ReadUInt(opacity);
    // Opacity goes through its setter, while the colours, mode and random phase are stored
    // directly.
    ramp.opacity.SetValue(opacity);
}

namespace {

// Writes the raw integers only, in list order. Scale and offset are not stored: a value of 50 at
// scale 0.01 goes out as 50, so the object being loaded must already have its scale.
void WriteScaled(KR_IOF_Virtual& stream, std::initializer_list<const UINTSclaleTo<float>*> values)
{
    for (const UINTSclaleTo<float>* v : values)
        stream.WriteUInt(v->value);
}

} // namespace

void ReadColor(KR_IOF_Archive& archive, SmartCOLORREF& colour)
{
    // The colour travels as a signed int, so -1 comes back as 0xFFFFFFFF and not as a wider
    // sign-extended value.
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

void WriteEnvelopeParams(KR_IOF_Archive& archive, const EnvelopeParams& e)
{
    WriteScaled(archive.Stream(), {&e.fadeInEnd, &e.fadeOutStart, &e.startLevel, &e.endLevel});
}

void ReadEnvelopeParams(KR_IOF_Archive& archive, EnvelopeParams& e)
{
    // This list must keep the order used in WriteEnvelopeParams, since the four bare integers
    // carry no tags.
    for (UINTSclaleTo<float>* v : {&e.fadeInEnd, &e.fadeOutStart, &e.startLevel, &e.endLevel})
        ReadSetting(archive, *v);
}

void WriteAgeEnvelopeParams(KR_IOF_Archive& archive, const AgeEnvelopeParams& e)
{
    archive->WriteULong(static_cast<unsigned long>(e.flag));
    WriteScaled(archive.Stream(),
                {&e.value1, &e.fadeInEnd, &e.fadeOutStart, &e.value4, &e.startLevel, &e.endLevel, &e.baseLevel});
}

// The flag is consumed to reach value1, but e.flag keeps its earlier value, so writing the object
// again may give a different flag from the one read.
void ReadAgeEnvelopeParams(KR_IOF_Archive& archive, AgeEnvelopeParams& e)
{
    unsigned long flag = 0;
    archive->ReadULong(flag); // not kept
    for (UINTSclaleTo<float>* v :
         {&e.value1, &e.fadeInEnd, &e.fadeOutStart, &e.value4, &e.startLevel, &e.endLevel, &e.baseLevel})
        ReadSetting(archive, *v);
}

void WriteFontParams(KR_IOF_Archive& archive, const FontParams& font)
{
    archive->WriteULong(static_cast<unsigned long>(font.kind));
    archive->WriteWString(font.face.value);
    archive->WriteUInt(font.size.value);
    archive->WriteULong(static_cast<unsigned long>(font.styleA.value));
    archive->WriteULong(static_cast<unsigned long>(font.styleB.value));
    WriteColorAlpha(archive, font.colour);
}

// The stream's kind is passed over in the same way: font.kind stays as it was before the load.
void ReadFontParams(KR_IOF_Archive& archive, FontParams& font)
{
    unsigned long kind = 0, styleA = 0, styleB = 0;
    archive->ReadULong(kind); // not kept
    archive->ReadWString(font.face.value);
    archive->ReadUInt(font.size.value);
    archive->ReadULong(styleA);
    archive->ReadULong(styleB);
    font.styleA.value = static_cast<int>(styleA);
    font.styleB.value = static_cast<int>(styleB);
    ReadColorAlpha(archive, font.colour);
}

void WriteParamVector(KR_IOF_Archive& archive, const std::vector<MediaParamT<int>>& params)
{
    archive->WriteInt(static_cast<int>(params.size()));
    for (const MediaParamT<int>& p : params)
        archive->WriteULong(static_cast<unsigned long>(static_cast<unsigned int>(p.value)));
}

void ReadParamVector(KR_IOF_Archive& archive, std::vector<MediaParamT<int>>& params)
{
    // Destroying the old parameters tells their attached controls through OnParamDestroyed; those
    // controls are not attached to the new ones.
    params.clear();
    const int count = archive.ReadCount(4);
    // Reserving avoids reallocation during the loop, which would copy the parameters already
    // built, since MediaParamT has no move constructor.
    params.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        unsigned long raw = 0;
        archive->ReadULong(raw);
        // Constructing from the value also puts it into the undo snapshot, which a direct store to
        // value would not do.
        params.emplace_back(static_cast<int>(static_cast<unsigned int>(raw)));
    }
}
