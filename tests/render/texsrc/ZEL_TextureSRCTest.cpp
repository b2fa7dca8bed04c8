/*
 * Checks that texture sources survive being saved, read back and cloned, and that bad records are
 * reported as failures. Expected bytes are written by hand through ArchiveWriter, while
 * SaveToBytes gives what a source really writes. On reading, the tag at the head of a record
 * selects the kind to create through a registry; the kind's own fields come next, then a base
 * block with the link data shared by the kinds. Three helpers write, fill and compare that link
 * data, so the tests themselves deal mainly with what differs between kinds.
 */
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "render/ZEL_TextureSRC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace {

using Bytes = std::vector<unsigned char>;

// The link data of a new source: no name, one empty link, version 3, a 1 x 1 grid, an empty current key, flag 0.
void WriteNewLinkData(KR_IOF_Archive& a)
{
    // The order and width of these writes are the file format itself. A changed field here means a
    // changed format, and older records then need their own version branch in the reader.
    a->WriteWString(L"");
    // The count comes before the links; the single link that follows is a name and a 64-bit stamp.
    a->WriteInt(1);
    a->WriteWString(L"");
    a->WriteInt64(0);
    // The version sits inside the link data, apart from the block header's version, so the two can
    // change independently.
    a->WriteUInt(3);
    a->WriteUInt(1);
    a->WriteUInt(1);
    a->WriteWString(L"");
    a->WriteInt64(0);
    a->WriteByte(0);
}

// Links, grid, current key and flag that differ from a new source's.
void FillLinks(ZEL_TextureSRC& source)
{
    KR_NamedFileLinkData& data = source.value;
    data.name.value = L"sparks";
    // Two links instead of the default one, so a reader that ignored the stored count would be
    // caught.
    data.links = {KR_ImageFileLink(ResourceKey(L"C:\\show\\spark.png", 1234)),
                  KR_ImageFileLink(ResourceKey(L"common_res.dll", 62))};
    data.columns = 4;
    data.rows = 2;
    data.currentName = L"C:\\show\\spark.png";
    // The current name equals the first link's, but the stamp is -7 and not 1234. A reader that
    // rebuilt the current key from the first link, as is done for version 1 data, would fail the
    // comparison.
    data.currentStamp = -7;
    data.flag = 1;
}

void ExpectSameLinks(const ZEL_TextureSRC& a, const ZEL_TextureSRC& b)
{
    EXPECT_EQ(a.value.name.value, b.value.name.value);
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(a.value.links.size(), b.value.links.size());
    for (std::size_t i = 0; i < a.value.links.size(); ++i)
        EXPECT_TRUE(a.value.links[i].key == b.value.links[i].key) << i;
    EXPECT_EQ(a.value.columns, b.value.columns);
    EXPECT_EQ(a.value.rows, b.value.rows);
    EXPECT_EQ(a.value.currentName, b.value.currentName);
    EXPECT_EQ(a.value.currentStamp, b.value.currentStamp);
    EXPECT_EQ(a.value.flag, b.value.flag);
}

TEST(TextureSource, NewPictureFileSourceSavesItsBlockThenTheBaseWithOneEmptyLink)
{
    ZEL_ImgFileTex source;
    ArchiveWriter expected;
    // This kind has no fields of its own, so its header is followed directly by the base block's
    // header.
    expected.Archive().WriteBlockHeader(L"ZEL_ImgFileTex", 1);
    expected.Archive().WriteBlockHeader(L"ZEL_TextureSRC", 1);
    WriteNewLinkData(expected.Archive());
    EXPECT_EQ(SaveToBytes(source), expected.Bytes());
}

// Every kind made by its reader by name: one empty link, the kind's two flags.
TEST(TextureSource, EveryKindIsRegisteredAndAnswersItsFlags)
{
    const struct {
        const wchar_t* name;
        bool generated, own;
    } kinds[] = {
        {L"ZEL_ResIDTex", false, false},    {L"ZEL_ImgFileTex", false, true}, {L"ZEL_SoftCircleTex", true, true},
        {L"ZEL_PolygonTex", true, true},    {L"ZEL_TextTexure", true, true},
    };
    // A newly registered kind changes this count and needs its own row in the table above.
    EXPECT_EQ(TextureSourceReaderRegistry().size(), 5u);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::wstring(kind.name).c_str());
        std::unique_ptr<ZEL_TextureSRC> source(CreateDefaultByName(TextureSourceReaderRegistry(), kind.name));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->IsGeneratedPicture(), kind.generated);
        EXPECT_EQ(source->IsOwnPicture(), kind.own);
        ASSERT_EQ(source->value.links.size(), 1u);
        EXPECT_TRUE(source->value.links[0].key == ResourceKey());
        EXPECT_EQ(source->value.columns, 1u);
        EXPECT_EQ(source->value.flag, 0);

        // The saved record starts with the kind's own tag and version 1.
        EXPECT_TRUE(testsupport::StartsWithRecordHead(SaveToBytes(*source), kind.name, 1));
    }
    // The base class has a block tag in saved records but is not a kind that can be created by
    // name.
    EXPECT_EQ(CreateDefaultByName(TextureSourceReaderRegistry(), L"ZEL_TextureSRC"), nullptr);
}

