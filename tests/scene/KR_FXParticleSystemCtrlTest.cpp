// Effect-sprite descriptions: records of every version round-tripped through the writing stream, and the centre
// that a new layer takes when its effect is first loaded.
#include "KR_BaseSpritePropTestSwarm.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "archive/IOF_Readers.h"
#include "scene/KR_FXParticleSystemCtrl.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace
{
// Smallest concrete class over KR_StatBaseFXCtrl, so that its record can be saved and read. Each
// class level writes its own block header before its fields, and Load has to walk the levels in
// the same order.
class TestStatFX : public KR_StatBaseFXCtrl
{
public:
    TestStatFX() = default;
    TestStatFX(const TestStatFX&) = default;
    void Save(KR_IOF_Archive& archive) override
    {
        archive.WriteBlockHeader(L"TestStatFX", 1);
        KR_StatBaseFXCtrl::Save(archive);
    }
    bool Load(KR_IOF_Archive& archive, int version)
    {
        // The version passed in belongs to the outer header and is not used; the nested header
        // read here gives the base its own version, so an older base record can sit inside this
        // one.
        return KR_StatBaseFXCtrl::Load(archive, archive.ReadBaseBlockHeader());
    }
    KR_BaseSpriteProp* Clone() const override { return new TestStatFX(*this); }
    bool SetupEffect(KR_ABRender&, ParticleGeomArray&) override { return false; }
};

class TestGlow : public KR_GlowEffectCtrl
{
public:
    TestGlow() = default;
    TestGlow(const TestGlow&) = default;
    void Save(KR_IOF_Archive& archive) override
    {
        archive.WriteBlockHeader(L"TestGlow", 1);
        KR_GlowEffectCtrl::Save(archive);
    }
    bool Load(KR_IOF_Archive& archive, int version)
    {
        return KR_GlowEffectCtrl::Load(archive, archive.ReadBaseBlockHeader());
    }
    KR_BaseSpriteProp* Clone() const override { return new TestGlow(*this); }
};

class EffectSpriteRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterLayerClass<TestStatFX>(L"TestStatFX");
        RegisterLayerClass<TestGlow>(L"TestGlow");
    }
    // Layers made in a test take their first centre from this size: 640 x 480 gives (320, 240).
    scenetest::DesignDocument design{640, 480};
};
}

TEST_F(EffectSpriteRecord, StaticEffectRecordsOfBothVersions)
{
    TestStatFX fx;
    EXPECT_EQ(fx.centre.value, D3DXVECTOR3(320.0f, 240.0f, 0.0f)) << "made in the middle of the design area";
    fx.centre.SetValue(D3DXVECTOR3(10.0f, 20.0f, 3.0f));
    fx.height.SetValue(40);
    fx.width.SetValue(50);
    fx.effectLink = KR_HLSLEffectFile(ResourceKey(L"common_res.dll", 97));
    fx.spriteSize.SetValue(33);
    fx.name = L"Boom";

    bool clean = false;
    auto back = testsupport::ReadFaulty<TestStatFX>(SaveToBytes(fx), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->centre.value, D3DXVECTOR3(10.0f, 20.0f, 3.0f));
    EXPECT_EQ(back->height.value, 40u);
    EXPECT_EQ(back->width.value, 50u);
    EXPECT_EQ(back->effectLink.key.name, L"common_res.dll");
    EXPECT_EQ(back->effectLink.key.stamp, 97);
    EXPECT_EQ(back->spriteSize.value, 33u);
    EXPECT_EQ(back->name, L"Boom");

    // Version 1 carries no sizes.
    ArchiveWriter writer;
    // Written by hand in the order the reader expects: outer header, nested header at version 1,
    // three centre floats, then the KR_BaseFXCtrl part.
    KR_IOF_Archive& a = writer.Archive();
    a.WriteBlockHeader(L"TestStatFX", 1);
    a.WriteBlockHeader(L"KR_StatBaseFXCtrl", 1);
    for (float f : {5.0f, 6.0f, 7.0f})
        a->WriteFloat(f);
    TestStatFX defaults;
    defaults.spriteSize.SetValue(12);
    // The qualified call skips the overrides, which would write their own headers and the current
    // layout again.
    defaults.KR_BaseFXCtrl::Save(a);
    back = testsupport::ReadFaulty<TestStatFX>(writer.Bytes(), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->centre.value, D3DXVECTOR3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(back->height.value, 0u);
    // Stored after the centre, so 12 comes back only if the reader looked for no sizes in between.
    EXPECT_EQ(back->spriteSize.value, 12u);
}

TEST_F(EffectSpriteRecord, GlowRecordRoundTripsColourAndIntensity)
{
    TestGlow glow;
    EXPECT_FLOAT_EQ(glow.intensity.cached, 1.0f);
    glow.glowColour.SetValue(0x000099FFul);
    glow.intensity.SetValue(150);
    glow.blendMode.SetValue(1);
    // The stamp is above 4,294,967,295, so it comes back whole only if more than 32 bits are
    // stored.
    glow.effectLink = KR_HLSLEffectFile(ResourceKey(L"C:\\fx\\glow.fxo", 12345678901ll));

    bool clean = false;
    auto back = testsupport::ReadFaulty<TestGlow>(SaveToBytes(glow), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->glowColour.value, 0x000099FFul);
    // The cached factor is a hundredth of the value, so 150 must come back as 1.5.
    EXPECT_FLOAT_EQ(back->intensity.cached, 1.5f);
    EXPECT_EQ(back->blendMode.value, 1);
    EXPECT_EQ(back->effectLink.key.stamp, 12345678901ll);
}

TEST_F(EffectSpriteRecord, NewLayersTakeTheMiddleWhenTheirEffectLoadsAndLoadedOnesKeepTheirCentre)
{
    TestStatFX loaded;
    loaded.centre.SetValue(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    TestStatFX made = loaded;
    // Zero marks the layer as new; it is the only difference between the two when they load their
    // effect.
    made.keepGuid = 0;
    // Changed after both layers were made, so (400, 300) can come only from LoadEffect, not from
    // the constructor's (320, 240).
    design.document.designFrame.designWidth = 800;
    design.document.designFrame.designHeight = 600;

    loaded.LoadEffect();
    made.LoadEffect();
    EXPECT_EQ(loaded.centre.value, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // Only x and y are replaced, by 800 / 2 and 600 / 2; z stays at the copied 3.
    EXPECT_EQ(made.centre.value, D3DXVECTOR3(400.0f, 300.0f, 3.0f));
    EXPECT_EQ(made.keepGuid, 1);
    EXPECT_EQ(made.effect, nullptr) << "an effect the document cannot make stays null";
}
