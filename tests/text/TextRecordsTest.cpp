// The 2D and 3D text without a device: the text window and the transitions, the fill clock, the light, the letter
// animations and the bend, and their records of every version, faulty mesh blocks included.
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "text/TextTestSupport.h"

#include "archive/KR_IOF_Archive.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

TextureFrames Picture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t textureWidth,
                      std::uint32_t textureHeight)
{
    TextureFrames frames;
    frames.imageWidth = imageWidth;
    frames.imageHeight = imageHeight;
    frames.textureWidth = textureWidth;
    frames.textureHeight = textureHeight;
    frames.uScale = static_cast<float>(imageWidth) / static_cast<float>(textureWidth);
    frames.vScale = static_cast<float>(imageHeight) / static_cast<float>(textureHeight);
    return frames;
}

void SetRectangle(MediaQuad& quad, float left, float top, float right, float bottom)
{
    quad.corners[0].value = D3DXVECTOR3(left, top, 0.0f);
    quad.corners[1].value = D3DXVECTOR3(left, bottom, 0.0f);
    quad.corners[2].value = D3DXVECTOR3(right, top, 0.0f);
    quad.corners[3].value = D3DXVECTOR3(right, bottom, 0.0f);
}

// A 3D text of letters centred at the given x on a text rectangle from (0, 0) to (width, 10).
ZEL_3DTex Letters(float width, const std::vector<float>& centres)
{
    ZEL_3DTex text;
    SetRectangle(text.textRectangle, 0.0f, 0.0f, width, 10.0f);
    for (float x : centres) {
        text.letterRectangles.emplace_back();
        SetRectangle(text.letterRectangles.back(), x - 1.0f, 0.0f, x + 1.0f, 10.0f);
    }
    text.letterMatrices.resize(centres.size());
    text.params.font.size.value = 1;
    return text;
}

// Runs the text's clocks from 0 to t in steps under the 0.2 s clamp.
void RunTo(ZEL_3DTex& text, float t)
{
    for (float now = 0.0f; now < t; now += 0.05f)
        text.Update(now);
    text.Update(t);
}

D3DXVECTOR3 Transformed(const D3DXVECTOR3& point, const D3DXMATRIX& m)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &m);
    return out;
}

} // namespace

// A 300 x 100 rectangle over a 200 x 50 picture in a 256 x 64 texture: one texel per design pixel, the picture's
// used part placed by the alignments.
TEST(TextWindow, OneTexelPerDesignPixelPlacedByTheAlignments)
{
    const TextureFrames picture = Picture(200, 50, 256, 64);
    const float a = 300.0f / 256.0f, c = 100.0f / 64.0f;
    const struct {
        int vertical, horizontal;
        float e, f;
    } cases[] = {
        {1, 1, (200.0f / 256.0f - a) * 0.5f, (50.0f / 64.0f - c) * 0.5f},
        {0, 0, 0.0f, 0.0f},
        {2, 2, 200.0f / 256.0f - a, 50.0f / 64.0f - c},
        {0, 2, 200.0f / 256.0f - a, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.vertical << ", " << k.horizontal);
        const TextWindow w = ComputeTextWindow(300.0f, 100.0f, picture, k.vertical, k.horizontal);
        EXPECT_FLOAT_EQ(w.a, a);
        EXPECT_FLOAT_EQ(w.c, c);
        EXPECT_FLOAT_EQ(w.e, k.e);
        EXPECT_FLOAT_EQ(w.f, k.f);
    }
}

// A picture past the largest texture is held scaled in it (both scales 1): one design pixel is a pixel of the
// picture, less than a texel.
TEST(TextWindow, APictureScaledIntoItsTextureSpansItsOwnPixels)
{
    TextureFrames picture = Picture(20000, 50, 16384, 50);
    picture.uScale = picture.vScale = 1.0f;
    const TextWindow w = ComputeTextWindow(5000.0f, 100.0f, picture, 1, 1);
    EXPECT_FLOAT_EQ(w.a, 0.25f);
    EXPECT_FLOAT_EQ(w.c, 2.0f);
    EXPECT_FLOAT_EQ(w.e, 0.375f);
    EXPECT_FLOAT_EQ(w.f, -0.5f);
}

