// The generator records: every registered class read back through its reader with its values, the conversions of
// older versions, faulty counts, and the description chain's operations that need no device (origins, clocks,
// colours, quad builders, the compose table, the bling cycle, the rays' seeded replay).
#include "GeneratorRecordSupport.h"

#include "archive/IOF_Readers.h"
#include "effects/generator/GeneratorEffectReaders.h"
#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_AnimatedFont.h"
#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "effects/generator/KR_Plant.h"
#include "effects/generator/KR_RadialRays.h"
#include "render/PingPongTarget.h"
#include "render/FakeEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace gentest;

// The brush is filled in every block of the textured chain and checked with ExpectTextured; the
// other classes set and check their own fields. Where a field has a cached value, that is checked
// too, because it is the converted number the drawing uses and has to be worked out again after
// reading.
TEST_F(GeneratorRecords, EveryClassReadsBackThroughItsReader)
{
    KR_CustomAirBrush brush;
    FillTextured(brush);
    brush.size.value = 9;
    brush.AddPoint(D3DXVECTOR3(5.0f, 6.0f, 0.0f), 0, 0, 0, 0);
    // AddPoint fills the channels of a new point, so the value to be recognised is written after
    // it.
    brush.points[0].channels[9] = 0.75f;
    brush.brushPicture.key = ResourceKey(L"C:\\brush.png", 3);
    brush.brushClock.SetValue(50);
    auto b = testsupport::ReadBack<KR_CustomAirBrush>(brush);
    ASSERT_TRUE(b);
    ExpectTextured(*b);
    EXPECT_EQ(b->size.value, 9u);
    ASSERT_EQ(b->points.size(), 1u);
    EXPECT_EQ(b->points[0].position, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(b->points[0].channels[9], 0.75f);
    EXPECT_EQ(b->brushPicture.key.stamp, 3);
    EXPECT_FLOAT_EQ(b->brushClock.cached, 0.5f);

    KR_Bling bling;
    bling.cycleClock.SetValue(2);
    bling.shrinkTime.SetValue(300);
    bling.growTime.SetValue(100);
    bling.spinClock.SetValue(3);
    bling.smallestScale.SetValue(25);
    auto bl = testsupport::ReadBack<KR_Bling>(bling);
    ASSERT_TRUE(bl);
    EXPECT_EQ(bl->cycleClock.value, 2u);
    EXPECT_FLOAT_EQ(bl->shrinkTime.cached, 3.0f);
    EXPECT_FLOAT_EQ(bl->growTime.cached, 1.0f);
    EXPECT_EQ(bl->spinClock.value, 3u);
    EXPECT_FLOAT_EQ(bl->smallestScale.cached, 0.25f);

    KR_TwinklingStars stars;
    // The conversion differs from field to field: 99 here becomes 1.99, while the brush clock's 50
    // became 0.5. The aurora's second wavelength turns 3 into 4.0, but its third amplitude keeps
    // 12 as 12.0.
    stars.starClock.SetValue(99);
    auto st = testsupport::ReadBack<KR_TwinklingStars>(stars);
    ASSERT_TRUE(st);
    EXPECT_FLOAT_EQ(st->starClock.cached, 1.99f);

    KR_Aurora aurora;
    aurora.height.value = 40;
    aurora.amplitude1.SetValue(50);
    aurora.wavelength2.SetValue(3);
    aurora.clock3.SetValue(4);
    aurora.amplitude3.SetValue(12);
    aurora.direction.value = 90;
    auto au = testsupport::ReadBack<KR_Aurora>(aurora);
    ASSERT_TRUE(au);
    EXPECT_EQ(au->height.value, 40u);
    EXPECT_FLOAT_EQ(au->amplitude1.cached, 0.5f);
    EXPECT_FLOAT_EQ(au->wavelength2.cached, 4.0f);
    EXPECT_EQ(au->clock3.value, 4u);
    EXPECT_FLOAT_EQ(au->amplitude3.cached, 12.0f);
    EXPECT_EQ(au->direction.value, 90u);

    KR_AnimatedFont font;
    font.text.value = L"Hi";
    font.fontClock.SetValue(100);
    font.scale.SetValue(50);
    font.keptValues[2].value = 8;
    font.keptValue.value = -1;
    font.characterMap[L'H'] = ResourceKey(L"glyphs", 200);
    font.glyphPictures.emplace_back(ResourceKey(L"common_res.dll", 201));
    font.origin.value = D3DXVECTOR3(10.0f, 20.0f, 0.0f);
    auto f = testsupport::ReadBack<KR_AnimatedFont>(font);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text.value, L"Hi");
    EXPECT_FLOAT_EQ(f->fontClock.cached, 1.0f);
    EXPECT_FLOAT_EQ(f->scale.cached, 0.5f);
    EXPECT_EQ(f->keptValues[2].value, 8u);
    EXPECT_EQ(f->keptValue.value, -1);
    ASSERT_EQ(f->characterMap.count(L'H'), 1u);
    EXPECT_EQ(f->characterMap[L'H'].stamp, 200);
    ASSERT_EQ(f->glyphPictures.size(), 1u);
    EXPECT_EQ(f->origin.value, D3DXVECTOR3(10.0f, 20.0f, 0.0f));

    KR_Plant plant;
    plant.swayClock.SetValue(50);
    plant.frequency.SetValue(10);
    plant.wMagnitude.SetValue(500);
    plant.bMagnitude.SetValue(250);
    // SetRect takes width, height and centre. Corner 3 is the bottom-right one: 30 + 20 / 2 = 40
    // across and 40 + 10 / 2 = 45 down.
    plant.rect.SetRect(20.0f, 10.0f, D3DXVECTOR3(30.0f, 40.0f, 0.0f));
    auto pl = testsupport::ReadBack<KR_Plant>(plant);
    ASSERT_TRUE(pl);
    EXPECT_FLOAT_EQ(pl->swayClock.cached, 1.0f);
    EXPECT_FLOAT_EQ(pl->frequency.cached, 1.0f) << "10 is passed as 1.0";
    EXPECT_FLOAT_EQ(pl->wMagnitude.cached, 1.0f) << "500 is passed as 1.0";
    EXPECT_FLOAT_EQ(pl->bMagnitude.cached, 0.5f);
    EXPECT_EQ(pl->rect.corners[3].value, D3DXVECTOR3(40.0f, 45.0f, 0.0f));

    KR_RadialRays rays;
    rays.length.value = 100;
    rays.width.value = 10;
    rays.count.value = 4;
    rays.imageIndex.value = 1;
    rays.random.value = 1;
    rays.seed.value = 77;
    // Spread and smallest fade are cached as what is left of the whole: 30 becomes 0.7 and 100
    // becomes 0. The clock and the swing reach 1.0 at 50, so a clock of 25 gives 0.5.
    rays.lengthSpread.SetValue(30);
    rays.rayClock.SetValue(25);
    rays.rotationMode.value = 2;
    rays.smallestFade.SetValue(100);
    rays.swing.SetValue(50);
    auto r = testsupport::ReadBack<KR_RadialRays>(rays);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->length.value, 100u);
    EXPECT_EQ(r->width.value, 10u);
    EXPECT_EQ(r->count.value, 4u);
    EXPECT_EQ(r->imageIndex.value, 1);
    EXPECT_EQ(r->random.value, 1);
    EXPECT_EQ(r->seed.value, 77u);
    EXPECT_FLOAT_EQ(r->lengthSpread.cached, 0.7f);
    EXPECT_FLOAT_EQ(r->rayClock.cached, 0.5f);
    EXPECT_EQ(r->rotationMode.value, 2);
    EXPECT_FLOAT_EQ(r->smallestFade.cached, 0.0f);
    EXPECT_FLOAT_EQ(r->swing.cached, 1.0f);
}

