// Fire, clouds, perspective, stretch, day to night, heat, bump, the Sarnik ripples and the flame light without a
// device: the values each sends in the cases that matter, and their records with the older versions' conversions.
#include "ImageEffectTestSupport.h"

#include "support/RecordRoundTrip.h"

#include "archive/document/DesignFrame.h"
#include "archive/IOF_Readers.h"
#include "effects/image/KR_CloudFX.h"
#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/lights/KR_FlameLight.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "timing/ZEL_Timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using imagetest::FloatsNear;
using imagetest::RecordingParams;
using imagetest::RecordingRenderer;
using imagetest::Sent;

namespace
{
constexpr float kPi = 3.14159265f;

// Writes the visibility directly into the timing's current entry, so the next Sent() on the same
// effect works with it. The timing must have a current entry, because the pointer is used
// unchecked.
void SetVisibility(KR_FX_Constructor& effect, float visibility)
{
    effect.timing.Current()->visibility = visibility;
}

// The design size of the current document for one test (0 x 0 without a document).
class DesignSize
{
public:
    // The whole frame is copied in the initialiser list, before the body overwrites the two sizes.
    // GetDesignFrame() hands out the shared frame itself, so the change is seen by all code that
    // asks for it until the destructor runs.
    DesignSize(int width, int height) : m_saved(GetDesignFrame())
    {
        GetDesignFrame().designWidth = width;
        GetDesignFrame().designHeight = height;
    }
    // Puts the saved frame back on scope exit, including the early return of a failed ASSERT.
    // Later tests rely on this, as some of them expect the 0 x 0 size.
    ~DesignSize() { GetDesignFrame() = m_saved; }

private:
    DesignFrame m_saved;
};

// A render context of an 800 x 600 picture, current for one test.
class PictureContext
{
public:
    // The slot is allocated first and the size filled in before the context becomes current, so
    // code that asks for the current context finds it complete.
    PictureContext()
    {
        AllocateRenderContextSlot();
        context.pictureWidth = 800;
        context.pictureHeight = 600;
        SetCurrentRenderContext(&context);
    }
    // The context is a member and dies with this object, so the current pointer has to be cleared
    // here or it would dangle for the next test.
    ~PictureContext() { SetCurrentRenderContext(nullptr); }

    RenderContext context;
};

// True only for a non-empty list of finite numbers. A parameter that was never sent gives an empty
// list and so fails the check, instead of passing because there was nothing to look at.
bool AllFinite(const std::vector<float>& values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return !values.empty();
}

using RegionEffectRecords = imagetest::EffectRecords;
}