// A picture that has no texture divides by nothing: the whole texture is shown.
TEST(TextWindow, APictureWithoutTextureKeepsTheWholeTexture)
{
    const TextWindow w = ComputeTextWindow(300.0f, 100.0f, TextureFrames(), 1, 1);
    EXPECT_FLOAT_EQ(w.a, 1.0f);
    EXPECT_FLOAT_EQ(w.c, 1.0f);
    EXPECT_FLOAT_EQ(w.e, 0.0f);
    EXPECT_FLOAT_EQ(w.f, 0.0f);
}

// Every transition starts (fade-in) or ends (fade-out) away from the neutral values and meets them at the other
// end: fade-in 3 starts shifted by (e + a, 0), fade-out 2 leaves by the same offset.
TEST(TextFades, EachModeStartsOrEndsAwayFromTheNeutralValues)
{
    const TextWindow w = ComputeTextWindow(300.0f, 100.0f, Picture(200, 50, 256, 64), 1, 1);
    const float us = 200.0f / 256.0f, vs = 50.0f / 64.0f;
    const struct {
        int mode;
        bool in;
        float alpha, shiftX, shiftY, positionX, positionY;
    } cases[] = {
        {0, true, 1, 0, 0, 0, 0},
        {1, true, 0, 0, 0, 0, 0},
        {1, false, 0, 0, 0, 0, 0},
        {2, true, 1, w.e - us, 0, 0, 0},
        {2, false, 1, w.e + w.a, 0, 0, 0},
        {3, true, 1, w.e + w.a, 0, 0, 0},
        {3, false, 1, w.e - us, 0, 0, 0},
        {4, true, 1, 0, w.f + w.c, 0, 0},
        {4, false, 1, 0, w.f - vs, 0, 0},
        {5, true, 1, 0, w.f - vs, 0, 0},
        {5, false, 1, 0, w.f + w.c, 0, 0},
        {6, true, 1, 0, 0, 0, 1},
        {7, false, 1, 0, 0, 1, 0},
        {8, true, 1, 0, 0, 1, 1},
        {9, true, 1, 0, 0, 0, 0},
        {-1, false, 1, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << k.mode << (k.in ? " in" : " out"));
        const TextFade fade = MakeTextFade(k.mode, k.in, w, us, vs);
        // Fading in, the visibility grows from 0; fading out it falls to 0.
        const TextFadeState away = FadeAt(fade, 0.0f), neutral = FadeAt(fade, 1.0f);
        EXPECT_FLOAT_EQ(away.alpha, k.alpha);
        EXPECT_FLOAT_EQ(away.shift.x, k.shiftX);
        EXPECT_FLOAT_EQ(away.shift.y, k.shiftY);
        EXPECT_FLOAT_EQ(away.position.x, k.positionX);
        EXPECT_FLOAT_EQ(away.position.y, k.positionY);
        EXPECT_FLOAT_EQ(neutral.alpha, 1.0f);
        EXPECT_EQ(neutral.shift, D3DXVECTOR2(0.0f, 0.0f));
        EXPECT_EQ(neutral.position, D3DXVECTOR2(0.0f, 0.0f));
        const TextFadeState half = FadeAt(fade, 0.5f);
        EXPECT_FLOAT_EQ(half.shift.x, k.shiftX * 0.5f);
    }
}

// The fill picture steps at the fill speed: delays of 0.1 s at speed 100 switch about ten times a second. The
// frame index wraps at the frames that have both a delay and a texture; one frame never switches.
TEST(TextFill, FramesSwitchAtTheFillSpeedAndWrapAtTheFramesHeld)
{
    const struct {
        std::size_t textures, delays;
        int switches;
        std::uint32_t last;
    } cases[] = {{3, 3, 9, 0}, {2, 3, 9, 1}, {3, 2, 9, 1}, {1, 1, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.textures << " textures, " << k.delays << " delays");
        ZEL_2DTex text;
        text.fillSpeed.SetValue(100);
        text.fillFrames.textures.resize(k.textures);
        text.fillFrames.delays.assign(k.delays, 0.1f);
        int switches = 0;
        std::uint32_t seen = 0;
        for (int frame = 1; frame <= 100; ++frame) {
            text.Update(static_cast<float>(frame) * 0.01f);
            if (text.fillFrames.current != seen)
                ++switches;
            seen = text.fillFrames.current;
            ASSERT_LT(seen, std::min(k.textures, k.delays));
        }
        EXPECT_NEAR(switches, k.switches, 1);
        EXPECT_EQ(seen, k.last);
    }
}

