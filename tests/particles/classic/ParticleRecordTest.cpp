/*
 * Checks that layer and settings records of different versions load to the right values and are
 * consumed to the last byte. Old records are written field by field by hand, because saving
 * produces the current form. Newer versions add or replace fields, and the loader fills in or
 * converts what an old record lacks. The through-space layer and the tracer are also saved and
 * read back in their current form, and the last test runs the tracer's emission.
 */
#include <gtest/gtest.h>

#include <memory>

#include "particles/classic/ZEL_ParticleTracer.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "particles/classic/ClassicRecordFixtures.h"
#include "support/MemoryWriteStream.h"

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

// The fields of a settings block of the given version, as an older program wrote them.
void WriteSettingsBlock(KR_IOF_Archive& a, int version, unsigned spinSpeed)
{
    // Version 7 changed the form of the texture link: before it came an integer, the file name and
    // a 64-bit stamp.
    if (version >= 7) {
        WriteNamedFileLinkData(a, KR_NamedFileLinkData());
    } else {
        a->WriteInt(1);
        a->WriteWString(L"spark.png");
        a->WriteInt64(42);
    }
    WriteFileLink(a, KR_HLSLEffectFile(185, L"common_res.dll"));
    a->WriteUInt(7);      // texture animation speed
    a->WriteInt(1);       // reverse
    a->WriteInt(0);
    a->WriteInt(1);       // horizontal mirror
    a->WriteUInt(24);     // size
    // Version 11 stores a whole colour ramp where older blocks hold one colour and a second
    // number.
    if (version >= 11) {
        WriteColorRampParam(a, ColorRampParam());
    } else {
        a->WriteUInt(0x102030);
        a->WriteUInt(20);
    }
    if (version >= 2) {
        for (unsigned v : {10u, 90u, 15u, 85u, 30u, 40u})
            a->WriteUInt(v);
        a->WriteInt(2);
        // Before version 4 no rotation mode is stored, so this speed decides which mode the loader
        // sets.
        a->WriteUInt(spinSpeed);
        a->WriteUInt(25);
        a->WriteInt(1);
    }
    if (version >= 3)
        for (unsigned v : {5u, 6u, 7u, 8u})
            a->WriteUInt(v);
    if (version >= 4) {
        // From version 4 on the rotation mode is in the record, here 1, and is taken as it stands.
        a->WriteInt(1);
        a->WriteUInt(45);
        a->WriteUInt(10);
    }
    if (version >= 5) {
        a->WriteInt(2);
        a->WriteUInt(60);
        a->WriteUInt(0x0000FF);
        a->WriteUInt(75);
        // A negative pass count, to show that the raw value survives loading.
        a->WriteInt(-3);
    }
    if (version >= 6)
        WriteFileLink(a, KR_HLSLEffectFile(202, L"common_res.dll"));
    OscillationParam oscillation;
    // Mode 1 differs from the default 0, so a block that was really read can be told from one left
    // alone.
    oscillation.mode.value = 1;
    if (version >= 8) {
        oscillation.Save(a);
        oscillation.Save(a);
    }
    if (version >= 9) {
        a->WriteInt(ParticleSettings::Accelerate | ParticleSettings::OffsetOscillations);
        a->WriteInt(1);
        a->WriteUInt(3);
        a->WriteUInt(4);
    }
    if (version >= 10) {
        oscillation.Save(a);
        oscillation.Save(a);
    }
}

} // namespace

TEST(ParticleRecordTest, SettingsBlocksOfEveryVersionReadWhole)
{
    // A field read at the wrong version would shift everything after it, so the count of bytes
    // left is checked along with the values.
    for (int version = 1; version <= 11; ++version) {
        ArchiveWriter writer;
        WriteSettingsBlock(writer.Archive(), version, 3);
        ArchiveReader reader(writer.Bytes());
        ParticleSettings settings;
        // This level has no place in the record; the preset 33 shows that loading leaves it
        // unchanged.
        settings.opacityEnvelope.endLevel.SetValue(33);
        settings.Load(reader.Archive(), version);
        EXPECT_FALSE(reader.Archive().Failed()) << version;
        EXPECT_EQ(reader.BytesLeft(), 0u) << version;
        EXPECT_EQ(settings.size.value, 24u);
        EXPECT_EQ(settings.horizontalMirror.value, 1);
        EXPECT_EQ(settings.effectLink.Key().stamp, 185);
        if (version < 7) {
            EXPECT_EQ(settings.textureLink.value.currentName, L"spark.png");
            EXPECT_EQ(settings.textureLink.value.currentStamp, 42);
        }
        // The single colour of an older block becomes the first entry of the ramp.
        if (version < 11) {
            EXPECT_EQ(settings.colour.colours.value.front(), 0x102030u);
        }
        // Before version 4 a spinning record gets rotation mode 2.
        EXPECT_EQ(settings.rotationMode.value, version >= 4 ? 1 : version >= 2 ? 2 : 0) << version;
        if (version >= 3) {
            EXPECT_EQ(settings.opacityEnvelope.startLevel.value, 8u);  // the second copy
            EXPECT_EQ(settings.opacityEnvelope.endLevel.value, 33u);   // not stored
        }
        // Blocks before version 5 keep the default of 2 passes. The stored -3 stays in the
        // parameter, and GlowPasses turns it into 0 for use.
        EXPECT_EQ(settings.glowBlurPasses.value, version >= 5 ? -3 : 2);
        EXPECT_EQ(settings.GlowPasses(), version >= 5 ? 0 : 2);
        // The size oscillation arrives with version 8 and the across oscillation with version 10;
        // in older blocks they stay at mode 0.
        EXPECT_EQ(settings.sizeOscillation.mode.value, version >= 8 ? 1 : 0);
        EXPECT_EQ(settings.acrossOscillation.mode.value, version >= 10 ? 1 : 0);
    }
}

