// The single textured picture: its record, its spin and pivot, its quad on the device and a device reset.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "effects/particle/ZEL_SingleParticle.h"

#include <gtest/gtest.h>

using particletest::ParticleEffectDeviceTest;
using testsupport::ArchiveWriter;

namespace {

void SetQuad(MediaQuad& quad, float left, float top, float right, float bottom)
{
    // Corners run top-left, bottom-left, top-right, bottom-right. Corners 0 and 3 are therefore
    // opposite each other, which Pivot depends on.
    quad.corners[0].value = D3DXVECTOR3(left, top, 0.0f);
    quad.corners[1].value = D3DXVECTOR3(left, bottom, 0.0f);
    quad.corners[2].value = D3DXVECTOR3(right, top, 0.0f);
    quad.corners[3].value = D3DXVECTOR3(right, bottom, 0.0f);
}

} // namespace

TEST(StaticObjectTest, RecordIsSpinReverseThenTheQuadBlockThenTheParticleBlock)
{
    ZEL_StaticObject layer;
    layer.spinSpeed.SetValue(7);
    layer.reverse.value = 1;
    SetQuad(layer.quad, 10, 20, 110, 70);
    // One corner gets a depth of its own, so a record that dropped z or wrote it as zero would not
    // match.
    layer.quad.corners[1].value.z = 3.0f;
    layer.settings.size.value = 33;
    layer.speed.SetValue(120);
    layer.name = L"sign";

    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    a.WriteBlockHeader(L"ZEL_StaticObject", 1);
    a->WriteUInt(7);
    a->WriteInt(1);
    a.WriteBlockHeader(L"ZEL_SingleParticle", 1);
    // Twelve floats, corner by corner, with no count in front: the number of corners is fixed.
    for (const MediaParamTB<D3DXVECTOR3>& c : layer.quad.corners)
        for (float f : {c.value.x, c.value.y, c.value.z})
            a->WriteFloat(f);
    layer.ZEL_ParticleSystemCtrl::Save(a);
    EXPECT_EQ(testsupport::SaveToBytes(layer), expected.Bytes());

    auto back = testsupport::ReadBack<ZEL_StaticObject>(expected.Bytes());
    ASSERT_NE(back, nullptr) << "registered under its tag";
    EXPECT_EQ(back->spinSpeed.value, 7u);
    // The cached rate is derived while loading, 7 x 0.4 = 2.8, since the record stores just the 7.
    EXPECT_FLOAT_EQ(back->spinSpeed.cached, 2.8f) << "0.4 degrees per second per unit";
    EXPECT_EQ(back->reverse.value, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back->quad.corners[i].value, layer.quad.corners[i].value) << i;
    EXPECT_EQ(back->settings.size.value, 33u);
    EXPECT_EQ(back->speed.value, 120u);
    EXPECT_EQ(back->name, L"sign");
    // The angle is running state and has no place among the fields above, so a loaded picture
    // starts upright.
    EXPECT_EQ(back->angle, 0.0f);
    EXPECT_EQ(testsupport::SaveToBytes(*back), expected.Bytes());
}

TEST(StaticObjectTest, ARecordCutShortFailsItsLoad)
{
    // The record ends after the spin speed, where the reverse flag should follow. The head is read
    // first because Load takes the version from it and expects the stream to stand behind it.
    ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"ZEL_StaticObject", 1);
    writer.Archive()->WriteUInt(3);
    testsupport::ArchiveReader reader(writer.Bytes());
    const testsupport::RecordHead head = testsupport::ReadRecordHead(reader.Archive());
    ZEL_StaticObject layer;
    EXPECT_FALSE(layer.Load(reader.Archive(), head.version));
}

TEST(StaticObjectTest, SpinsByPointFourDegreesPerSecondPerUnitWithinTheStepLimit)
{
    struct Case {
        const char* what;
        unsigned speed;
        int reverse;
        std::vector<float> times;
        float angle;
    };
    // The angle grows by units x 0.4 x elapsed seconds, with at most 0.2 s counted per update, and
    // the first update counts from time 0. Ten units make 4 degrees a second, so the jump to 5.0
    // adds 4 x 0.2 = 0.8. In the last case 0.2 adds 0.8, going back to 0.1 adds nothing but
    // becomes the new last time, and 0.2 then adds 0.4, giving 1.2.
    const Case cases[] = {
        {"one unit, one second", 1, 0, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}, 0.4f},
        {"reverse turns the other way", 1, 1, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, -0.4f},
        {"ten units", 10, 0, {0.2f, 0.4f, 0.5f}, 2.0f},
        {"a long frame counts 0.2 s", 10, 0, {5.0f}, 0.8f},
        {"time running backwards adds nothing", 10, 0, {0.2f, 0.1f, 0.2f}, 1.2f},
    };
    for (const Case& c : cases) {
        ZEL_StaticObject layer;
        layer.spinSpeed.SetValue(c.speed);
        layer.reverse.value = c.reverse;
        for (float t : c.times)
            layer.Update(t);
        EXPECT_NEAR(layer.angle, c.angle, 1e-4f) << c.what;
    }
}