// The fill is tiled in design pixels: k / fill size with k = 1 / scale; a scale of 0 counts as 100 % and a fill
// without size gives 0.
TEST(TextFill, TheFillScaleOfZeroCountsAsOne)
{
    ZEL_2DTex text;
    text.fillFrames.imageWidth = 64;
    text.fillFrames.imageHeight = 32;
    EXPECT_EQ(text.FillTextureScale(), D3DXVECTOR2(1.0f / 64.0f, 1.0f / 32.0f));
    text.fillScale.SetValue(200);
    EXPECT_EQ(text.FillTextureScale(), D3DXVECTOR2(0.5f / 64.0f, 0.5f / 32.0f));
    text.fillFrames = TextureFrames();
    EXPECT_EQ(text.FillTextureScale(), D3DXVECTOR2(0.0f, 0.0f));
}

// The shadow moves by its distance in texels along its direction (y up on the screen); without a text picture
// it stays on the text.
TEST(TextShadow, TheShadowShiftsByItsDistanceAlongItsDirection)
{
    ZEL_2DTex text;
    text.shadow.amount.value = 8;
    text.shadowDirection.SetValue(90);
    EXPECT_EQ(text.ShadowShift(D3DXVECTOR2(0.25f, 0.0f)), D3DXVECTOR2(0.25f, 0.0f)) << "no picture, no division";
    text.textFrames.push_back(Picture(200, 50, 256, 64));
    const D3DXVECTOR2 up = text.ShadowShift(D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(up.y, -8.0f / 64.0f);
    text.shadowDirection.SetValue(0);
    EXPECT_FLOAT_EQ(text.ShadowShift(D3DXVECTOR2(0.0f, 0.0f)).x, 8.0f / 256.0f);
}

TEST(TextLight, TheAnglesGiveTheDirection)
{
    const struct {
        unsigned a, b;
        D3DXVECTOR3 direction;
    } cases[] = {{90, 90, {0, 0, 1}}, {0, 90, {1, 0, 0}}, {90, 0, {0, 1, 0}}, {60, 90, {0.5f, 0, 0.8660254f}}};
    for (const auto& k : cases) {
        LightDirectionParams light;
        light.angleA.value = k.a;
        light.angleB.value = k.b;
        const D3DXVECTOR3 d = light.GetDirection();
        EXPECT_NEAR(d.x, k.direction.x, 1e-5f) << k.a << ", " << k.b;
        EXPECT_NEAR(d.y, k.direction.y, 1e-5f) << k.a << ", " << k.b;
        EXPECT_NEAR(d.z, k.direction.z, 1e-5f) << k.a << ", " << k.b;
    }
}

// With a letter delay of 0.1 s every letter jumps, each 0.1 s after the one before: the jump's top is half a
// time unit after the letter's start.
TEST(TextLetters, LettersJumpOneDelayAfterTheOther)
{
    ZEL_3DTex text = Letters(30.0f, {5.0f, 15.0f, 25.0f});
    text.letterMode.value = 1;
    text.letterAmount.value = 50;
    text.letterSpeed.SetValue(100);
    text.letterDelay.SetValue(100);
    const float top = 10.0f * 0.01f * 50.0f;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ZEL_3DTex run = text;
        RunTo(run, 0.5f + 0.1f * static_cast<float>(i));
        EXPECT_NEAR(run.letterMatrices[i]._42, top, 1e-3f) << "at the top";
        if (i > 0) {
            EXPECT_LT(run.letterMatrices[i - 1]._42, top - 0.01f) << "the letter before is past its top";
        }
    }
}

// With the letter cycle on and a period of 4 time units, a letter moves during the first unit and rests.
TEST(TextLetters, ACycledLetterMovesForTheFirstUnitOfItsPeriod)
{
    ZEL_3DTex text = Letters(10.0f, {5.0f});
    text.letterMode.value = 1;
    text.letterAmount.value = 100;
    text.letterSpeed.SetValue(100);
    text.letterCycle.value = 1;
    text.letterPeriod.SetValue(20);   // 4 units at speed 1
    const struct {
        float t;
        bool moves;
    } cases[] = {{0.5f, true}, {2.0f, false}, {3.5f, false}, {4.5f, true}};
    for (const auto& k : cases) {
        ZEL_3DTex run = text;
        RunTo(run, k.t);
        EXPECT_EQ(std::fabs(run.letterMatrices[0]._42) > 0.5f, k.moves) << k.t;
    }
}

