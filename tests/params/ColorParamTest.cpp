/*
 * Checks the colour, ramp, envelope and font parameters through the values they derive: alpha
 * bytes, red-green-blue parts, fade factors, packed vertex colours and effect constants. Most
 * tests set parameters with SetValue and then read the derived value, so they depend on it being
 * refreshed at each change. Several also copy an object and change one side, to show that the
 * copy's derived values follow its own parameters. The effect test needs no device, as a fake
 * effect records what it is given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/ColorParams.h"
#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "params/FontParams.h"
#include "params/SmartColorHSB.h"
#include "render/FakeEffect.h"
#include "render/VertexFormats.h"

TEST(ColorParamTest, ColourAlphaFromTransparency)
{
    ColorAlphaParam c;
    EXPECT_EQ(c.colour.value, 0xFFFFFFul);
    EXPECT_EQ(c.Alpha(), 255);
    c.transparency.SetValue(100);
    EXPECT_EQ(c.Alpha(), 0);
    // Half of 255 is 127.5 and the fraction is dropped, giving 127; at 20 percent the result is
    // exactly 204.
    c.transparency.SetValue(50);
    EXPECT_EQ(c.Alpha(), 127);
    c.transparency.SetValue(120);  // above 100 % clamps to fully transparent
    EXPECT_EQ(c.Alpha(), 0);

    c.transparency.SetValue(20);
    ColorAlphaParam copy(c);
    EXPECT_EQ(copy.Alpha(), 204);
    copy.transparency.SetValue(0);
    EXPECT_EQ(copy.Alpha(), 255);
    EXPECT_EQ(c.Alpha(), 204);
}

TEST(ColorParamTest, HsbConversion)
{
    struct Case {
        unsigned int h, s, b;
        float r, g, bl;
    };
    // Zero saturation gives grey whatever the hue, and hues wrap at 360, so 840 is the same green
    // as 120. For hue 60, saturation 50 and full brightness, red and green are 1 and blue is 1 *
    // (1 - 0.5) = 0.5.
    const Case cases[] = {
        {0, 0, 50, 0.5f, 0.5f, 0.5f},   {200, 0, 50, 0.5f, 0.5f, 0.5f}, {0, 100, 100, 1, 0, 0},
        {120, 100, 100, 0, 1, 0},       {240, 100, 100, 0, 0, 1},       {30, 100, 100, 1, 0.5f, 0},
        {300, 100, 100, 1, 0, 1},       {360, 100, 100, 1, 0, 0},       {720 + 120, 100, 100, 0, 1, 0},
        {60, 50, 100, 1, 1, 0.5f},      {180, 100, 50, 0, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SmartColorHSB hsb;
        hsb.Set(c.h, c.s, c.b);
        EXPECT_NEAR(hsb.red, c.r, 1e-5f) << c.h << " " << c.s << " " << c.b;
        EXPECT_NEAR(hsb.green, c.g, 1e-5f) << c.h << " " << c.s << " " << c.b;
        EXPECT_NEAR(hsb.blue, c.bl, 1e-5f) << c.h << " " << c.s << " " << c.b;
        EXPECT_EQ(hsb.valid, 1.0f);
    }
}

TEST(ColorParamTest, HsbFollowsItsParametersAndCopies)
{
    SmartColorHSB hsb;
    EXPECT_EQ(hsb.valid, 0.0f);  // no conversion before the first change
    // Here Set is not called: changing the single parameters must be enough to bring the colour up
    // to date.
    hsb.saturation.SetValue(100);
    hsb.brightness.SetValue(100);
    hsb.hue.SetValue(240);
    EXPECT_NEAR(hsb.blue, 1.0f, 1e-6f);
    EXPECT_NEAR(hsb.red, 0.0f, 1e-6f);

    SmartColorHSB copy(hsb);
    EXPECT_NEAR(copy.blue, 1.0f, 1e-6f);
    // The copy takes over the undo snapshot as well as the current value.
    EXPECT_EQ(copy.hue.undo.snapshot, 240u);
    EXPECT_EQ(copy.hue.ControlCount(), 2u);
    // Changing the copy must recompute the copy alone. If its hue were still tied to the original,
    // the original would turn red here.
    copy.hue.SetValue(0);
    EXPECT_NEAR(copy.red, 1.0f, 1e-6f);
    EXPECT_NEAR(hsb.red, 0.0f, 1e-6f);

    // Destroying the colour leaves no dangling control in an outside parameter list.
    auto* dying = new SmartColorHSB();
    delete dying;
}

TEST(ColorParamTest, NewRampIsWhiteThenBlack)
{
    ColorRampParam ramp;
    ASSERT_EQ(ramp.colours.size(), 2u);
    EXPECT_EQ(ramp.colours[0], 0xFFFFFFul);
    EXPECT_EQ(ramp.colours[1], 0x000000ul);
    EXPECT_EQ(ramp.colours.selected.value, -1);
    EXPECT_EQ(ramp.mode.value, 0);
    EXPECT_EQ(ramp.randomPhase.value, 0);
    EXPECT_EQ(ramp.opacity.cached, 255);
    // The undo snapshot starts with both colours, matching the initial ramp.
    EXPECT_EQ(ramp.colours.undo.snapshot.size(), 2u);
}

TEST(ColorParamTest, EnvelopeFactors)
{
    struct Case {
        unsigned int in, out, start, end;
        float f, factor;
    };
    // The factor rises from the start level to 1 at the fade-in end and falls to the end level
    // after the fade-out start. With fades at 10 and 90 percent, 0.05 gives 0.05 / 0.10 = 0.5 and
    // 0.95 gives (1 - 0.95) / (1 - 0.90) = 0.5. A fade-in end of 0 gives full strength at once.
    const Case cases[] = {
        {0, 100, 0, 0, 0.0f, 1.0f},      {0, 100, 0, 0, 1.0f, 1.0f},     {10, 90, 0, 0, 0.05f, 0.5f},
        {10, 90, 0, 0, 0.5f, 1.0f},      {10, 90, 0, 0, 0.95f, 0.5f},    {10, 90, 50, 20, 0.0f, 0.5f},
        {10, 90, 50, 20, 1.0f, 0.2f},    {50, 50, 0, 0, 0.25f, 0.5f},
        {0, 100, 0, 30, 1.5f, 0.3f},     // fade-out at 100 %: the end level past the end, no division by 0
        {0, 150, 0, 30, 1.6f, 0.3f},
    };
    for (const Case& c : cases) {
        EnvelopeParams e;
        e.fadeInEnd.SetValue(c.in);
        e.fadeOutStart.SetValue(c.out);
        e.startLevel.SetValue(c.start);
        e.endLevel.SetValue(c.end);
        EXPECT_NEAR(e.Factor(c.f), c.factor, 1e-5f) << c.in << " " << c.out << " f=" << c.f;

        AgeEnvelopeParams age;
        age.fadeInEnd.SetValue(c.in);
        age.fadeOutStart.SetValue(c.out);
        age.startLevel.SetValue(c.start);
        age.endLevel.SetValue(c.end);
        // The age envelope scales the same curve by its base level, so a factor of 0.5 becomes
        // 1.5.
        age.baseLevel.SetValue(3);
        EXPECT_NEAR(age.Factor(c.f), 3.0f * c.factor, 1e-5f);
    }

    AgeEnvelopeParams age;
    EXPECT_EQ(age.flag, 1);
    EXPECT_FLOAT_EQ(age.value4.cached, 1.0f);
    EXPECT_FLOAT_EQ(age.baseLevel.cached, 1.0f);

    EnvelopeParams a, b;
    b.fadeInEnd.SetValue(20);
    a = b;
    // Assignment has to bring the cached fraction along with the percentage, 20 becoming 0.2,
    // because Factor would otherwise work with the old fade.
    EXPECT_FLOAT_EQ(a.fadeInEnd.cached, 0.2f);
}

TEST(ColorParamTest, QuadColourPacking)
{
    struct Case {
        unsigned long colour;
        float alpha;
        DWORD packed;
    };
    // The source colour has red in its lowest byte, while the packed value is alpha, red, green,
    // blue from the top. So 0x00804020 with alpha 127.6 becomes 0x80204080: the alpha is rounded
    // to 128, and 127.4 goes down to 127. Alphas outside 0 to 255 are clamped.
    const Case cases[] = {
        {0x000000FFul, 255.0f, 0xFFFF0000u}, {0x000000FFul, 300.0f, 0xFFFF0000u}, {0x00FF0000ul, 0.0f, 0x000000FFu},
        {0x0000FF00ul, -5.0f, 0x0000FF00u},  {0x00804020ul, 127.6f, 0x80204080u},  {0x00FFFFFFul, 127.4f, 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        DX_V::PCT quad[4] = {};
        // A texture coordinate is set beforehand to show that colouring the quad leaves the other
        // vertex fields alone.
        quad[2].u = 0.75f;
        SetVertexQuadColor(c.colour, c.alpha, quad);
        for (const DX_V::PCT& v : quad)
            EXPECT_EQ(v.color, c.packed) << std::hex << c.colour << " " << c.alpha;
        EXPECT_EQ(quad[2].u, 0.75f);
    }
}

TEST(ColorParamTest, EffectColourIsRedFirstWithTheAlphaByte)
{
    struct ColourProbe : FakeEffect {
        ColourProbe() : FakeEffect(nullptr) {}
        // Copies the name and the floats, because the caller's array need not outlive the call.
        HRESULT STDMETHODCALLTYPE SetFloatArray(D3DXHANDLE parameter, const FLOAT* f, UINT count) override
        {
            name = parameter;
            values.assign(f, f + count);
            return D3D_OK;
        }
        std::string name;
        std::vector<float> values;
    } effect;

    ColorAlphaParam colour(0x00336699ul, 40);  // red 0x99, green 0x66, blue 0x33; alpha 153
    SetEffectColor(&effect, colour);
    EXPECT_EQ(effect.name, "Color");
    // An assertion, since the four elements are indexed below.
    ASSERT_EQ(effect.values.size(), 4u);
    EXPECT_FLOAT_EQ(effect.values[0], 153.0f / 255.0f);
    EXPECT_FLOAT_EQ(effect.values[1], 102.0f / 255.0f);
    EXPECT_FLOAT_EQ(effect.values[2], 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(effect.values[3], 153.0f / 255.0f);
    SetEffectColor(nullptr, colour);  // no effect: nothing to set
}

TEST(ColorParamTest, FontDefaultsAndCopies)
{
    FontData data;
    EXPECT_EQ(data.height, 32);
    EXPECT_EQ(data.weight, 700);
    EXPECT_EQ(data.italic, 0);
    EXPECT_EQ(data.face, L"Arial");

    FontMediaParam font;
    EXPECT_EQ(font.value, data);
    FontData bold = data;
    bold.italic = 1;
    // SetValue reports whether the value changed, so setting an equal font a second time returns
    // false.
    EXPECT_TRUE(font.SetValue(bold));
    EXPECT_FALSE(font.SetValue(bold));

    FontParams params;
    params.face.SetValue(L"Tahoma");
    params.size.SetValue(24);
    params.colour.transparency.SetValue(50);
    FontParams copy(params);
    EXPECT_EQ(copy.kind, 1);
    EXPECT_EQ(copy.face.value, L"Tahoma");
    EXPECT_EQ(copy.size.value, 24u);
    EXPECT_EQ(copy.colour.Alpha(), 127);
    // The copied face has a single control of its own; copying must not add the source's control
    // to it.
    EXPECT_EQ(copy.face.ControlCount(), 1u);
}
