// The text sprites without a device: their records of every version, the scrolling offset along the timeline,
// the shadow's shift, the scroll of the effect-sprite text and the hit tests of both text links.
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/GuidPicture.h"
#include "archive/document/KR_DocResManager.h"
#include "render/RenderContext.h"
#include "scene/SpriteParticle.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using testsupport::ArchiveWriter;

namespace {

// A timeline of a fixed cycle in a fixed state.
class CycleTimeline : public ZEL_Timing {
public:
    // The state is handed in because a layer reads it to decide whether it scrolls and whether it
    // can be hit; the tests use both the shown and the hidden one.
    CycleTimeline(float cycle, int shownState) : cycle(cycle) { state = shownState; }
    float CycleLength() const override { return cycle; }
    void Save(KR_IOF_Archive&) override {}
    float cycle;
};

void SetQuad(MediaQuad& quad, float left, float top, float right, float bottom)
{
    // The corners go top left, bottom left, top right, bottom right, so corners[3] holds the right
    // and bottom values that ExpectSameText compares.
    quad.corners[0].value = D3DXVECTOR3(left, top, 0.0f);
    quad.corners[1].value = D3DXVECTOR3(left, bottom, 0.0f);
    quad.corners[2].value = D3DXVECTOR3(right, top, 0.0f);
    quad.corners[3].value = D3DXVECTOR3(right, bottom, 0.0f);
}

// A text picture as the settings hold it, without textures.
void GivePicture(ParticleSettings& settings, unsigned width, unsigned height, float us, float vs)
{
    // The entry is added first and the reference taken afterwards, because growing the list could
    // move its entries. The scales are independent of the pixel sizes here, so a test can choose
    // an extent such as 0.8 for a picture of 64 texels.
    settings.textures.emplace_back();
    TextureFrames& frames = settings.textures.back();
    frames.imageWidth = width;
    frames.imageHeight = height;
    frames.textureWidth = width;
    frames.textureHeight = height;
    frames.uScale = us;
    frames.vScale = vs;
}

void FillText(KR_StaticText& layer)
{
    // Numbers that stand next to each other in the record differ, so two neighbouring fields
    // written in the wrong order would change the bytes. The negative valueB shows that the sign
    // is kept.
    layer.text.text.value = L"The end";
    layer.text.face.value = L"Pixel";
    layer.text.size.value = 24;
    layer.text.styleA.value = 1;
    layer.text.styleB.value = 2;
    layer.text.colour.value = 0x00A0B0C0;
    layer.text.valueA.value = 3;
    layer.text.valueB.value = -4;
    layer.text.firstOn.value = 1;
    layer.text.firstColour.value = 0x112233;
    layer.text.firstAmount.value = 5;
    layer.text.valueC.value = 6;
    layer.text.secondOn.value = 0;
    layer.text.secondColour.value = 0x445566;
    layer.text.secondAmount.value = 7;
    layer.shadowOn.value = 1;
    layer.shadowColour.colour.value = 0x000080;
    // SetValue is used instead of a plain assignment because the alpha byte is derived from the
    // transparency, as the axis vectors are from the shadow's angle. Writing the value alone would
    // leave them behind.
    layer.shadowColour.transparency.SetValue(40);
    layer.shadowDistance.value = 3;
    layer.shadowDirection.SetValue(90);
    layer.colourA.colour.value = 0x010203;
    layer.colourA.transparency.SetValue(10);
    layer.colourB.colour.value = 0x040506;
    layer.colourB.transparency.SetValue(20);
    layer.valueC.value = 8;
    layer.valueD.value = 9;
    SetQuad(layer.quad, 10, 20, 110, 50);
    layer.name = L"credits";
}

// Some fields are compared with the literals of FillText, so the function suits layers filled by
// it and the two have to change together.
void ExpectSameText(const KR_StaticText& back, const KR_StaticText& layer)
{
    EXPECT_EQ(back.text.text.value, layer.text.text.value);
    EXPECT_EQ(back.text.face.value, layer.text.face.value);
    EXPECT_EQ(back.text.secondAmount.value, layer.text.secondAmount.value);
    EXPECT_EQ(back.text.colour.value, layer.text.colour.value);
    EXPECT_EQ(back.shadowOn.value, 1);
    EXPECT_EQ(back.shadowColour.colour.value, 0x000080ul);
    // The record holds the transparency and the angle but neither the alpha nor the vectors, so
    // loading has to work these out again. At 90 degrees the x axis has turned to y = 1.
    EXPECT_EQ(back.shadowColour.Alpha(), layer.shadowColour.Alpha()) << "the alpha byte follows the transparency";
    EXPECT_EQ(back.shadowDistance.value, 3u);
    EXPECT_EQ(back.shadowDirection.value, 90u);
    EXPECT_NEAR(back.shadowDirection.axisX.y, 1.0f, 1e-5f) << "the vectors follow the angle";
    EXPECT_EQ(back.colourB.transparency.value, 20u);
    EXPECT_EQ(back.valueD.value, 9u);
    EXPECT_EQ(back.quad.corners[3].value, layer.quad.corners[3].value);
    EXPECT_EQ(back.name, L"credits");
}

} // namespace