// Rotation speed 0 keeps the text still and its rotation clock at 0.
TEST(TextMotion, RotationSpeedZeroKeepsTheTextStill)
{
    ZEL_3DTex text = Letters(10.0f, {5.0f});
    text.rotationMode.value = 1;
    text.rotationSpeed.SetValue(50);
    RunTo(text, 1.0f);
    EXPECT_GT(text.rotationSpeed.total, 10.0f);
    text.rotationSpeed.SetValue(0);
    text.Update(1.1f);
    EXPECT_EQ(text.rotationSpeed.total, 0.0f);
    EXPECT_EQ(text.textMatrix, text.BuildBaseMatrix());
}

// The base matrix puts the text rectangle's centre on the offset, scaled by the font size, y turned downwards.
TEST(TextMotion, TheBaseMatrixPutsTheCentreOnTheOffset)
{
    ZEL_3DTex text = Letters(10.0f, {5.0f});
    text.params.font.size.value = 20;
    text.offset.value = D3DXVECTOR3(400.0f, 300.0f, 0.0f);
    const D3DXMATRIX base = text.BuildBaseMatrix();
    const D3DXVECTOR3 centre = Transformed(D3DXVECTOR3(5.0f, 5.0f, 0.0f), base);
    EXPECT_NEAR(centre.x, 400.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 300.0f, 1e-3f);
    const D3DXVECTOR3 above = Transformed(D3DXVECTOR3(5.0f, 6.0f, 0.0f), base);
    EXPECT_NEAR(above.y, 280.0f, 1e-3f) << "mesh up is screen up";
}

// A bend of 180 degrees lays the letters on a half circle whose length is the text's width; a text of width 0
// has no arc.
TEST(TextBend, AHalfTurnLaysTheLettersOnAHalfCircle)
{
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        ZEL_3DTex text = Letters(100.0f, {0.0f, 25.0f, 50.0f, 75.0f, 100.0f});
        text.bend.SetValue(180);
        text.bendSide.value = side;
        text.Update(0.0f);
        const float r = (side == 0 ? -100.0f : 100.0f) / kPi;
        const float py = side == 1 ? 10.0f : 0.0f;
        const D3DXVECTOR3 centre(50.0f, py - r, 0.0f);
        for (std::size_t i = 0; i < 5; ++i) {
            const float x = static_cast<float>(i) * 25.0f;
            const D3DXVECTOR3 p = Transformed(D3DXVECTOR3(x, py, 0.0f), text.letterMatrices[i]);
            const D3DXVECTOR3 radius = p - centre;
            EXPECT_NEAR(D3DXVec3Length(&radius), std::fabs(r), 1e-3f) << i;
        }
        const D3DXVECTOR3 first = Transformed(D3DXVECTOR3(0.0f, py, 0.0f), text.letterMatrices[0]);
        const D3DXVECTOR3 last = Transformed(D3DXVECTOR3(100.0f, py, 0.0f), text.letterMatrices[4]);
        EXPECT_NEAR(first.y, centre.y, 1e-3f) << "the ends level with the circle's centre";
        EXPECT_NEAR(last.y, centre.y, 1e-3f);
        EXPECT_NEAR(last.x - first.x, 2.0f * std::fabs(r), 1e-3f);
    }
    ZEL_3DTex flat = Letters(0.0f, {0.0f, 0.0f});
    flat.bend.SetValue(90);
    flat.Update(0.0f);
    for (const D3DXMATRIX& m : flat.letterMatrices)
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(m.m[k / 4][k % 4]));
}