// A block of an older version is put in place of the saved one while its neighbours stay as they
// were. Fields the old version lacks must take their defaults, and the reader must consume exactly
// the old block's bytes, which the checks on the following block show.
TEST_F(GeneratorRecords, OlderGeneratorBlocksTakeTheirDefaults)
{
    KR_TwinklingStars stars;
    FillTextured(stars);
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        auto read = testsupport::ReadBack<KR_TwinklingStars>(
            ReplaceBlock(stars, L"KR_ParticleGenerator", L"KR_ABObj_Constructor", [&](KR_IOF_Archive& a) {
                // Version 1 is a bare header and version 2 adds the particles. The saved object
                // had a life of 4 and a rate of 5, so reading 20 and 30 shows that the defaults
                // were applied.
                a.WriteBlockHeader(L"KR_ParticleGenerator", version);
                if (version == 2)
                    WriteGenParticles(a, stars.live);
            }));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->live.size(), version == 2 ? 1u : 0u);
        EXPECT_FLOAT_EQ(read->life.cached, 20.0f);
        EXPECT_FLOAT_EQ(read->rate.cached, 30.0f);
        EXPECT_EQ(read->sizeFactor.value, 0u);
        EXPECT_EQ(read->speed.value, 0u);
        EXPECT_EQ(read->trails.value, 0);
        EXPECT_EQ(read->name, L"layer") << "the description block after it";
    }
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        auto read = testsupport::ReadBack<KR_TwinklingStars>(
            ReplaceBlock(stars, L"KR_TexParticleGenerator", L"KR_ParticleGenerator", [&](KR_IOF_Archive& a) {
                a.WriteBlockHeader(L"KR_TexParticleGenerator", version);
                WriteImageLinks(a, stars.images);
                WriteFileLink(a, stars.effectLink);
                a->WriteULong(1);
                a->WriteUInt(0);
                a->WriteULong(2);
                a->WriteUInt(0);
                // The blend mode closes version 1. Version 2 adds the two flips, vertical before
                // horizontal; they differ here so that a swapped order would be noticed. Life 4
                // further down comes from the next block and shows that the reader stopped at the
                // right place.
                a->WriteInt(2);
                if (version == 2) {
                    a->WriteInt(1);
                    a->WriteInt(0);
                }
            }));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->images.size(), 2u);
        EXPECT_EQ(read->blend.value, 2);
        EXPECT_EQ(read->flipVertically.value, version == 2 ? 1 : 0);
        EXPECT_EQ(read->flipHorizontally.value, 0);
        EXPECT_EQ(read->resourcePacks, 0);
        EXPECT_EQ(read->life.value, 4u);
    }
}

