/*
 * Runs the three static swarm descriptions through their stored records, their sprite placement
 * and their motion without a graphics device. Records are saved to bytes and read back through the
 * readers that the fixture registers, including an older layout built by hand. The placement tests
 * spawn or drive sprites from a description and compare the sprite's axes, half sizes and position
 * with the bounding rectangle. The strip test calls the frame choice directly with a fixed random
 * seed.
 */
#include "SwarmRecordTest.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "objects/KR_StaticSwarms.h"
#include "objects/ObjectReaders.h"
#include "render/RenderContext.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using scenetest::SwarmDriver;
using testsupport::SaveToBytes;

namespace
{
class StaticSwarms : public objectstest::SwarmRecordTest
{
protected:
    // Spawning reads the two extra bounding values as the centre point: after Centre(still, 200,
    // 200) the sprite's position is (200, 200, 0).
    static void Centre(KR_StatObjConstructor& object, int x, int y)
    {
        object.bounding.extraA.value = x;
        object.bounding.extraB.value = y;
    }

};
}

TEST_F(StaticSwarms, EachKindIsReadUnderItsTagAndRoundTripsItsFields)
{
    // The values differ from one object to the next, so a field that is dropped or read from the
    // wrong place shows up in the comparisons below.
    KR_StatObjConstructor still;
    still.angle.SetValue(30);
    still.bounding.left.value = -4;
    still.bounding.bottom.value = 77;
    Centre(still, 12, 34);
    KR_FlowerConstructor flower;
    flower.swayAmplitude = 4.25f;
    flower.angle.SetValue(350);
    KR_DischargeConstructor discharge;
    discharge.frameCount = 4;
    const struct {
        KR_StatObjConstructor* saved;
        const wchar_t* tag;
        int version;
    } cases[] = {
        {&still, L"KR_StatObjConstructor", 2},
        {&flower, L"KR_FlowerConstructor", 1},
        {&discharge, L"KR_DischargeConstructor", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.tag)));
        const std::vector<unsigned char> bytes = SaveToBytes(*c.saved);
        EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, c.tag, c.version));
        bool clean = false;
        // All three kinds are read through the base type, so the tag in the bytes has to select
        // the class to build. The typeid check below fails if a flower comes back as a plain
        // static object.
        std::unique_ptr<KR_StatObjConstructor> back = testsupport::ReadFaulty<KR_StatObjConstructor>(bytes, &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(typeid(*back), typeid(*c.saved));
        EXPECT_EQ(back->angle.value, c.saved->angle.value);
        EXPECT_EQ(back->bounding.extraA.value, c.saved->bounding.extraA.value);
        EXPECT_EQ(back->bounding.bottom.value, c.saved->bounding.bottom.value);
        // Saving the object again and comparing whole records also covers the stored fields that
        // are not compared by name here.
        EXPECT_EQ(SaveToBytes(*back), bytes);
    }
    // The loop holds base pointers and cannot see the sway amplitude, so the flower is read once
    // more as its own type.
    std::unique_ptr<KR_FlowerConstructor> back = testsupport::ReadBack<KR_FlowerConstructor>(flower);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->swayAmplitude, 4.25f);

    KR_FlowerConstructor made;
    EXPECT_EQ(made.swayAmplitude, 1.5f);
    EXPECT_EQ(made.trailingValue, 6);
    EXPECT_EQ(made.timing.timeScaling.value, 2);
    EXPECT_EQ(made.timing.flags & 1, 1);
    EXPECT_EQ(made.spriteCount.value, 1u);
}