TEST(TextSpritesTest, StaticTextRecordIsTheTextBlockTheShadowAndTheKeptValuesThenTheStaticObject)
{
    KR_StaticText layer;
    FillText(layer);

    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    // The expected record is written by hand, value by value. A round trip alone would not notice
    // a field order that is changed in both Save and Load, although it would make existing records
    // unreadable.
    a.WriteBlockHeader(L"KR_StaticText", 1);
    a->WriteWString(L"The end");
    a->WriteWString(L"Pixel");
    for (unsigned v : {24u})
        a->WriteUInt(v);
    // These are styleA, styleB, the colour, valueA, valueB, firstOn and firstColour. Signed and
    // unsigned writes follow the kind of each field.
    for (int v : {1, 2, 0x00A0B0C0, 3, -4, 1, 0x112233})
        a->WriteInt(v);
    a->WriteUInt(5);
    a->WriteUInt(6);
    a->WriteInt(0);
    a->WriteInt(0x445566);
    a->WriteUInt(7);
    a->WriteInt(1);           // shadow on
    a->WriteInt(0x000080);    // shadow colour
    a->WriteUInt(40);
    a->WriteUInt(3);
    a->WriteUInt(90);
    a->WriteInt(0x010203);
    a->WriteUInt(10);
    a->WriteInt(0x040506);
    a->WriteUInt(20);
    a->WriteUInt(8);
    a->WriteUInt(9);
    // The qualified call runs the base class's Save and not the virtual one, so it appends just
    // the base record to the same archive.
    layer.ZEL_StaticObject::Save(a);
    EXPECT_EQ(testsupport::SaveToBytes(layer), expected.Bytes());

    auto back = testsupport::ReadBack<KR_StaticText>(expected.Bytes());
    ASSERT_NE(back, nullptr) << "registered under its tag";
    ExpectSameText(*back, layer);
    // Saving the loaded layer again and comparing the bytes also covers the stored fields that
    // ExpectSameText does not look at, such as the styles.
    EXPECT_EQ(testsupport::SaveToBytes(*back), expected.Bytes());
}

TEST(TextSpritesTest, ScrollingAndLinkTextsPutTheirOwnValueBeforeTheStaticTextRecord)
{
    KR_ScrollingTex scrolling;
    FillText(scrolling);
    scrolling.direction.value = 3;
    KR_TextLink link;
    FillText(link);
    link.linkValue.value = 77;

    ArchiveWriter scrollingBytes;
    scrollingBytes.Archive().WriteBlockHeader(L"KR_ScrollingTex", 1);
    scrollingBytes.Archive()->WriteInt(3);
    // The derived record has its own header and one value, followed by a whole KR_StaticText
    // record with a header of its own. The qualified call writes that inner record; the virtual
    // one would write the outer header again.
    scrolling.KR_StaticText::Save(scrollingBytes.Archive());
    EXPECT_EQ(testsupport::SaveToBytes(scrolling), scrollingBytes.Bytes());
    ArchiveWriter linkBytes;
    linkBytes.Archive().WriteBlockHeader(L"KR_TextLink", 1);
    // The link's value is written unsigned, while the scrolling direction above is a signed value.
    linkBytes.Archive()->WriteUInt(77);
    link.KR_StaticText::Save(linkBytes.Archive());
    EXPECT_EQ(testsupport::SaveToBytes(link), linkBytes.Bytes());

    auto scrollingBack = testsupport::ReadBack<KR_ScrollingTex>(scrollingBytes.Bytes());
    ASSERT_NE(scrollingBack, nullptr);
    EXPECT_EQ(scrollingBack->direction.value, 3);
    ExpectSameText(*scrollingBack, scrolling);
    auto linkBack = testsupport::ReadBack<KR_TextLink>(linkBytes.Bytes());
    ASSERT_NE(linkBack, nullptr);
    EXPECT_EQ(linkBack->linkValue.value, 77u);
    ExpectSameText(*linkBack, link);
}

