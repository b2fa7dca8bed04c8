/*
 * Exercises a timeline that takes its visibility from another layer's timing, either mirroring
 * that timing's state or running a fade sequence of its own when the other layer appears. A test
 * describes the layers under fixed GUIDs, creates their objects, points the follower at its
 * partner and resolves the link, after which the object is ticked or queried. Resolving turns the
 * stored GUID into a pointer to the partner's timing and refuses links that would lead back to the
 * follower. The lookup depends on the render context an object was created under, so the last test
 * switches that shared state and puts it back.
 */
#include "scene/TestLayer.h"

#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/RenderObjectMap.h"
#include "timing/ZEL_DependedTimeLine.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;

namespace
{
// A layer whose timing is of the given kind, under a GUID made from seed.
struct Layer
{
    // Guid and kind are settled here because Create builds the object from this description.
    Layer(unsigned char seed, int kind)
    {
        description.guid = MakeGuid(seed);
        description.timing.SetValue(kind);
    }
    // Needs Create to have run, since it goes through object; gives null when the layer's current
    // timeline is of another kind.
    ZEL_DependedTimeLine* Depended() const
    {
        return dynamic_cast<ZEL_DependedTimeLine*>(object->GetTiming().Current());
    }
    // Writes the raw values, which does not look the partner up. The caller runs ResolveTimeline
    // afterwards, once both objects exist.
    void Follow(const Layer& partner, int mode) const
    {
        ZEL_DependedTimeLine* d = Depended();
        d->mode.value = mode;
        d->partnerGuid.value = partner.description.guid;
    }
    // The object belongs to the render context that is current during this call, and partners are
    // later searched there.
    void Create() { object.reset(description.CreateObject()); }

    // Declared before object, so it is destroyed after the object built from it.
    TestLayer description;
    std::unique_ptr<KR_ABObj> object;
};
}

TEST(DependedTimeLine, WithoutPartnerStaysHiddenAndDoesNothing)
{
    ZEL_DependedTimeLine timeline;
    timeline.mode.value = ZEL_DependedTimeLine::Trigger;
    timeline.partnerGuid.value = MakeGuid(0x31);
    timeline.Resolve();
    EXPECT_EQ(timeline.partner, nullptr);
    // The given time comes back even without a partner, while lastNow keeps its 0: nothing was
    // advanced.
    EXPECT_FLOAT_EQ(timeline.Update(2.0f), 2.0f);
    EXPECT_EQ(timeline.lastNow, 0.0f);
    EXPECT_EQ(timeline.State(), TimelineHidden);
    EXPECT_EQ(timeline.Visibility(), 0.0f);
}

TEST(DependedTimeLine, ChangingThePartnerGuidResolvesAtOnce)
{
    Layer partner(0x3D, TimelineManual);
    Layer follower(0x3E, TimelineDepended);
    partner.Create();
    follower.Create();
    ZEL_DependedTimeLine* d = follower.Depended();
    // SetValue triggers the lookup by itself, so no ResolveTimeline follows, unlike after Follow.
    d->partnerGuid.SetValue(partner.description.guid);
    EXPECT_EQ(d->partner, &partner.object->GetTiming());
    // No layer has this GUID. The former partner has to be cleared, or the follower would go on
    // obeying a layer it no longer names.
    d->partnerGuid.SetValue(MakeGuid(0x3F));
    EXPECT_EQ(d->partner, nullptr);
}

TEST(DependedTimeLine, MirrorAnswersThePartnersStateAlsoAfterItsKindChanges)
{
    Layer partner(0x32, TimelineRandom);
    Layer follower(0x33, TimelineDepended);
    partner.Create();
    follower.Create();
    follower.Follow(partner, ZEL_DependedTimeLine::Mirror);
    follower.object->ResolveTimeline();
    ZEL_DependedTimeLine* mirror = follower.Depended();
    // The link goes to the layer's timing and not to the timeline inside it, which is why it
    // survives a change of kind below.
    ASSERT_EQ(mirror->partner, &partner.object->GetTiming());

    for (int frame = 1; frame <= 30; ++frame)
    {
        const float now = 0.1f * frame;
        partner.object->Tick(now);
        follower.object->Tick(now);
        const ZEL_Timing* source = partner.object->GetTiming().Current();
        EXPECT_EQ(mirror->State(), source->State()) << frame;
        EXPECT_EQ(mirror->Visibility(), source->Visibility()) << frame;
    }
    // The partner's layer switches to a continuous timeline: the mirror follows its current one.
    partner.object->GetTiming().SetValue(TimelineContinuous);
    // No tick lies between the switch and this query, so the mirror asks its partner at the time
    // of the call and keeps no copy of the state.
    EXPECT_EQ(mirror->State(), TimelineShown);
    EXPECT_EQ(mirror->Visibility(), 1.0f);
}

