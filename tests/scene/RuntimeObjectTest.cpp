/*
 * These tests cover the life of a runtime object: a layer description makes it, it works on its
 * own clone of that description, and while it lives it can be found by the clone's GUID. The
 * lookup map belongs to a render context, so which context is current when an object is made
 * decides where it is entered. Ticks go through the object's timing, which turns them into the
 * time passed to its update. The current context is shared state, and tests that change it restore
 * it.
 */
#include "TestLayer.h"

#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/RenderObjectMap.h"
#include "timing/LayerTimingLookup.h"
#include "timing/ZEL_ManualTimeLine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;

namespace
{
// A GUID is 16 bytes without padding, so comparing the memory compares the value.
bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// CreateObject gives the caller a raw pointer to own. Wrapping it ties the object's removal from
// the map to a scope or a reset.
std::unique_ptr<KR_ABObj> Create(KR_ABObj_Constructor& layer)
{
    return std::unique_ptr<KR_ABObj>(layer.CreateObject());
}
}

TEST(RuntimeObject, RegistersUnderItsClonesGuidWhileItLives)
{
    // Sizes are compared with this starting count, so entries left by other objects do not matter.
    const std::size_t before = RenderObjectMap::Size();
    TestLayer layer;
    layer.guid = MakeGuid(0x21);
    {
        auto object = Create(layer);
        ASSERT_NE(object->Description(), &layer);
        EXPECT_TRUE(SameGuid(object->Description()->guid, layer.guid));   // the stored GUID is kept
        EXPECT_EQ(RenderObjectMap::Find(layer.guid), object.get());
        // The timing found is the object's own, not that of the layer it was made from.
        EXPECT_EQ(FindLayerTiming(layer.guid), &object->GetTiming());
        EXPECT_EQ(RenderObjectMap::Size(), before + 1);
        EXPECT_EQ(object->GetKind(), 5);
    }
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), nullptr);
    EXPECT_EQ(FindLayerTiming(layer.guid), nullptr);
    EXPECT_EQ(RenderObjectMap::Size(), before);
}

TEST(RuntimeObject, ZeroGuidOrNoKeepFlagGivesTheCloneAFreshGuid)
{
    TestLayer unnamed;
    auto a = Create(unnamed);
    EXPECT_FALSE(IsNullGuid(a->Description()->guid));
    EXPECT_TRUE(IsNullGuid(unnamed.guid));   // the stored record is left alone
    EXPECT_EQ(RenderObjectMap::Find(a->Description()->guid), a.get());

    // This layer has a GUID but does not ask to keep it, so the clone gets a new one and nothing
    // is entered under the old.
    TestLayer renamed;
    renamed.guid = MakeGuid(0x22);
    renamed.keepGuid = 0;
    auto b = Create(renamed);
    EXPECT_FALSE(SameGuid(b->Description()->guid, renamed.guid));
    EXPECT_FALSE(SameGuid(b->Description()->guid, a->Description()->guid));
    EXPECT_EQ(RenderObjectMap::Find(renamed.guid), nullptr);
}

TEST(RuntimeObject, SameGuidTwiceTheLaterOverwritesAndEitherRemoves)
{
    TestLayer layer;
    layer.guid = MakeGuid(0x23);
    auto first = Create(layer);
    auto second = Create(layer);
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), second.get());
    // The map has one entry per GUID, and removal goes by GUID without asking whose entry it is.
    // Destroying the first object therefore takes away the entry of the second, which is still
    // alive.
    first.reset();
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), nullptr);
}

TEST(RuntimeObject, UnitsKeepTheirOwnEntries)
{
    // Declared before the objects, so the contexts outlive them even if a check ends the test
    // early.
    RenderContext unitA, unitB;
    RenderContext* published = CurrentRenderContext();
    TestLayer layer;
    layer.guid = MakeGuid(0x24);

    SetCurrentRenderContext(&unitA);
    auto inA = Create(layer);
    SetCurrentRenderContext(&unitB);
    auto inB = Create(layer);
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), inB.get());
    EXPECT_EQ(RenderObjectMap::Find(layer.guid, &unitA), inA.get());

    // Unit A's copy goes away: unit B's entry stays.
    SetCurrentRenderContext(&unitA);
    inA.reset();
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), nullptr);
    EXPECT_EQ(RenderObjectMap::Find(layer.guid, &unitB), inB.get());
    SetCurrentRenderContext(published);
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), nullptr);
    // Unit B is not current at this point, yet its entry goes. An object leaves the map of the
    // context it was made in, whichever is current when it is destroyed.
    inB.reset();
    EXPECT_EQ(RenderObjectMap::Find(layer.guid, &unitB), nullptr);
}