TEST(TextSpritesTest, ATextRecordCutShortFailsItsLoad)
{
    KR_TextLink link;
    FillText(link);
    std::vector<unsigned char> bytes = testsupport::SaveToBytes(link);
    // Half of the bytes end in the middle of the record, so the header can still be read but later
    // fields are gone.
    bytes.resize(bytes.size() / 2);
    // The flag starts as true so that the false expected below has to come from the faulty load.
    bool clean = true;
    testsupport::ReadFaulty<KR_TextLink>(bytes, &clean);
    EXPECT_FALSE(clean);
}

TEST(TextSpritesTest, TheScrollingOffsetRunsOncePerCycleFromItsStartToTheOtherEnd)
{
    struct Case {
        const char* what;
        int direction;
        float us, vs, window;
        // The way of one cycle is the window plus the picture's extent: vs for up and down, us for
        // left and right. For up that is (0.25 + 0.5) / 10 = 0.075 a second, for left (0.4 + 0.8)
        // / 10 = 0.12. Directions 0 and 2 count down and 1 and 3 count up.
        float start, rate;
    };
    // A cycle of 10 s; the picture's extent and the window along the scroll axis.
    const Case cases[] = {
        {"up: from the window down to minus the extent", 0, 1.0f, 0.5f, 0.25f, 0.25f, -0.075f},
        {"down: from minus the extent up to the window", 1, 1.0f, 0.5f, 0.25f, -0.5f, 0.075f},
        {"left", 2, 0.8f, 1.0f, 0.4f, 0.4f, -0.12f},
        {"right", 3, 0.8f, 1.0f, 0.4f, -0.8f, 0.12f},
    };
    for (const Case& c : cases) {
        KR_ScrollingTex layer;
        layer.direction.value = c.direction;
        GivePicture(layer.settings, 64, 64, c.us, c.vs);
        layer.window = c.window;
        layer.timing.SetTimeLine(new CycleTimeline(10.0f, TimelineShown));
        // Reset takes the starting offset from the direction, the window and the picture's extent,
        // so these have to be set before it.
        layer.Reset();
        EXPECT_FLOAT_EQ(layer.offset, c.start) << c.what;
        // The first update gives the layer a time to measure from. The next one jumps by 1 s but
        // counts as 0.2 s, so the upward text goes from 0.25 to 0.25 - 0.2 * 0.075 = 0.235.
        layer.Update(0.0f);
        layer.Update(1.0f);   // a long frame counts 0.2 s
        EXPECT_NEAR(layer.rate, c.rate, 1e-6f) << c.what;
        EXPECT_NEAR(layer.offset, c.start + 0.2f * c.rate, 1e-5f) << c.what;
        // With the 0.2 s already counted, 49 more steps of 0.2 s make 10 s, one full cycle. The
        // steps stay at the limit of a long frame so that no time is lost.
        for (int i = 1; i <= 49; ++i)
            layer.Update(1.0f + 0.2f * static_cast<float>(i));
        // The odd directions end at the window and the even ones at minus the extent along their
        // own axis: up goes from 0.25 by -0.75 to -0.5.
        const float end = (c.direction & 1) != 0 ? c.window : -(c.direction < 2 ? c.vs : c.us);
        EXPECT_NEAR(layer.offset, end, 1e-4f) << c.what << ": one cycle of scaled time";
    }
}