// The point layout grew over time: version 1 holds positions, version 2 adds a counted list of
// single values to each point, and version 3 makes these values pairs. The second point is the one
// checked, since it is read correctly only if the whole of the first was consumed.
TEST_F(GeneratorRecords, AirBrushPointsOfEveryVersion)
{
    KR_CustomAirBrush brush;
    brush.size.value = 3;
    auto pointsBlock = [&](int version, unsigned int pairs) {
        return ReplaceBlock(brush, L"KR_AirBrush", L"KR_TexParticleGenerator", [=](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_AirBrush", version);
            a->WriteUInt(3);
            if (version == 1) {
                // In version 1 the count is a signed integer and the three floats after it are the
                // entire point, so the writer stops early; the channels come from defaults.
                a->WriteInt(1);
                for (float f : {1.0f, 2.0f, 3.0f})
                    a->WriteFloat(f);
                return;
            }
            a->WriteUInt(2);
            for (int point = 0; point < 2; ++point) {
                for (float f : {1.0f, 2.0f, 3.0f})
                    a->WriteFloat(f + static_cast<float>(point));
                a->WriteUInt(pairs);
                for (unsigned int i = 0; i < pairs; ++i) {
                    // The first number of pair i goes to channel i and the second to channel 5 +
                    // i. Pair 4 therefore puts 14 in channel 4 and 24 in channel 9.
                    a->WriteFloat(10.0f + static_cast<float>(i));
                    if (version >= 3)
                        a->WriteFloat(20.0f + static_cast<float>(i));
                }
            }
        });
    };
    auto v1 = testsupport::ReadBack<KR_CustomAirBrush>(pointsBlock(1, 0));
    ASSERT_TRUE(v1);
    ASSERT_EQ(v1->points.size(), 1u);
    EXPECT_EQ(v1->points[0].channels[ChannelScale], 1.0f);

    auto v2 = testsupport::ReadBack<KR_CustomAirBrush>(pointsBlock(2, 5));
    ASSERT_TRUE(v2);
    ASSERT_EQ(v2->points.size(), 2u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v2->points[1].channels[i], 10.0f + static_cast<float>(i));
    // Version 2 has no second numbers, so channels 5 to 8 default to 1 and channel 9 to 0.
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ(v2->points[1].channels[i], 1.0f);
    EXPECT_EQ(v2->points[1].channels[9], 0.0f);

    // Eight pairs are written although a point has room for five. The last three must still be
    // read past, or the second point's position would be taken from the middle of the first
    // point's values.
    auto v3 = testsupport::ReadBack<KR_CustomAirBrush>(pointsBlock(3, 8));
    ASSERT_TRUE(v3) << "pairs beyond the fifth keep the record aligned";
    ASSERT_EQ(v3->points.size(), 2u);
    EXPECT_EQ(v3->points[1].position, D3DXVECTOR3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(v3->points[1].channels[4], 14.0f);
    EXPECT_EQ(v3->points[1].channels[9], 24.0f);

    // A count beyond the record's bytes reads nothing and fails the archive, without a long loop.
    auto faulty = ReplaceBlock(brush, L"KR_AirBrush", L"KR_TexParticleGenerator", [](KR_IOF_Archive& a) {
        a.WriteBlockHeader(L"KR_AirBrush", 3);
        a->WriteUInt(3);
        a->WriteUInt(0xFFFFFFFFu);
    });
    bool clean = true;
    auto read = testsupport::ReadFaulty<KR_CustomAirBrush>(faulty, &clean);
    EXPECT_FALSE(clean);
    // The test leaves open whether a reader hands back an object after a failure; if it does, that
    // object must hold no points.
    if (read) {
        EXPECT_TRUE(read->points.empty());
    }
}

// Bling version 1 ends after three numbers, so the spin clock falls back to 1 although 7 was set
// on the saved object.
TEST_F(GeneratorRecords, OlderBlingAndSingleRectangle)
{
    KR_Bling bling;
    bling.spinClock.SetValue(7);
    auto v1 = testsupport::ReadBack<KR_Bling>(ReplaceBlock(bling, L"KR_Bling", L"KR_AirBrush", [](KR_IOF_Archive& a) {
        a.WriteBlockHeader(L"KR_Bling", 1);
        a->WriteUInt(5);
        a->WriteUInt(300);
        a->WriteUInt(100);
    }));
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->cycleClock.value, 5u);
    EXPECT_FLOAT_EQ(v1->shrinkTime.cached, 3.0f);
    EXPECT_EQ(v1->spinClock.value, 1u) << "the default";
    EXPECT_EQ(v1->smallestScale.value, 0u);

    KR_Plant plant;
    auto old = testsupport::ReadBack<KR_Plant>(
        ReplaceBlock(plant, L"KR_SingleRectGN", L"KR_StaticGenerator", [](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_SingleRectGN", 1);
            // The old rectangle is a run of floats with three to a corner, so corner 3 takes
            // numbers 9, 10 and 11. Two more floats follow the corners and belong to the block as
            // well.
            for (int i = 0; i < 14; ++i)
                a->WriteFloat(static_cast<float>(i));
        }));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->rect.corners[3].value, D3DXVECTOR3(9.0f, 10.0f, 11.0f));
}

