// Records of the line layers, the Brownian animation and the fireflies: every version, through the layer registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_WavingLine.h"
#include "support/RecordRoundTrip.h"

using testsupport::ArchiveWriter;
using testsupport::ReadBack;

namespace {

// Three points forming a right angle, 100 units along x and then 70 along y. The path is the same
// for every path-based line here, so ExpectPoints can hold the expected values itself.
void AddPoints(SplinePath& path)
{
    path.AddPoint(D3DXVECTOR3(10, 20, 0), nullptr);
    path.AddPoint(D3DXVECTOR3(110, 20, 0), nullptr);
    path.AddPoint(D3DXVECTOR3(110, 90, 0), nullptr);
}

void ExpectPoints(const SplinePath& path)
{
    // The size is asserted first because the indexing below would run past the end of a shorter
    // list. A failed ASSERT leaves only this helper, so the calling test still carries on with its
    // other checks.
    ASSERT_EQ(path.points.size(), 3u);
    EXPECT_EQ(path.points[1]->value, D3DXVECTOR3(110, 20, 0));
    EXPECT_EQ(path.points[2]->value, D3DXVECTOR3(110, 90, 0));
}

// The two settings blocks told apart: the strip's and the particles'.
void MarkSettings(ParticleSettings& strip, ParticleSettings& particles)
{
    // The values differ between the two blocks (11 against 22, strip against spark), so a loader
    // that puts a block in the other's place fails ExpectSettings. Two equal blocks would hide
    // such an exchange.
    strip.size.value = 11;
    strip.textureName.value = L"strip";
    strip.blendMode.value = 1;
    particles.size.value = 22;
    particles.textureName.value = L"spark";
}

void ExpectSettings(const ParticleSettings& strip, const ParticleSettings& particles)
{
    EXPECT_EQ(strip.size.value, 11u);
    EXPECT_EQ(strip.textureName.value, L"strip");
    EXPECT_EQ(strip.blendMode.value, 1);
    EXPECT_EQ(particles.size.value, 22u);
    EXPECT_EQ(particles.textureName.value, L"spark");
}

// Goes through SetValue rather than assigning value, so that the cached number derived from each
// setting follows it. Assigning value directly, as MarkSettings does, is enough where only the
// stored number is compared.
void SetEnvelope(EnvelopeParams& e, unsigned a, unsigned b, unsigned c, unsigned d)
{
    e.fadeInEnd.SetValue(a);
    e.fadeOutStart.SetValue(b);
    e.startLevel.SetValue(c);
    e.endLevel.SetValue(d);
}

void ExpectEnvelope(const EnvelopeParams& e, unsigned a, unsigned b, unsigned c, unsigned d)
{
    EXPECT_EQ(e.fadeInEnd.value, a);
    EXPECT_EQ(e.fadeOutStart.value, b);
    EXPECT_EQ(e.startLevel.value, c);
    EXPECT_EQ(e.endLevel.value, d);
    // A record that restored value alone would pass the four checks above but leave the number
    // derived from it stale. For a stored 10 the cached number has to be 0.1, so loading must redo
    // the conversion.
    EXPECT_FLOAT_EQ(e.fadeInEnd.cached, a * 0.01f) << "read through the setter";
}

} // namespace