// Each kind with its own settings set: read back, saved again and cloned, it keeps them all.
TEST(TextureSource, EveryKindRoundTripsAndClonesItsOwnSettingsUnchanged)
{
    ZEL_ResIDTex resource;
    ZEL_ImgFileTex file;
    ZEL_SoftCircleTex circle;
    circle.uintA = 64u;
    // Above 2147483647, the largest signed 32-bit value, so passing it through a signed field or a
    // narrower one would show.
    circle.uintB = 4000000000u;
    circle.intA = -3;
    ZEL_PolygonTex polygon;
    polygon.uintA = 5u;
    polygon.uintB = 17u;
    polygon.scaled.SetValue(250u);
    polygon.intA = -1;
    // The largest 32-bit int, paired with -1 above to cover both signs.
    polygon.intB = 0x7FFFFFFF;
    ZEL_TextTexure text;
    // The euro sign lies outside Latin-1, so the text survives only if it is stored as wide
    // characters or in another Unicode form.
    text.text = std::wstring(L"Frohe Weihnachten \u00e4\u20ac");
    text.font.face.value = L"Tahoma";
    text.font.size.value = 48;
    text.font.styleA.value = 700;
    text.font.styleB.value = 1;
    text.font.colour.colour.value = 0x123456;
    text.font.colour.transparency.SetValue(20u);
    text.layer.mode.value = 2;
    text.layer.colour.colour.value = 0x00FF8040;
    text.layer.colour.transparency.SetValue(40u);
    text.layer.amount.value = 9;

    // Each row pairs a source with the check for its kind. The same check runs on the loaded
    // object and on the clone, so it takes the base type and casts back to prove that the kind was
    // kept. The first two kinds have no settings to compare.
    const struct {
        ZEL_TextureSRC* source;
        std::function<void(const ZEL_TextureSRC&)> check;
    } cases[] = {
        {&resource, [](const ZEL_TextureSRC& s) { EXPECT_NE(dynamic_cast<const ZEL_ResIDTex*>(&s), nullptr); }},
        {&file, [](const ZEL_TextureSRC& s) { EXPECT_NE(dynamic_cast<const ZEL_ImgFileTex*>(&s), nullptr); }},
        {&circle,
         [](const ZEL_TextureSRC& s) {
             const auto* c = dynamic_cast<const ZEL_SoftCircleTex*>(&s);
             // Stops this lambda before the null pointer is used; the loop that called it carries
             // on.
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->uintA.value, 64u);
             EXPECT_EQ(c->uintB.value, 4000000000u);
             EXPECT_EQ(c->intA.value, -3);
         }},
        {&polygon,
         [](const ZEL_TextureSRC& s) {
             const auto* p = dynamic_cast<const ZEL_PolygonTex*>(&s);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->uintA.value, 5u);
             EXPECT_EQ(p->uintB.value, 17u);
             EXPECT_EQ(p->scaled.value, 250u);
             EXPECT_EQ(p->scaled.cached, 250.0f) << "read through its setter, the derived value follows";
             EXPECT_EQ(p->intA.value, -1);
             EXPECT_EQ(p->intB.value, 0x7FFFFFFF);
         }},
        {&text,
         [](const ZEL_TextureSRC& s) {
             const auto* t = dynamic_cast<const ZEL_TextTexure*>(&s);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->text.value, L"Frohe Weihnachten \u00e4\u20ac");
             EXPECT_EQ(t->font.face.value, L"Tahoma");
             EXPECT_EQ(t->font.size.value, 48u);
             EXPECT_EQ(t->font.styleA.value, 700);
             EXPECT_EQ(t->font.styleB.value, 1);
             EXPECT_EQ(t->font.colour.colour.value, 0x123456u);
             EXPECT_EQ(t->font.colour.transparency.value, 20u);
             EXPECT_EQ(t->layer.mode.value, 2);
             EXPECT_EQ(t->layer.colour.colour.value, 0x00FF8040u);
             EXPECT_EQ(t->layer.colour.transparency.value, 40u);
             // 40 percent transparency leaves 60 percent of 255, which is 153. The alpha is not
             // set directly in this test, so it has to come from the transparency setter.
             EXPECT_EQ(t->layer.colour.Alpha(), 153) << "read through its setter, the alpha follows";
             EXPECT_EQ(t->layer.amount.value, 9u);
         }},
    };
    for (const auto& c : cases) {
        // Filled before saving, so that the shared link data differs from the defaults too;
        // otherwise a reader that skipped it could pass unnoticed.
        FillLinks(*c.source);
        const Bytes saved = SaveToBytes(*c.source);
        std::unique_ptr<ZEL_TextureSRC> loaded =
            testsupport::ReadBack<ZEL_TextureSRC>(saved, &KR_IOF_Archive::ReadTextureSource);
        ASSERT_NE(loaded, nullptr);
        c.check(*loaded);
        ExpectSameLinks(*loaded, *c.source);
        // Comparing all bytes also catches a saved field that the kind's check does not list.
        EXPECT_EQ(SaveToBytes(*loaded), saved) << "saved again unchanged";

        std::unique_ptr<ZEL_TextureSRC> clone(c.source->Clone());
        ASSERT_NE(clone, nullptr);
        c.check(*clone);
        ExpectSameLinks(*clone, *c.source);
        EXPECT_EQ(SaveToBytes(*clone), saved);
        EXPECT_EQ(clone->ControlCount(), 0u) << "a copy starts without the original's controls";
    }
}

