// The glass ball light without a device: its bump map, mask and gradient, the speed of old records, the motion
// phase that every glass ball shares, and the record.
#include "effects/lights/KR_GlassBallLight.h"

#include "support/RecordRoundTrip.h"

#include <gtest/gtest.h>

namespace {

// These tests call the table builders, the motion step and the record code directly, with no
// device or slide. The table tests probe chosen texels on either side of an edge or slope. The
// motion test depends on the order of its steps, because the phase is shared by all balls and
// carries over from one step to the next. The record test saves a ball, reads it back, and then
// reads the same layout again as version 1.
TEST(GlassBallTables, BumpMapIsAHemisphereWithAFlatLastColumn)
{
    std::vector<std::uint32_t> texels;
    glassball::BuildBumpMap(texels);
    ASSERT_EQ(texels.size(), 256u * 256u);
    // Each texel holds the height difference to its neighbour, and column 255 has no neighbour to
    // the right, so it has to be written as 0.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(texels[static_cast<std::size_t>(i) * 256 + 255], 0u) << i;
    EXPECT_EQ(texels[0], 0u) << "outside the hemisphere";
    // Texels lie row by row, so this is column 60 of row 128. The low 16 bits are the signed
    // horizontal slope and the high 16 bits the vertical one; the cast to short brings back the
    // sign.
    const std::uint32_t left = texels[128 * 256 + 60];   // rising towards the centre: h - h(right) < 0
    const std::uint32_t right = texels[128 * 256 + 200]; // falling
    EXPECT_LT(static_cast<short>(left & 0xFFFF), 0);
    EXPECT_GT(static_cast<short>(right & 0xFFFF), 0);
    const std::uint32_t top = texels[60 * 256 + 128];
    EXPECT_LT(static_cast<short>(top >> 16), 0);
}

TEST(GlassBallTables, MaskCoversBeyondTheCircleAndTheGradientRunsTopToBottom)
{
    EXPECT_EQ(glassball::MaskTexel(512, 512), 0);
    EXPECT_EQ(glassball::MaskTexel(512, 512 + 508), 0) << "r^2 = 258064 is inside";
    // 509 squared is 259081, so the edge of the circle lies between 258064 and that value; inside
    // the mask is 0 and outside 0xFF.
    EXPECT_EQ(glassball::MaskTexel(512, 512 + 509), 0xFF);
    EXPECT_EQ(glassball::MaskTexel(0, 0), 0xFF);

    // The colours go in with red in the low byte and come out with red in bits 16 to 23, so the
    // channels have to be swapped.
    EXPECT_EQ(glassball::GradientRow(0x0000FF, 0xFF0000, 0), 0x00FF0000u) << "red on top, alpha 0";
    EXPECT_EQ(glassball::GradientRow(0x0000FF, 0xFF0000, 255), 0x000000FFu);
    // Row 128 of 0 to 255 leaves 255 * 127 / 255 = 0x7F of red and gives 255 * 128 / 255 = 0x80 of
    // blue.
    EXPECT_EQ(glassball::GradientRow(0x0000FF, 0xFF0000, 128), 0x007F0080u);
}

TEST(GlassBallMotion, TwoBallsShareOnePhaseAndStillLeavesIt)
{
    KR_GlassBallLight first, second;
    // This step just sets the shared clock. The phase is static and may hold a value from earlier
    // use, so the test measures differences from here on.
    first.StepMotion(1.0f);
    const float start = KR_GlassBallLight::SharedPhase();
    first.StepMotion(3.0f);
    const float after = KR_GlassBallLight::SharedPhase();
    // Two seconds at 0.99 * 0.0625 per second add 0.12375 to the phase.
    EXPECT_NEAR(after - start, 2.0f * 0.99f * 0.0625f, 1e-5f);
    second.StepMotion(3.0f);
    EXPECT_FLOAT_EQ(KR_GlassBallLight::SharedPhase(), after) << "the second ball in the same frame adds nothing";

    second.motionMode.value = KR_GlassBallLight::Still;
    // A still ball must not record time 5 as the last update; if it did, the moving ball's step to
    // 5 below would find no time elapsed and add nothing.
    second.StepMotion(5.0f);
    EXPECT_FLOAT_EQ(KR_GlassBallLight::SharedPhase(), after);
    EXPECT_FLOAT_EQ(second.swing, 0.0f);
    first.StepMotion(5.0f);
    EXPECT_NEAR(KR_GlassBallLight::SharedPhase() - after, 2.0f * 0.99f * 0.0625f, 1e-5f)
        << "a moving ball covers the time since the last moving update";

    // As the phase goes from 0 to 1 the swing runs from one side, 1, through the middle, 0, to the
    // other side, -1.
    EXPECT_FLOAT_EQ(KR_GlassBallLight::SwingFor(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(KR_GlassBallLight::SwingFor(1.0f), -1.0f);
    EXPECT_FLOAT_EQ(KR_GlassBallLight::SwingFor(0.5f), 0.0f);
}

TEST(GlassBallRecord, RoundTripsAndConvertsTheSpeedOfVersionOne)
{
    KR_GlassBallLight light;
    light.firstOverlay.key = ResourceKey(L"a.png", 1);
    light.backdrop.key = ResourceKey(L"b.png", 2);
    light.speed.SetValue(50);
    light.ballPosition.value = POINT{-20, 35};
    light.size.value = 80;
    light.lensStrength.value = 40;
    light.standShown.value = 1;
    light.backdropKind.value = 1;
    light.motionMode.value = KR_GlassBallLight::ScrollRight;
    light.gradientTop.value = 0x102030;
    light.gradientBottom.value = 0x405060;
    std::unique_ptr<KR_GlassBallLight> back =
        testsupport::RoundTrip<KR_GlassBallLight>(light, L"KR_GlassBallLight", 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->firstOverlay.key, light.firstOverlay.key);
    EXPECT_EQ(back->backdrop.key, light.backdrop.key);
    // This key was not set above, so the default has to survive the trip too.
    EXPECT_EQ(back->secondOverlay.key, ResourceKey(L"common_res.dll", 59));
    // A stored speed of 50 gives 1.5, that is 0.03 for each unit.
    EXPECT_FLOAT_EQ(back->speed.cached, 1.5f);
    EXPECT_EQ(back->ballPosition.value.x, -20);
    EXPECT_EQ(back->ballPosition.value.y, 35);
    EXPECT_EQ(back->size.value, 80u);
    EXPECT_EQ(back->lensStrength.value, 40u);
    EXPECT_EQ(back->standShown.value, 1);
    EXPECT_EQ(back->backdropKind.value, 1);
    EXPECT_EQ(back->motionMode.value, KR_GlassBallLight::ScrollRight);
    EXPECT_EQ(back->gradientTop.value, 0x102030ul);
    EXPECT_EQ(back->gradientBottom.value, 0x405060ul);

    // The pairs fit 33 + stored * 2 / 3 in whole numbers: 100 gives 33 + 66 = 99. For 0xFFFFFFFF a
    // product wrapped to 32 bits would give 0x55555575, so the largest value guards against that
    // overflow.
    for (auto [stored, read] : {std::pair<unsigned, unsigned>{100, 99}, {0, 33}, {0xFFFFFFFFu, 0xAAAAAACBu}}) {
        KR_GlassBallLight old;
        old.speed.value = stored;
        testsupport::ArchiveReader reader(testsupport::SaveToBytes(old));
        KR_IOF_Archive& archive = reader.Archive();
        // The head has to be consumed first, because Load is called directly here and starts at
        // the body, with the version passed by hand.
        testsupport::ReadRecordHead(archive);
        KR_GlassBallLight back1; // version 1 has the layout of 2 with the speed on its old scale
        back1.Load(archive, 1);
        EXPECT_EQ(back1.speed.value, read) << stored;
    }
}

} // namespace
