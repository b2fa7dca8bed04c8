// Records of the classic-engine particle effects: every tag through the layer registry, and the older versions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "effects/particle/FountainEffects.h"
#include "effects/particle/KR_StreamPtclSys.h"
#include "effects/particle/ParticleEffectSupport.h"
#include "effects/particle/SprayEffects.h"
#include "effects/particle/ZEL_FieldPtclSys.h"
#include "effects/particle/ZEL_ParticlePath.h"
#include "effects/particle/ZEL_ParticleTrace.h"
#include "effects/particle/ZEL_VortexPtclSys.h"
#include "particles/classic/ClassicRecordFixtures.h"
#include "support/RecordRoundTrip.h"

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

void Path(SplinePath& path)
{
    path.AddPoint(D3DXVECTOR3(10, 20, 0), nullptr);
    path.AddPoint(D3DXVECTOR3(200, 40, 0), nullptr);
    path.AddPoint(D3DXVECTOR3(300, 240, 0), nullptr);
}

// Fills the fields shared by the burst and the effects derived from it. The derived cases in the
// table call this first and then set what they add, so each record is tested with its inherited
// part populated too.
void Burst(ZEL_BurstPtclSys& b)
{
    b.emitter.point.value = D3DXVECTOR3(320, 400, 0);
    b.count.value = 33;
    b.launchSpeed.SetValue(12);
    b.distance.value = 250;
    b.cone.value = 1;
    b.direction.SetValue(80);
    b.direction.spread.value = 40;
    b.discStart.value = 1;
    b.startRadius.value = 15;
}

void Splash(ZEL_SplashPtclSys& s)
{
    // Only the far corner is moved and the others keep their defaults; the byte comparison in the
    // test covers the whole quad either way.
    s.rectEmitter.region.corners[3].value = D3DXVECTOR3(640, 480, 0);
    s.sectorEmitter.point.value = D3DXVECTOR3(5, 6, 7);
    s.sectorEmitter.radius.value = 30;
    s.sectorEmitter.direction.value = 45;
    s.sectorEmitter.spread.value = 20;
    s.useSectorEmitter.value = 1;
    s.count.value = 44;
    s.lifetime.SetValue(250);
    s.flight.SetValue(100);
    s.flight.spread.value = 15;
    s.flightSpeed.SetValue(9);
}

void Stream(KR_StreamPtclSys& s)
{
    s.rate.rate.SetValue(300);
    s.quad.corners[1].value = D3DXVECTOR3(0, 480, 0);
    s.lifetime.SetValue(320);
    s.flowSpeed.SetValue(21);
    s.flowSpeed.jitter.SetValue(30);
    s.spread.SetValue(250);
}

// Returns a factory rather than a layer, so the table can hold effects of unrelated types behind
// one signature. The describe function is captured by copy, which lets the factory outlive the
// temporary lambda passed in. It runs after the common settings and may therefore override them.
template <class T>
std::function<std::unique_ptr<ZEL_ParticleSystemCtrl>()> Make(std::function<void(T&)> describe)
{
    return [describe] {
        auto layer = std::make_unique<T>();
        layer->settings.size.value = 24;
        layer->settings.blendMode.value = 1;
        layer->settings.textureName.value = L"spark";
        layer->speed.SetValue(150);
        layer->name = L"layer";
        describe(*layer);
        return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(layer));
    };
}

// One row of the table: the tag and version expected at the head of the saved record, and the
// factory for a filled layer.
struct Tagged {
    const wchar_t* tag;
    int version;
    std::function<std::unique_ptr<ZEL_ParticleSystemCtrl>()> make;
};

} // namespace

