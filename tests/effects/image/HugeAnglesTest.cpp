// Image effects with huge stored angles or clocks run at huge speeds (a damaged or odd project), recorded without a
// device: every value sent is finite, and whole turns more send the values of the turn that is left.
#include "ImageEffectTestSupport.h"

#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using imagetest::FloatsNear;
using imagetest::RecordingParams;
using imagetest::Sent;

namespace
{
constexpr unsigned int kFastest = 4294967295u;
constexpr unsigned int kManyTurns = 360u * 11930464u;   // the most whole turns a stored angle holds

::testing::AssertionResult AllFinite(const RecordingParams& sent)
{
    int floats = 0;
    for (const auto& s : sent.calls)
        for (float v : s.values) {
            ++floats;
            if (!std::isfinite(v))
                return ::testing::AssertionFailure() << s.name << " sends " << v;
        }
    if (floats == 0)
        return ::testing::AssertionFailure() << "nothing sent";
    return ::testing::AssertionSuccess();
}

// The effect stepped a few times on its clock and drawn once.
RecordingParams SteppedAndSent(KR_FX_Constructor& effect)
{
    for (int i = 1; i <= 5; ++i)
        effect.Step(0.2f * static_cast<float>(i));
    return Sent(effect);
}
} // namespace

TEST(ImageEffectHugeAngles, ClocksAtTheHighestSpeedSendFiniteValues)
{
    const struct {
        const char* name;
        std::function<KR_FX_Constructor*()> make;
    } cases[] = {
        {"waves", [] { return new KR_WavesFX; }},
        {"light", [] { return new KR_LightFX; }},
        {"water", [] { return new KR_WaterFX; }},
        {"rotation", [] { return new KR_RotationFX; }},
        {"perspective swinging", [] {
             auto* perspective = new KR_PerspectiveFX;
             perspective->motion.value = 3;   // the sine of the clock
             perspective->tiltA.SetValue(100);
             return perspective;
         }},
        {"perspective swinging twice", [] {
             auto* perspective = new KR_PerspectiveFX;
             perspective->motion.value = 5;
             perspective->tiltB.SetValue(100);
             return perspective;
         }},
        {"swirl", [] { return new KR_SarnikVortical; }},
        {"bump", [] {
             auto* bump = new KR_BumpFX;
             bump->animation.value = 2;
             return bump;
         }},
        {"day to night", [] { return new KR_DayToNight; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KR_FX_Constructor> effect(c.make());
        effect->speed.SetValue(kFastest);
        EXPECT_TRUE(AllFinite(SteppedAndSent(*effect)));
    }
}

// A stored angle of whole turns more turns the pattern, the rotation's axis, the swirl and the light of the bump
// exactly as the turn that is left.
TEST(ImageEffectHugeAngles, WholeTurnsMoreSendTheTurnThatIsLeft)
{
    const struct {
        const char* name;
        const char* value;
        std::function<KR_FX_Constructor*(unsigned int)> make;
    } cases[] = {
        {"pattern brush", "coord_transf", [](unsigned int degrees) {
             auto* brush = new KR_PatternBrush;
             brush->pattern.width = 200;
             brush->pattern.height = 100;
             brush->angle.SetValue(degrees);
             return brush;
         }},
        {"rotation axis", "coord_transf", [](unsigned int degrees) {
             auto* rotation = new KR_RotationFX;
             rotation->aspect.SetValue(500);
             rotation->speed.SetValue(200);
             rotation->axisAngle.value = degrees;
             return rotation;
         }},
        {"swirl", "r_matrix2", [](unsigned int degrees) {
             auto* swirl = new KR_SarnikVortical;
             swirl->swirlAngle.value = degrees;
             return swirl;
         }},
        {"bump light", "LightDir", [](unsigned int degrees) {
             auto* bump = new KR_BumpFX;
             bump->elevation.SetValue(degrees);
             bump->azimuth.SetValue(degrees + 20u);
             return bump;
         }},
    };
    for (const auto& c : cases) {
        for (unsigned int rest : {0u, 30u, 90u, 200u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rest));
            std::unique_ptr<KR_FX_Constructor> plain(c.make(rest)), turned(c.make(kManyTurns + rest));
            const std::vector<float> expected = SteppedAndSent(*plain).Floats(c.value);
            ASSERT_FALSE(expected.empty());
            const RecordingParams sent = SteppedAndSent(*turned);
            EXPECT_TRUE(AllFinite(sent));
            EXPECT_TRUE(FloatsNear(sent.Floats(c.value), expected, 1e-5f));
        }
    }
}