// The base block's tag is not compared and the link data is read at its own version: an old record with version
// 1 link data takes its current key from the first link.
TEST(TextureSource, ReadsAnyBaseTagAndOlderLinkData)
{
    ArchiveWriter w;
    KR_IOF_Archive& a = w.Archive();
    a.WriteBlockHeader(L"ZEL_SoftCircleTex", 1);
    // The circle's own fields in saved order: uintA, uintB, then intA, which is written as an
    // unsigned long.
    a->WriteUInt(1);
    a->WriteUInt(2);
    a->WriteULong(3);
    // Neither this tag nor version 7 matches what a source writes today. The reader must still
    // consume the header, or all the link data after it would be read from the wrong place.
    a.WriteBlockHeader(L"SomethingElse", 7);
    a->WriteWString(L"old");
    a->WriteInt(1);
    a->WriteWString(L"C:\\old\\flake.png");
    a->WriteInt64(99);
    a->WriteUInt(1); // link data version 1: the grid, no current key, no flag
    a->WriteUInt(3);
    a->WriteUInt(3);

    std::unique_ptr<ZEL_TextureSRC> source =
        testsupport::ReadBack<ZEL_TextureSRC>(w.Bytes(), &KR_IOF_Archive::ReadTextureSource);
    ASSERT_NE(source, nullptr);
    const auto* circle = dynamic_cast<const ZEL_SoftCircleTex*>(source.get());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->intA.value, 3);
    EXPECT_EQ(source->value.name.value, L"old");
    ASSERT_EQ(source->value.links.size(), 1u);
    EXPECT_EQ(source->value.links[0].key.name, L"C:\\old\\flake.png");
    EXPECT_EQ(source->value.columns, 3u);
    EXPECT_EQ(source->value.currentName, L"C:\\old\\flake.png");
    // The stamp comes along with the name: 99 is the first link's, as version 1 stores no current
    // key.
    EXPECT_EQ(source->value.currentStamp, 99);
    // Not in the record, so it keeps a new source's value.
    EXPECT_EQ(source->value.flag, 0);
}

// Damaged records: an unknown tag gives no source; a link count beyond the buffer fails the read without
// allocating for it; a record cut short fails rather than reading past the end.
TEST(TextureSource, DamagedRecordsFailWithoutReadingPastTheBuffer)
{
    {
        ArchiveWriter w;
        w.Archive().WriteBlockHeader(L"ZEL_GradientTex", 1);
        // Link data follows the unknown tag, so the record does not simply end after its header.
        WriteNewLinkData(w.Archive());
        testsupport::ReadOutcome outcome;
        EXPECT_EQ(testsupport::ReadFaulty<ZEL_TextureSRC>(w.Bytes(), &KR_IOF_Archive::ReadTextureSource, outcome),
                  nullptr);
        EXPECT_TRUE(outcome.failed);
    }
    {
        ArchiveWriter w;
        w.Archive().WriteBlockHeader(L"ZEL_ImgFileTex", 1);
        w.Archive().WriteBlockHeader(L"ZEL_TextureSRC", 1);
        w.Archive()->WriteWString(L"");
        // Claims 2147483647 links with no bytes behind the count, so the count has to be checked
        // against what is left in the buffer before any space is reserved.
        w.Archive()->WriteInt(0x7FFFFFFF);
        testsupport::ReadOutcome outcome;
        std::unique_ptr<ZEL_TextureSRC> source =
            testsupport::ReadFaulty<ZEL_TextureSRC>(w.Bytes(), &KR_IOF_Archive::ReadTextureSource, outcome);
        EXPECT_TRUE(outcome.failed);
        // The tag was known, so the source already existed when its links failed to read. A
        // non-null result is therefore no proof of success; outcome.failed has to be checked.
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->value.links.empty());
        EXPECT_LE(source->value.links.capacity(), 1u) << "only the new source's own link was ever allocated";
    }
    ZEL_TextTexure text;
    text.text = std::wstring(L"long enough to be cut");
    const Bytes whole = SaveToBytes(text);
    // The cuts run from inside the first header to one byte short of the end, so even a record
    // lacking only its last byte must be reported.
    for (std::size_t cut : {std::size_t(3), std::size_t(20), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        testsupport::ReadOutcome outcome;
        // Copied into a vector of exactly the cut length, so the missing bytes are not still lying
        // behind the buffer. The returned source is ignored, because whether one exists depends on
        // where the cut falls.
        testsupport::ReadFaulty<ZEL_TextureSRC>(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                                                &KR_IOF_Archive::ReadTextureSource, outcome);
        EXPECT_TRUE(outcome.failed);
    }
}

} // namespace