// An origin generator of no drawing of its own.
class Origins : public KR_ParticleOriginGenerator {
public:
    // The empty overrides let the handling of origins be tested without a device.
    void Render(KR_ABRender&, KR_ParticlesObj&) override {}
    void CreateDeviceObjects(KR_ParticlesObj&) override {}
    KR_ParticleGenerator* Clone() const override { return new Origins(*this); }
};

// Covers a new origin's defaults, the record, and then emission. The later steps reuse one
// generator, so its rate, accumulator and list of origins are reset in between, and the order of
// the steps matters.
TEST_F(GeneratorRecords, OriginGeneratorRecordAndEmission)
{
    const OriginParticle fresh;
    EXPECT_EQ(fresh.remainingLife, -1.0f);
    EXPECT_EQ(fresh.velocity, D3DXVECTOR3(0.0f, -200.0f, 0.0f));
    EXPECT_EQ(fresh.acceleration, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(fresh.size, 100.0f);
    EXPECT_EQ(fresh.alpha, 1.0f);
    EXPECT_TRUE(fresh.callbacks.empty());

    Origins g;
    g.originLife.SetValue(25);   // 1 s
    g.originRate.value = 10;
    g.originSize.value = 3;
    g.direction.SetValue(90);
    // Without spread the direction is exact, so the velocity can be compared with a fixed number:
    // y is -100 because y grows downwards.
    g.direction.spread.value = 0;
    g.originClock.SetValue(50);
    g.origin.value = D3DXVECTOR3(5.0f, 6.0f, 0.0f);
    auto back = testsupport::RoundTrip<Origins>(g, L"KR_ParticleOriginGenerator", 2);
    EXPECT_FLOAT_EQ(back->originLife.cached, 1.0f);
    EXPECT_EQ(back->originRate.value, 10u);
    EXPECT_EQ(back->originSize.value, 3u);
    EXPECT_EQ(back->direction.value, 90u);
    EXPECT_FLOAT_EQ(back->originClock.cached, 1.0f);

    std::unique_ptr<OriginParticle> o = g.NewOriginParticle();
    EXPECT_FLOAT_EQ(o->remainingLife, 1.0f);
    EXPECT_EQ(o->position, g.origin.value);
    EXPECT_NEAR(o->velocity.y, -100.0f, 1e-3f) << "90 degrees is up the screen";

    // Rate 10 with full visibility: one origin per 0.1 s; a step is clamped to 0.2 s.
    g.timing.Current()->visibility = 0.0f;
    for (int i = 1; i <= 3; ++i)
        g.EmitOrigins(0.1f);
    EXPECT_TRUE(g.origins.empty()) << "a hidden layer emits nothing";
    g.timing.Current()->visibility = 1.0f;
    // The hidden steps added 0.3 s and this one adds 0.01 s. At ten origins a second that is 3.1,
    // so three whole origins are due.
    g.EmitOrigins(0.01f);
    EXPECT_EQ(g.origins.size(), 3u) << "the accumulator kept growing: the first visible step emits what is due";
    g.origins.clear();
    g.accumulator = 0.0f;
    g.originClock.ResetClock();
    // The first Advance after a reset sets the starting time, and the second is measured from it.
    // The clock's factor is 1.0 here, so the clamped 0.2 shows up unscaled.
    g.originClock.Advance(0.0f);
    g.originClock.Advance(0.5f);
    EXPECT_FLOAT_EQ(g.originClock.step, 0.2f) << "a step of 0.5 s is clamped";

    // An origin whose life is exactly 0 after a step survives it.
    g.originRate.value = 0;
    // With the rate at 0 no new origins join in, so the size counts this one alone. 0.5 - 0.5 is
    // exactly 0 in floating point, and the next step takes the life below 0, which removes the
    // origin.
    g.origins.push_back(std::make_unique<OriginParticle>());
    g.origins.back()->remainingLife = 0.5f;
    g.EmitOrigins(0.5f);
    EXPECT_EQ(g.origins.size(), 1u);
    g.EmitOrigins(0.01f);
    EXPECT_TRUE(g.origins.empty());

    // A huge catch-up is capped per step.
    g.originRate.value = 4000000000u;
    // 4,000,000,000 a second over 0.2 s would make 800 million origins due at once; the cap keeps
    // such a rate from exhausting memory.
    g.EmitOrigins(0.2f);
    EXPECT_EQ(g.origins.size(), static_cast<std::size_t>(KR_ParticleOriginGenerator::kMaxOriginsPerStep));
}

// The steps run one after another on the same origin, so each expected number builds on the state
// left by the calls before it.
TEST(GeneratorTerms, OriginSteps)
{
    OriginParticle o;
    o.velocity = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    o.acceleration = D3DXVECTOR3(0.0f, 2.0f, 0.0f);
    o.axis1 = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    o.remainingLife = 1.0f;
    // Position follows v t + a t² / 2: 10 x 1 across and 2 x 1 / 2 = 1 down.
    OriginKinematic(o, 1.0f, {});
    EXPECT_EQ(o.position, D3DXVECTOR3(10.0f, 1.0f, 0.0f));
    // Growth is 4 a second for 0.5 s on top of the default size of 100.
    OriginGrow(o, 0.5f, {4.0f});
    EXPECT_FLOAT_EQ(o.size, 102.0f);
    // Fading in is not limited to 1. ToD3DColor limits alpha when the colour bytes are made.
    OriginFadeIn(o, 0.5f, {1.0f, 0.5f});
    EXPECT_FLOAT_EQ(o.alpha, 1.5f);
    OriginFadeOut(o, 0.5f, {1.0f, 0.5f});
    EXPECT_FLOAT_EQ(o.alpha, 1.5f) << "only once the life is below p1";
    // The angle is in degrees per second: a quarter turn takes the x axis to the y axis.
    OriginSpin(o, 1.0f, {90.0f});
    EXPECT_NEAR(o.axis1.x, 0.0f, 1e-5f);
    EXPECT_NEAR(o.axis1.y, 1.0f, 1e-5f);
}

// Fixes the conventions the drawing relies on. ToD3DColor swaps red and blue and limits alpha to 0
// to 255, so an alpha of 2 or -1 cannot spill into the other bytes. Quads list bottom-left,
// top-left, bottom-right, top-right, with v = 1 at the bottom.
TEST(GeneratorTerms, ColourBytesAndQuadBuilders)
{
    EXPECT_EQ(ToD3DColor(0xFFFFFF, 1.0f), 0xFFFFFFFFu);
    EXPECT_EQ(ToD3DColor(0x0000FF, 0.5f), 0x80FF0000u) << "0.5 x 255 + 0.5 = 128";
    EXPECT_EQ(ToD3DColor(0x00FF00, 2.0f) >> 24, 255u);
    EXPECT_EQ(ToD3DColor(0x00FF00, -1.0f) >> 24, 0u);
    EXPECT_EQ(ToD3DColor(0x804020, 0.0f), 0x00204080u);

    // Half the width and height go to either side of the centre: x runs from 10 - 2 to 10 + 2 and
    // y from 20 - 1 to 20 + 1, with vertex 0 at the larger y.
    const GenQuad c = CentredQuad(D3DXVECTOR3(10.0f, 20.0f, 1.0f), 4.0f, 2.0f);
    EXPECT_EQ(c.v[0].x, 8.0f);
    EXPECT_EQ(c.v[0].y, 21.0f);
    EXPECT_EQ(c.v[3].x, 12.0f);
    EXPECT_EQ(c.v[3].y, 19.0f);
    EXPECT_EQ(c.v[2].z, 1.0f);
    EXPECT_EQ(c.v[1].u, 0.0f);
    EXPECT_EQ(c.v[0].v, 1.0f);
    EXPECT_EQ(c.v[2].color, 0xFFFFFFFFu);
    const GenQuad corner = CornerQuad(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 20.0f, 10.0f);
    EXPECT_EQ(corner.v[0].y, 10.0f);
    EXPECT_EQ(corner.v[2].x, 20.0f);
    // The last two numbers are the widths at the start and the end. Width 10 puts the first edge
    // at 200 ± 5, and width 4 puts the far edge, 100 further on, at 200 ± 2.
    const GenQuad s = SegmentQuad(D3DXVECTOR3(200.0f, 200.0f, 0.0f), D3DXVECTOR3(100.0f, 0.0f, 0.0f), 100.0f,
                                  10.0f, 4.0f);
    EXPECT_EQ(s.v[0].y, 205.0f);
    EXPECT_EQ(s.v[1].y, 195.0f);
    EXPECT_EQ(s.v[2].x, 300.0f);
    EXPECT_EQ(s.v[2].y, 202.0f);
    EXPECT_EQ(s.v[3].y, 198.0f);
    // A zero direction has no unit vector and dividing by its length would give NaN, so all four
    // vertices must fall on the start point whatever the width.
    const GenQuad none = SegmentQuad(D3DXVECTOR3(1.0f, 2.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f, 3.0f, 3.0f);
    for (const DX_V::PCT& v : none.v)
        EXPECT_TRUE(v.x == 1.0f && v.y == 2.0f) << "a ray of no length has no area";
    MediaQuad quad;
    quad.SetRect(2.0f, 2.0f, D3DXVECTOR3(1.0f, 1.0f, 0.0f));
    const GenQuad q = QuadFromCorners(quad);
    EXPECT_EQ(q.v[0].y, 2.0f) << "vertex 0 is corner 1, the bottom-left";
    EXPECT_EQ(q.v[3].x, 2.0f);
    EXPECT_EQ(q.v[3].y, 0.0f);
}

// Screen and colour dodge get the composed picture as Texture1 plus a second texture, because
// their shaders do the mixing. Normal and sum draw with one texture. An unknown mode such as 7
// picks no technique and draws nothing.
TEST(GeneratorTerms, ComposeResultTable)
{
    const struct {
        int blend;
        const char* technique;
        bool composedAsTexture1;
        bool secondTexture;
        bool draws;
    } cases[] = {
        {0, "CommonTex", false, false, true},
        {1, "Blend_ScreenTex", true, true, true},
        {2, "Blend_ColorDodgeTex", true, true, true},
        {3, "Blend_SumTex", false, false, true},
        {7, "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blend);
        imagetest::RecordingParams sink;
        imagetest::RecordingRenderer renderer(sink);
        RecordingEffect fx;
        PingPongTarget set;
        KR_TwinklingStars g;
        g.blend.value = c.blend;
        g.effect = SafeRelease<ID3DXEffect>::Share(&fx);
        g.targetSet = &set;
        g.ComposeResult(renderer);
        EXPECT_EQ(fx.technique, c.technique);
        // The count is asked first because operator[] on a map adds an empty entry for a name that
        // was not set.
        EXPECT_EQ(fx.textures.count("Texture1") && fx.textures["Texture1"] == renderer.composed, c.composedAsTexture1);
        EXPECT_EQ(fx.textures.count("Texture2") == 1, c.secondTexture);
        EXPECT_EQ(sink.Sequence().size(), c.draws ? 1u : 0u);
        // The effect is a local object that the generator merely shares, so its reference is
        // dropped while the effect still exists.
        g.effect.Release();
    }
}

// Steps a point through one cycle and finds its peak. Growing for 1 s and shrinking for 3 s makes
// a cycle of 4 s, which AttachCycle returns, with full size expected after the first second.
TEST(GeneratorTerms, BlingCycleGrowsAndShrinks)
{
    KR_Bling bling;
    bling.growTime.SetValue(100);
    bling.shrinkTime.SetValue(300);
    GenParticle p;
    EXPECT_FLOAT_EQ(bling.AttachCycle(p), 4.0f);
    float largest = 0.0f, at = 0.0f;
    int steps = 0;
    // ApplyProcesses returns false on the step that ends the cycle. That step is not counted in
    // the loop, hence the steps + 1 below. The limit of 1000 steps, or 10 s, stops the test if the
    // cycle were never to end.
    while (p.ApplyProcesses(0.01f) && steps < 1000) {
        ++steps;
        if (p.channels[ChannelScale] > largest) {
            largest = p.channels[ChannelScale];
            at = static_cast<float>(steps) * 0.01f;
        }
    }
    EXPECT_NEAR(largest, 1.0f, 0.02f);
    EXPECT_NEAR(at, 1.0f, 0.03f) << "full size after 1 s of the cycle";
    EXPECT_NEAR(static_cast<float>(steps + 1) * 0.01f, 4.0f, 0.02f) << "the cycle ends after 4 s";
    EXPECT_NEAR(p.channels[ChannelScale], 0.0f, 0.02f);

    // Both times are raised to the smallest cycle time, which gives twice that value. With real
    // zeros the scale would be divided by 0, which the check for a finite number guards against.
    bling.growTime.SetValue(0);
    bling.shrinkTime.SetValue(0);
    GenParticle zero;
    EXPECT_FLOAT_EQ(bling.AttachCycle(zero), 2.0f * KR_Bling::kMinCycleTime) << "times of 0 are floored";
    zero.ApplyProcesses(0.005f);
    EXPECT_TRUE(std::isfinite(zero.channels[ChannelScale]));
}

// Mode 0 turns by t, mode 1 by -t, and mode 2 swings as the sine of t times the swing, which is
// 1.0 here: at t = π / 2 the angle is 1. An unknown mode such as 9 turns like mode 0.
TEST(GeneratorTerms, RaysTurnAndSwingByTheirMode)
{
    KR_RadialRays rays;
    rays.swing.SetValue(50);
    const struct {
        int mode;
        float t, angle;
    } cases[] = {{0, 0.5f, 0.5f}, {1, 0.5f, -0.5f}, {2, 3.1415927f / 2, 1.0f}, {2, -3.1415927f / 2, -1.0f},
                 {9, 0.25f, 0.25f}};
    for (const auto& c : cases) {
        rays.rotationMode.value = c.mode;
        EXPECT_NEAR(rays.TurnAngle(c.t), c.angle, 1e-5f) << "mode " << c.mode;
    }
}

// The plant's visibility goes into its colour in mode 1 alone; modes 0 and 2 keep the alpha at 1
// even at a visibility of 0.25.
TEST(GeneratorTerms, FontScaleAndPlantFade)
{
    KR_AnimatedFont font;
    font.scale.SetValue(100);
    EXPECT_FLOAT_EQ(font.scale.cached, 1.0f);
    KR_Plant plant;
    plant.timing.Current()->visibility = 0.25f;
    for (int mode : {0, 2}) {
        plant.timing.timeScaling.value = mode;
        EXPECT_EQ(plant.FadeAlpha(), 1.0f) << "mode " << mode;
    }
    plant.timing.timeScaling.value = 1;
    EXPECT_EQ(plant.FadeAlpha(), 0.25f);
    plant.swayClock.SetValue(50);
    // The first call sets the starting time. The second is 1 s later, yet the total grows by no
    // more than 0.2, so a long pause between frames does not make the plant jump.
    plant.swayClock.Advance(0.0f);
    plant.swayClock.Advance(1.0f);
    EXPECT_FLOAT_EQ(plant.swayClock.total, 0.2f) << "a step above 0.2 s is clamped";
}
} // namespace

namespace
{
// Seeding inside BuildRays would otherwise restart the random sequence that the rest of the
// program shares. The rays must draw a value first, seed with 42 for their own use, and then seed
// again with the value drawn.
TEST(GeneratorTerms, RaysReseedingDoesNotRepeatTheProgramsRandomNumbers)
{
    KR_RadialRays rays;
    rays.random.value = 1;
    rays.seed.value = 42;
    rays.count.value = 5;
    std::srand(42);
    const int seeded = std::rand();
    // These lines work out the expected number by hand: r0 is what BuildRays draws first after
    // seed 123, and reseeded is the first number of the sequence that r0 starts.
    std::srand(123);
    const int r0 = std::rand();
    std::srand(static_cast<unsigned int>(r0));
    const int reseeded = std::rand();
    std::srand(123);
    rays.BuildRays();
    const int next = std::rand();
    EXPECT_EQ(next, reseeded) << "the sequence goes on from a value drawn before the seeding";
    EXPECT_NE(next, seeded) << "not from the fixed seed";
}

// Two points added with identical arguments must differ in their life channel, or blings in one
// place would pulse together. The fixed seed makes the random draw repeatable.
TEST(GeneratorTerms, BlingsAtOnePlaceStartAtDifferentPointsOfTheirCycle)
{
    KR_Bling bling;
    bling.growTime.SetValue(100);
    bling.shrinkTime.SetValue(100);
    std::srand(9);
    bling.AddPoint(D3DXVECTOR3(1.0f, 1.0f, 0.0f), 1.0f, 0.0f, 0.25f, 0.0f);
    bling.AddPoint(D3DXVECTOR3(1.0f, 1.0f, 0.0f), 1.0f, 0.0f, 0.25f, 0.0f);
    ASSERT_EQ(bling.points.size(), 2u);
    EXPECT_NE(bling.points[0].channels[ChannelLife], bling.points[1].channels[ChannelLife]);
    // A spin of 0.25 is a share of a full turn and is stored in radians: 0.25 x 2π, about 1.571.
    EXPECT_FLOAT_EQ(bling.points[0].channels[9], 0.25f * 6.2831853f);
    EXPECT_EQ(bling.points[0].channels[6], 1.0f);
}
} // namespace