// A version 1 record keeps the picture's mirror flags after the angle; its sprite record is older too (version 4,
// without mirror flags of its own).
TEST_F(StaticSwarms, AVersionOneRecordMirrorsThePictureByItsTwoFlags)
{
    KR_StatObjConstructor stored;
    stored.spriteSize.SetValue(20);
    testsupport::ArchiveWriter baseWriter;
    // The qualified call writes just the base part, without the head of the derived record, so
    // that it can be appended to a hand-written version 1 head.
    stored.KR_BaseSpriteProp::Save(baseWriter.Archive());
    std::vector<unsigned char> base = baseWriter.Bytes();
    // Four bytes come before the name, which takes two bytes per character. With 17 characters the
    // version sits at 4 + 34 = 38, and the assertion below stops the test if the layout or the
    // current version 7 changes.
    const std::size_t versionAt = 4 + 2 * std::wstring(L"KR_BaseSpriteProp").size();
    ASSERT_EQ(base[versionAt], 7);
    base[versionAt] = 4;
    // Cutting from the end works only while these fields are the last 16 bytes of the base record;
    // a field added after them needs a longer cut.
    base.resize(base.size() - 16);   // mirrors, static flag and frame speed came later

    const struct {
        int first, second;
    } cases[] = {{1, 0}, {0, 1}, {0, 0}};
    for (const auto& c : cases) {
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        // The order of the writes is the record layout: head, rectangle, angle, the two flags,
        // then the base record. A value out of place would shift everything read after it.
        a.WriteBlockHeader(L"KR_StatObjConstructor", 1);
        WriteMediaRectangle(a, stored.bounding);
        a->WriteUInt(45);
        a->WriteInt(c.first);
        a->WriteInt(c.second);
        std::vector<unsigned char> bytes = writer.Bytes();
        bytes.insert(bytes.end(), base.begin(), base.end());

        bool clean = false;
        std::unique_ptr<KR_StatObjConstructor> back = testsupport::ReadFaulty<KR_StatObjConstructor>(bytes, &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(back->angle.value, 45u);
        EXPECT_EQ(back->spriteSize.value, 20u);
        // The first stored flag ends up in the vertical mirror and the second in the horizontal
        // one. The cases with a single flag set would catch a swap.
        EXPECT_EQ(back->verticalMirror.value, c.first) << "top to bottom";
        EXPECT_EQ(back->horizontalMirror.value, c.second) << "left to right";
    }
}

TEST_F(StaticSwarms, ThePictureIsCentredTurnedAndBoundedByItsRectangle)
{
    // Size 100 with aspect 0.5 gives half sizes 50 and 25, so around (200, 200) the rectangle
    // spans 150 to 250 across and 175 to 225 down. At 90 degrees the width axis is (0, -1, 0), so
    // the 50 counts vertically and top and bottom become 150 and 250.
    const struct {
        unsigned int angle;
        D3DXVECTOR3 x, y;
        int left, right, top, bottom;
    } cases[] = {
        {0, {1, 0, 0}, {0, 1, 0}, 150, 250, 175, 225},   // half sizes 50 and 25
        {90, {0, -1, 0}, {1, 0, 0}, 175, 225, 150, 250}, // a quarter turn swaps them
        {180, {-1, 0, 0}, {0, -1, 0}, 150, 250, 175, 225},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        KR_StatObjConstructor still;
        still.angle.SetValue(c.angle);
        still.spriteSize.SetValue(100);
        Centre(still, 200, 200);
        SpriteParticle sprite;
        sprite.Init(still);
        // The aspect is set after Init and before SpawnSprite, which derives the half height from
        // it: 50 * 0.5 = 25.
        sprite.aspect = 0.5f;
        still.SpawnSprite(sprite);
        EXPECT_EQ(sprite.halfWidth, 50.0f);
        EXPECT_EQ(sprite.halfHeight, 25.0f);
        EXPECT_EQ(sprite.position, D3DXVECTOR3(200.0f, 200.0f, 0.0f));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(sprite.widthAxis[k], c.x[k], 1e-6f);
            EXPECT_NEAR(sprite.heightAxis[k], c.y[k], 1e-6f);
        }
        // SpawnSprite also writes the rectangle back into the description, and ViewQuad below has
        // to agree with it.
        EXPECT_EQ(still.bounding.left.value, c.left);
        EXPECT_EQ(still.bounding.right.value, c.right);
        EXPECT_EQ(still.bounding.top.value, c.top);
        EXPECT_EQ(still.bounding.bottom.value, c.bottom);
        const QuadRect quad = still.ViewQuad();
        EXPECT_EQ(quad.Left(), static_cast<float>(c.left));
        EXPECT_EQ(quad.Bottom(), static_cast<float>(c.bottom));
    }
}

TEST_F(StaticSwarms, AHitInsideTheRectangleCountsAndOneOutsideDoesNot)
{
    KR_StatObjConstructor still;
    still.bounding.left.value = 10;
    still.bounding.right.value = 60;
    still.bounding.top.value = 20;
    still.bounding.bottom.value = 70;
    ASSERT_TRUE(AllocateRenderContextSlot());
    RenderContext context;
    // With both matrices set to identity, the points passed to HitTest can be compared directly
    // with the rectangle's own coordinates.
    D3DXMatrixIdentity(&context.inverseView);
    D3DXMatrixIdentity(&context.hitTestMatrix);
    SetCurrentRenderContext(&context);
    EXPECT_TRUE(still.HitTest(30.0f, 40.0f));
    // This point lies on the left and bottom edges at once, so edges count as inside, while 71 in
    // the last check is one past the bottom.
    EXPECT_TRUE(still.HitTest(10.0f, 70.0f));
    EXPECT_FALSE(still.HitTest(5.0f, 40.0f));
    EXPECT_FALSE(still.HitTest(30.0f, 71.0f));
    // The context is a local variable, so the current pointer must be cleared before it goes out
    // of scope.
    SetCurrentRenderContext(nullptr);
}