// Each row passes through save, head check, load, save again and clone. A new effect needs only a
// row here, provided its lambda sets its fields to something other than their defaults; a field
// left at its default would look right even if it were never stored.
TEST(ParticleEffectRecordsTest, EveryTagReadsBackThroughTheLayerRegistryAndSavesTheSameBytes)
{
    const Tagged cases[] = {
        {L"ZEL_FieldPtclSys", 1, Make<ZEL_FieldPtclSys>([](ZEL_FieldPtclSys& f) {
             f.lifetime.SetValue(150);
             f.density.SetValue(40);
             f.emitter.SetPositions({D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6)});
             f.direction.SetValue(30);
             f.direction.spread.value = 10;
             f.driftSpeed.SetValue(7);
         })},
        {L"ZEL_ParticlePath", 1, Make<ZEL_ParticlePath>([](ZEL_ParticlePath& p) {
             Path(p.path);
             p.rate.rate.SetValue(60);
             p.travelSpeed.SetValue(80);
             p.speedVariation.SetValue(30);
             p.amplitude.value = 12;
             p.noiseMode.value = 1;
             p.frequency.SetValue(500);
             p.startAmplitude.SetValue(10);
             p.endAmplitude.SetValue(20);
             p.rampInEnd.SetValue(30);
             p.rampOutStart.SetValue(70);
         })},
        {L"ZEL_ParticleTrace", 1, Make<ZEL_ParticleTrace>([](ZEL_ParticleTrace& t) {
             Path(t.path);
             t.count.value = 40;
             t.lifetime.SetValue(90);
             t.scatter.value = 6;
             t.driftSpeed.SetValue(11);
         })},
        {L"ZEL_BurstPtclSys", 4, Make<ZEL_BurstPtclSys>(Burst)},
        {L"ZEL_FontainPtclSys", 2, Make<ZEL_FontainPtclSys>([](ZEL_FontainPtclSys& f) {
             Burst(f);
             f.rate.rate.SetValue(70);
         })},
        {L"KR_PtclFire", 1, Make<KR_PtclFire>([](KR_PtclFire& f) {
             Burst(f);
             // The kept values are carried through load and save unchanged. A negative number and
             // the largest unsigned one show that they are neither clamped nor converted on the
             // way.
             f.kept0 = -3;
             f.kept1.value = 1;
             f.kept2.value = 2;
             f.kept3.value = 0xFFFFFFFFu;
         })},
        {L"KR_WaterJet", 0, Make<KR_WaterJet>([](KR_WaterJet& f) { Burst(f); })},
        {L"KR_LightBeams", 1, Make<KR_LightBeams>([](KR_LightBeams& f) { Burst(f); })},
        {L"KR_PtclSmoke", 1, Make<KR_PtclSmoke>([](KR_PtclSmoke& f) {
             Burst(f);
             f.kept.value = 77;
             f.wind.SetValue(60);
         })},
        {L"KR_PtclFireStream", 1, Make<KR_PtclFireStream>([](KR_PtclFireStream& f) {
             Burst(f);
             f.kept.value = 78;
         })},
        {L"ZEL_SplashPtclSys", 2, Make<ZEL_SplashPtclSys>(Splash)},
        {L"ZEL_SprayPtclSys", 2, Make<ZEL_SprayPtclSys>([](ZEL_SprayPtclSys& s) {
             Splash(s);
             s.rate.rate.SetValue(90);
         })},
        {L"KR_PtclFog", 1, Make<KR_PtclFog>([](KR_PtclFog& s) {
             Splash(s);
             s.kept.value = 5;
         })},
        {L"KR_BokehLights", 1, Make<KR_BokehLights>([](KR_BokehLights& s) {
             Splash(s);
             s.kept.value = -5;
         })},
        {L"KR_PtclSmoke3", 1, Make<KR_PtclSmoke3>([](KR_PtclSmoke3& s) {
             Splash(s);
             s.kept.value = 6;
         })},
        {L"KR_Shimmer", 1, Make<KR_Shimmer>([](KR_Shimmer& s) { Splash(s); })},
        {L"KR_StreamPtclSys", 1, Make<KR_StreamPtclSys>(Stream)},
        {L"KR_PtclSmoke2", 1, Make<KR_PtclSmoke2>([](KR_PtclSmoke2& s) {
             Stream(s);
             s.kept0.value = 1;
             s.kept1.value = 2;
             s.kept2 = -7;
         })},
        {L"ZEL_VortexPtclSys", 1, Make<ZEL_VortexPtclSys>([](ZEL_VortexPtclSys& v) {
             v.rate.rate.SetValue(120);
             v.centre.point.value = D3DXVECTOR3(300, 200, 0);
             v.radialSpeed.SetValue(15);
             v.swirl.SetValue(80);
             v.reverseSwirl.value = 1;
             v.arms.SetValue(20);
             v.arms.spread.value = 25;
             v.armCount.value = 3;
             v.armRotation.SetValue(9);
             v.reverseArmRotation.value = 1;
             v.distance.value = 260;
         })},
    };
    for (const Tagged& c : cases) {
        const std::unique_ptr<ZEL_ParticleSystemCtrl> layer = c.make();
        const std::vector<unsigned char> bytes = testsupport::SaveToBytes(*layer);
        EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, c.tag, c.version));
        // Only the base class is asked for, so the concrete type has to come from the tag in the
        // bytes. A null result ends the whole test, because the lines after it dereference back.
        const auto back = testsupport::ReadBack<ZEL_ParticleSystemCtrl>(bytes);
        ASSERT_NE(back, nullptr) << testing::PrintToString(std::wstring(c.tag));
        // Dereferencing gives the dynamic types, so this fails if a tag is registered to a parent
        // class, which the base pointer alone would accept.
        EXPECT_EQ(typeid(*back), typeid(*layer));
        // Comparing bytes saves listing the fields of every effect: a value dropped by Load would
        // be saved again as its default and make the two records differ.
        EXPECT_EQ(testsupport::SaveToBytes(*back), bytes) << "every value read back, kept values included";
        EXPECT_EQ(back->GetKind(), 8);
        // Clone returns a plain pointer that the caller owns, so it is wrapped at once. Cloning
        // the loaded layer rather than the original also shows that a loaded object is complete
        // enough to copy.
        const std::unique_ptr<ZEL_ParticleSystemCtrl> clone(back->Clone());
        EXPECT_EQ(testsupport::SaveToBytes(*clone), bytes) << "a clone copies every value";
    }
}