// Every field is given a recognisable value, saved, read into a new object and compared. The
// growing line also carries the fields of the line classes beneath it, so a level that forgets to
// save or load its part shows up here.
TEST(LineRecordTest, GrowingAndSlidingLinesRoundTripWithTheirWholeChain)
{
    ZEL_GrovingLine growing;
    AddPoints(growing.path);
    growing.showParticles.value = 1;
    MarkSettings(growing.line.settings, growing.settings);
    growing.across.value = 3.5f;
    growing.along.value = -2.0f;
    growing.width.SetValue(12);
    SetEnvelope(growing.widthEnvelope, 10, 90, 20, 30);
    SetEnvelope(growing.alphaEnvelope, 5, 95, 0, 0);
    // The four envelopes get different numbers because they are stored one after another in the
    // same shape. If two were read in the wrong order, the record would still load without error
    // and only the values would tell.
    SetEnvelope(growing.widthGrowth, 1, 2, 3, 4);
    SetEnvelope(growing.alphaGrowth, 50, 60, 70, 80);
    growing.retractFromTail.value = 1;
    growing.name = L"grow";
    const auto bytes = testsupport::SaveToBytes(growing);
    // Pins the tag and the current version. The retract flag checked below belongs to version 2;
    // the version 1 record built in the next test has none, so a change of layout needs a new
    // number here and a loader branch for the old one.
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_GrovingLine", 2));
    auto g = ReadBack<ZEL_GrovingLine>(bytes);
    ASSERT_NE(g, nullptr);
    ExpectPoints(g->path);
    EXPECT_EQ(g->showParticles.value, 1);
    ExpectSettings(g->line.settings, g->settings);
    EXPECT_EQ(g->across.value, 3.5f);
    EXPECT_EQ(g->along.value, -2.0f);
    // The comparison uses cached although only the setter was called on the source, which proves
    // that loading recomputes it from the stored 12.
    EXPECT_FLOAT_EQ(g->width.cached, 12.0f);
    ExpectEnvelope(g->widthEnvelope, 10, 90, 20, 30);
    ExpectEnvelope(g->alphaEnvelope, 5, 95, 0, 0);
    ExpectEnvelope(g->widthGrowth, 1, 2, 3, 4);
    ExpectEnvelope(g->alphaGrowth, 50, 60, 70, 80);
    EXPECT_EQ(g->retractFromTail.value, 1);
    EXPECT_EQ(g->name, L"grow");
    EXPECT_EQ(g->GetKind(), 9);

    ZEL_SlidingLine sliding;
    AddPoints(sliding.path);
    MarkSettings(sliding.line.settings, sliding.settings);
    // These two settings are specific to the sliding line; the path, settings blocks and width
    // repeat the growing line's checks through a different class.
    sliding.tailLength.value = 40;
    sliding.directionMode.value = 1;
    sliding.width.SetValue(7);
    auto s = ReadBack<ZEL_SlidingLine>(testsupport::SaveToBytes(sliding));
    ASSERT_NE(s, nullptr);
    ExpectPoints(s->path);
    ExpectSettings(s->line.settings, s->settings);
    EXPECT_EQ(s->tailLength.value, 40u);
    EXPECT_EQ(s->directionMode.value, 1);
    EXPECT_FLOAT_EQ(s->width.cached, 7.0f);
    EXPECT_EQ(s->GetKind(), 9);
}

