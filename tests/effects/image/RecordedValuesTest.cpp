// What the image effects send their compiled effects, recorded without a device: the clock and periodic values,
// the FX modes' compositions and techniques, and the values of each effect in the edge cases that matter.
#include "ImageEffectTestSupport.h"

#include "effects/image/KR_DirectionBased.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_MoveFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using imagetest::FloatsNear;
using imagetest::RecordingParams;
using imagetest::RecordingRenderer;
using imagetest::Sent;

namespace
{
// Waves that answer as told whether they can draw, recording what they send.
class ProbeWaves : public KR_WavesFX
{
public:
    ProbeWaves() = default;
    // Clone goes through this copy constructor, so a clone carries the same canDraw answer and the
    // same recorder pointer that were set on the description.
    ProbeWaves(const ProbeWaves&) = default;
    KR_FX_Constructor* Clone() const override { return new ProbeWaves(*this); }
    bool CanDraw() const override { return canDraw; }
    // The parameters handed in are ignored and the base draws into recorder instead. The renderer
    // of the tests writes to that same recorder, so techniques and draws land in one list in the
    // order they happen. The pointer is dereferenced unchecked, so it must be set before a draw.
    void Draw(EffectParams&, KR_ABRender& renderer) override { KR_WavesFX::Draw(*recorder, renderer); }

    bool canDraw = true;
    // Not owned, and shared by clones, so it has to outlive the object made from the description.
    RecordingParams* recorder = nullptr;
};

// Light II with the same redirection as the waves probe, except that it reports it can draw in
// every case.
class ProbeLight : public KR_LightFX_II
{
public:
    ProbeLight() = default;
    ProbeLight(const ProbeLight&) = default;
    KR_FX_Constructor* Clone() const override { return new ProbeLight(*this); }
    bool CanDraw() const override { return true; }
    void Draw(EffectParams&, KR_ABRender& renderer) override { KR_LightFX_II::Draw(*recorder, renderer); }

    RecordingParams* recorder = nullptr;
};
}

TEST(ImageEffectClock, StepsClampAndRestartWhenTimeRunsBackwards)
{
    // One object runs through all the rows, so each total builds on the row before. The last row
    // shows that the clock really moved back to 0.3: 0.1 s x 25 brings 7.5 to 10. Had it stayed at
    // 0.6, a time of 0.4 would still count as backwards and add nothing.
    KR_WavesFX waves;   // speed 25
    struct Case {
        float time;
        float total;
    } steps[] = {
        {0.1f, 2.5f},   // 0.1 s x 25
        {0.6f, 7.5f},   // a gap of 0.5 s adds 0.2 s x 25
        {0.3f, 7.5f},   // backwards: no step, the clock goes on from 0.3
        {0.4f, 10.0f},
    };
    for (const Case& c : steps) {
        waves.Step(c.time);
        EXPECT_NEAR(waves.speed.total, c.total, 1e-4f) << "at " << c.time;
    }
    // Both halves of the clock have to be cleared. With only the total at 0 and the last time
    // still 0.4, an effect started again at 0.1 would lose its first step as a backwards one.
    waves.Reset();
    EXPECT_EQ(waves.speed.total, 0.0f);
    EXPECT_EQ(waves.speed.last, 0.0f);
}