TEST(TextRecords, TwoDTextRoundTrips)
{
    ZEL_2DTex text;
    text.name = L"Title";
    text.params.text.value = L"Hello";
    text.params.font.colour.colour.value = 0x0000FF;
    text.params.first.value = 2;
    text.params.second.value = 0;
    text.params.third.value = 7;
    text.effectLink = KR_HLSLEffectFile(L"C:\\effects\\text.fxo");
    SetRectangle(text.rectangle, 10, 20, 310, 120);
    text.layer1.amount.value = 3;
    text.shadow.mode.value = 1;
    text.shadow.amount.value = 6;
    text.shadow.colour.transparency.SetValue(40);
    text.keptValue.value = 9;
    text.shadowDirection.SetValue(30);
    text.textPictures.value.links = {KR_ImageFileLink(ResourceKey(L"C:\\t\\main.png", 1)),
                                     KR_ImageFileLink(ResourceKey(L"C:\\t\\effect.png", 2))};
    text.fillMode.value = 1;
    text.fillPicture.value.links = {KR_ImageFileLink(ResourceKey(L"C:\\t\\fill.png", 3))};
    text.fillScale.SetValue(150);
    text.fillSpeed.SetValue(70);
    text.keptAmountB.value = 11;
    text.fadeInMode.value = 3;
    text.fadeOutMode.value = 7;
    const auto back = testsupport::RoundTrip<ZEL_2DTex>(text, L"ZEL_2DTex", 1);
    EXPECT_EQ(back->name, L"Title");
    EXPECT_EQ(back->params.text.value, L"Hello");
    EXPECT_EQ(back->params.font.colour.colour.value, 0x0000FFu);
    EXPECT_EQ(back->params.first.value, 2);
    EXPECT_EQ(back->params.third.value, 7);
    EXPECT_EQ(back->effectLink.key, text.effectLink.key);
    EXPECT_EQ(back->rectangle.corners[3].value, D3DXVECTOR3(310, 120, 0));
    EXPECT_EQ(back->layer1.amount.value, 3u);
    EXPECT_EQ(back->shadow.mode.value, 1);
    EXPECT_EQ(back->shadow.amount.value, 6u);
    EXPECT_EQ(back->shadow.colour.transparency.value, 40u);
    EXPECT_EQ(back->keptValue.value, 9u);
    EXPECT_EQ(back->shadowDirection.value, 30u);
    EXPECT_NEAR(back->shadowDirection.axisX.x, std::cos(30.0f * kPi / 180.0f), 1e-5f) << "the vectors follow";
    ASSERT_EQ(back->textPictures.value.links.size(), 2u);
    EXPECT_EQ(back->textPictures.value.links[1].key, text.textPictures.value.links[1].key);
    EXPECT_EQ(back->fillMode.value, 1);
    ASSERT_EQ(back->fillPicture.value.links.size(), 1u);
    EXPECT_FLOAT_EQ(back->fillScale.cached, 1.5f);
    EXPECT_FLOAT_EQ(back->fillSpeed.cached, 0.7f);
    EXPECT_EQ(back->keptAmountB.value, 11u);
    EXPECT_EQ(back->fadeInMode.value, 3);
    EXPECT_EQ(back->fadeOutMode.value, 7);
    ASSERT_NE(back->ownTimeline.Get(), nullptr);
}

// A text block of layout 1 has no third value.
TEST(TextRecords, ATextBlockOfLayoutOneHasNoThirdValue)
{
    TextParams params;
    params.text.value = L"x";
    params.second.value = 2;
    testsupport::ArchiveWriter writer;
    writer.Archive()->WriteInt(1);
    writer.Archive()->WriteWString(L"x");
    WriteFontParams(writer.Archive(), params.font);
    writer.Archive()->WriteInt(0);
    writer.Archive()->WriteInt(2);
    testsupport::ArchiveReader reader(writer.Bytes());
    TextParams back;
    back.third.value = 5;
    ReadTextParams(reader.Archive(), back);
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_EQ(back.second.value, 2);
    EXPECT_EQ(back.third.value, 5) << "untouched";
}