// A first growing-line record (no retract flag) over a first line record (the settings the other way round and
// four bytes more).
TEST(LineRecordTest, FirstVersionsHaveNoRetractFlagAndExchangeTheSettings)
{
    // One source object supplies the values for hand-written records, since saving it normally
    // would produce the current layout. Only the parts written below reach the loaded object.
    ZEL_GrovingLine source;
    AddPoints(source.path);
    MarkSettings(source.settings, source.line.settings);  // as the first version stored them
    source.width.SetValue(9);
    // Line version 1 is the case under test and version 2 the control: both are written from the
    // same swapped source, so the exchange must happen for the first and must not happen for the
    // second.
    for (int lineVersion : {1, 2}) {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        // The record nests from the most derived class to its base: each header is followed by
        // that class's own fields, then by the next header. Reading is sequential, so the writes
        // below must keep exactly this order.
        a.WriteBlockHeader(L"ZEL_GrovingLine", 1);
        WriteEnvelopeParams(a, source.widthGrowth);
        WriteEnvelopeParams(a, source.alphaGrowth);
        a.WriteBlockHeader(L"ZEL_StaticLineCtrl", 1);
        a->WriteUInt(source.width.value);
        WriteEnvelopeParams(a, source.widthEnvelope);
        WriteEnvelopeParams(a, source.alphaEnvelope);
        a.WriteBlockHeader(L"ZEL_LineCtrl", lineVersion);
        // The number of points that follow. It has to match the three added by AddPoints, or the
        // reader would take path data for the fields after it, or the reverse.
        a->WriteInt(3);
        for (auto& point : source.path.points)
            point->Save(a);
        a->WriteInt(1);
        SaveSettingsBlock(a, source.line.settings);
        // The pair is stored with along last: the 2.0 written second is what the along check below
        // expects.
        a->WriteFloat(1.0f);
        a->WriteFloat(2.0f);
        // The additional four bytes sit between the line's fields and the base record. A loader
        // that did not consume them for version 1 would start reading the base record at the 77
        // and lose its place.
        if (lineVersion == 1)
            a->WriteInt(77);
        // The qualified call writes the base class's record alone. An ordinary call on source
        // would run the growing line's own Save and put a complete second record here.
        source.ZEL_ParticleSystemCtrl::Save(a);
        auto back = ReadBack<ZEL_GrovingLine>(writer.Bytes());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->retractFromTail.value, 0);
        ExpectPoints(back->path);
        EXPECT_FLOAT_EQ(back->width.cached, 9.0f);
        EXPECT_EQ(back->along.value, 2.0f);
        if (lineVersion == 1) {
            // On disk the line's block says spark and the base block says strip. Loading version 1
            // exchanges them, so strip ends up in line.settings, where the current code keeps it.
            ExpectSettings(back->line.settings, back->settings);
        } else {
            EXPECT_EQ(back->line.settings.textureName.value, L"spark") << "a second version keeps them";
            EXPECT_EQ(back->settings.textureName.value, L"strip");
        }
    }
}

TEST(LineRecordTest, ShootingLinesAndTearsRoundTripAndAFirstVersionExchangesTheSettings)
{
    // Takes the shooting line by reference so that the tears, which derive from it, are filled by
    // the same code and can be held to the same expectations.
    auto fill = [](ZEL_ShootingLine& shooting) {
        AddPoints(shooting.path);
        MarkSettings(shooting.line.settings, shooting.settings);
        shooting.counter.shortest.value = 0.25f;
        shooting.counter.longest.value = 2.5f;
        shooting.travelSpeed.SetValue(300);
        shooting.amplitude.value = 6;
        shooting.tailLength.value = 80;
        shooting.width.SetValue(5);
        SetEnvelope(shooting.widthEnvelope, 20, 80, 10, 0);
        shooting.frequency.SetValue(500);
        shooting.showParticles.value = 1;
        shooting.across.value = 1.0f;
        shooting.along.value = 2.0f;
    };
    ZEL_ShootingLine shooting;
    fill(shooting);

    auto check = [](const ZEL_ShootingLine& s) {
        ExpectPoints(s.path);
        ExpectSettings(s.line.settings, s.settings);
        EXPECT_EQ(s.counter.shortest.value, 0.25f);
        EXPECT_EQ(s.counter.longest.value, 2.5f);
        EXPECT_FLOAT_EQ(s.travelSpeed.cached, 300.0f);
        EXPECT_EQ(s.amplitude.value, 6u);
        EXPECT_EQ(s.tailLength.value, 80u);
        EXPECT_FLOAT_EQ(s.width.cached, 5.0f);
        ExpectEnvelope(s.widthEnvelope, 20, 80, 10, 0);
        // The setter was given 500 and the cached number is 0.1, so unlike travelSpeed, where 300
        // stays 300, this setting is converted. Comparing cached covers both the stored value and
        // the conversion.
        EXPECT_FLOAT_EQ(s.frequency.cached, 0.1f);
        EXPECT_EQ(s.showParticles.value, 1);
        EXPECT_EQ(s.across.value, 1.0f);
        EXPECT_EQ(s.along.value, 2.0f);
        EXPECT_EQ(s.GetKind(), 8);
    };
    const auto bytes = testsupport::SaveToBytes(shooting);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_ShootingLine", 2));
    auto back = ReadBack<ZEL_ShootingLine>(bytes);
    ASSERT_NE(back, nullptr);
    check(*back);

    ZEL_Tears tears;
    fill(tears);
    const auto tearBytes = testsupport::SaveToBytes(tears);
    // The tears hold the same fields as the shooting line but have their own tag and their own
    // version count, which is still at 1 while the shooting line is at 2.
    EXPECT_TRUE(testsupport::StartsWithRecordHead(tearBytes, L"ZEL_Tears", 1));
    auto tearsBack = ReadBack<ZEL_Tears>(tearBytes);
    ASSERT_NE(tearsBack, nullptr);
    check(*tearsBack);

    // The first version: the same fields with the settings blocks in each other's place. Its version field
    // follows the tag, an archive string of FF FE FF, a length byte and 16 UTF-16 units.
    ZEL_ShootingLine swapped(shooting);
    // Swapping in a copy leaves shooting untouched, and saving the copy gives the current layout
    // with the blocks exchanged, which is exactly what a first version looks like once its number
    // is changed.
    SwapSettings(swapped.line.settings, swapped.settings);
    std::vector<unsigned char> first = testsupport::SaveToBytes(swapped);
    // The offset is 4 bytes of marker and length plus 2 * 16 for the tag, so index 36. Finding the
    // 2 there first ensures that the next line overwrites the version and not some other byte.
    ASSERT_EQ(first[4 + 2 * 16], 2);
    first[4 + 2 * 16] = 1;
    auto old = ReadBack<ZEL_ShootingLine>(first);
    ASSERT_NE(old, nullptr);
    // The loader's exchange undoes the swap made above, so the old record must satisfy the same
    // check as the current one.
    check(*old);
}