TEST(TextSpritesTest, AHiddenOrCyclelessScrollingTextKeepsItsOffsetAtTheStart)
{
    struct Case {
        const char* what;
        ZEL_Timing* timeline;
    };
    // Each timeline is made here and given to one layer in the loop. A cycle of 0 has no finite
    // rate, since the rate is the way divided by the cycle, and the layer has to stay where it is.
    const Case cases[] = {
        {"hidden", new CycleTimeline(10.0f, TimelineHidden)},
        {"no cycle length", new CycleTimeline(0.0f, TimelineShown)},
    };
    for (const Case& c : cases) {
        KR_ScrollingTex layer;
        GivePicture(layer.settings, 64, 64, 1.0f, 0.5f);
        layer.window = 0.25f;
        layer.timing.SetTimeLine(c.timeline);
        layer.Reset();
        for (float t : {0.2f, 0.4f, 0.6f})
            layer.Update(t);
        // 0.25 is the window, which is where the default direction starts.
        EXPECT_FLOAT_EQ(layer.offset, 0.25f) << c.what;
    }
}

TEST(TextSpritesTest, TheShadowIsShiftedAlongItsDirectionByItsDistanceInTexels)
{
    struct Case {
        unsigned angle, distance;
        float sx, sy;
    };
    // A text picture of 64 x 32 texels; y of the picture grows downwards, the angle turns counter-clockwise.
    const Case cases[] = {
        {0, 4, 4.0f / 64, 0.0f},
        {90, 4, 0.0f, -4.0f / 32},
        {180, 8, -8.0f / 64, 0.0f},
        {315, 2, std::sqrt(2.0f) / 64, std::sqrt(2.0f) / 32},
        {45, 0, 0.0f, 0.0f},   // a distance of 0 lays the shadow exactly under the text
    };
    for (const Case& c : cases) {
        KR_StaticText layer;
        GivePicture(layer.settings, 64, 32, 1.0f, 1.0f);
        layer.shadowDirection.SetValue(c.angle);
        layer.shadowDistance.value = c.distance;
        // The shift is the distance times the cosine over the width, and times minus the sine over
        // the height. For 315 degrees and distance 2 the cosine part is sqrt(2) and the sine part
        // -sqrt(2), so the shadow moves right by sqrt(2) / 64 and down by sqrt(2) / 32.
        const D3DXVECTOR2 shift = layer.ShadowShift();
        EXPECT_NEAR(shift.x, c.sx, 1e-6f) << c.angle;
        EXPECT_NEAR(shift.y, c.sy, 1e-6f) << c.angle;
    }
    KR_StaticText pictureless;
    // The distance is not 0, so a zero shift can only come from the missing picture.
    pictureless.shadowDistance.value = 5;
    EXPECT_EQ(pictureless.ShadowShift(), D3DXVECTOR2(0.0f, 0.0f)) << "no picture, no size to divide by";
}