// The counterpart of the conversion to mode 2: with a spin speed of 0 there is no rotation to
// carry over, so the mode stays 0.
TEST(ParticleRecordTest, SpinlessOldRecordsKeepRotationModeZero)
{
    ArchiveWriter writer;
    WriteSettingsBlock(writer.Archive(), 3, 0);
    ArchiveReader reader(writer.Bytes());
    ParticleSettings settings;
    settings.Load(reader.Archive(), 3);
    EXPECT_EQ(settings.rotationMode.value, 0);
}

TEST(ParticleRecordTest, ThroughSpaceRoundTripsThroughTheLayerRegistry)
{
    ZEL_ThroughSpaceCtrl layer;
    layer.emitter.counter.rate.SetValue(77);
    layer.emitter.geometry.region.corners[3].value = D3DXVECTOR3(640, 480, 0);
    layer.rotationSpeed.SetValue(5);
    layer.rotationDirection.value = 1;
    layer.centre.value = D3DXVECTOR3(320, 240, 0);
    layer.flyAway = 1;
    layer.simulationSpeed.SetValue(100);
    layer.settings.size.value = 32;
    layer.settings.blendMode.value = 1;
    layer.settings.glowMode.value = 1;
    layer.settings.textureName.value = L"star";
    layer.speed.SetValue(150);
    layer.name = L"space";

    ArchiveReader reader(testsupport::SaveToBytes(layer));
    // ReadLayer creates the layer from the type named in the record and returns it through its
    // base class. The caller owns the result, hence the unique_ptr.
    std::unique_ptr<KR_ABObj_Constructor> back(reader.Archive().ReadLayer());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(reader.BytesLeft(), 0u);
    auto* space = dynamic_cast<ZEL_ThroughSpaceCtrl*>(back.get());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->emitter.counter.rate.value, 77u);
    EXPECT_EQ(space->emitter.geometry.region.corners[3].value, D3DXVECTOR3(640, 480, 0));
    EXPECT_EQ(space->rotationSpeed.value, 5u);
    EXPECT_EQ(space->rotationDirection.value, 1);
    EXPECT_EQ(space->centre.value, D3DXVECTOR3(320, 240, 0));
    EXPECT_EQ(space->flyAway, 1);
    EXPECT_EQ(space->simulationSpeed.value, 100u);
    EXPECT_EQ(space->settings.size.value, 32u);
    EXPECT_EQ(space->settings.blendMode.value, 1);
    EXPECT_EQ(space->settings.glowMode.value, 1);
    EXPECT_EQ(space->settings.textureName.value, L"star");
    EXPECT_EQ(space->speed.value, 150u);
    EXPECT_EQ(space->name, L"space");
    EXPECT_EQ(space->GetKind(), 8);
}