TEST(ImageEffectClock, PeriodicValuesByKind)
{
    KR_WavesFX waves;
    // The values for kind 2 fit a negated cosine, -1 at 0 and 1 at pi, and those for kind 3 a
    // sine. The phase counts in hundredths of a full turn: 25 is a quarter turn, which lifts the
    // sine at 0 to 1. Kinds 0, 1, 6 and -1 are asked at 1.0, where a sine would give 0.84, so
    // their 0 is no accident of the chosen time.
    struct Case {
        int kind;
        float total;
        unsigned int phase;
        float value;
    } cases[] = {
        {2, 0.0f, 0, -1.0f},   {2, 3.14159265f, 0, 1.0f}, {0, 1.0f, 0, 0.0f},  {1, 1.0f, 0, 0.0f},
        {6, 1.0f, 0, 0.0f},    {3, 1.5707964f, 0, 1.0f},  {3, 0.0f, 25, 1.0f}, {5, 0.0f, 0, 0.6f},
        {-1, 1.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // The total is set directly rather than through Step, whose limit of 0.2 s a step would
        // get in the way of reaching pi.
        waves.speed.total = c.total;
        waves.phase.SetValue(c.phase);
        EXPECT_NEAR(waves.PeriodicValue(c.kind), c.value, 1e-4f) << "kind " << c.kind << " at " << c.total;
    }
    // Kind 4 is held only to being finite and within 2 of zero; its exact curve is left free to
    // change.
    waves.speed.total = 2.0f;
    const float noise = waves.PeriodicValue(4);
    EXPECT_TRUE(std::isfinite(noise));
    EXPECT_LE(std::fabs(noise), 2.0f);
}

// FX mode 0 draws "Main"; mode 1 composes first and draws "MainFX"; mode 2 draws "MainFX" without composing and
// asks for a fresh target. A layer that cannot draw asks for nothing and draws nothing, whatever its mode.
TEST(ImageEffectModes, ComposeAndTechniqueByMode)
{
    struct Case {
        const char* name;
        int mode;
        bool canDraw;
        int visible;
        int needs;
        bool fresh;
        std::vector<std::string> sequence;
    } cases[] = {
        {"mode 0", 0, true, 1, 0, false, {"technique Main", "draw quad"}},
        {"mode 1", 1, true, 1, 1, false, {"draw compose in place", "technique MainFX", "draw quad"}},
        {"mode 2", 2, true, 1, 1, true, {"technique MainFX", "draw quad"}},
        {"mode 1 hidden", 1, true, 0, 0, false, {"draw compose in place", "technique MainFX", "draw quad"}},
        {"mode 1 without effect", 1, false, 1, 0, false, {}},
        {"mode 2 without effect", 2, false, 1, 0, false, {}},
        {"mode 0 without effect", 0, false, 1, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingParams recorder;
        RecordingRenderer renderer(recorder);
        ProbeWaves description;
        description.fxMode.value = c.mode;
        description.canDraw = c.canDraw;
        description.recorder = &recorder;
        std::unique_ptr<KR_ABObj> object(description.CreateObject());
        // The cast is unchecked: it relies on a waves description creating a KR_BrushObj or a
        // class derived from it.
        auto& brush = static_cast<KR_BrushObj&>(*object);
        brush.SetEnabled(c.visible);
        // Visibility counts here but not in DrawLayer: the hidden mode 1 row asks for no composed
        // picture, yet when told to draw it still composes and draws. Skipping hidden layers is
        // therefore up to the caller.
        EXPECT_EQ(brush.NeedsComposedPicture(), c.needs);
        EXPECT_EQ(brush.NeedsFreshTarget(true), c.fresh);
        // An argument of false gives false in every mode; a fresh target takes both the argument
        // true and a drawable mode 2.
        EXPECT_FALSE(brush.NeedsFreshTarget(false));
        EXPECT_EQ(brush.GetKind(), 4);
        // DrawLayer takes the count by reference and the recording ComposeLayer lowers it, so each
        // case starts with its own 1.
        int count = 1;
        brush.DrawLayer(renderer, count);
        // Sequence leaves out floats and textures, so this compares just the order of composing,
        // technique and draw. In mode 1 the composing has to come first, before the technique is
        // chosen and the quad drawn.
        EXPECT_EQ(recorder.Sequence(), c.sequence);
    }
}

// The light II composes by its blend mode and blends over the picture it copied (not in place).
TEST(ImageEffectModes, LightIIComposesByBlendMode)
{
    struct Case {
        int blend;
        int needs;
        std::vector<std::string> sequence;
    } cases[] = {
        {0, 0, {"technique Blend_Normal", "draw quad"}},
        {1, 1, {"draw compose over", "technique Blend_Screen", "draw quad"}},
        {4, 1, {"draw compose over", "technique Blend_Sum", "draw quad"}},
        {7, 1, {"draw compose over", "draw quad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend);
        RecordingParams recorder;
        RecordingRenderer renderer(recorder);
        ProbeLight description;
        // FX mode 1 stays set in every row, yet the row with blend mode 0 composes nothing. That
        // separates this class from the waves, where mode 1 alone leads to composing. Blend mode 7
        // has no technique: the picture is composed and the quad drawn without a technique being
        // sent.
        description.fxMode.value = 1;
        description.blendMode.value = c.blend;
        description.recorder = &recorder;
        std::unique_ptr<KR_ABObj> object(description.CreateObject());
        EXPECT_EQ(object->NeedsComposedPicture(), c.needs);
        int count = 1;
        object->DrawLayer(renderer, count);
        EXPECT_EQ(recorder.Sequence(), c.sequence);
    }
}

TEST(ImageEffectBase, PictureValuesAndSafeScales)
{
    KR_WavesFX waves;
    IDirect3DBaseTexture9* composed = nullptr;
    RecordingParams sent = Sent(waves);
    // Only x carries the picture's aspect, 800 / 600 = 1.3333. The default scale of 50 counts as 1
    // and leaves both values as they are.
    EXPECT_TRUE(FloatsNear(sent.Floats("Scale"), {800.0f / 600.0f, 1.0f}));
    EXPECT_TRUE(sent.SentTexture("Background", &composed));
    EXPECT_NE(composed, nullptr);
    EXPECT_TRUE(sent.SentTexture("Mask"));

    // Two divisors are 0 at once, the scale and the picture height; the effect is expected to send
    // plain zeros rather than infinities.
    waves.scale.SetValue(0);
    EXPECT_TRUE(FloatsNear(Sent(waves, 800, 0).Floats("Scale"), {0.0f, 0.0f})) << "no division by 0";

    // SetCommonParameters is called directly with a 0 x 0 picture, where the aspect would be 0 /
    // 0, a NaN. The scale is still 0 from the step above.
    RecordingParams common;
    RecordingRenderer renderer(common, 0, 0);
    waves.SetCommonParameters(common, renderer);
    for (float v : common.Floats("Scale"))
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ImageEffectDirection, AnglesTurnCounterClockwiseOnTheScreen)
{
    // The screen's y grows downwards, so a quarter turn counter-clockwise points to y = -1. 450 is
    // a full turn plus 90 and must give the same direction as 90.
    struct Case {
        unsigned int angle;
        float x, y;
    } cases[] = {{0, 1, 0}, {90, 0, -1}, {180, -1, 0}, {450, 0, -1}};
    for (const Case& c : cases) {
        KR_MoveFX move;
        // SetValue alone must bring the direction up to date, since no Step or Draw follows before
        // it is read.
        move.angle.SetValue(c.angle);
        EXPECT_NEAR(move.direction.x, c.x, 1e-5f) << c.angle;
        EXPECT_NEAR(move.direction.y, c.y, 1e-5f) << c.angle;
        std::unique_ptr<KR_FX_Constructor> copy(move.Clone());
        EXPECT_NEAR(static_cast<KR_MoveFX&>(*copy).direction.y, c.y, 1e-5f) << "the copy recomputes it";
    }
}

TEST(ImageEffectWaves, ValuesSent)
{
    KR_WavesFX waves;
    RecordingParams sent = Sent(waves);
    // 0.026 is 0.025 from the default wavelength plus 0.001. The added 0.001 keeps the divisor
    // above 0: a wavelength of 0 further down sends 1 / 0.001 = 1000.
    EXPECT_TRUE(FloatsNear(sent.Floats("frequency"), {1.0f / 0.026f}, 1e-3f));
    EXPECT_TRUE(FloatsNear(sent.Floats("amplitude"), {0.0125f}));
    // The sent direction is the opposite of the one the angle gives: angle 0 is (1, 0) and goes
    // out as (-1, 0), angle 90 is (0, -1) and goes out as (0, 1). direction_n stands at a right
    // angle to it.
    EXPECT_TRUE(FloatsNear(sent.Floats("direction"), {-1.0f, 0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("direction_n"), {0.0f, 1.0f}));

    waves.angle.SetValue(90);
    sent = Sent(waves);
    EXPECT_TRUE(FloatsNear(sent.Floats("direction"), {0.0f, 1.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("direction_n"), {1.0f, 0.0f}));
    // In wave mode 1 direction_n is no longer at a right angle but equals the direction itself.
    waves.waveMode.SetValue(1);
    sent = Sent(waves);
    EXPECT_TRUE(FloatsNear(sent.Floats("direction_n"), sent.Floats("direction")));

    waves.wavelength.SetValue(0);
    // 0.1 s at speed 25 makes a total of 2.5, which is sent multiplied by 0.08 as a time of 0.2.
    waves.Step(0.1f);
    sent = Sent(waves);
    EXPECT_TRUE(FloatsNear(sent.Floats("frequency"), {1000.0f}, 1e-2f));
    EXPECT_TRUE(FloatsNear(sent.Floats("time"), {2.5f * 0.08f}));
    EXPECT_EQ(sent.Sequence(), (std::vector<std::string>{"technique Main", "draw quad"}));
}

TEST(ImageEffectLight, PulseAndColour)
{
    KR_LightFX light;
    EXPECT_TRUE(FloatsNear(Sent(light).Floats("multiplier"), {0.2f}));
    light.pulseMode.value = 1;
    // In pulse mode 1 the light is off until its wave rises strictly above one half. At total 0 it
    // sits exactly at 0.5, so the multiplier is 0.
    EXPECT_TRUE(FloatsNear(Sent(light).Floats("multiplier"), {0.0f})) << "0.5 is not above 0.5";
    // 0.2 x 7.853982 is 1.5708, a quarter turn, where the sine peaks and the multiplier reaches
    // 0.4.
    light.speed.total = 7.853982f;   // sin(0.2 T) = 1
    EXPECT_TRUE(FloatsNear(Sent(light).Floats("multiplier"), {0.4f}));

    KR_LightFX_II second;
    // The lowest byte is red: 0xFF gives 1.0, 0x80 gives 128 / 255 = 0.50196 for green, and blue
    // is 0. The intensity of 50 goes out as the fourth value, 0.5.
    second.colour.value = 0x000080FF;
    second.intensity.SetValue(50);
    RecordingParams sent = Sent(second);
    EXPECT_TRUE(FloatsNear(sent.Floats("BlendColor"), {1.0f, 0.50196f, 0.0f, 0.5f}));
    EXPECT_TRUE(sent.Floats("Scale").empty()) << "the light II sets no scale";
    EXPECT_EQ(sent.Sequence(), (std::vector<std::string>{"technique Blend_Normal", "draw quad"}));
}

TEST(ImageEffectWater, SurfaceFlowAndBumpTurn)
{
    KR_WaterFX water;
    RecordingParams sent = Sent(water);
    EXPECT_TRUE(FloatsNear(sent.Floats("P1"), {-0.998f, -1.0f, -0.998f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("P2"), {1.0f, 1.03266f, 1.0f}, 1e-3f));
    // Water starts with a scale of 30, and 30 / 50 = 0.6 divides both the aspect and the 1.
    EXPECT_TRUE(FloatsNear(sent.Floats("Scale"), {800.0f / 600.0f / 0.6f, 1.0f / 0.6f}));

    water.angle.SetValue(0);
    // A step at time 0 adds nothing to the clock, so the values below depend on the angle alone.
    // Both directions have a negative x, against a flow of angle 0 that points to positive x.
    water.Step(0.0f);
    sent = Sent(water);
    EXPECT_TRUE(FloatsNear(sent.Floats("Direction1"), {-45.4545f, 0.0f}, 1e-3f));
    EXPECT_TRUE(FloatsNear(sent.Floats("Direction2"), {-0.0025f, 0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("BampTrans"), {0.02f, 0.0f, 0.0f, 0.02f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("Color"), {1.0f, 1.0f, 1.0f}));

    // P2's y where it is not finite (A = 0, A = 1, A > 2) is 1; finite values stay.
    struct Case {
        unsigned int value;
        float y;
    } cases[] = {{0, 1.0f}, {10000, 1.0f}, {30000, 1.0f}, {20, 1.03266f}};
    // The surface counts in ten-thousandths: 20 is A = 0.002, 10000 is A = 1 and 30000 is A = 3.
    // All rows use one object, and the last one shows that a finite value returns after the
    // replaced ones.
    for (const Case& c : cases) {
        water.surface.SetValue(c.value);
        EXPECT_TRUE(FloatsNear(Sent(water).Floats("P2"), {1.0f, c.y, 1.0f}, 1e-3f)) << c.value;
    }

    KR_UnderwaterFX under;
    // The picture is twice as wide as high, so the x frequency is twice the y one, 19.8 against
    // 9.9.
    EXPECT_TRUE(FloatsNear(Sent(under, 1600, 800).Floats("frequency"), {2.0f / 0.101f, 1.0f / 0.101f}, 1e-3f));
    EXPECT_TRUE(FloatsNear(Sent(under).Floats("amplitude"), {0.00625f}));
}

TEST(ImageEffectMove, ShiftByKind)
{
    struct Case {
        int kind;
        float x;
    } cases[] = {{0, -0.01f}, {1, 0.01f}, {-2, 0.01f}, {6, -0.005f}, {2, 0.0f}};
    for (const Case& c : cases) {
        // A new effect for each row keeps clock and kind from carrying over. The default direction
        // is horizontal, so y stays 0 throughout, and the kinds differ only in the sign and size
        // of x. Kind -2 moves like kind 1.
        KR_MoveFX move;
        move.motionKind.value = c.kind;
        move.Step(0.0f);
        const std::vector<float> shift = Sent(move).Floats("Direction");
        EXPECT_TRUE(FloatsNear(shift, {c.x, 0.0f})) << "kind " << c.kind;
    }
}

TEST(ImageEffectWaterfall, WaveStatesAndPasses)
{
    KR_WaterfallFX fall;
    fall.layers.value = 4;
    fall.amount.SetValue(250);         // 1.0
    fall.translucency.SetValue(50);    // 0.5
    // Prepare makes the wave states from the layer count, so layers has to be set before it, and
    // it has to run before Step fills the states in.
    fall.Prepare(nullptr);
    fall.Step(0.0f);
    // An assertion that ends the test, because the loop below indexes four waves.
    ASSERT_EQ(fall.waves.size(), 4u);
    const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f};
    // The waves are spread evenly, wave i at i / 4. The translucency rises from 0 at the start to
    // the full 0.5 halfway and falls again: at 0.25 and at 0.75 it is half of 0.5.
    const float translucencies[] = {0.0f, 0.25f, 0.5f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(fall.waves[i].shiftX, -fractions[i], 1e-5f);
        EXPECT_NEAR(fall.waves[i].translucency, translucencies[i], 1e-5f);
    }
    RecordingParams sent = Sent(fall);
    EXPECT_EQ(sent.Sequence(), (std::vector<std::string>{"technique ColorWaves", "draw grid", "draw grid",
                                                          "draw grid", "draw grid"}));

    // Any comparison with the draw above differs only in this value: an amplitude of 10, sent as
    // 0.001, moves the effect from "ColorWaves" to "Noise".
    fall.noiseAmplitude.SetValue(10);
    sent = Sent(fall);
    EXPECT_EQ(sent.Sequence().front(), "technique Noise");
    EXPECT_TRUE(FloatsNear(sent.Floats("noise_amplitude"), {0.001f}));

    // With its default layer count the effect has no waves: the textures are still sent, but no
    // technique is chosen and nothing is drawn.
    KR_WaterfallFX empty;
    empty.Prepare(nullptr);
    sent = Sent(empty);
    EXPECT_TRUE(sent.Sequence().empty());
    EXPECT_TRUE(sent.SentTexture("Mask"));
    EXPECT_TRUE(sent.SentTexture("Background"));

    KR_WaterfallFX many;
    // The count fits an unsigned 32-bit value but not a signed one. Without the cap Prepare would
    // try to make four billion wave states.
    many.layers.value = 4000000000u;
    many.Prepare(nullptr);
    EXPECT_EQ(many.waves.size(), KR_WaterfallFX::kMaxLayers) << "a stored count is capped";
}

TEST(ImageEffectPattern, TilingValues)
{
    KR_PatternBrush brush;
    brush.pattern.width = 200;
    brush.pattern.height = 100;
    RecordingParams sent = Sent(brush);
    // The repeats are picture size over pattern size: 800 / 200 = 4 across and 600 / 100 = 6 down.
    // "scale" is the pattern's own aspect, 200 / 100.
    EXPECT_TRUE(FloatsNear(sent.Floats("coord_transf"), {4.0f, 0.0f, 0.0f, 6.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("scale"), {2.0f, 1.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("mix_color"), {1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(sent.SentTexture("Pattern")) << "no frame texture, none sent";

    brush.flipHorizontal.value = 1;
    brush.offsetX.SetValue(10);
    sent = Sent(brush);
    EXPECT_TRUE(FloatsNear(sent.Floats("coord_transf"), {-4.0f, 0.0f, 0.0f, 6.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("offset"), {-0.1f, 0.0f}));

    brush.size.SetValue(0);
    for (float v : Sent(brush).Floats("coord_transf"))
        EXPECT_TRUE(std::isfinite(v)) << "a size of 0 repeats nothing";

    KR_PatternBrush empty;
    sent = Sent(empty);
    EXPECT_TRUE(FloatsNear(sent.Floats("mix_color"), {1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(sent.Sequence().empty()) << "no pattern: nothing drawn";
    EXPECT_FALSE(empty.CanDraw());
}

// Frames switch on the effect clock among those that have a texture and a delay; without either nothing switches.
TEST(ImageEffectPattern, FramesWrapAtTheFramesThatExist)
{
    struct Case {
        int textures;
        int delays;
        std::vector<std::uint32_t> frames;
    } cases[] = {
        {3, 3, {1, 2, 0, 1}},
        {2, 3, {1, 0, 1, 0}},
        {3, 1, {0, 0, 0, 0}},
        {0, 3, {0, 0, 0, 0}},
        {2, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.textures) + " textures, " + std::to_string(c.delays) + " delays");
        // Each step adds 0.1 s, twice the delay of 0.05, yet the frame moves on by only one. The
        // number of usable frames is the smaller of the two counts: two textures with three delays
        // wrap after frame 1, and three textures with one delay stay at frame 0.
        KR_PatternBrush brush;   // speed 1
        // Resizing adds empty entries, so frames exist to be counted while PatternTexture still
        // has no texture to give.
        brush.pattern.textures.resize(c.textures);
        brush.pattern.delays.assign(c.delays, 0.05f);
        float time = 0.0f;
        for (std::uint32_t frame : c.frames) {
            time += 0.1f;
            brush.Step(time);
            EXPECT_EQ(brush.currentFrame, frame);
            EXPECT_EQ(brush.PatternTexture(), nullptr);
        }
    }
}

TEST(ImageEffectPattern, BackgroundCopyOffset)
{
    KR_BackgroundCopy copy;
    copy.placement.extraA.value = 400;
    copy.horizontalFlag.value = 1;
    // With its flag set an axis sends 1 plus the placement over the picture size: 1 + 400 / 800 =
    // 1.5, and below 1 - 300 / 600 = 0.5. An axis without its flag sends 0. A picture size of 0
    // drops the quotient and leaves 1.
    EXPECT_TRUE(FloatsNear(Sent(copy).Floats("offset"), {1.5f, 0.0f}));
    copy.verticalFlag.value = 1;
    copy.placement.extraB.value = -300;
    EXPECT_TRUE(FloatsNear(Sent(copy).Floats("offset"), {1.5f, 0.5f}));
    EXPECT_TRUE(FloatsNear(Sent(copy, 0, 0).Floats("offset"), {1.0f, 1.0f})) << "no picture size";
}

TEST(ImageEffectCentral, ExpandAmplitudeByMotion)
{
    // The second amplitude of 20 counts as 0.1. Motions 1 and 2 send it in y and nothing in x,
    // while motion 7 sends 0.075 in x, half the difference between 0.25 and 0.1.
    struct Case {
        int motion;
        unsigned int b;
        float x, y;
    } cases[] = {{0, 0, 0.25f, 0.0f}, {1, 20, 0.0f, 0.1f}, {7, 20, 0.075f, 0.0f}, {2, 20, 0.0f, 0.1f}};
    for (const Case& c : cases) {
        KR_ExpandFX expand;
        expand.motion.value = c.motion;
        expand.amplitudeB.SetValue(c.b);
        expand.Step(0.0f);
        EXPECT_TRUE(FloatsNear(Sent(expand).Floats("amplitude"), {c.x, c.y})) << "motion " << c.motion;
    }
}

TEST(ImageEffectCentral, RotationWithTheDefaultAspectStaysFinite)
{
    KR_RotationFX rotation;   // aspect 0, speed 0.005
    // 200 x 0.005 makes one radian a second, and 0.2 s is the longest step the clock takes whole,
    // so the angle is 0.2.
    rotation.speed.SetValue(200);
    rotation.Step(0.2f);
    const float t = 0.2f;
    // The second value is the sine times the aspect and the third the sine divided by it. An
    // aspect of 0 makes the second 0 and must not divide the third, which stays a plain -sin.
    EXPECT_TRUE(FloatsNear(Sent(rotation).Floats("coord_transf"), {std::cos(t), 0.0f, -std::sin(t), std::cos(t)}));
    rotation.reverse.value = 1;
    // The same time again adds nothing to the clock: the angle stays 0.2 and only the sign of the
    // sine changes.
    rotation.Step(0.2f);
    EXPECT_TRUE(FloatsNear(Sent(rotation).Floats("coord_transf"), {std::cos(t), 0.0f, std::sin(t), std::cos(t)}));
    rotation.aspect.SetValue(500);   // 0.5
    rotation.reverse.value = 0;
    rotation.Step(0.2f);
    EXPECT_TRUE(FloatsNear(Sent(rotation).Floats("coord_transf"),
                           {std::cos(t), 0.5f * std::sin(t), -std::sin(t) / 0.5f, std::cos(t)}));
    EXPECT_TRUE(FloatsNear(Sent(rotation).Floats("mix_color"), {1.0f, 1.0f, 1.0f, 1.0f}));

    KR_RadialWaveFX wave;
    RecordingParams sent = Sent(wave);
    // Here the aspect sits in y, 600 / 800 = 0.75.
    EXPECT_TRUE(FloatsNear(sent.Floats("bg_scale_factor"), {1.0f, 0.75f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("frequency"), {1.0f / 0.006f}, 1e-2f));

    KR_BendFX bend;
    bend.angleA.SetValue(100);
    bend.Step(0.0f);
    sent = Sent(bend);
    EXPECT_TRUE(FloatsNear(sent.Floats("Angle"), {-0.2f}));
    // The technique is set twice before the single grid draw, and both calls belong to the
    // expected order.
    EXPECT_EQ(sent.Sequence(), (std::vector<std::string>{"technique Main", "technique Main", "draw grid"}));
}