TEST(LineRecordTest, WavingLineRoundTripsWithItsStraightLine)
{
    ZEL_WavingLine waving;
    waving.width.SetValue(14);
    SetEnvelope(waving.widthEnvelope, 0, 50, 100, 0);
    MarkSettings(waving.line.settings, waving.settings);
    waving.amplitude.value = 30;
    waving.ripple.SetValue(40);
    waving.showParticles.value = 1;
    waving.across.value = -1.0f;
    waving.along.value = 4.0f;
    // All six coordinates differ, so mixing up the two ends or two axes cannot go unnoticed.
    waving.start.value = D3DXVECTOR3(1, 2, 3);
    waving.end.value = D3DXVECTOR3(4, 5, 6);
    const auto bytes = testsupport::SaveToBytes(waving);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_WavingLine", 1));
    auto back = ReadBack<ZEL_WavingLine>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->width.cached, 14.0f);
    ExpectEnvelope(back->widthEnvelope, 0, 50, 100, 0);
    ExpectSettings(back->line.settings, back->settings);
    EXPECT_EQ(back->amplitude.value, 30u);
    // 40 is a percentage, cached as 0.4.
    EXPECT_FLOAT_EQ(back->ripple.cached, 0.4f);
    EXPECT_EQ(back->showParticles.value, 1);
    EXPECT_EQ(back->across.value, -1.0f);
    EXPECT_EQ(back->along.value, 4.0f);
    EXPECT_EQ(back->start.value, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(back->end.value, D3DXVECTOR3(4, 5, 6));
    // Not set above: 100 is the number a freshly loaded line must have without any help from the
    // caller.
    EXPECT_EQ(back->segments, 100);
    EXPECT_EQ(back->GetKind(), 8);
}

