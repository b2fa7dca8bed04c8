/*
 * Checks how parameter blocks go into a byte archive and come back. A writer collects bytes, a
 * reader is built over such bytes and reports how many it consumed and whether it failed, and the
 * cases compare sizes, raw bytes and restored values. Some blocks are stored directly on reading,
 * so observers stay quiet; others pass through the setters so that derived values follow. Element
 * counts are checked against the bytes left. The last case uses no archive and covers parameters
 * that hold shared handles.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/MemoryWriteStream.h"
#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "params/FontParams.h"
#include "params/MediaQuad.h"
#include "params/MediaRectangle.h"
#include "params/SmartColorHSB.h"
#include "params/ZEL_SmartVector.h"

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

// Attaching counts as one call, so 1 after a load means the load was silent and 2 means one setter
// notified.
class Counter : public MediaControlT<MediaParam> {
public:
    void OnChanged(MediaControl*) override { ++calls; }
    int calls = 0;
};

struct TestPoint {
    MediaParamT<D3DXVECTOR3> position;
};

// Builds input by hand from fields, so a test does not have to rely on the writer for the bytes it
// reads.
std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Lowest byte first: 0xFFFFFFEC becomes EC FF FF FF. The shifts give this on hosts of either byte
// order.
std::vector<unsigned char> Le32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

} // namespace

TEST(ParamArchiveTest, QuadRoundTripsItsFortyEightBytesWithoutNotifying)
{
    std::vector<unsigned char> bytes;
    // Twelve different values from -4.0 to 12.5 in steps of 1.5, which float holds exactly, so a
    // swapped component is noticed and equality can be strict. Four corners of three 4-byte floats
    // make the 48 bytes.
    for (int i = 0; i < 12; ++i) {
        const float f = 1.5f * static_cast<float>(i) - 4.0f;
        std::uint32_t raw;
        // Takes the bit pattern of the float; a cast would convert the number.
        std::memcpy(&raw, &f, 4);
        const auto le = Le32(raw);
        bytes.insert(bytes.end(), le.begin(), le.end());
    }
    ArchiveReader reader(bytes);
    MediaQuad quad;
    Counter watcher;
    // This corner goes from zero to (0.5, 2, 3.5) on reading, so a notification could not be
    // missed for lack of a change.
    watcher.Attach(&quad.corners[1]);
    ReadMediaQuad(reader.Archive(), quad);
    EXPECT_EQ(reader.Consumed(), 48u);
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(quad.corners[0].value, D3DXVECTOR3(-4.0f, -2.5f, -1.0f));
    EXPECT_EQ(quad.corners[3].value, D3DXVECTOR3(9.5f, 11.0f, 12.5f));
    EXPECT_EQ(watcher.calls, 1);  // the attach call only

    ArchiveWriter writer;
    WriteMediaQuad(writer.Archive(), quad);
    // Writing back must reproduce the hand-built input, which ties reader and writer to one layout
    // and not just to each other.
    EXPECT_EQ(writer.Bytes(), bytes);
}

TEST(ParamArchiveTest, RectangleKeepsSignedEdgesAndTheTwoExtras)
{
    MediaRectangle rect;
    rect.left.value = -20;
    rect.right.value = 640;
    rect.top.value = -1;
    rect.bottom.value = 480;
    rect.extraA.value = 7;
    rect.extraB.value = INT_MIN;
    ArchiveWriter writer;
    WriteMediaRectangle(writer.Archive(), rect);
    // Six 32-bit values. ASSERT, because the next line takes the first four bytes.
    ASSERT_EQ(writer.Bytes().size(), 24u);
    // left is written first, and -20 in two's complement is 2^32 - 20 = 0xFFFFFFEC.
    EXPECT_EQ(std::vector<unsigned char>(writer.Bytes().begin(), writer.Bytes().begin() + 4), Le32(0xFFFFFFECu));

    ArchiveReader reader(writer.Bytes());
    MediaRectangle back;
    Counter watcher;
    // left changes from 0 to -20, so a setter would have raised the count to 2.
    watcher.Attach(&back.left);
    ReadMediaRectangle(reader.Archive(), back);
    EXPECT_EQ(back.left.value, -20);
    EXPECT_EQ(back.right.value, 640);
    EXPECT_EQ(back.top.value, -1);
    EXPECT_EQ(back.bottom.value, 480);
    EXPECT_EQ(back.extraA.value, 7);
    EXPECT_EQ(back.extraB.value, INT_MIN);
    EXPECT_EQ(watcher.calls, 1);
    EXPECT_EQ(back.left.undo.snapshot, 0);  // stored directly: the snapshot is not refreshed
}

TEST(ParamArchiveTest, HsbIsReadStraightWithoutConversion)
{
    SmartColorHSB colour;
    // Hue 120 at full saturation and brightness is pure green, so converting would give red 0; the
    // 0.25 patched in below cannot come from a conversion.
    colour.Set(120, 100, 100);
    ArchiveWriter writer;
    WriteSmartColorHSB(writer.Archive(), colour);
    // Three 32-bit integers and four floats, 12 + 16 bytes.
    ASSERT_EQ(writer.Bytes().size(), 28u);

    // Stored floats win over what the values would convert to.
    auto bytes = writer.Bytes();
    const float stored = 0.25f;
    // Red is the first float, right behind the three integers at offset 12.
    std::memcpy(bytes.data() + 12, &stored, 4);
    ArchiveReader reader(bytes);
    SmartColorHSB back;
    ReadSmartColorHSB(reader.Archive(), back);
    EXPECT_EQ(back.hue.value, 120u);
    EXPECT_EQ(back.saturation.value, 100u);
    EXPECT_EQ(back.brightness.value, 100u);
    EXPECT_EQ(back.red, 0.25f);
    EXPECT_EQ(back.green, 1.0f);
    EXPECT_EQ(back.blue, 0.0f);
    EXPECT_EQ(back.valid, 1.0f);
}

TEST(ParamArchiveTest, ColourRampRoundTripAndCounts)
{
    ColorRampParam ramp;
    ramp.colours.SetValue({0x0000FFul, 0x00FF00ul, 0xFF0000ul});
    ramp.mode.SetValue(2);
    ramp.randomPhase.SetValue(1);
    ramp.opacity.SetValue(40);
    ArchiveWriter writer;
    WriteColorRampParam(writer.Archive(), ramp);
    // A leading 32-bit field, the count, three colours and three single values. A colour takes 4
    // bytes whatever the width of unsigned long on the platform.
    EXPECT_EQ(writer.Bytes().size(), 4u + 4u + 12u + 12u);

    ArchiveReader reader(writer.Bytes());
    ColorRampParam back;
    ReadColorRampParam(reader.Archive(), back);
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(back.colours.value, (std::vector<unsigned long>{0x0000FFul, 0x00FF00ul, 0xFF0000ul}));
    EXPECT_EQ(back.mode.value, 2);
    EXPECT_EQ(back.randomPhase.value, 1);
    // 255 - 40 * 2.55 = 153. A direct store would have kept the alpha of the default opacity.
    EXPECT_EQ(back.opacity.cached, 153);  // through the setter: the alpha follows

    // A count of 0 leaves the list empty, and it stays empty.
    const auto empty = Concat({Le32(1), Le32(0), Le32(0), Le32(0), Le32(0)});
    ArchiveReader emptyReader(empty);
    ColorRampParam none;
    ReadColorRampParam(emptyReader.Archive(), none);
    EXPECT_FALSE(emptyReader.Archive().Failed());
    EXPECT_TRUE(none.colours.empty());

    // A negative count, or one beyond the bytes left, fails the archive and allocates nothing.
    for (std::uint32_t bad : {0xFFFFFFFFu, 0x40000000u, 3u}) {
        // Just 8 bytes follow the count. 0xFFFFFFFF is -1 when read as signed; 0x40000000 * 4 is
        // 2^32, which would wrap to 0 in a 32-bit size check and seem to fit; 3 needs 12 bytes,
        // one element too many.
        const auto bytes = Concat({Le32(1), Le32(bad), Le32(5), Le32(6)});
        ArchiveReader badReader(bytes);
        ColorRampParam r;
        ReadColorRampParam(badReader.Archive(), r);
        EXPECT_TRUE(badReader.Archive().Failed()) << bad;
        EXPECT_EQ(badReader.Archive().Error(), ArchiveError::BadCount) << bad;
        EXPECT_TRUE(r.colours.empty()) << bad;
    }
}

TEST(ParamArchiveTest, EnvelopesGoThroughTheirSetters)
{
    EnvelopeParams e;
    e.fadeInEnd.SetValue(10);
    e.fadeOutStart.SetValue(90);
    e.startLevel.SetValue(30);
    e.endLevel.SetValue(40);
    ArchiveWriter writer;
    WriteEnvelopeParams(writer.Archive(), e);
    // The plain settings are written, without a header and without the fractions derived from
    // them.
    EXPECT_EQ(writer.Bytes(), Concat({Le32(10), Le32(90), Le32(30), Le32(40)}));

    ArchiveReader reader(writer.Bytes());
    EnvelopeParams back;
    Counter watcher;
    watcher.Attach(&back.fadeOutStart);
    ReadEnvelopeParams(reader.Archive(), back);
    EXPECT_FLOAT_EQ(back.fadeInEnd.cached, 0.1f);
    EXPECT_FLOAT_EQ(back.fadeOutStart.cached, 0.9f);
    // The level climbs from 30 percent at 0 to full at 0.1. Halfway, at 0.05, it is 0.3 + 0.7 *
    // 0.5 = 0.65.
    EXPECT_FLOAT_EQ(back.Factor(0.05f), 0.65f);
    EXPECT_EQ(watcher.calls, 2);

    AgeEnvelopeParams age;
    // Differs from the 1 a fresh object holds, so a reader that kept the stored flag would be
    // noticed.
    age.flag = 5;
    age.value1.SetValue(11);
    age.value4.SetValue(44);
    age.baseLevel.SetValue(3);
    ArchiveWriter ageWriter;
    WriteAgeEnvelopeParams(ageWriter.Archive(), age);
    EXPECT_EQ(ageWriter.Bytes().size(), 32u);
    ArchiveReader ageReader(ageWriter.Bytes());
    AgeEnvelopeParams ageBack;
    ReadAgeEnvelopeParams(ageReader.Archive(), ageBack);
    EXPECT_EQ(ageBack.flag, 1);  // read and not kept
    EXPECT_EQ(ageBack.value1.value, 11u);
    EXPECT_EQ(ageBack.value4.value, 44u);
    EXPECT_FLOAT_EQ(ageBack.baseLevel.cached, 3.0f);
    EXPECT_FLOAT_EQ(ageBack.fadeOutStart.cached, 1.0f);
    // The dropped flag must still be consumed, or whatever follows the block in an archive would
    // be read from the wrong position.
    EXPECT_EQ(ageReader.Consumed(), 32u);
}

TEST(ParamArchiveTest, FontBlockRoundTripAndQuietTransparency)
{
    FontParams font;
    // Again unlike the default of 1, to show that the stored kind is dropped on reading.
    font.kind = 9;
    font.face.SetValue(L"Courier New");
    font.size.SetValue(18);
    font.styleA.SetValue(-3);
    font.styleB.SetValue(4);
    font.colour.colour.SetValue(0x00123456ul);
    font.colour.transparency.SetValue(30);
    ArchiveWriter writer;
    WriteFontParams(writer.Archive(), font);

    ArchiveReader reader(writer.Bytes());
    FontParams back;
    // Matches the 30 in the archive, so the setter finds nothing to change. other, further down,
    // keeps its default and is therefore notified.
    back.colour.transparency.SetValue(30);
    Counter watchers[3];
    watchers[0].Attach(&back.face);
    watchers[1].Attach(&back.colour.colour);
    watchers[2].Attach(&back.colour.transparency);
    ReadFontParams(reader.Archive(), back);
    EXPECT_FALSE(reader.Archive().Failed());
    // The face name has no fixed length, so the count is compared with what was written and not
    // with a constant.
    EXPECT_EQ(reader.Consumed(), writer.Bytes().size());
    EXPECT_EQ(back.kind, 1);
    EXPECT_EQ(back.face.value, L"Courier New");
    EXPECT_EQ(back.size.value, 18u);
    EXPECT_EQ(back.styleA.value, -3);
    EXPECT_EQ(back.styleB.value, 4);
    EXPECT_EQ(back.colour.colour.value, 0x00123456ul);
    // 255 - 30 * 2.55 = 178.5, cut to 178 and not rounded up.
    EXPECT_EQ(back.colour.Alpha(), 178);
    for (const Counter& w : watchers)
        EXPECT_EQ(w.calls, 1);  // stored directly, or the same transparency: nobody is told

    // A different transparency goes through the setter.
    FontParams other;
    ArchiveReader again(writer.Bytes());
    Counter t;
    t.Attach(&other.colour.transparency);
    ReadFontParams(again.Archive(), other);
    EXPECT_EQ(t.calls, 2);
    EXPECT_EQ(other.colour.Alpha(), 178);
}

TEST(ParamArchiveTest, CountedParameterSequence)
{
    std::vector<MediaParamT<int>> params;
    // A growing vector may move its elements to new addresses, so each parameter has to rebind its
    // undo member when it is copied.
    for (int v : {3, -1, 70000})
        params.emplace_back(v);
    ArchiveWriter writer;
    WriteParamVector(writer.Archive(), params);
    ArchiveReader reader(writer.Bytes());
    // Starts longer than the stored sequence: reading has to replace the contents and bring five
    // elements down to three, not append.
    std::vector<MediaParamT<int>> back(5);
    ReadParamVector(reader.Archive(), back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].value, -1);
    EXPECT_EQ(back[2].value, 70000);
    for (const auto& p : back) {
        EXPECT_EQ(p.ControlCount(), 1u);
        EXPECT_EQ(p.undo.param, &p);  // every element's undo member is bound to that element
    }

    // A count beyond the bytes left reads nothing.
    const auto bad = Concat({Le32(1000), Le32(0), Le32(0), Le32(0)});
    ArchiveReader badReader(bad);
    ReadParamVector(badReader.Archive(), back);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(badReader.Archive().Error(), ArchiveError::BadCount);
}

TEST(ParamArchiveTest, SharedHandleParameterAlwaysNotifies)
{
    MediaParamT<KR_SafePtr<TestPoint>> held;
    EXPECT_TRUE(held.value.HasBox());  // an empty box to start with
    EXPECT_EQ(held.value.Get(), nullptr);
    Counter watcher;
    watcher.Attach(&held);
    // Drops the call made by attaching, so the counts below are setter calls alone.
    watcher.calls = 0;

    KR_SafePtr<TestPoint> a(new TestPoint);
    held.SetValue(a);
    EXPECT_EQ(a.UseCount(), 3);  // a, the value and the undo snapshot
    held.SetValue(a);            // the same box still notifies
    EXPECT_EQ(watcher.calls, 2);
    // Value and snapshot each trade their reference for another to the same box, so the count does
    // not grow.
    EXPECT_EQ(a.UseCount(), 3);

    KR_SafePtr<TestPoint> b(new TestPoint);
    held = b;  // plain assignment: replaced without notification
    EXPECT_EQ(watcher.calls, 2);
    EXPECT_TRUE(held.value.SharesBoxWith(b));

    ZEL_SmartVectorPtr<TestPoint> list;
    // A control is bound to one parameter at a time, so this also takes watcher off held.
    watcher.Attach(&list);
    watcher.calls = 0;
    EXPECT_TRUE(list.SetValue({a, b}));
    // Unlike the single handle, a list of handles is compared, so equal contents stay quiet. Order
    // counts: the same two handles swapped are a change.
    EXPECT_FALSE(list.SetValue({a, b}));
    EXPECT_TRUE(list.SetValue({b, a}));
    EXPECT_EQ(watcher.calls, 2);
}