TEST(TextRecords, ThreeDTextRoundTripsAndVersionOneHasNoBend)
{
    ZEL_3DTex text = Letters(40.0f, {5.0f, 15.0f, 25.0f});
    text.offset.value = D3DXVECTOR3(1, 2, 3);
    text.depth.SetValue(50);
    text.light.ambient.value = 40;
    text.light.angleA.value = 60;
    text.rotationAxis.value = 2;
    text.rotationMode.value = 3;
    text.rotationAmount.SetValue(15);
    text.rotationSpeed.SetValue(4);
    text.letterMode.value = 5;
    text.letterCycle.value = 1;
    text.letterAmount.value = 30;
    text.letterSpeed.SetValue(200);
    text.letterDelay.SetValue(250);
    text.letterPeriod.SetValue(10);
    text.bend.SetValue(45);
    text.bendSide.value = 1;
    text.params.text.value = L"abc";
    const auto back = testsupport::RoundTrip<ZEL_3DTex>(text, L"ZEL_3DTex", 2);
    EXPECT_EQ(back->offset.value, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(back->depth.cached, 50 * 0.004f + 0.001f);
    EXPECT_EQ(back->light.ambient.value, 40u);
    EXPECT_EQ(back->light.angleA.value, 60u);
    EXPECT_EQ(back->rotationAxis.value, 2);
    EXPECT_EQ(back->rotationMode.value, 3);
    EXPECT_FLOAT_EQ(back->rotationAmount.cached, 15.0f);
    EXPECT_FLOAT_EQ(back->rotationSpeed.cached, 4.0f);
    EXPECT_EQ(back->letterMode.value, 5);
    EXPECT_EQ(back->letterCycle.value, 1);
    EXPECT_EQ(back->letterAmount.value, 30u);
    EXPECT_FLOAT_EQ(back->letterSpeed.cached, 2.0f);
    EXPECT_FLOAT_EQ(back->letterDelay.cached, 0.25f);
    EXPECT_FLOAT_EQ(back->letterPeriod.cached, 2.0f);
    EXPECT_FLOAT_EQ(back->bend.cached, 45.0f);
    EXPECT_EQ(back->bendSide.value, 1);
    ASSERT_EQ(back->letterRectangles.size(), 3u);
    EXPECT_EQ(back->letterMatrices.size(), 3u);
    EXPECT_EQ(back->letterRectangles[2].corners[3].value, D3DXVECTOR3(26, 10, 0));
    EXPECT_EQ(back->textRectangle.corners[3].value, D3DXVECTOR3(40, 10, 0));
    EXPECT_EQ(back->params.text.value, L"abc");

    // Version 1: the same without the bend's two values, which come before the text block.
    std::vector<unsigned char> bytes = testsupport::SaveToBytes(text);
    const std::vector<unsigned char> tag = {0xFF, 0xFE, 0xFF, 8, 'Z', 0, 'E', 0, 'L', 0, '_', 0, 'T', 0, 'e', 0};
    const auto at = std::search(bytes.begin() + 26, bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    bytes.erase(at - 8, at);
    const int one = 1;
    std::memcpy(bytes.data() + 22, &one, 4);
    ZEL_3DTex old;
    old.bend.SetValue(30);
    old.bendSide.value = 1;
    testsupport::ArchiveReader reader(bytes);
    ASSERT_TRUE(testsupport::ReadsRecordHead(reader.Archive(), L"ZEL_3DTex", 1));
    old.Load(reader.Archive(), 1);
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_EQ(old.bend.value, 0u);
    EXPECT_EQ(old.bendSide.value, 0);
    EXPECT_EQ(old.letterRectangles.size(), 3u);
    EXPECT_EQ(old.params.text.value, L"abc");
}

// Mesh blocks from a project: counts that are negative or beyond the bytes left fail the record; a stride that is
// not the vertex format's, or a mesh that cannot be made (here: no device), is read past and the layer loads
// without a mesh.
TEST(TextRecords, FaultyMeshBlocksFailOrAreReadPast)
{
    const int pnt = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    const struct {
        const char* what;
        std::vector<int> head;
        std::size_t dataBytes;
        bool clean;
    } cases[] = {
        {"negative faces", {-1, 3, 0, pnt, 32}, 0, false},
        {"negative vertices", {1, -3, 0, pnt, 32}, 0, false},
        {"negative stride", {1, 3, 0, pnt, -32}, 0, false},
        {"vertices beyond the record", {1, 1000000, 0, pnt, 32}, 0, false},
        {"faces beyond the record", {0x7FFFFFFF, 3, 0, pnt, 32}, 0, false},
        {"stride not the format's", {1, 3, 0, pnt, 20}, 3 * 20 + 10, true},
        {"no device to make it", {1, 3, 0, pnt, 32}, 3 * 32 + 10, true},
        {"32-bit options, no device", {1, 3, D3DXMESH_32BIT, pnt, 32}, 3 * 32 + 10, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ZEL_3DTex text = Letters(20.0f, {5.0f, 15.0f});
        const std::vector<unsigned char> bytes =
            texttest::WithMeshBlock(text, k.head, std::vector<unsigned char>(k.dataBytes, 0));
        bool clean = false;
        const auto read = testsupport::ReadFaulty<ZEL_3DTex>(bytes, &clean);
        EXPECT_EQ(clean, k.clean);
        if (k.clean) {
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->mesh.Get(), nullptr);
            EXPECT_EQ(read->letterRectangles.size(), 2u);
        }
    }
    // A letter count beyond the bytes left fails too.
    ZEL_3DTex text = Letters(20.0f, {5.0f});
    std::vector<unsigned char> bytes = testsupport::SaveToBytes(text);
    const std::size_t letterCount = texttest::kMeshBlockOffset + texttest::kSavedEmptyMeshBlock + 48;
    const int many = 1 << 20;
    std::memcpy(bytes.data() + letterCount, &many, 4);
    bool clean = true;
    testsupport::ReadFaulty<ZEL_3DTex>(bytes, &clean);
    EXPECT_FALSE(clean);
}