// The fly-away flag decides which end of life fades: without it the fade-in ends at 10 and the
// fade-out start sits at 100, with it they are 0 and 90.
TEST(ParticleRecordTest, OldThroughSpaceRecordsSetTheirEnvelopesAndVersionOneMovesItsSpeed)
{
    for (int version : {1, 2}) {
        for (unsigned char flyAway : {0, 1}) {
            ZEL_ThroughSpaceCtrl source;
            // 250, 300 and 100 are all different, so each checked speed shows where it came from.
            source.settings.animationSpeed.SetValue(250);
            ArchiveWriter writer;
            KR_IOF_Archive& a = writer.Archive();
            a->WriteUInt(100);
            WriteMediaQuad(a, MediaQuad());
            a->WriteUInt(1);
            a->WriteInt(0);
            for (int i = 0; i < 3; ++i)
                a->WriteFloat(0.0f);
            a->WriteByte(flyAway);
            // Version 1 has no simulation speed of its own. The loader takes the animation speed
            // of 250 for it and sets the animation speed to 100; version 2 keeps 250 and 300
            // apart.
            if (version >= 2)
                a->WriteUInt(300);
            // A base block of version 3 stores no envelope values.
            classictest::WriteVersion3BaseBlock(a, source);

            ArchiveReader reader(writer.Bytes());
            ZEL_ThroughSpaceCtrl layer;
            // The version is passed in by hand, since the bytes start with the layer's own fields
            // and no block header.
            ASSERT_TRUE(layer.Load(reader.Archive(), version));
            EXPECT_EQ(reader.BytesLeft(), 0u);
            EXPECT_EQ(layer.settings.textureName.value, L"Rain dreop");
            EXPECT_EQ(layer.settings.size.value, 16u);
            EXPECT_EQ(layer.settings.opacityEnvelope.fadeInEnd.value, flyAway ? 0u : 10u);
            EXPECT_EQ(layer.settings.opacityEnvelope.fadeOutStart.value, flyAway ? 90u : 100u);
            EXPECT_EQ(layer.simulationSpeed.value, version == 1 ? 250u : 300u);
            EXPECT_EQ(layer.settings.animationSpeed.value, version == 1 ? 100u : 250u);
        }
    }
}

TEST(ParticleRecordTest, TracerRecordRoundTripsAndOldVersionsTurnAccelerationOn)
{
    ZEL_ParticleTracer tracer;
    tracer.lifetime.SetValue(150);
    tracer.sizeFactor.SetValue(40);
    // Spread is centred on 50: (75 - 50) / 50 = 0.5, and a stored 50 means 0.
    tracer.spread.SetValue(75);
    tracer.settings.size.value = 9;
    ArchiveWriter writer;
    tracer.Save(writer.Archive());
    ArchiveReader reader(writer.Bytes());
    ZEL_ParticleTracer back;
    back.Load(reader.Archive());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_FLOAT_EQ(back.lifetime.cached, 1.5f);
    EXPECT_FLOAT_EQ(back.spread.cached, 0.5f);
    EXPECT_EQ(back.settings.size.value, 9u);
    // A current record stores the flags, so acceleration stays off here, whereas loading a version
    // 1 record switches it on.
    EXPECT_EQ(back.settings.flags & ParticleSettings::Accelerate, 0);

    ArchiveWriter old;
    KR_IOF_Archive& a = old.Archive();
    // The tracer's Load reads the version from the stream itself, so the hand-made record begins
    // with it.
    a->WriteInt(1);
    for (unsigned v : {100u, 50u, 12u, 30u, 50u})  // rate, lifetime, size, size factor, spread
        a->WriteUInt(v);
    a->WriteInt(0);
    ArchiveReader oldReader(old.Bytes());
    ZEL_ParticleTracer first;
    first.Load(oldReader.Archive());
    EXPECT_EQ(oldReader.BytesLeft(), 0u);
    EXPECT_EQ(first.settings.size.value, 12u);
    EXPECT_NE(first.settings.flags & ParticleSettings::Accelerate, 0);
    EXPECT_EQ(first.settings.opacityEnvelope.fadeInEnd.value, 10u);
}

// Each call both ages the existing trail and adds to it, and a lifetime of 0 stops just the
// adding.
TEST(ParticleRecordTest, TracerWithoutLifetimeMakesNoTrailButAgesItsOwn)
{
    ZEL_ParticleTracer tracer;
    InnerParticleList source;
    source.AddNew(D3DXVECTOR3(10, 10, 0));
    tracer.emitter.counter.rate.SetValue(500);
    tracer.EmitAlongParticles(source, 8.0f, 0.1f);
    EXPECT_TRUE(tracer.particles.empty());
    // A stored 20 is 0.2 seconds, long enough for new particles to outlast the call that creates
    // them.
    tracer.lifetime.SetValue(20);
    tracer.spread.SetValue(50);  // 0: no velocity
    tracer.EmitAlongParticles(source, 8.0f, 0.1f);
    ASSERT_FALSE(tracer.particles.empty());
    for (auto& p : tracer.particles) {
        EXPECT_EQ(p->velocity, D3DXVECTOR3(0, 0, 0));
        // Trail particles are born with opacity 0, before any Step of their own.
        EXPECT_FLOAT_EQ(p->opacity, 0.0f);
    }
    tracer.lifetime.SetValue(0);
    // Five calls of 0.1 seconds make 0.5, well past the 0.2 second lifetime, so the old trail must
    // be gone.
    for (int i = 0; i < 5; ++i)
        tracer.EmitAlongParticles(source, 8.0f, 0.1f);
    EXPECT_TRUE(tracer.particles.empty());
}