TEST(TextSpritesTest, TheTextLinkHitsItsQuadEdgesIncludedAndNothingWhileHidden)
{
    // The slot has to exist before a context can be made current. The first click is tried while
    // none is set.
    ASSERT_TRUE(AllocateRenderContextSlot());
    KR_TextLink link;
    SetQuad(link.quad, 10, 20, 60, 40);
    EXPECT_FALSE(link.OnClick(30, 30)) << "no current unit: nothing is hit";

    RenderContext context;
    D3DXMatrixScaling(&context.inverseView, 0.5f, 0.5f, 1.0f);   // target pixels halved into design pixels
    // An identity here adds no further transform, so the halving is the whole way from a target
    // pixel to the quad.
    D3DXMatrixIdentity(&context.hitTestMatrix);
    SetCurrentRenderContext(&context);
    struct Case {
        int x, y;
        bool hit;
    };
    // The quad spans 10 to 60 by 20 to 40. Pixel (20, 40) halves to its corner (10, 20) and hits,
    // as does (120, 80) at the opposite corner. One pixel further gives 9.5, 60.5, 19.5 or 40.5,
    // just outside.
    const Case cases[] = {{20, 40, true}, {120, 80, true}, {60, 60, true}, {19, 60, false}, {121, 60, false},
                          {60, 39, false}, {60, 81, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(link.OnClick(c.x, c.y), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(link.OnMouseMove(c.x, c.y), c.hit) << c.x << ", " << c.y;
    }

    // The point (60, 60) was a hit in the table above, so hiding the link is what makes it miss.
    link.timing.SetTimeLine(new CycleTimeline(10.0f, TimelineHidden));
    EXPECT_FALSE(link.OnClick(60, 60)) << "a hidden link is never hit";
    EXPECT_FALSE(link.OnMouseMove(60, 60)) << "nor does it show the hand";
    // The context is a local variable, so the current pointer has to be cleared before the
    // function returns.
    SetCurrentRenderContext(nullptr);
}

// ---- the effect-sprite texts

namespace {

void FillConstructor(KR_StaticTextConstructor& layer)
{
    // These values are written out again by hand in WriteConstructorHead, so a change here has to
    // be made there too.
    layer.valueA.value = 1;
    layer.valueB.value = -2;
    layer.text.value = L"Thanks";
    layer.font.value = FontData{20, 400, 1, L"Pixel"};
    layer.textKey = GuidResourceKey(GUID{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}, L"thanks");
    layer.textKey.flag = 0;
    layer.centre.value = D3DXVECTOR3(200, 100, 0);
    // Odd sizes make the halving visible: 101 and 41 give half sizes of 50 and 20 in whole
    // numbers, which the hit test further down relies on.
    layer.width.value = 101;
    layer.height.value = 41;
    layer.name = L"thanks";
}

// The head of a KR_StaticTextConstructor record of the version, up to its base record.
void WriteConstructorHead(KR_IOF_Archive& a, int version, const unsigned (&legacy)[4])
{
    a.WriteBlockHeader(L"KR_StaticTextConstructor", version);
    a->WriteInt(1);
    a->WriteInt(-2);
    a->WriteWString(L"Thanks");
    a->WriteInt(20);
    a->WriteUInt(400);
    a->WriteInt(1);
    a->WriteWString(L"Pixel");
    // Version 1 carries four timing numbers at this place, version 2 has neither these nor a key,
    // and version 3 adds the key of the picture. The array reference in the signature holds the
    // caller to exactly four numbers.
    if (version < 2)
        for (unsigned v : legacy)
            a->WriteUInt(v);
    if (version >= 3) {
        a.WriteGuid(GUID{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}});
        a->WriteWString(L"thanks");
        a->WriteByte(0);
    }
}

} // namespace

TEST(TextSpritesTest, EffectSpriteTextRecordsOfEveryVersionRead)
{
    KR_StaticTextConstructor layer;
    FillConstructor(layer);
    EXPECT_EQ(KR_StaticTextConstructor().colour.value, 255ul) << "a new text is pure red";

    struct Case {
        int version;
        // In the order stored these are the fade-in, the fade-out, the shown time and the hidden
        // time.
        unsigned legacy[4];
        bool randomTimeline;
    };
    const Case cases[] = {
        {3, {0, 0, 0, 0}, false},
        {2, {0, 0, 0, 0}, false},
        {1, {150, 250, 4000, 1230}, true},
        {1, {150, 250, 0, 1230}, false},   // a shown time of 0 keeps the layer's timeline
    };
    for (const Case& c : cases) {
        ArchiveWriter writer;
        WriteConstructorHead(writer.Archive(), c.version, c.legacy);
        // The base record follows the head in each version. It carries the layer's own timeline,
        // which stays in use unless the version 1 numbers replace it.
        layer.KR_StatBaseFXCtrl::Save(writer.Archive());
        // Save writes version 3, so the older records can be checked by reading alone.
        if (c.version == 3) {
            EXPECT_EQ(testsupport::SaveToBytes(layer), writer.Bytes()) << "the newest version is saved";
        }
        // Starting from 1 makes sure that the 0 expected below is reported by the reader: the
        // record must be consumed to its last byte.
        std::size_t left = 1;
        auto back = testsupport::ReadBack<KR_StaticTextConstructor>(writer.Bytes(), &left);
        ASSERT_NE(back, nullptr) << c.version;
        EXPECT_EQ(left, 0u) << c.version;
        EXPECT_EQ(back->text.value, L"Thanks");
        EXPECT_EQ(back->font.value, (FontData{20, 400, 1, L"Pixel"}));
        EXPECT_EQ(back->valueB.value, -2);
        EXPECT_EQ(back->width.value, 101u);
        EXPECT_EQ(back->centre.value, D3DXVECTOR3(200, 100, 0));
        EXPECT_EQ(back->name, L"thanks");
        EXPECT_EQ(back->textKey.name, c.version >= 3 ? L"thanks" : L"") << c.version;
        // Just the version 1 record with a shown time above 0 becomes a random timeline; the other
        // cases keep the continuous one.
        auto* random = dynamic_cast<ZEL_RandomTimeLine*>(back->timing.Current());
        EXPECT_EQ(random != nullptr, c.randomTimeline) << c.version << " " << c.legacy[2];
        if (random) {
            EXPECT_EQ(back->timing.Kind(), TimelineRandom);
            // The old numbers are divided by 10: 1230 becomes 123, 4000 becomes 400, 150 becomes
            // 15 and 250 becomes 25. The low and high bounds are equal, so the random timeline
            // keeps the fixed times of the old record.
            EXPECT_EQ(random->hidden.low.value, 123u);
            EXPECT_EQ(random->hidden.high.value, 123u);
            EXPECT_EQ(random->shown.low.value, 400u);
            EXPECT_EQ(random->shown.high.value, 400u);
            EXPECT_EQ(random->fadeIn.value, 15u);
            EXPECT_EQ(random->fadeOut.value, 25u);
        } else {
            EXPECT_EQ(back->timing.Kind(), TimelineContinuous);
        }
    }
}

TEST(TextSpritesTest, ScrollingAndLinkEffectSpriteTextsReadEveryVersion)
{
    KR_ScrollingTextConstructor scrolling;
    FillConstructor(scrolling);
    scrolling.speed.value = 12;
    scrolling.direction.value = 1;
    // The two extents differ, so reading them in the wrong order would be noticed.
    scrolling.firstExtent = 64.0f;
    scrolling.secondExtent = 256.0f;
    auto back = testsupport::RoundTrip<KR_ScrollingTextConstructor>(scrolling, L"KR_ScrollingTextConstructor", 2);
    EXPECT_EQ(back->speed.value, 12u);
    EXPECT_EQ(back->direction.value, 1);
    EXPECT_EQ(back->firstExtent, 64.0f);
    EXPECT_EQ(back->secondExtent, 256.0f);
    EXPECT_EQ(back->text.value, L"Thanks");

    // Version 1 stores no extents.
    ArchiveWriter v1;
    v1.Archive().WriteBlockHeader(L"KR_ScrollingTextConstructor", 1);
    v1.Archive()->WriteUInt(12);
    v1.Archive()->WriteInt(3);
    // The inner record is written in its newest version although the outer one is version 1. Each
    // class in the chain has its own header and version, and they are read independently.
    scrolling.KR_StaticTextConstructor::Save(v1.Archive());
    auto old = testsupport::ReadBack<KR_ScrollingTextConstructor>(v1.Bytes());
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->direction.value, 3);
    EXPECT_EQ(old->firstExtent, 0.0f);
    EXPECT_EQ(old->secondExtent, 0.0f);

    KR_TextLinkConstructor link;
    FillConstructor(link);
    link.linkValue.value = 9;
    auto linkBack = testsupport::RoundTrip<KR_TextLinkConstructor>(link, L"KR_TextLinkConstructor", 1);
    EXPECT_EQ(linkBack->linkValue.value, 9u);
    EXPECT_EQ(linkBack->textKey.name, L"thanks");
    // ReadBack is given no tag, so getting an object shows that the class is found by the tag in
    // the bytes.
    auto registered = testsupport::ReadBack<KR_TextLinkConstructor>(testsupport::SaveToBytes(link));
    EXPECT_NE(registered, nullptr) << "registered under its tag";
}