TEST(DependedTimeLine, TriggerRunsItsSequenceWhenThePartnerAppears)
{
    Layer partner(0x34, TimelineContinuous);   // shown from the first frame
    Layer follower(0x35, TimelineDepended);
    partner.Create();
    follower.Create();
    follower.Follow(partner, ZEL_DependedTimeLine::Trigger);
    ZEL_DependedTimeLine* trigger = follower.Depended();
    trigger->delay.low.value = 50;   // 0.5 s
    trigger->delay.high.value = 50;
    follower.object->ResolveTimeline();
    ASSERT_NE(trigger->partner, nullptr);

    // t0 = 1.0 + 0.5, t1 = t0 + 0.5, t2 = t1 + 1.0, t3 = t2 + 0.5.
    follower.object->Tick(1.0f);
    // The partner is already shown at the first tick. That counts as an appearance, because the
    // follower had not seen it shown before.
    EXPECT_EQ(trigger->running, 1);
    EXPECT_FLOAT_EQ(trigger->t0, 1.5f);
    EXPECT_FLOAT_EQ(trigger->t3, 3.5f);
    struct Expect { float now; int state; float visibility; };
    // Halfway through the fade-in from 1.5 to 2.0, 1.75 gives 0.25 / 0.5 = 0.5. In the fade-out
    // from 3.0 to 3.5, 3.25 leaves 0.25 / 0.5 = 0.5.
    const Expect expected[] = {
        {1.2f, TimelineHidden, 0.0f}, {1.75f, TimelineFadingIn, 0.5f}, {2.5f, TimelineShown, 1.0f},
        {3.25f, TimelineFadingOut, 0.5f}, {3.6f, TimelineHidden, 0.0f},
    };
    for (const Expect& e : expected)
    {
        follower.object->Tick(e.now);
        EXPECT_EQ(trigger->State(), e.state) << e.now;
        EXPECT_NEAR(trigger->Visibility(), e.visibility, 1e-5f) << e.now;
    }
    // The last tick, 3.6, lies past t3 = 3.5 and ended the sequence.
    EXPECT_EQ(trigger->running, 0);
    // The partner stays shown: no new appearance, no new sequence.
    follower.object->Tick(4.0f);
    EXPECT_EQ(trigger->running, 0);

    // A restart ends everything of the previous run; the partner counts as appearing again.
    follower.object->Restart();
    EXPECT_EQ(trigger->State(), TimelineHidden);
    follower.object->Tick(0.1f);
    EXPECT_EQ(trigger->running, 1);
    // The new run counts from the new time: 0.1 + 0.5 s delay = 0.6.
    EXPECT_FLOAT_EQ(trigger->t0, 0.6f);
}

TEST(DependedTimeLine, AppearanceDuringASequenceIsIgnored)
{
    Layer partner(0x40, TimelineManual);
    Layer follower(0x41, TimelineDepended);
    auto* shows = dynamic_cast<ZEL_ManualTimeLine*>(partner.description.timing.Current());
    ASSERT_NE(shows, nullptr);
    // Shown without fades for 0.45 s from 1, 2 and 6 s. The gaps matter: the partner must be
    // hidden in between to appear again.
    for (float start : {1.0f, 2.0f, 6.0f})
        ASSERT_TRUE(InsertInterval(shows->intervals, {start, start + 0.45f, start, start + 0.45f}));
    partner.Create();
    follower.Create();
    follower.Follow(partner, ZEL_DependedTimeLine::Trigger);   // 2 s sequences
    follower.object->ResolveTimeline();
    ZEL_DependedTimeLine* trigger = follower.Depended();

    int frame = 0;
    // Continues from the frame reached by the previous call, so time never jumps or repeats
    // between the steps below.
    auto runTo = [&](int last) {
        while (frame < last)
        {
            const float now = 0.1f * ++frame;
            partner.object->Tick(now);
            follower.object->Tick(now);
        }
    };
    runTo(16);
    ASSERT_EQ(trigger->running, 1);
    const float first = trigger->t0;
    // An appearance is noticed at a frame, and frames are 0.1 s apart, so the tolerance leaves
    // room for one frame of delay.
    EXPECT_NEAR(first, 1.0f, 0.15f);
    runTo(26);   // the partner appeared again at 2 s
    // The sequence begun near 1 s lasts until about 3 s. A restart at 2 s would have moved t0.
    EXPECT_EQ(trigger->t0, first);
    runTo(59);
    EXPECT_EQ(trigger->running, 0);
    EXPECT_EQ(trigger->State(), TimelineHidden);
    runTo(66);
    EXPECT_EQ(trigger->running, 1);
    EXPECT_NEAR(trigger->t0, 6.0f, 0.15f);
}