namespace {

// The burst fields every version stores, then the acceleration pair (below 4) and the disc (2 and later).
void WriteBurstFields(KR_IOF_Archive& a, int version)
{
    // The emitter position. This and the writes below must keep the order in which Load reads
    // them, because nothing in the bytes marks one field from another.
    for (float v : {1.0f, 2.0f, 3.0f})
        a->WriteFloat(v);
    a->WriteUInt(12);   // count
    a->WriteUInt(5);    // speed
    a->WriteUInt(100);  // distance
    // The cone flag, followed by the direction's angle and spread.
    a->WriteInt(0);
    a->WriteUInt(90);
    a->WriteUInt(20);
    // Versions 1 and 4 both come to eleven values, but the last two are the acceleration pair in
    // one and the disc in the other. Only the version passed to Load tells them apart; versions 2
    // and 3 hold both pairs, thirteen values.
    if (version < 4) {
        a->WriteUInt(8);  // acceleration
        a->WriteInt(1);   // upward
    }
    if (version >= 2) {
        a->WriteInt(1);
        a->WriteUInt(9);
    }
}

} // namespace

TEST(ParticleEffectRecordsTest, OldBurstRecordsMoveTheirAccelerationAndEnvelopesIntoTheSettings)
{
    // The four versions cross two separate limits: the envelopes change at 3 and the acceleration
    // at 4, so version 3 is the one with an acceleration to move but its envelopes left alone.
    for (int version : {1, 2, 3, 4}) {
        ZEL_BurstPtclSys source;
        ArchiveWriter writer;
        // No block header is written, because Load is called directly below and receives the
        // version as an argument.
        WriteBurstFields(writer.Archive(), version);
        // The base block is an old one as well, version 3, so what the settings hold after loading
        // is partly the base's data and partly what the burst adds for its own old versions.
        classictest::WriteVersion3BaseBlock(writer.Archive(), source);
        ArchiveReader reader(writer.Bytes());
        ZEL_BurstPtclSys burst;
        ASSERT_TRUE(burst.Load(reader.Archive(), version)) << version;
        // Nothing left over proves that this version's branch consumed exactly its own fields; a
        // wrong branch could still leave plausible values in the first ones.
        EXPECT_EQ(reader.BytesLeft(), 0u);
        EXPECT_EQ(burst.emitter.point.value, D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(burst.count.value, 12u);
        // The stored speed of 5 is cached as 20.
        EXPECT_FLOAT_EQ(burst.launchSpeed.cached, 20.0f);
        // An angle of 90 degrees turns the x axis onto y. Load has to rebuild these vectors, since
        // the record holds only the angle.
        EXPECT_NEAR(burst.direction.axisX.y, 1.0f, 1e-6f) << "the direction's vectors follow the stored angle";
        EXPECT_EQ(burst.discStart.value, version >= 2 ? 1 : 0);
        EXPECT_EQ(burst.startRadius.value, version >= 2 ? 9u : 0u);
        const bool accelerated = version < 4;
        EXPECT_EQ(burst.settings.acceleration.value, accelerated ? 8u : 0u);
        // The stored direction is shifted by one when it moves into the settings: 1 for upward
        // becomes 2, and the fountain test below turns 0 into 1. Here 0 is what version 4 leaves,
        // with no acceleration set.
        EXPECT_EQ(burst.settings.accelerationDirection.value, accelerated ? 2 : 0);
        EXPECT_EQ((burst.settings.flags & ParticleSettings::Accelerate) != 0, accelerated);
        // Before version 3 the loader puts a fade from 10 to 60 into the settings; from 3 on the
        // envelope spans the whole life, 0 to 100. The size envelope must end at 100 in both
        // cases, so the fade may not spill over into it.
        EXPECT_EQ(burst.settings.opacityEnvelope.fadeInEnd.value, version < 3 ? 10u : 0u);
        EXPECT_EQ(burst.settings.opacityEnvelope.fadeOutStart.value, version < 3 ? 60u : 100u);
        EXPECT_EQ(burst.settings.sizeEnvelope.fadeOutStart.value, 100u);
    }
}

TEST(ParticleEffectRecordsTest, AVersionOneFountainKeepsTheBurstDefaultsAndLandsItsAcceleration)
{
    ZEL_FontainPtclSys source;
    ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    // A fountain's record opens with its rate, ahead of the burst fields. The 250 is cached as 50.
    a->WriteUInt(250);  // rate
    for (float v : {4.0f, 5.0f, 0.0f})
        a->WriteFloat(v);
    // The speed follows the position directly: this layout has no count between them and no disc
    // pair at the end, unlike WriteBurstFields. Reading it as a burst would therefore take the
    // speed for a count.
    a->WriteUInt(5);
    a->WriteUInt(100);
    a->WriteInt(1);
    a->WriteUInt(90);
    a->WriteUInt(20);
    a->WriteUInt(8);
    // The acceleration's direction. Unlike the burst test it is 0, which must come back as 1 in
    // the settings.
    a->WriteInt(0);
    classictest::WriteVersion3BaseBlock(a, source);
    ArchiveReader reader(writer.Bytes());
    ZEL_FontainPtclSys fountain;
    ASSERT_TRUE(fountain.Load(reader.Archive(), 1));
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_FLOAT_EQ(fountain.rate.rate.cached, 50.0f);
    EXPECT_EQ(fountain.emitter.point.value, D3DXVECTOR3(4, 5, 0));
    EXPECT_EQ(fountain.cone.value, 1);
    // Count, disc flag and start radius are absent from the record, so they must stay at the
    // values of a new fountain.
    EXPECT_EQ(fountain.count.value, 0u);
    EXPECT_EQ(fountain.discStart.value, 0);
    EXPECT_EQ(fountain.startRadius.value, 0u);
    EXPECT_EQ(fountain.settings.acceleration.value, 8u);
    EXPECT_EQ(fountain.settings.accelerationDirection.value, 1);
    EXPECT_EQ(fountain.settings.opacityEnvelope.fadeInEnd.value, 10u);
    EXPECT_EQ(fountain.settings.opacityEnvelope.fadeOutStart.value, 60u);
}

TEST(ParticleEffectRecordsTest, VersionOneSplashAndSprayTurnTheirDurationsIntoALifetime)
{
    for (bool spray : {false, true}) {
        // The spray derives from the splash, so both kinds fit one pointer and share the checks
        // below. The same flag later decides the layout written and the Load that is called.
        std::unique_ptr<ZEL_SplashPtclSys> layer(spray ? new ZEL_SprayPtclSys : new ZEL_SplashPtclSys);
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        MediaQuad box;
        box.corners[3].value = D3DXVECTOR3(64, 48, 0);
        // A spray stores its rate and the rectangle and nothing about the sector. A splash stores
        // the rectangle, then the sector's point and three numbers, the flag that selects it and
        // the count. From the size jitter on, the two layouts are the same.
        if (spray) {
            a->WriteUInt(40);
            WriteMediaQuad(a, box);
        } else {
            WriteMediaQuad(a, box);
            for (float v : {1.0f, 2.0f, 3.0f})
                a->WriteFloat(v);
            for (unsigned v : {10u, 20u, 30u})
                a->WriteUInt(v);
            a->WriteInt(1);
            a->WriteUInt(15);
        }
        a->WriteUInt(35);  // size jitter
        a->WriteInt(-1);   // dropped
        // Three consecutive stretches of the particle's life. Their sum, 400, is cached as a
        // lifetime of 4.0; the first ends at 100 / 400, or 25 percent, and the last begins at 300
        // / 400, or 75 percent, which are the two opacity limits checked below.
        for (unsigned t : {100u, 200u, 100u})
            a->WriteUInt(t);
        a->WriteInt(0);
        classictest::WriteVersion3BaseBlock(a, *layer);
        ArchiveReader reader(writer.Bytes());
        // The cast is valid because the object was created as a spray under the same flag. Version
        // 1 is passed by hand, as the record has no head.
        ASSERT_TRUE(spray ? static_cast<ZEL_SprayPtclSys&>(*layer).Load(reader.Archive(), 1)
                          : layer->Load(reader.Archive(), 1));
        EXPECT_EQ(reader.BytesLeft(), 0u);
        EXPECT_EQ(layer->rectEmitter.region.corners[3].value, D3DXVECTOR3(64, 48, 0));
        EXPECT_EQ(layer->settings.sizeVariation.value, 35u);
        EXPECT_FLOAT_EQ(layer->lifetime.cached, 4.0f);
        EXPECT_EQ(layer->settings.opacityEnvelope.fadeInEnd.value, 25u);
        EXPECT_EQ(layer->settings.opacityEnvelope.fadeOutStart.value, 75u);
        // The durations shape the opacity only; the size envelope has to cover the full life.
        EXPECT_EQ(layer->settings.sizeEnvelope.fadeInEnd.value, 0u);
        EXPECT_EQ(layer->settings.sizeEnvelope.fadeOutStart.value, 100u);
        // The record holds no flight spread or speed, so these show what an old layer is given:
        // every direction, and no movement.
        EXPECT_EQ(layer->flight.spread.value, 360u);
        EXPECT_EQ(layer->flightSpeed.value, 0u);
        // The splash reads its flag and count from the record; the spray has neither there and
        // must keep the sector off and the count at zero.
        EXPECT_EQ(layer->useSectorEmitter.value, spray ? 0 : 1);
        EXPECT_EQ(layer->count.value, spray ? 0u : 15u);
    }
}

TEST(ParticleEffectRecordsTest, AStreamRecordLoadsItsSecondSpeedPair)
{
    KR_StreamPtclSys source;
    ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    a->WriteUInt(100);
    WriteMediaQuad(a, MediaQuad());
    a->WriteUInt(200);
    // Five different numbers, so each can be traced: 10 and 20 are the first pair, read but not
    // used for the flow, 30 and 40 are the second pair that flowSpeed takes, and 50 is the spread.
    for (unsigned v : {10u, 20u, 30u, 40u, 50u})
        a->WriteUInt(v);
    // The base record alone, in its current version; a plain Save would write the stream's own
    // fields again.
    source.ZEL_ParticleSystemCtrl::Save(a);
    ArchiveReader reader(writer.Bytes());
    KR_StreamPtclSys stream;
    ASSERT_TRUE(stream.Load(reader.Archive(), 1));
    // Confirms that the first pair is consumed and not left behind, which would shift the values
    // after it.
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_EQ(stream.flowSpeed.value, 30u);
    // The stored 30 is cached as 60, and the spread's 50 as 0.1 below, so value and cached are
    // checked separately.
    EXPECT_FLOAT_EQ(stream.flowSpeed.cached, 60.0f);
    EXPECT_EQ(stream.flowSpeed.jitter.value, 40u);
    EXPECT_FLOAT_EQ(stream.spread.cached, 0.1f);
    EXPECT_FLOAT_EQ(stream.lifetime.cached, 2.0f);
}

TEST(ParticleEffectRecordsTest, StoredCountsKeepWithinTheBytesAndOneBatch)
{
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a->WriteUInt(100);
        a->WriteUInt(50);
        // The count is checked against what the record can still hold, and one float is not even a
        // single position. Load has to report failure and leave the list empty rather than reserve
        // space for two thousand million entries.
        a->WriteInt(0x7FFFFFFF);  // positions that cannot be there
        a->WriteFloat(1.0f);
        ArchiveReader reader(writer.Bytes());
        ZEL_FieldPtclSys field;
        EXPECT_FALSE(field.Load(reader.Archive(), 1));
        EXPECT_TRUE(field.emitter.positions.empty());
    }
    {
        ZEL_ParticleTrace trace;
        // The largest unsigned count survives in the object until it is saved and read back; the
        // three effects here spawn by count and must each come out limited.
        trace.count.value = 0xFFFFFFFFu;
        ZEL_BurstPtclSys burst;
        burst.count.value = 0xFFFFFFFFu;
        ZEL_SplashPtclSys splash;
        splash.count.value = 0xFFFFFFFFu;
        const auto t = testsupport::ReadBack<ZEL_ParticleTrace>(testsupport::SaveToBytes(trace));
        const auto b = testsupport::ReadBack<ZEL_BurstPtclSys>(testsupport::SaveToBytes(burst));
        const auto s = testsupport::ReadBack<ZEL_SplashPtclSys>(testsupport::SaveToBytes(splash));
        // All three are tested together before being dereferenced, since a failed load gives null.
        ASSERT_TRUE(t && b && s);
        // Cast to unsigned to match the counts it is compared with. The limit is the number of
        // births that fit in one batch, so a larger count could never be served at once.
        const unsigned batch = static_cast<unsigned>(particlefx::kMaxBirths);
        EXPECT_EQ(t->count.value, batch);
        EXPECT_EQ(b->count.value, batch);
        EXPECT_EQ(s->count.value, batch);
    }
}