TEST(RuntimeObject, TickHandsTheObjectItsAccumulatedTime)
{
    TestLayer layer;
    layer.timing.timeScaling.SetValue(2);
    layer.timing.SetValue(TimelineManual);
    // The timeline exists once the kind has been chosen, so the cast has to come after SetValue.
    auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(layer.timing.Current());
    ASSERT_NE(manual, nullptr);
    ASSERT_TRUE(InsertInterval(manual->intervals, {0.0f, 1.0f, 0.0f, 1.0f}));   // shown for the first second

    auto object = Create(layer);
    auto* test = static_cast<TestObject*>(object.get());
    for (int frame = 1; frame <= 5; ++frame)
        object->Tick(0.1f * frame);
    EXPECT_EQ(test->updates, 5);
    EXPECT_NEAR(test->lastUpdate, 0.5f, 1e-5f);
    // Frames 6 to 20 run from 0.6 to 2.0 seconds, across the end of the interval at 1.0. The
    // tolerance accepts a stop at 0.9 or at 1.0, as rounding may put the tenth frame on either
    // side of the end.
    for (int frame = 6; frame <= 20; ++frame)
        object->Tick(0.1f * frame);
    // Hidden after the first second: the object time stands still there.
    EXPECT_NEAR(test->lastUpdate, 0.95f, 0.06f);
    // The timing still notes every tick while the object is hidden: 20 * 0.1 = 2.0.
    EXPECT_FLOAT_EQ(object->GetTiming().lastTickTime, 2.0f);
}

TEST(RuntimeObject, CloneSharesTimelineAndRestartResetsItThenTheDescription)
{
    TestLayer layer;
    layer.timing.SetValue(TimelineManual);
    auto object = Create(layer);
    EXPECT_EQ(object->GetTiming().Current(), layer.timing.Current());

    auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(layer.timing.Current());
    ASSERT_NE(manual, nullptr);
    object->Tick(0.1f);
    object->Tick(0.2f);
    EXPECT_NEAR(manual->position, 0.2f, 1e-6f);   // the source's handle sees the clone's progress

    object->Restart();
    // The timeline is shared, so restarting the object rewinds it for the source layer too. The
    // description is not shared: the clone counts one reset and the source none.
    EXPECT_EQ(manual->position, 0.0f);
    EXPECT_EQ(static_cast<TestLayer*>(object->Description())->resets, 1);
    EXPECT_EQ(layer.resets, 0);

    object->SetEnabled(0);
    EXPECT_EQ(object->visible, 0);
}

TEST(RuntimeObject, BoundsAreThePictureOfTheCurrentRenderContext)
{
    TestLayer layer;
    auto object = Create(layer);
    std::vector<FloatRect> bounds;
    RenderContext* previous = CurrentRenderContext();
    SetCurrentRenderContext(nullptr);
    // Without a render context there is no picture to measure, so the list is left empty.
    object->GetBounds(bounds);
    EXPECT_TRUE(bounds.empty());

    RenderContext context;
    context.pictureWidth = 640.0f;
    context.pictureHeight = 480.0f;
    SetCurrentRenderContext(&context);
    object->GetBounds(bounds);
    // Put back before the checks, because a failed ASSERT leaves the test at once and would leave
    // the current context pointing at a destroyed local.
    SetCurrentRenderContext(previous);
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds[0].x, 0.0f);
    EXPECT_EQ(bounds[0].y, 0.0f);
    EXPECT_EQ(bounds[0].w, 640.0f);
    EXPECT_EQ(bounds[0].h, 480.0f);
}