TEST(DependedTimeLine, ModeOtherThanMirrorOrTriggerStaysHidden)
{
    Layer partner(0x36, TimelineContinuous);
    Layer follower(0x37, TimelineDepended);
    partner.Create();
    follower.Create();
    follower.Follow(partner, 2);
    follower.object->ResolveTimeline();
    // The partner does resolve, so the hidden state below comes from the mode and not from a
    // missing link.
    ASSERT_NE(follower.Depended()->partner, nullptr);
    for (int frame = 1; frame <= 10; ++frame)
    {
        follower.object->Tick(0.1f * frame);
        EXPECT_EQ(follower.Depended()->State(), TimelineHidden);
        EXPECT_EQ(follower.Depended()->Visibility(), 0.0f);
    }
    EXPECT_EQ(follower.Depended()->running, 0);
}

TEST(DependedTimeLine, MirrorRingsAreRefusedAndReentrantQueriesAnswerHidden)
{
    // Its own layer as partner.
    Layer self(0x38, TimelineDepended);
    self.Create();
    self.Follow(self, ZEL_DependedTimeLine::Mirror);
    self.object->ResolveTimeline();
    EXPECT_EQ(self.Depended()->partner, nullptr);
    EXPECT_EQ(self.Depended()->State(), TimelineHidden);

    // A ring of two: the one resolved last is refused, the other keeps its partner.
    Layer a(0x39, TimelineDepended), b(0x3A, TimelineDepended);
    a.Create();
    b.Create();
    a.Follow(b, ZEL_DependedTimeLine::Mirror);
    b.Follow(a, ZEL_DependedTimeLine::Mirror);
    a.object->ResolveTimeline();
    b.object->ResolveTimeline();
    // When a was resolved, b had no partner yet and there was no ring. Only b's link back to a
    // would close it.
    EXPECT_EQ(a.Depended()->partner, &b.object->GetTiming());
    EXPECT_EQ(b.Depended()->partner, nullptr);
    EXPECT_EQ(a.Depended()->State(), TimelineHidden);

    // A ring made behind the resolver's back: queries end and answer hidden.
    b.Depended()->partner = &a.object->GetTiming();
    // Without a stop on re-entry, a would ask b and b would ask a without end.
    EXPECT_EQ(a.Depended()->State(), TimelineHidden);
    EXPECT_EQ(a.Depended()->Visibility(), 0.0f);
    EXPECT_EQ(b.Depended()->State(), TimelineHidden);
    b.Depended()->partner = nullptr;
}

TEST(DependedTimeLine, PartnersResolveWithinTheirOwnUnit)
{
    // Declared ahead of the layers, so the contexts outlive the objects created under them.
    RenderContext unitA, unitB;
    RenderContext* published = CurrentRenderContext();
    // Both units use the same two GUIDs; a lookup in the wrong unit would find a partner too, just
    // not the right one.
    Layer partnerA(0x3B, TimelineContinuous), followerA(0x3C, TimelineDepended);
    Layer partnerB(0x3B, TimelineContinuous), followerB(0x3C, TimelineDepended);

    SetCurrentRenderContext(&unitA);
    partnerA.Create();
    followerA.Create();
    SetCurrentRenderContext(&unitB);
    partnerB.Create();
    followerB.Create();
    SetCurrentRenderContext(published);

    followerA.Follow(partnerA, ZEL_DependedTimeLine::Mirror);
    followerB.Follow(partnerB, ZEL_DependedTimeLine::Mirror);
    // Resolved while the other unit is current: each still finds its own unit's partner.
    SetCurrentRenderContext(&unitB);
    followerA.object->ResolveTimeline();
    SetCurrentRenderContext(&unitA);
    followerB.object->ResolveTimeline();
    SetCurrentRenderContext(published);
    EXPECT_EQ(followerA.Depended()->partner, &partnerA.object->GetTiming());
    EXPECT_EQ(followerB.Depended()->partner, &partnerB.object->GetTiming());
    EXPECT_EQ(RenderObjectMap::CurrentScope(), published);   // the resolver restored the scope

    SetCurrentRenderContext(&unitA);
    partnerA.object.reset();
    followerA.object.reset();
    SetCurrentRenderContext(published);
    // Removing unit A's layers must leave unit B's entry under the same GUID in place.
    EXPECT_EQ(RenderObjectMap::Find(partnerB.description.guid, &unitB), partnerB.object.get());
}