TEST(StaticObjectTest, ASpinSpeedOfZeroStandsThePictureUpright)
{
    ZEL_StaticObject layer;
    layer.spinSpeed.SetValue(100);
    // 100 units are 40 degrees a second, so this update turns the picture by 8 degrees and leaves
    // an angle to be cleared.
    layer.Update(0.2f);
    EXPECT_GT(layer.angle, 0.0f);
    layer.spinSpeed.SetValue(0);
    layer.Update(0.4f);
    // Zero speed does not freeze the picture where it is: the update sets the angle back to
    // exactly 0, hence the comparison without a tolerance.
    EXPECT_EQ(layer.angle, 0.0f);
}

TEST(StaticObjectTest, PivotIsTheMiddleOfCornersZeroAndThree)
{
    ZEL_StaticObject layer;
    layer.quad.corners[0].value = D3DXVECTOR3(10, 20, 5);
    // Corners 1 and 2 lie far off, so a pivot that averaged all four would miss. The depths 5 and
    // 9 must not come through either: z is 0, not 7.
    layer.quad.corners[1].value = D3DXVECTOR3(-100, 900, 0);
    layer.quad.corners[2].value = D3DXVECTOR3(700, -40, 0);
    layer.quad.corners[3].value = D3DXVECTOR3(30, 60, 9);
    EXPECT_EQ(layer.Pivot(), D3DXVECTOR3(20, 40, 0));
}

TEST_F(ParticleEffectDeviceTest, StaticObjectPlacesItsQuadCornerByCornerWithPlainTextureCoordinates)
{
    ZEL_StaticObject description;
    Describe(description.settings, kSpritePicture, 100);
    // Eight different numbers that form no rectangle, so two swapped corners or coordinates cannot
    // go unnoticed.
    description.quad.corners[0].value = D3DXVECTOR3(1, 2, 0);
    description.quad.corners[1].value = D3DXVECTOR3(3, 4, 0);
    description.quad.corners[2].value = D3DXVECTOR3(5, 6, 0);
    description.quad.corners[3].value = D3DXVECTOR3(7, 8, 0);
    ZEL_ParticleSystemMech* mech = Add(description);
    ASSERT_EQ(mech->counts[0], 1u);
    // No Update has run yet: adding the layer is enough to have its vertices in the batch.
    DX_V::PCT* v = mech->LockBatch(0);
    ASSERT_NE(v, nullptr);
    // Vertices bottom-left, top-left, bottom-right, top-right; texture (0, 1), (0, 0), (1, 1), (1, 0).
    const float expected[4][4] = {{3, 4, 0, 1}, {1, 2, 0, 0}, {7, 8, 1, 1}, {5, 6, 1, 0}};
    // Vertices 0 to 3 take corners 1, 0, 3 and 2. The checks in the loop do not stop the test, so
    // the batch is unlocked even when one fails.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].x, expected[k][0]) << k;
        EXPECT_EQ(v[k].y, expected[k][1]) << k;
        EXPECT_EQ(v[k].u, expected[k][2]) << k;
        EXPECT_EQ(v[k].v, expected[k][3]) << k;
    }
    mech->UnlockBatch(0);
}

TEST_F(ParticleEffectDeviceTest, StaticObjectShowsItsPictureTurnsHalfRoundAndSurvivesADeviceReset)
{
    ZEL_StaticObject description;
    Describe(description.settings, kSpritePicture, 100);
    SetQuad(description.quad, 4, 2, 12, 6);  // screen x 32..96, y 32..64
    description.spinSpeed.SetValue(0);
    ZEL_ParticleSystemMech* mech = Add(description);
    auto* layer = static_cast<ZEL_StaticObject*>(mech->controller);
    mech->Update(0.0f);
    Frame();
    testsupport::CpuImage image = Image();
    // Design units are 8 screen pixels wide. Both sample points lie 8 pixels inside the quad, away
    // from its filtered edges.
    EXPECT_PIXEL_NEAR(image, 40, 48, 0xFF0000, 8) << "the texture's left column on the quad's left";
    EXPECT_PIXEL_NEAR(image, 88, 48, 0x0000FF, 8) << "its right column on the right";
    EXPECT_PIXEL_NEAR(image, 16, 48, particletest::kGrey, 4) << "the picture beside the quad";
    EXPECT_PIXEL_NEAR(image, 64, 76, particletest::kGrey, 4) << "the picture below it";

    // 450 units: 180 degrees a second, five frames of 0.2 s about the quad's middle.
    layer->spinSpeed.SetValue(450);
    // Each update turns 180 x 0.2 = 36 degrees, and five make the half turn. A single jump to 1.0
    // would be cut to 0.2 s and stop at 36.
    for (float t : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f})
        mech->Update(t);
    EXPECT_NEAR(layer->angle, 180.0f, 1e-3f);
    Frame();
    image = Image();
    // A half turn about the middle lays the quad onto its own outline, so the same two pixels are
    // checked with their colours swapped.
    EXPECT_PIXEL_NEAR(image, 40, 48, 0x0000FF, 8) << "turned half round: blue on the left";
    EXPECT_PIXEL_NEAR(image, 88, 48, 0xFF0000, 8);

    ResetSlide();
    layer->spinSpeed.SetValue(0);
    // The speed change alone does not move the picture; this update is what takes the angle from
    // 180 back to 0 before the frame is drawn.
    mech->Update(1.2f);
    Frame();
    image = Image();
    EXPECT_PIXEL_NEAR(image, 40, 48, 0xFF0000, 8) << "drawn again after the reset, upright";
    EXPECT_PIXEL_NEAR(image, 88, 48, 0x0000FF, 8);
}