TEST(TextSpritesTest, TheEffectSpriteScrollRunsFromMinusOneToTwoPerUnitOfItsOffset)
{
    struct Case {
        const char* what;
        int direction;
        unsigned speed;
        // With speed 10 and a step of 1, each frame adds 0.1. Three frames to the left give 3 *
        // (1/3 + 0.3) - 1 = 0.9, and two to the right give 3 * (1/3 - 0.2) - 1 = -0.6. The
        // vertical offset starts at 0, so one step up at speed 4 gives 3 * 0.25 - 1 = -0.25.
        float step;      // the view clock's step
        int steps;
        float scrollX, scrollY;
    };
    // Offsets start at (1/3, 0); d = step / speed per frame.
    const Case cases[] = {
        {"left, at the start", 2, 10, 0.0f, 1, 0.0f, 0.0f},
        {"left, a third on", 2, 10, 1.0f, 3, 0.0f + 3.0f * 0.3f, 0.0f},
        {"right runs the other way", 3, 10, 1.0f, 2, 3.0f * (1.0f / 3.0f - 0.2f) - 1.0f, 0.0f},
        {"up", 0, 4, 1.0f, 1, 0.0f, 3.0f * 0.25f - 1.0f},
        {"down", 1, 4, 1.0f, 1, 0.0f, 3.0f * -0.25f + 1.0f},
        {"speed 0 sends no scroll", 2, 0, 1.0f, 3, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        KR_ScrollingTextConstructor layer;
        layer.direction.value = c.direction;
        layer.speed.value = c.speed;
        for (int i = 0; i < c.steps; ++i) {
            // The step is set by hand in place of the view clock, and StepScroll is called
            // directly so that no sprite is needed. Speed 0 cannot be used as a divisor, so that
            // case must leave both scrolls at 0.
            layer.clockStep = c.step;
            layer.StepScroll();
        }
        EXPECT_NEAR(layer.scrollX, c.scrollX, 1e-5f) << c.what;
        EXPECT_NEAR(layer.scrollY, c.scrollY, 1e-5f) << c.what;
    }

    KR_ScrollingTextConstructor hidden;
    hidden.timing.SetTimeLine(new CycleTimeline(10.0f, TimelineHidden));
    hidden.clockStep = 1.0f;
    hidden.StepScroll();
    // The restart is at 0 and not at the 1/3 of a new layer, so a text that is shown again begins
    // its run at 3 * 0 - 1 = -1, from the far end.
    EXPECT_EQ(hidden.offsetX, 0.0f) << "a hidden layer starts its offsets again";
    EXPECT_EQ(hidden.offsetY, 0.0f);
}

TEST(TextSpritesTest, TheEffectSpriteTextRectangleIsTheSpritesShareOfThePictureMovedByTheScroll)
{
    SpriteParticle sprite;
    KR_ScrollingTextConstructor layer;
    layer.centre.value = D3DXVECTOR3(50, 60, 0);
    layer.width.value = 128;
    layer.height.value = 16;
    layer.transparency.SetValue(50);
    // Speed 0 keeps the scroll out of this first half, so the texture rectangle depends on the
    // extents alone.
    layer.speed.value = 0;
    layer.MoveSprite(sprite);
    EXPECT_EQ(sprite.position, D3DXVECTOR3(50, 60, 0));
    EXPECT_EQ(sprite.halfWidth, 64.0f);
    EXPECT_EQ(sprite.halfHeight, 8.0f);
    // Half of 255 is cut down to 127, which is 0x7F. The red of the COLORREF moves from the low
    // byte to the third one, where a D3DCOLOR keeps it.
    EXPECT_EQ(sprite.colour, 0x7FFF0000u) << "alpha of 50 %, the colour red (COLORREF 255)";
    EXPECT_EQ(sprite.uLeft, 0.0f);
    EXPECT_EQ(sprite.uRight, 1.0f) << "no extents (a version 1 record): the whole picture";
    EXPECT_EQ(sprite.vBottom, 1.0f);

    // The sprite now shows 128 / 256 = 0.5 of the picture across and 16 / 32 = 0.5 down.
    layer.secondExtent = 256.0f;
    layer.firstExtent = 32.0f;
    layer.speed.value = 10;
    layer.direction.value = 2;
    layer.clockStep = 0.0f;
    // With no clock step the offset stays at 0.5 and the scroll is 3 * 0.5 - 1 = 0.5. The
    // rectangle runs from 0.5 to 0.5 + 0.5 = 1 in u, while v stays unscrolled from 0 to 0.5. The
    // speed has to be above 0, or no scroll would be applied.
    layer.offsetX = 0.5f;
    layer.MoveSprite(sprite);
    EXPECT_NEAR(sprite.uLeft, 0.5f, 1e-6f);
    EXPECT_NEAR(sprite.uRight, 1.0f, 1e-6f);
    EXPECT_EQ(sprite.vTop, 0.0f);
    EXPECT_EQ(sprite.vBottom, 0.5f);
}

TEST(TextSpritesTest, AnEffectSpriteLinkOfWidth101TestsAgainstHalf50AndNothingWhileHidden)
{
    DesignFrame& frame = GetDesignFrame();
    // The design frame is shared by the whole program, so it is copied here and put back at the
    // end. The checks in between use EXPECT, which lets the test go on to that last line after a
    // failure.
    const DesignFrame saved = frame;
    frame.scaleX = frame.scaleY = 1.0f;
    // A picture of 400 x 200 at the origin matches the design size, so a mouse position equals a
    // design position and HitTest and OnClick can share one table.
    frame.pictureQuad.SetEdges(0, 0, 400, 200);
    frame.designWidth = 400;
    frame.designHeight = 200;

    KR_TextLinkConstructor link;
    FillConstructor(link);   // centre (200, 100), 101 x 41
    struct Case {
        float x, y;
        bool hit;
    };
    // In whole numbers 101 / 2 is 50 and 41 / 2 is 20, so the link reaches from 150 to 250 and
    // from 80 to 120 with its edges included. The misses lie one pixel outside each edge.
    const Case cases[] = {{150, 100, true}, {250, 100, true}, {149, 100, false}, {251, 100, false},
                          {200, 80, true},  {200, 120, true}, {200, 79, false},  {200, 121, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(link.HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(link.OnClick(static_cast<int>(c.x), static_cast<int>(c.y)), c.hit) << c.x << ", " << c.y;
    }
    // The centre of the link is used from here on, a point that would be hit if the link were
    // shown.
    link.timing.SetTimeLine(new CycleTimeline(10.0f, TimelineHidden));
    EXPECT_FALSE(link.OnClick(200, 100)) << "a hidden link answers false";
    EXPECT_FALSE(link.OnMouseMove(200, 100));

    frame.pictureQuad.SetEdges(0, 0, 0, 0);
    EXPECT_FALSE(KR_TextLinkConstructor().HitTest(0, 0)) << "a picture without size hits nothing";
    frame = saved;
}

TEST(TextSpritesTest, SavingAnEffectSpriteTextStagesItsPictureUnderItsKey)
{
    KR_DocResManager document;
    // Saving looks for the picture in the current document and stages it there, so the document
    // has to be current before the first save.
    SetCurrentDocument(&document);
    KR_StaticTextConstructor layer;
    FillConstructor(layer);
    testsupport::SaveToBytes(layer);
    EXPECT_TRUE(document.savedGuidPictures.empty()) << "nothing to stage without a picture";

    const unsigned char picture[] = {'D', 'D', 'S', ' ', 1, 2, 3};
    // The picture is found in the frame lists by a resource key made from the GUID of the text
    // key. It is stored as raw file bytes, so no device is needed.
    document.frameLists[ResourceKeyFromGuid(layer.textKey.guid)] = {
        ImageFrameBuffer::FromBytes(picture, static_cast<int>(sizeof picture), 0.0f, L"")};
    testsupport::SaveToBytes(layer);
    // The size is asserted before the first entry is dereferenced, as an empty set has none to
    // look at.
    ASSERT_EQ(document.savedGuidPictures.size(), 1u);
    const GuidPicture& staged = *document.savedGuidPictures.begin();
    EXPECT_EQ(staged.key.name, L"thanks");
    // An equal size is required before the comparison, which would otherwise read past the end of
    // a shorter buffer.
    ASSERT_EQ(staged.picture.Size(), static_cast<int>(sizeof picture));
    EXPECT_EQ(std::memcmp(staged.picture.Data(), picture, sizeof picture), 0) << "the document's bytes, unchanged";
    // The document is a local variable and must not stay current after the test returns.
    SetCurrentDocument(nullptr);
}