TEST(LineRecordTest, BrownianAnimationAndFirefliesRoundTrip)
{
    ZEL_Firefly firefly;
    firefly.count.value = 12;
    firefly.speedFactor.SetValue(50);
    firefly.changeRate.SetValue(45);
    firefly.turnTime.SetValue(24);
    // Width, height and centre. Half of 100 and 60 taken from (200, 150) gives corner 0 at (150,
    // 120), and added gives corner 3 at (250, 180), the two values checked after loading.
    firefly.area.region.SetRect(100, 60, D3DXVECTOR3(200, 150, 0));
    firefly.settings.size.value = 22;
    firefly.trail.settings.size.value = 5;
    firefly.trail.lifetime.SetValue(80);
    const auto bytes = testsupport::SaveToBytes(firefly);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_Firefly", 2));
    auto back = ReadBack<ZEL_Firefly>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count.value, 12u);
    // The stored 50 becomes 2.0 here and the 25 of the plain animation below becomes 1.0, so 25 is
    // the neutral setting.
    EXPECT_FLOAT_EQ(back->speedFactor.cached, 2.0f);
    EXPECT_FLOAT_EQ(back->changeRate.cached, 1.0f);
    EXPECT_FLOAT_EQ(back->turnTime.cached, 0.5f);
    EXPECT_EQ(back->area.region.corners[0].value, D3DXVECTOR3(150, 120, 0));
    EXPECT_EQ(back->area.region.corners[3].value, D3DXVECTOR3(250, 180, 0));
    EXPECT_EQ(back->settings.size.value, 22u);
    EXPECT_EQ(back->trail.settings.size.value, 5u);
    EXPECT_FLOAT_EQ(back->trail.lifetime.cached, 0.8f);
    EXPECT_EQ(back->GetKind(), 8);

    ZEL_BrownAnimation brown;
    brown.count.value = 3;
    brown.speedFactor.SetValue(25);
    const auto brownBytes = testsupport::SaveToBytes(brown);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(brownBytes, L"ZEL_BrownAnimation", 1));
    auto brownBack = ReadBack<ZEL_BrownAnimation>(brownBytes);
    ASSERT_NE(brownBack, nullptr);
    EXPECT_EQ(brownBack->count.value, 3u);
    EXPECT_FLOAT_EQ(brownBack->speedFactor.cached, 1.0f);
    // The firefly derives from the Brownian animation, so a firefly would also fit the pointer
    // type asked for. The cast makes sure that the tag produced the plain class.
    EXPECT_EQ(dynamic_cast<ZEL_Firefly*>(brownBack.get()), nullptr);
}

// A first firefly record kept both pictures in the particle settings: the trail takes the first and the colours,
// the fireflies the second; with one picture only, both keep it.
TEST(LineRecordTest, FirstFireflyRecordsGiveTheTrailTheFirstPicture)
{
    // Two pictures exercise the split between trail and fireflies, one picture the fallback in
    // which both share it.
    for (int pictures : {2, 1}) {
        ZEL_Firefly source;
        auto& links = source.settings.textureLink.value.links;
        links.emplace_back();
        links.back().key = ResourceKey(L"trail.png", 1);
        if (pictures == 2) {
            links.emplace_back();
            links.back().key = ResourceKey(L"fly.png", 2);
        }
        source.settings.textureLink.value.currentName = L"trail.png";
        source.settings.colour.colours.value = {0x0000FF, 0x00FF00};
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_Firefly", 1);
        // The trail is written with its default settings, so the picture and colours found in the
        // loaded trail can only have come from the particle settings.
        source.trail.Save(a);
        // Qualified so that the base part follows directly; the firefly's own Save would write a
        // second head with the current version.
        source.ZEL_BrownAnimation::Save(a);
        auto back = ReadBack<ZEL_Firefly>(writer.Bytes());
        ASSERT_NE(back, nullptr);
        const auto& trailLinks = back->trail.settings.textureLink.value.links;
        // Exactly one link is expected even when the source had two: the trail must not keep the
        // fireflies' picture as well.
        ASSERT_EQ(trailLinks.size(), 1u);
        EXPECT_EQ(trailLinks[0].key.name, L"trail.png");
        EXPECT_EQ(back->trail.settings.textureLink.value.currentName, L"trail.png");
        EXPECT_EQ(back->trail.settings.colour.colours.value, source.settings.colour.colours.value);
        const auto& flyLinks = back->settings.textureLink.value.links;
        ASSERT_EQ(flyLinks.size(), 1u);
        // With two pictures the first one must be gone from the fireflies' list; with one it must
        // stay, or the fireflies would have nothing to draw.
        EXPECT_EQ(flyLinks[0].key.name, pictures == 2 ? L"fly.png" : L"trail.png") << pictures;
    }
}
