// Rays of light: the record, the rays' birth, their pulse, the geometry of a ray's three quads, and on the device
// the bands of light over the picture through a reset.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "effects/particle/KR_RayOfLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using particletest::ParticleEffectDeviceTest;
using testsupport::ArchiveWriter;

namespace {

// Rays in the quad (0, 0)-(100, 0) over (0, 50)-(100, 50), 10 pixels wide at the top.
void Describe(KR_RayOfLight& layer)
{
    // The corners run top left, bottom left, top right, bottom right.
    layer.quad.corners[0].value = D3DXVECTOR3(0, 0, 0);
    layer.quad.corners[1].value = D3DXVECTOR3(0, 50, 0);
    layer.quad.corners[2].value = D3DXVECTOR3(100, 0, 0);
    layer.quad.corners[3].value = D3DXVECTOR3(100, 50, 0);
    layer.width.SetValue(10);
    layer.life.SetValue(20);  // 2 s
}

// The vertex is at the point, to a thousandth of a pixel.
::testing::AssertionResult At(const DX_V::PCT& v, const D3DXVECTOR3& p)
{
    // A NaN coordinate fails too, since its comparison is false, and the failure prints both
    // points.
    if (std::fabs(v.x - p.x) < 1e-3f && std::fabs(v.y - p.y) < 1e-3f && std::fabs(v.z - p.z) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "vertex (" << v.x << ", " << v.y << ", " << v.z << "), not (" << p.x
                                         << ", " << p.y << ", " << p.z << ")";
}

} // namespace

TEST(RayOfLightTest, RecordHoldsEveryValueInOrderThenTheParticleBlock)
{
    KR_RayOfLight layer;
    for (int i = 0; i < 4; ++i)
        layer.quad.corners[i].value = D3DXVECTOR3(i * 1.5f, i * 2.5f, 0);
    layer.rayCount.value = 6;
    const unsigned values[10] = {30, 10, 25, 20, 500, 50, 20, 15, 25, 40};
    int k = 0;
    // ScaledValues hands the values out in record order, the same order in which they are written
    // below. The array is not checked against it, so a value added there needs an entry here as
    // well.
    for (UINTSclaleTo<float>* p : layer.ScaledValues())
        p->SetValue(values[k++]);
    // A negative number shows that this field is stored signed.
    layer.keptValue.value = -9;

    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    a.WriteBlockHeader(L"KR_RayOfLight", 1);
    for (int i = 0; i < 4; ++i)
        for (float f : {i * 1.5f, i * 2.5f, 0.0f})
            a->WriteFloat(f);
    a->WriteUInt(6);
    for (unsigned v : values)
        a->WriteUInt(v);
    a->WriteInt(-9);
    layer.ZEL_ParticleSystemCtrl::Save(a);
    EXPECT_EQ(testsupport::SaveToBytes(layer), expected.Bytes());

    auto back = testsupport::ReadBack<KR_RayOfLight>(expected.Bytes());
    ASSERT_NE(back, nullptr) << "registered under its tag";
    EXPECT_EQ(back->rayCount.value, 6u);
    // The stored integers each have their own scale: life 30 x 0.1 = 3 s, drift 500 x 0.0002 =
    // 0.1. The end fades are percentages, but the edge fade counts half as much: 40 gives 0.2.
    EXPECT_FLOAT_EQ(back->life.cached, 3.0f) << "seconds = stored x 0.1";
    EXPECT_FLOAT_EQ(back->life.jitter.cached, 0.9f) << "jitter factor 1 - percent / 100";
    EXPECT_FLOAT_EQ(back->width.cached, 25.0f);
    EXPECT_FLOAT_EQ(back->drift.cached, 0.1f) << "quad widths per second = stored x 0.0002";
    EXPECT_FLOAT_EQ(back->widening.cached, 2.0f) << "stored 20 doubles the width";
    EXPECT_FLOAT_EQ(back->topFade.cached, 0.15f);
    EXPECT_FLOAT_EQ(back->bottomFade.cached, 0.25f);
    EXPECT_FLOAT_EQ(back->edgeFade.cached, 0.2f);
    EXPECT_EQ(back->keptValue.value, -9);
    EXPECT_EQ(testsupport::SaveToBytes(*back), expected.Bytes());
}

TEST(RayOfLightTest, EmitKeepsTheRayCountAliveWithRaysDriftingEitherWay)
{
    // A fixed seed gives the same rays on each run, so the count of those drifting left cannot
    // vary between runs.
    std::srand(7);
    KR_RayOfLight layer;
    Describe(layer);
    layer.drift.SetValue(500);  // 0.1 quad widths a second
    layer.rayCount.value = 200;
    // A step of no time fills up the rays without ageing them, so the loop sees them as they are
    // born: dark, and placed across the quad as a fraction of its width from 0 to 1.
    layer.Simulate(0.0f);
    ASSERT_EQ(layer.particles.size(), 200u);
    int left = 0;
    for (const ParticleRef& ray : layer.particles) {
        EXPECT_GE(ray->position.x, 0.0f);
        EXPECT_LE(ray->position.x, 1.0f);
        EXPECT_EQ(ray->opacity, 0.0f);
        EXPECT_EQ(ray->scale, 10.0f) << "the width without jitter";
        EXPECT_NEAR(std::fabs(ray->velocity.x), 0.1f, 1e-6f);
        left += ray->velocity.x < 0.0f;
    }
    // An even chance makes about 100 of 200 rays drift left with a standard deviation of about 7,
    // so a margin of 30 is more than four of them.
    EXPECT_GT(left, 70);
    EXPECT_LT(left, 130);

    layer.rayCount.value = 1000000000u;
    layer.Simulate(0.0f);
    EXPECT_EQ(layer.particles.size(), static_cast<std::size_t>(KR_RayOfLight::kMaxRays))
        << "a stored count beyond one batch keeps one batch of rays";
}

TEST(RayOfLightTest, ARayPulsesToFullAtHalfItsLifeAndIsReplacedWhenItDies)
{
    KR_RayOfLight layer;
    Describe(layer);
    layer.rayCount.value = 1;
    layer.Simulate(0.0f);
    ASSERT_EQ(layer.particles.size(), 1u);
    // The address is kept to tell this ray from its replacement. The list owns the ray, so the
    // pointer is not used once the ray may have died.
    InnerParticle* first = layer.particles.front().Get();
    struct Sample {
        float age;
        float opacity;
    };
    // The life is 2 s, so the opacity climbs to 1 over the first second and falls back over the
    // next: at 1.5 s it is (2 - 1.5) / 1 = 0.5.
    const Sample samples[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {1.5f, 0.5f}, {1.9f, 0.1f}};
    for (const Sample& s : samples) {
        // The tolerance absorbs rounding in the summed steps; without it an age just short of 0.5
        // would take one step more and be sampled at 0.55.
        while (first->age < s.age - 1e-4f)
            layer.Simulate(0.05f);
        ASSERT_EQ(layer.particles.front().Get(), first);
        EXPECT_NEAR(first->opacity, s.opacity, 1e-3f) << "at " << s.age << " s";
    }
    // Three steps from 1.9 s pass the end of life at 2 s. The list must again hold one ray, and
    // its low age shows that it is a new one.
    for (int i = 0; i < 3; ++i)
        layer.Simulate(0.05f);
    ASSERT_EQ(layer.particles.size(), 1u);
    EXPECT_LT(layer.particles.front()->age, 0.1f) << "the dead ray is replaced in the same step";
}

TEST(RayOfLightTest, EdgeFadeDimsRaysNearTheSidesAndZeroFadeLightsOnlyInside)
{
    KR_RayOfLight layer;
    struct Case {
        unsigned stored;
        float u;
        float fade;
    };
    // A stored 20 fades over a tenth of the width at either side, so u = 0.05 is half way in and
    // gives 0.05 / 0.1 = 0.5. A stored 0 has no band to divide by: the rays are full from side to
    // side, both sides included, and dark beyond.
    const Case cases[] = {{20, 0.05f, 0.5f}, {20, 0.5f, 1.0f}, {20, 0.95f, 0.5f}, {20, -0.05f, 0.0f},
                          {0, 0.0f, 1.0f},   {0, 1.0f, 1.0f},  {0, 0.5f, 1.0f},   {0, -0.01f, 0.0f},
                          {0, 1.01f, 0.0f}};
    for (const Case& c : cases) {
        layer.edgeFade.SetValue(c.stored);
        // Outside the quad EdgeFade may go below zero, which counts as no light here.
        EXPECT_NEAR(std::max(layer.EdgeFade(c.u), 0.0f), c.fade, 1e-5f) << c.stored << " at " << c.u;
    }
}

TEST(RayOfLightTest, ARayIsABandFromTopToBottomWideningDownwardsAndFadingAtBothEnds)
{
    KR_RayOfLight layer;
    Describe(layer);
    // The colour is stored with red in the lowest byte and the vertex wants blue there, so C08040
    // comes out as 4080C0 below.
    layer.settings.colour.colours.value = {0x00C08040};
    layer.settings.colour.opacity.SetValue(0);  // alpha 255
    // Stored 20 doubles the width, so the band's half width grows from 5 at the top to 10 at the
    // bottom.
    layer.widening.SetValue(20);
    InnerParticleList list;
    ParticleRef& ray = list.AddNew(D3DXVECTOR3(0.25f, 0, 0));
    ray->scale = 10.0f;
    ray->opacity = 1.0f;

    struct Case {
        unsigned top, bottom;
        D3DXVECTOR3 p1, p2;
    };
    // u = 0.25 is a quarter of the way from the right-hand edge: x = 75.
    const Case cases[] = {{0, 0, D3DXVECTOR3(75, 0, 0), D3DXVECTOR3(75, 50, 0)},
                          {20, 40, D3DXVECTOR3(75, 10, 0), D3DXVECTOR3(75, 30, 0)}};
    // The second case, with fades of 20 and 40 percent: the middle quad runs from y = 10 to y =
    // 30, and its half widths are 5 + 5 x 0.2 = 6 and 10 - 5 x 0.4 = 8. In the first case the two
    // end quads have no height but are written all the same.
    for (const Case& c : cases) {
        layer.topFade.SetValue(c.top);
        layer.bottomFade.SetValue(c.bottom);
        DX_V::PCT q[12] = {};
        layer.WriteRay(*ray, q);
        const float F = c.top * 0.01f, G = c.bottom * 0.01f;
        const float w1 = 5.0f + 5.0f * F, w2 = 10.0f - 5.0f * G;
        // Middle quad: P2 - w2, P1 - w1, P2 + w2, P1 + w1.
        EXPECT_TRUE(At(q[0], c.p2 - D3DXVECTOR3(w2, 0, 0)));
        EXPECT_TRUE(At(q[1], c.p1 - D3DXVECTOR3(w1, 0, 0)));
        EXPECT_TRUE(At(q[2], c.p2 + D3DXVECTOR3(w2, 0, 0)));
        EXPECT_TRUE(At(q[3], c.p1 + D3DXVECTOR3(w1, 0, 0)));
        // Top quad ends on the top edge 10 wide, bottom quad on the bottom edge twice as wide.
        EXPECT_TRUE(At(q[5], D3DXVECTOR3(70, 0, 0)));
        EXPECT_TRUE(At(q[7], D3DXVECTOR3(80, 0, 0)));
        EXPECT_TRUE(At(q[8], D3DXVECTOR3(65, 50, 0)));
        EXPECT_TRUE(At(q[10], D3DXVECTOR3(85, 50, 0)));
        // The picture's v follows the height in the quad, so the fades cut the picture at 0.2 and
        // 0.6 in the second case rather than squeezing it into the middle quad.
        EXPECT_NEAR(q[1].v, F, 1e-6f);
        EXPECT_NEAR(q[0].v, 1.0f - G, 1e-6f);
        // These are the corners of the middle quad and the corners the end quads share with it.
        // The four outer ones keep the same colour with alpha 0, so only the alpha changes along a
        // fade.
        for (int k : {0, 1, 2, 3, 4, 6, 9, 11})
            EXPECT_EQ(q[k].color, 0xFF4080C0u) << k;
        for (int k : {5, 7, 8, 10})
            EXPECT_EQ(q[k].color, 0x004080C0u) << "no light on the quad's edges: " << k;
    }
}

TEST_F(ParticleEffectDeviceTest, RaysLightBandsOfThePictureAndSurviveADeviceReset)
{
    KR_RayOfLight description;
    Describe(description.settings, particletest::kWhitePicture, 1);
    description.settings.colour.colours.value = {0x00FFFFFF};
    // Over design x 2..14, y 1..7; one ray at a time, 4 pixels wide, fading over a tenth at each end.
    description.quad.corners[0].value = D3DXVECTOR3(2, 1, 0);
    description.quad.corners[1].value = D3DXVECTOR3(2, 7, 0);
    description.quad.corners[2].value = D3DXVECTOR3(14, 1, 0);
    description.quad.corners[3].value = D3DXVECTOR3(14, 7, 0);
    description.rayCount.value = 1;
    description.width.SetValue(4);
    // 100 s, long beside the times used here, so that the same ray is there for both checks.
    description.life.SetValue(1000);
    description.topFade.SetValue(10);
    description.bottomFade.SetValue(10);
    ZEL_ParticleSystemMech* mech = Add(description);
    auto* layer = static_cast<KR_RayOfLight*>(mech->controller);
    ASSERT_EQ(layer->particles.size(), 1u) << "pre-warmed";
    InnerParticle& ray = *layer->particles.front();
    // The ray is set by hand, since its birth is random: in the middle, not drifting and fully
    // lit, so the pixels to look at are known.
    ray.position.x = 0.5f;  // the middle, design x 8
    ray.velocity.x = 0.0f;
    ray.opacity = 1.0f;
    // Both checks update to the same time, so the one after the reset must get its three quads and
    // its picture back without the ray having moved on.
    auto check = [&](const char* when) {
        mech->Update(10.0f);
        EXPECT_EQ(mech->counts[0], 3u) << when;
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, ScreenX(8), ScreenY(4), 0xFFFFFF, 12) << when << ": the band's middle";
        EXPECT_PIXEL_NEAR(image, ScreenX(4), ScreenY(4), particletest::kGrey, 4) << when << ": beside the band";
        // A tenth of the quad's 6 design pixels is 0.6, or 4.8 rows at eight screen pixels each.
        // Two rows down is about half way into the fade, brighter than the background but well
        // short of white.
        const int nearTop = Channel(image.At(ScreenX(8), ScreenY(1) + 2), 16);
        EXPECT_GT(nearTop, 0x20 + 4) << when << ": fading in from the top edge";
        EXPECT_LT(nearTop, 0xC0) << when;
    };
    check("before the reset");
    ResetSlide();
    check("after the reset");

    // The ramp is cleared on the layer's own controller, the one that draws. The ray is still
    // alive, so a count of 0 comes from the missing colours.
    layer->settings.colour.colours.value.clear();
    mech->Update(10.1f);
    EXPECT_EQ(mech->counts[0], 0u) << "an empty colour ramp draws no rays";
}