TEST(FireValues, VisibilityColoursAndScrolls)
{
    KR_FireFX fire;
    fire.speed.total = 2.0f;
    SetVisibility(fire, 0.5f);
    RecordingParams sent = Sent(fire);
    // 0.3 is the brightness a new fire starts with, and 0.25 is the visibility 0.5 squared, so the
    // expected value is 0.075.
    EXPECT_TRUE(FloatsNear(sent.Floats("Brightness"), {0.3f * 0.25f}));
    // The density is shifted up by 1, scaled by the visibility and shifted back. The default 0 at
    // visibility 0.5 gives 0.5 * 1 - 1 = -0.5, and visibility 0 gives -1 whatever the density is.
    EXPECT_TRUE(FloatsNear(sent.Floats("Density"), {0.5f * (0.0f + 1.0f) - 1.0f}));
    // The default colours are 0x00FFFF and 0x0000FF with red in the low byte, that is (1, 1, 0)
    // and (1, 0, 0). The numbers fit the second colour as K1 and the first minus the second, (0,
    // 1, 0), as K2.
    EXPECT_TRUE(FloatsNear(sent.Floats("ColorK1"), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("ColorK2"), {0.0f, 1.0f, 0.0f}));
    // The three scrolls run at different rates from one running total: 2.0 times 1.3, 2.1 and 2.3
    // gives 2.6, 4.2 and 4.6, on the second axis only.
    EXPECT_TRUE(FloatsNear(sent.Floats("c11"), {0.0f, 2.6f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("c12"), {0.0f, 4.2f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("c13"), {0.0f, 4.6f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("bg_scale_factor"), {0.0f, 0.0f})) << "no design size: no division by 0";
    EXPECT_EQ(sent.Sequence(), (std::vector<std::string>{"technique Main", "draw grid"}));

    SetVisibility(fire, 0.0f);
    EXPECT_TRUE(FloatsNear(Sent(fire).Floats("Density"), {-1.0f})) << "an invisible layer's fire is gone";
    {
        // The inner scope ends the design size right after this check, so the rest of the test
        // runs without one again.
        const DesignSize design(800, 400);
        EXPECT_TRUE(FloatsNear(Sent(fire).Floats("bg_scale_factor"), {1.0f / 800.0f, 1.0f / 400.0f}));
    }

    // The flame light's entry point sets only the matrices, pictures and scrolls.
    RecordingParams asEffect;
    // The renderer writes into the recorder given to it. Passing the same recorder to AsEffect
    // puts values and draw calls into one sequence, so their order can be compared.
    RecordingRenderer renderer(asEffect);
    KR_SimpleMesh<DX_V::PT> quad;
    fire.AsEffect(asEffect, renderer, quad);
    EXPECT_EQ(asEffect.Sequence(), (std::vector<std::string>{"technique AsEffect", "draw quad"}));
    // An empty list means that the value was never sent, which differs from sending zeros.
    EXPECT_TRUE(asEffect.Floats("Brightness").empty());
    EXPECT_TRUE(asEffect.Floats("ColorK1").empty());
    EXPECT_FALSE(asEffect.SentTexture("Background"));
    EXPECT_TRUE(asEffect.SentTexture("Pattern"));

    // The repeat is 100 divided by the width in percent: 200 gives 0.5 and 50 gives 2. A width of
    // 0 cannot be divided by and falls back to 1.
    struct Case {
        unsigned int width;
        float repeat;
    } widths[] = {{100, 1.0f}, {200, 0.5f}, {50, 2.0f}, {0, 1.0f}};
    for (const Case& c : widths) {
        fire.patternWidth.SetValue(c.width);
        EXPECT_FLOAT_EQ(fire.PatternRepeat(), c.repeat) << c.width;
    }
}

TEST(CloudValues, DefaultsFlipAndVelocity)
{
    KR_CloudFX clouds;
    RecordingParams sent = Sent(clouds);
    EXPECT_TRUE(FloatsNear(sent.Floats("Threshold"), {1.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("Density"), {0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("PX_Transform"), {0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("PY_TransformH"), {1.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("PY_TransformZ"), {0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("tex_shift"), {1.0f, 1.0f, 0.0f, 0.0f}));
    // Both parts are divided by 0.4 and the first is also multiplied by the picture's aspect. For
    // 800 x 600 that is 1.3333 / 0.4 = 3.3333 and 1 / 0.4 = 2.5.
    EXPECT_TRUE(FloatsNear(sent.Floats("Scale"), {800.0f / 600.0f / 0.4f, 1.0f / 0.4f}));

    // The flip shows in the second and fourth numbers, -1 and 1. Taken as scale and offset they
    // mirror a coordinate inside 0..1: 0.25 becomes -0.25 + 1 = 0.75.
    clouds.noise.flip.value = 1;
    clouds.noise.c.SetValue(50);
    EXPECT_TRUE(FloatsNear(Sent(clouds).Floats("tex_shift"), {1.0f, -1.0f, -0.5f, 1.0f}));

    // The velocity is the running total times (-cos, sin) of the angle: a total of 3 gives (-3, 0)
    // at 0 degrees and (0, 3) at 90. It points against the stored direction, whose y is -1 at 90
    // degrees.
    struct Case {
        unsigned int angle;
        float x, y;
    } cases[] = {{0, -3.0f, 0.0f}, {90, 0.0f, 3.0f}};
    for (const Case& c : cases) {
        clouds.angle.SetValue(c.angle);
        clouds.speed.total = 3.0f;
        EXPECT_TRUE(FloatsNear(Sent(clouds).Floats("Velocity"), {c.x, c.y})) << c.angle;
    }

    // Both possible divisors, the scale and the picture height, are 0 at the same time here. The
    // test asks only for finite numbers, not for particular ones.
    clouds.scale.SetValue(0);
    EXPECT_TRUE(AllFinite(Sent(clouds, 800, 0).Floats("Scale"))) << "a scale or picture height of 0";

    const DesignSize design(800, 600);
    // The corners run down the left side and then down the right: 1 is bottom left, 2 top right
    // and 3 bottom right. Corner 0 keeps its default.
    clouds.region.corners[1].value = D3DXVECTOR3(0, 600, 0);
    clouds.region.corners[2].value = D3DXVECTOR3(800, 0, 0);
    clouds.region.corners[3].value = D3DXVECTOR3(800, 600, 0);
    // BuildQuad has to follow the corner changes, as the mask shift is read after it. A region as
    // large as the 800 x 600 design gives scale 1 and offset 0 on both axes.
    clouds.BuildQuad();
    EXPECT_TRUE(FloatsNear(Sent(clouds).Floats("mask_tex_shift"), {1.0f, 0.0f, 1.0f, 0.0f}));
}

// Effects that cannot draw (no effect, or no picture where they draw one) ask for nothing and draw nothing.
TEST(RegionEffectValues, WithoutEffectOrPictureNothingIsAskedOrDrawn)
{
    // The list owns the effects through their base class. None of them has been given a loaded
    // effect or picture, which is the state under test.
    std::vector<std::unique_ptr<KR_FX_Constructor>> effects;
    effects.emplace_back(new KR_FireFX);
    effects.emplace_back(new KR_CloudFX);
    effects.emplace_back(new KR_HeatDistortion);
    effects.emplace_back(new KR_BumpFX);
    effects.emplace_back(new KR_StretchFX);
    effects.emplace_back(new KR_SarnikRadial);
    for (auto& effect : effects) {
        effect->fxMode.value = 1;
        // The object made by CreateObject belongs to the caller, so it is held in a unique_ptr and
        // freed at the end of each round.
        std::unique_ptr<KR_ABObj> object(effect->CreateObject());
        EXPECT_EQ(object->NeedsComposedPicture(), 0);
        EXPECT_FALSE(object->NeedsFreshTarget(true));
        RecordingParams recorder;
        RecordingRenderer renderer(recorder);
        int count = 1;
        object->DrawLayer(renderer, count);
        // The recorder notes values as well as draws, so an empty list also proves that no
        // parameter was sent before the effect gave up.
        EXPECT_TRUE(recorder.calls.empty());
    }
}

// The fire and the clouds blend over the target and never read the picture composed so far: in no FX mode do they
// compose (which would clear the target) or ask for a fresh target.
TEST(RegionEffectValues, FireAndCloudsNeverCompose)
{
    for (int mode : {0, 1, 2}) {
        std::unique_ptr<KR_FX_Constructor> effects[] = {std::make_unique<KR_FireFX>(), std::make_unique<KR_CloudFX>()};
        for (auto& effect : effects) {
            // The mode is set before Clone(), because the questions below go to an object built
            // around the copy and not to this effect.
            effect->fxMode.value = mode;
            EXPECT_FALSE(effect->ReadsComposedPicture());
            KR_BrushObj object(effect->Clone());
            EXPECT_EQ(object.NeedsComposedPicture(), 0) << mode;
            EXPECT_FALSE(object.NeedsFreshTarget(true)) << mode;
        }
    }
}

TEST(LineEffectValues, TiltsAndStretch)
{
    KR_PerspectiveFX perspective;
    RecordingParams sent = Sent(perspective);
    EXPECT_TRUE(FloatsNear(sent.Floats("amplitude"), {0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("p_amplitude"), {0.0f}));
    // The whole sequence is compared, so the technique chosen twice before the single grid draw is
    // part of the expectation. Choosing it once would fail.
    EXPECT_EQ(sent.Sequence(), (std::vector<std::string>{"technique Main", "technique Main", "draw grid"}));

    // With an angle of 1 radian, the tilt 0.2 gives (0.5403 - 1) * 0.2 = -0.0919, and the depth 30
    // gives 0.8415 * 60 = 50.49. The second number is large for a float, hence its wider tolerance
    // of 1e-3.
    perspective.tiltA.SetValue(100);   // 0.2
    perspective.depth.SetValue(3);     // 30
    sent = Sent(perspective);
    EXPECT_TRUE(FloatsNear(sent.Floats("amplitude"), {(std::cos(1.0f) - 1.0f) * 0.2f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("p_amplitude"), {std::sin(1.0f) * 30.0f * 2.0f}, 1e-3f));

    // The amplitudes 50 and 30 stand for 0.5 and 0.3. Motion 0 starts at the negative second one,
    // motion 1 at the first, and motion 7 at 0.1, midway between -0.3 and 0.5. The visibility then
    // halves each: -0.15, 0.25 and 0.05.
    struct Case {
        int motion;
        float value;
    } cases[] = {{0, -0.3f}, {1, 0.5f}, {7, 0.1f}};
    for (const Case& c : cases) {
        KR_StretchFX stretch;
        stretch.motion.value = c.motion;
        stretch.amplitudeA.SetValue(50);
        stretch.amplitudeB.SetValue(30);
        SetVisibility(stretch, 0.5f);
        // The step at time 0 comes after the motion, amplitudes and visibility are set, so the
        // value sent is the one at the start of the motion.
        stretch.Step(0.0f);
        EXPECT_TRUE(FloatsNear(Sent(stretch).Floats("amplitude"), {c.value * 0.5f})) << "motion " << c.motion;
    }
}

// The lines through the centre in texture space of the picture, and what the line base sends.
TEST(LineEffectValues, LinesThroughTheCentre)
{
    // The context must exist before UpdateLines, which turns the centre from pixels into texture
    // space: 400 / 800 = 0.5 and 150 / 600 = 0.25.
    const PictureContext picture;
    KR_StretchFX stretch;
    stretch.centre.value = D3DXVECTOR3(400, 150, 0);
    // Each line is stored as the factors of a*x + b*y + c = 0. The centre (0.5, 0.25) satisfies
    // both: 0.25 - 0.25 = 0 for ln and 0.5 - 0.5 = 0 for lt. The lines have to be updated again
    // after every change of the centre.
    stretch.UpdateLines();
    EXPECT_NEAR(stretch.ln.x, 0.0f, 1e-5f);
    EXPECT_NEAR(stretch.ln.y, 1.0f, 1e-5f);
    EXPECT_NEAR(stretch.ln.z, -0.25f, 1e-5f);
    EXPECT_NEAR(stretch.lt.x, 1.0f, 1e-5f);
    EXPECT_NEAR(stretch.lt.z, -0.5f, 1e-5f);
    RecordingParams sent = Sent(stretch);
    EXPECT_TRUE(FloatsNear(sent.Floats("Center"), {0.5f, 0.25f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("Ln"), {0.0f, 1.0f, -0.25f}));

    stretch.centre.value = D3DXVECTOR3(0, 0, 0);
    stretch.UpdateLines();
    EXPECT_NEAR(stretch.ln.z, 0.0f, 1e-6f) << "a line through the origin";
}

TEST(RelightValues, DayToNightHeatAndBump)
{
    // The fade follows a quarter sine wave, sin(visibility * pi / 2). It meets 0 and 1 at the ends
    // but is already 0.7071 at half visibility.
    struct Case {
        float visibility, fade;
    } fades[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, std::sin(kPi / 4.0f)}};
    for (const Case& c : fades) {
        KR_DayToNight night;
        SetVisibility(night, c.visibility);
        EXPECT_TRUE(FloatsNear(Sent(night).Floats("Fade"), {c.fade})) << c.visibility;
    }
    KR_DayToNight night;
    // Red sits in the low byte, so 0x0000FF is sent as pure red, with a fourth component of 1.
    night.multiplyColour.value = 0x0000FF;
    EXPECT_TRUE(FloatsNear(Sent(night).Floats("mul_color"), {1.0f, 0.0f, 0.0f, 1.0f}));

    KR_HeatDistortion heat;
    RecordingParams sent = Sent(heat);
    EXPECT_TRUE(FloatsNear(sent.Floats("stenght"), {0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("bump_scale"), {1.0f, 0.75f}));
    EXPECT_TRUE(AllFinite(Sent(heat, 0, 0).Floats("bump_scale"))) << "a picture without width";
    // Step takes the running time, not the time since the last step. Ending at 0.3 gives 0.3 *
    // 0.001 = 0.0003, whereas adding the two arguments would give 0.0004. The tolerance is
    // tightened to 1e-6 to tell such small values apart.
    heat.Step(0.1f);
    heat.Step(0.3f);
    EXPECT_TRUE(FloatsNear(Sent(heat).Floats("Offset"), {0.0003f, -0.0003f}, 1e-6f)) << "0.3 s at 0.001";

    KR_BumpFX bump;
    bump.animation.value = 0;
    bump.strengthMode.value = 0;
    SetVisibility(bump, 0.5f);
    sent = Sent(bump);
    // 0.7071 is both the sine and the cosine of 45 degrees, so the direction has length 1. The
    // ambient light below is 1 plus the same number.
    EXPECT_TRUE(FloatsNear(sent.Floats("LightDir"), {-0.7071f, 0.0f, -0.7071f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("AmbientLight"), {1.7071f}));
    // Strength mode 0 multiplies the visibility into the strength, 10 * 0.5 = 5, and sends 0
    // beside it. Mode 1 leaves the 10 alone and sends the visibility 0.5 as the second number.
    EXPECT_TRUE(FloatsNear(sent.Floats("Animator"), {5.0f, 0.0f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("BumpStep"), {0.0f, 0.0f})) << "frames without a picture";
    EXPECT_FALSE(sent.SentTexture("Bumpmap1"));
    bump.strengthMode.value = 1;
    EXPECT_TRUE(FloatsNear(Sent(bump).Floats("Animator"), {10.0f, 0.5f}));

    const DesignSize design(800, 600);
    bump.region.corners[1].value = D3DXVECTOR3(0, 600, 0);
    bump.region.corners[2].value = D3DXVECTOR3(800, 0, 0);
    bump.region.corners[3].value = D3DXVECTOR3(800, 600, 0);
    // Prepare recalculates the texture scale from the region and the design size, so it is called
    // again after each change of the corners. A region covering the whole design gives offset 0
    // and scale 1.
    bump.Prepare(nullptr);
    EXPECT_TRUE(FloatsNear(Sent(bump).Floats("BumpTexScale"), {0.0f, 0.0f, 1.0f, 1.0f}));
    bump.region.corners[2].value = D3DXVECTOR3(0, 0, 0);   // no width
    bump.Prepare(nullptr);
    EXPECT_TRUE(AllFinite(Sent(bump).Floats("BumpTexScale")));
}

TEST(SarnikValues, ShiftWrapsAndTheSwirlTurns)
{
    // The shift is the fraction of total / (2 * pi). 2.5 * pi is 1.25 turns and leaves 0.25; three
    // full turns plus 0.001 leave 0.001 / 6.2832 = 0.000159, so the wrap restarts just above 0
    // rather than near 1.
    struct Case {
        float total, shift;
    } cases[] = {{0.0f, 0.0f}, {kPi, 0.5f}, {2.5f * kPi, 0.25f}, {6.0f * kPi + 0.001f, 0.000159f}};
    for (const Case& c : cases) {
        KR_SarnikLinear linear;
        linear.speed.total = c.total;
        EXPECT_TRUE(FloatsNear(Sent(linear).Floats("Shift"), {c.shift}, 1e-4f)) << c.total;
    }
    KR_SarnikLinear linear;
    linear.amount.SetValue(100);   // 0.2
    linear.angle.SetValue(90);
    // The direction is (cos, -sin) of the angle times the amount, so 90 degrees with 0.2 points
    // along negative y.
    EXPECT_TRUE(FloatsNear(Sent(linear).Floats("Direction"), {0.0f, -0.2f}));

    KR_SarnikVortical vortex;
    vortex.swirlAngle.value = 90;
    vortex.amplitude.SetValue(20);
    vortex.reverse.value = 2;
    RecordingParams sent = Sent(vortex);
    const std::vector<float> turn = sent.Floats("r_matrix2");
    // Checked with ASSERT because the elements are indexed next, and a missing matrix would be
    // read out of bounds.
    ASSERT_EQ(turn.size(), 16u);
    // Elements 0, 1 and 4 hold cos, sin and -sin of the swirl angle, which at 90 degrees are 0, 1
    // and -1. The third matrix turns the opposite way, so its element 1 is -1.
    EXPECT_NEAR(turn[0], 0.0f, 1e-5f);
    EXPECT_NEAR(turn[1], 1.0f, 1e-5f);
    EXPECT_NEAR(turn[4], -1.0f, 1e-5f);
    EXPECT_NEAR(sent.Floats("r_matrix3")[1], -1.0f, 1e-5f);
    EXPECT_TRUE(FloatsNear(sent.Floats("Amplitude"), {0.1f})) << "reverse 2 leaves it positive";
    // Only the sign depends on the reverse setting: the amplitude 20 stands for 0.1, and 1 negates
    // it while 2 does not.
    vortex.reverse.value = 1;
    EXPECT_TRUE(FloatsNear(Sent(vortex).Floats("Amplitude"), {-0.1f}));

    // The axis picks which component gets the amplitude and the other stays 0: the default axis
    // fills the second, axis 1 the first.
    KR_SarnikRadial radial;
    radial.amplitude.SetValue(20);
    EXPECT_TRUE(FloatsNear(Sent(radial).Floats("Amplitude"), {0.0f, 0.1f}));
    radial.axis.value = 1;
    EXPECT_TRUE(FloatsNear(Sent(radial).Floats("Amplitude"), {0.1f, 0.0f}));
}

TEST(FlameLightValues, HeatPassAndSwitches)
{
    KR_FlameLight light;
    EXPECT_TRUE(light.NeedsOffscreen());
    light.heatOn.value = 2;
    EXPECT_FALSE(light.NeedsOffscreen()) << "only heat 1 composes";
    light.heatOn.value = 0;
    EXPECT_FALSE(light.NeedsOffscreen());
    EXPECT_EQ(light.fire->patternImage.key, KR_FileLink3(7, L"common_res.dll").key);
    EXPECT_EQ(light.fire->effectLink.key, KR_FileLink3(92, L"common_res.dll").key);

    FlameHeatPass& heat = light.heat;
    heat.SetPictureSize(800, 600);
    // Advance receives the clock time, from 0.1 up to 1.0, and not ten separate durations. One
    // second at 0.05 gives 0.05; summing the arguments would count 5.5 seconds and give 0.275.
    for (int i = 1; i <= 10; ++i)
        heat.heatSpeed.Advance(0.1f * static_cast<float>(i));
    RecordingParams sent;
    heat.SendValues(sent);
    EXPECT_TRUE(FloatsNear(sent.Floats("Offset"), {0.05f, -0.05f})) << "0.05 a second";
    // The second scale is the first times height over width, 0.208 * 0.75 = 0.156, using the size
    // passed to SetPictureSize above.
    EXPECT_TRUE(FloatsNear(sent.Floats("bump_scale"), {0.208f, 0.208f * 0.75f}));
    EXPECT_TRUE(FloatsNear(sent.Floats("stenght"), {0.0025f}));
    heat.SetPictureSize(0, 0);
    EXPECT_FLOAT_EQ(heat.aspect, 1.0f) << "a picture without width";
}

// Values are changed before saving and compared after reading, so a reader that merely left its
// defaults would be noticed. The ASSERT after each read guards the pointer, as a failed read must
// not be dereferenced.
TEST_F(RegionEffectRecords, EveryClassReadsBack)
{
    KR_FireFX fire;
    fire.colourA.value = 0x112233;
    fire.patternWidth.SetValue(200);
    fire.noiseImage.key = ResourceKey(L"C:\\noise.png", 3);
    auto fireBack = testsupport::ReadBack<KR_FireFX>(fire);
    ASSERT_TRUE(fireBack);
    EXPECT_EQ(fireBack->colourA.value, 0x112233u);
    EXPECT_EQ(fireBack->patternWidth.value, 200u);
    EXPECT_EQ(fireBack->noiseImage.key, fire.noiseImage.key);

    KR_CloudFX clouds;
    clouds.noise.flip.value = 1;
    clouds.noise.sixth.SetValue(7);
    clouds.threshold.SetValue(20);
    clouds.angle.SetValue(90);
    auto cloudsBack = testsupport::ReadBack<KR_CloudFX>(clouds);
    ASSERT_TRUE(cloudsBack);
    EXPECT_EQ(cloudsBack->noise.flip.value, 1);
    EXPECT_EQ(cloudsBack->noise.sixth.value, 7u);
    EXPECT_EQ(cloudsBack->threshold.value, 20u);
    // The direction is never set here, only the angle. The check shows that reading also brings
    // the values derived from the angle up to date, as it does for the colour's green and the
    // elevation's radians further down.
    EXPECT_NEAR(cloudsBack->direction.y, -1.0f, 1e-5f);

    KR_PerspectiveFX perspective;
    perspective.tiltB.SetValue(9);
    perspective.lineDirection.SetValue(30);
    auto perspectiveBack = testsupport::ReadBack<KR_PerspectiveFX>(perspective);
    ASSERT_TRUE(perspectiveBack);
    EXPECT_EQ(perspectiveBack->tiltB.value, 9u);
    EXPECT_EQ(perspectiveBack->lineDirection.value, 30u);

    KR_StretchFX stretch;
    stretch.motion.value = 4;
    stretch.amplitudeB.SetValue(8);
    auto stretchBack = testsupport::ReadBack<KR_StretchFX>(stretch);
    ASSERT_TRUE(stretchBack);
    EXPECT_EQ(stretchBack->motion.value, 4);
    EXPECT_EQ(stretchBack->amplitudeB.value, 8u);

    KR_DayToNight night;
    night.softLightColour.Set(120, 50, 80);
    night.desaturation.SetValue(30);
    auto nightBack = testsupport::ReadBack<KR_DayToNight>(night);
    ASSERT_TRUE(nightBack);
    EXPECT_EQ(nightBack->softLightColour.hue.value, 120u);
    EXPECT_FLOAT_EQ(nightBack->softLightColour.green, night.softLightColour.green);
    EXPECT_EQ(nightBack->desaturation.value, 30u);

    KR_HeatDistortion heat;
    heat.strength.SetValue(12);
    auto heatBack = testsupport::ReadBack<KR_HeatDistortion>(heat);
    ASSERT_TRUE(heatBack);
    EXPECT_EQ(heatBack->strength.value, 12u);

    KR_BumpFX bump;
    bump.elevation.SetValue(30);
    bump.bumpImage.key = ResourceKey(L"C:\\bump.png", 5);
    auto bumpBack = testsupport::ReadBack<KR_BumpFX>(bump);
    ASSERT_TRUE(bumpBack);
    EXPECT_EQ(bumpBack->elevation.value, 30u);
    EXPECT_FLOAT_EQ(bumpBack->elevation.radians, bump.elevation.radians);
    EXPECT_EQ(bumpBack->bumpImage.key, bump.bumpImage.key);

    KR_SarnikVortical vortex;
    vortex.swirlAngle.value = 45;
    auto vortexBack = testsupport::ReadBack<KR_SarnikVortical>(vortex);
    ASSERT_TRUE(vortexBack);
    EXPECT_EQ(vortexBack->swirlAngle.value, 45u);
    KR_SarnikLinear linear;
    linear.amount.SetValue(3);
    auto linearBack = testsupport::ReadBack<KR_SarnikLinear>(linear);
    ASSERT_TRUE(linearBack);
    EXPECT_EQ(linearBack->amount.value, 3u);
    KR_SarnikRadial radial;
    radial.axis.value = 1;
    auto radialBack = testsupport::ReadBack<KR_SarnikRadial>(radial);
    ASSERT_TRUE(radialBack);
    EXPECT_EQ(radialBack->axis.value, 1);
}

// Version 1 keeps every own default; version 2 starts with the region and has the option value after the links.
TEST_F(RegionEffectRecords, OlderFireRecords)
{
    // The saved values differ from the defaults on purpose. The version 1 block below has a header
    // and no fields, so none of them may show up in the fire's own settings.
    KR_FireFX saved;
    saved.colourA.value = 0x010203;
    saved.density.SetValue(150);
    saved.optionValue.value = 4;
    // The older record is the block written by the lambda, followed by the saved object's own
    // record from the named base class on.
    auto first = testsupport::ReadBack<KR_FireFX>(imagetest::OlderRecord(
        saved, L"KR_FX_Constructor", [](KR_IOF_Archive& a) { a.WriteBlockHeader(L"KR_FireFX", 1); }));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->colourA.value, 0x00FFFFu);
    EXPECT_EQ(first->colourB.value, 0x0000FFu);
    EXPECT_FLOAT_EQ(first->density.cached, 0.0f);
    EXPECT_FLOAT_EQ(first->brightness.cached, 0.3f);
    EXPECT_FLOAT_EQ(first->patternWidth.cached, 1.0f);

    auto second =
        testsupport::ReadBack<KR_FireFX>(imagetest::OlderRecord(saved, L"KR_FX_Constructor", [](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_FireFX", 2);
            // Twelve floats make the region: four corners with three coordinates each. They must
            // come first, or every later field would be read from the wrong place.
            for (int i = 0; i < 12; ++i)
                a->WriteFloat(static_cast<float>(i + 1));
            a->WriteInt(0x0A0B0C);
            a->WriteInt(0x00FF00);
            a->WriteInt(0);
            WriteFileLink(a, KR_FileLink3(93, L"common_res.dll"));
            WriteFileLink(a, KR_FileLink3(8, L"common_res.dll"));
            // This 9 is the option value inside the old block. It does not survive, because the
            // base record read afterwards brings the saved 4.
            a->WriteInt(9);
            a->WriteUInt(120);
            a->WriteUInt(30);
            a->WriteUInt(100);
        }));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->colourA.value, 0x0A0B0Cu);
    EXPECT_EQ(second->density.value, 120u);
    EXPECT_EQ(second->brightness.value, 30u);
    // The base record read after it holds the saved region and option value again.
    EXPECT_EQ(second->optionValue.value, 4);
}

// Version 1 perspective: old motion 0 keeps tilt A only, 1 moves it to tilt B; both become a sine. Radial version 1
// has no axis.
TEST_F(RegionEffectRecords, OlderLineAndSarnikRecords)
{
    // The single old tilt of 150 goes to A, to B or to both, depending on the old motion 0, 1 or
    // 2. All three end with motion 3.
    struct Case {
        int oldMotion;
        unsigned int a, b;
    } cases[] = {{0, 150, 0}, {1, 0, 150}, {2, 150, 150}};
    for (const Case& c : cases) {
        KR_PerspectiveFX saved;
        auto read = testsupport::ReadBack<KR_PerspectiveFX>(
            imagetest::OlderRecord(saved, L"KR_LineBased", [&](KR_IOF_Archive& a) {
                a.WriteBlockHeader(L"KR_PerspectiveFX", 1);
                a->WriteUInt(150);
                a->WriteUInt(4);
                a->WriteInt(c.oldMotion);
            }));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->tiltA.value, c.a) << c.oldMotion;
        EXPECT_EQ(read->tiltB.value, c.b) << c.oldMotion;
        EXPECT_EQ(read->motion.value, 3);
        EXPECT_EQ(read->depth.value, 4u);
    }
    // Version 2 also has one tilt, but its motion number is kept as it is: 5 stays 5, with no
    // conversion to a sine, and tilt B stays 0.
    KR_PerspectiveFX saved;
    auto second =
        testsupport::ReadBack<KR_PerspectiveFX>(imagetest::OlderRecord(saved, L"KR_LineBased", [](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_PerspectiveFX", 2);
            a->WriteUInt(10);
            a->WriteUInt(4);
            a->WriteInt(5);
        }));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->motion.value, 5);
    EXPECT_EQ(second->tiltB.value, 0u);

    KR_SarnikRadial radial;
    // The saved axis is 1, yet the record has no place for it, so the 0 expected below is the
    // class default and not a value read back.
    radial.axis.value = 1;
    auto radialRead = testsupport::ReadBack<KR_SarnikRadial>(
        imagetest::OlderRecord(radial, L"KR_CentralBased", [](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_SarnikRadial", 1);
            a->WriteUInt(30);
        }));
    ASSERT_TRUE(radialRead);
    EXPECT_EQ(radialRead->axis.value, 0);
    EXPECT_EQ(radialRead->amplitude.value, 30u);
}

// Version 2 holds the whole fire record; version 1 only the fire's speed, and two picture links that are dropped.
TEST_F(RegionEffectRecords, FlameLightRecords)
{
    KR_FlameLight saved;
    saved.flameHeight.value = 20;
    saved.heatOn.value = 0;
    saved.heat.strength.SetValue(40);
    saved.fire->brightness.SetValue(45);
    saved.fire->speed.SetValue(70);
    // Lights are read through ReadLight, so that reader is passed in explicitly in place of the
    // one ReadBack uses for effects.
    auto back = testsupport::ReadBack<KR_FlameLight>(saved, &KR_IOF_Archive::ReadLight);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->flameHeight.value, 20u);
    EXPECT_EQ(back->heatOn.value, 0);
    EXPECT_EQ(back->heat.strength.value, 40u);
    EXPECT_EQ(back->fire->brightness.value, 45u);
    EXPECT_EQ(back->fire->speed.value, 70u);
    EXPECT_EQ(back->fire->patternImage.key, KR_FileLink3(7, L"common_res.dll").key);

    // The fields are written in the order the version 1 reader takes them. The dropped links still
    // have to be there, as the reader must step over them to reach the base record.
    const std::vector<unsigned char> old = imagetest::OlderRecord(saved, L"KR_2D_Light", [](KR_IOF_Archive& a) {
        a.WriteBlockHeader(L"KR_FlameLight", 1);
        a->WriteInt(1);
        a->WriteInt(1);
        a->WriteUInt(10);
        a->WriteUInt(90);   // the fire's speed
        WriteFileLink(a, KR_FileLink3(62, L"common_res.dll"));
        WriteFileLink(a, KR_FileLink3(63, L"common_res.dll"));
        a->WriteUInt(50);
        a->WriteUInt(25);
        a->WriteUInt(88);
        WriteFileLink(a, KR_FileLink3(L"C:\\old pattern.png"));
        WriteFileLink(a, KR_FileLink3(L"C:\\old noise.png"));
    });
    auto read = testsupport::ReadBack<KR_FlameLight>(old, &KR_IOF_Archive::ReadLight);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->flameHeight.value, 10u);
    EXPECT_EQ(read->fire->speed.value, 90u);
    // The saved light has brightness 45, but the old block carries only the speed of its fire, so
    // the reader's fire keeps its default 15. Likewise the pattern picture is the built-in one and
    // not the old link.
    EXPECT_EQ(read->fire->brightness.value, 15u) << "the fire's defaults otherwise";
    EXPECT_EQ(read->fire->patternImage.key, KR_FileLink3(7, L"common_res.dll").key);
}