TEST_F(StaticSwarms, AFlowerSwaysAboutTheMiddleOfItsLowerEdge)
{
    // The lean is bounded by the tangent of the amplitude in degrees: tan 3 = 0.0524078, whatever
    // the flower's own angle. For 90 degrees the limit is 1 / tan 1 = 57.29, which keeps the shear
    // finite.
    const struct {
        float amplitude;
        unsigned int angle;
        float maxLean;
    } cases[] = {
        {0.0f, 0, 1e-6f},
        {3.0f, 0, 0.0524078f},
        {3.0f, 90, 0.0524078f},
        {90.0f, 0, 57.29f},   // tan 0 clamped to tan 1 degree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.amplitude << " at " << c.angle);
        KR_FlowerConstructor flower;
        flower.swayAmplitude = c.amplitude;
        flower.angle.SetValue(c.angle);
        flower.spriteSize.SetValue(40);
        Centre(flower, 300, 200);
        SwarmDriver driver(flower);
        driver.Follow();
        const SpriteParticle& s = driver.sprites[0];
        // Taken before the first step as the fixed reference. Y grows downwards, so adding the
        // height axis times the half height leads from the centre to the lower edge.
        const D3DXVECTOR3 foot = s.position + s.heightAxis * s.halfHeight;   // the middle of the lower edge
        float least = 0.0f, most = 0.0f;
        for (int i = 1; i < 150; ++i) {
            driver.Step(0.05f * static_cast<float>(i));
            // The axes are perpendicular while the picture is upright, giving 0; a shear adds a
            // part of the width axis to the height axis. Measuring along that axis lets the 90
            // degree case share the bound of the unturned one.
            const float lean = D3DXVec3Dot(&s.heightAxis, &s.widthAxis);   // along the picture's own x
            least = std::fmin(least, lean);
            most = std::fmax(most, lean);
            EXPECT_LE(std::fabs(lean), c.maxLean + 1e-4f);
            // Since the height axis changes with the lean, the centre has to move along with it to
            // keep this point in place.
            const D3DXVECTOR3 now = s.position + s.heightAxis * s.halfHeight;
            EXPECT_NEAR(now.x, foot.x, 1e-2f);
            EXPECT_NEAR(now.y, foot.y, 1e-2f);
        }
        if (c.amplitude == 0.0f) {
            EXPECT_EQ(s.position, D3DXVECTOR3(300.0f, 200.0f, 0.0f)) << "still and upright";
        } else if (c.amplitude == 3.0f) {
            // Both limits are about three quarters of the full 0.0524, so the flower must swing
            // clearly to both sides and not merely stay within the bound.
            EXPECT_LT(least, -0.04f);
            EXPECT_GT(most, 0.04f);
        }
    }
}

TEST_F(StaticSwarms, ADischargeStripNeverShowsTheSameFrameTwiceInARow)
{
    KR_DischargeConstructor discharge;
    discharge.frameCount = 4;
    // The fixed seed makes the sequence of frames repeatable for a given runtime library.
    std::srand(3);
    int frame = 0;
    int seen[4] = {};
    for (int i = 0; i < 200; ++i) {
        const int next = discharge.NextFrame(frame);
        // These are assertions because the result indexes the four counters below.
        ASSERT_GE(next, 0);
        ASSERT_LT(next, 4);
        EXPECT_NE(next, frame);
        ++seen[next];
        frame = next;
    }
    // Two hundred draws over four frames average 50 each; more than 20 rules out a frame that is
    // rarely chosen without demanding an even spread.
    for (int count : seen)
        EXPECT_GT(count, 20);
    for (unsigned int frames : {0u, 1u}) {
        discharge.frameCount = frames;
        EXPECT_EQ(discharge.NextFrame(0), 0) << frames << " frames: nothing else to show";
    }
    // With two frames the rule leaves no choice, so they must alternate.
    discharge.frameCount = 2;
    EXPECT_EQ(discharge.NextFrame(1), 0);
    EXPECT_EQ(discharge.NextFrame(0), 1);
}
