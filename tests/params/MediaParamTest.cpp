/*
 * Tests the core of observable parameters: the setter compares, stores and then notifies the
 * attached controls in attach order, leaving out the source it was given. Many cases attach
 * recording controls, clear the journal to drop the calls made by attaching, change a value and
 * compare who was called and when. Others cover undo history, copying, comparison by value type,
 * and lifetime in both directions, with a control dying before its parameter or after it. The
 * callback list cases bind member functions of an ordinary object and check that the list releases
 * its controls when it dies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "params/MediaControlT.h"
#include "params/ParamCallbackList.h"
#include "params/ZEL_SmartVector.h"

namespace {

// Logs its id into a shared journal on every change.
class Recorder : public MediaControlT<MediaParam> {
public:
    // Several recorders share one vector by reference, so their ids show the order of calls across
    // controls.
    Recorder(std::vector<int>& journal_, int id_) : journal(journal_), id(id_) {}
    void OnChanged(MediaControl* source) override
    {
        journal.push_back(id);
        lastSource = source;
    }
    std::vector<int>& journal;
    int id;
    // Starts as a non-null value that is no real control, so a call with a null source can be told
    // from no call at all. It is compared and never dereferenced.
    MediaControl* lastSource = reinterpret_cast<MediaControl*>(1);
};

// Records how many entries its parameter still lists when the parameter dies.
class DeathProbe : public MediaControlT<MediaParam> {
public:
    void OnParamDestroyed() override
    {
        // The count is taken before the base handler runs, while param still points at the dying
        // parameter.
        listedAtDeath = static_cast<int>(param->ControlCount());
        MediaControlT<MediaParam>::OnParamDestroyed();
    }
    // -1 means the handler never ran, which a count of 0 could not show.
    int listedAtDeath = -1;
};

// A callback target that is not a control itself: Changed fits callbacks without an argument, Took
// those that receive the new value.
struct Owner {
    void Changed() { ++calls; }
    void Took(unsigned int v) { values.push_back(v); }
    int calls = 0;
    std::vector<unsigned int> values;
};

} // namespace

TEST(MediaParamTest, SetterNotifiesOnlyOnChangeInAttachOrderUndoFirst)
{
    MediaParamT<int> p(5);
    std::vector<int> journal;
    Recorder a(journal, 1), b(journal, 2), c(journal, 3);
    a.Attach(&p);
    b.Attach(&p);
    c.Attach(&p);
    journal.clear();  // attaching called each once

    EXPECT_FALSE(p.SetValue(5));
    EXPECT_TRUE(journal.empty());

    EXPECT_TRUE(p.SetValue(7));
    EXPECT_EQ(journal, (std::vector<int>{1, 2, 3}));
    // Being first in the list, undo has taken the new value before an outside control is called,
    // so a callback that uses it finds it up to date.
    EXPECT_EQ(p.undo.snapshot, 7);  // the undo member is the first control
    EXPECT_EQ(p.ControlCount(), 4u);
}

TEST(MediaParamTest, NotifyChangedSkipsExactlyTheSourceAndPassesItOn)
{
    MediaParamTB<unsigned int> p(0);
    std::vector<int> journal;
    Recorder a(journal, 1), b(journal, 2), c(journal, 3);
    a.Attach(&p);
    b.Attach(&p);
    c.Attach(&p);
    journal.clear();

    // A control names itself as the source to avoid hearing of its own change; the others still
    // learn who made it.
    p.SetValue(9, &b);
    EXPECT_EQ(journal, (std::vector<int>{1, 3}));
    EXPECT_EQ(a.lastSource, &b);
    EXPECT_EQ(c.lastSource, &b);

    journal.clear();
    // The value has not changed here: NotifyChanged does not compare, and a null source skips
    // nobody.
    p.NotifyChanged(nullptr);
    EXPECT_EQ(journal, (std::vector<int>{1, 2, 3}));
}

TEST(MediaParamTest, BoundControlTakesValueAtOnceCallbackControlWaitsForChange)
{
    MediaParamT<unsigned int> p(42);
    std::vector<int> journal;
    Recorder bound(journal, 1);
    bound.Attach(&p);
    EXPECT_EQ(journal, (std::vector<int>{1}));
    // No control caused this first call, so its source is null instead of the starting marker.
    EXPECT_EQ(bound.lastSource, nullptr);

    Owner owner;
    SmartCalbackCtrl<Owner> cb(&owner, &p, &Owner::Changed);
    EXPECT_EQ(owner.calls, 0);
    p.SetValue(43);
    EXPECT_EQ(owner.calls, 1);

    // Re-attaching a bound control leaves its old parameter.
    MediaParamT<unsigned int> other(1);
    bound.Attach(&other);
    EXPECT_EQ(p.ControlCount(), 2u);  // undo and the callback control
    EXPECT_EQ(other.ControlCount(), 2u);
}

TEST(MediaParamTest, ControlOutlivingItsParameterIsUnboundAndDeletesSafely)
{
    Owner owner;
    auto* cb = new SmartCalbackCtrl<Owner>();
    auto* bound = new KR_FunLightCtrl<unsigned int, Owner>(&owner, &Owner::Took);
    {
        // p dies at the end of this block, before both controls, and has to clear their param on
        // the way out. Otherwise the deletes below would try to detach from a parameter that no
        // longer exists.
        MediaParamT<unsigned int> p(3);
        cb->Attach(&owner, &p, &Owner::Changed);
        bound->Attach(&p);
    }
    EXPECT_EQ(cb->param, nullptr);
    EXPECT_EQ(bound->param, nullptr);
    delete cb;
    delete bound;
    // The 3 came from Attach; the parameter's death passes no further value.
    EXPECT_EQ(owner.values, (std::vector<unsigned int>{3}));
}

TEST(MediaParamTest, ParameterDiesWithOnlyOutsideControlsListed)
{
    // The parameter's own members (undo, scale control) must be out of the list before the base walks it.
    DeathProbe probe;
    {
        MediaParamT<float> p(1.0f);
        probe.Attach(&p);
    }
    // Just the probe is left. An undo member still listed would make this 2, and the base would
    // then be calling into a member already destroyed.
    EXPECT_EQ(probe.listedAtDeath, 1);
}

TEST(MediaParamTest, WalkSurvivesControlsDetachedAndAttachedByCallbacks)
{
    MediaParamT<int> p(0);
    std::vector<int> journal;
    Recorder first(journal, 1);
    auto* doomed = new Recorder(journal, 2);
    Recorder last(journal, 3);
    std::vector<std::unique_ptr<Recorder>> added;

    // Runs whatever act holds in the middle of a walk. With act empty it does nothing, so it can
    // take its place in the list before the action is known.
    struct Meddler : MediaControlT<MediaParam> {
        std::function<void()> act;
        void OnChanged(MediaControl*) override
        {
            if (act)
                act();
        }
    } meddler;

    first.Attach(&p);
    meddler.Attach(&p);
    doomed->Attach(&p);
    last.Attach(&p);
    journal.clear();

    // Deletes a later control and attaches many new ones (the list grows while it is walked).
    meddler.act = [&] {
        // doomed stands behind meddler in the list, so the running walk has yet to reach its place
        // and must pass over it; the expected journal has no 2.
        delete doomed;
        doomed = nullptr;
        // Forty additions are enough to make a vector move its storage, so a walk that kept an
        // iterator or element pointer would be left dangling.
        for (int i = 0; i < 40; ++i) {
            added.push_back(std::make_unique<Recorder>(journal, 100 + i));
            added.back()->Attach(&p);
        }
        // Makes the action run once; otherwise the next SetValue would add forty more recorders.
        meddler.act = nullptr;
    };
    journal.clear();
    p.SetValue(1);
    // The attach calls of the new controls come from Attach itself; the walk does not reach them.
    std::vector<int> expected{1};
    // Each id from 100 on appears once, logged by Attach. If the walk had reached the new
    // controls, they would appear a second time after the 3.
    for (int i = 0; i < 40; ++i)
        expected.push_back(100 + i);
    // last was attached before the walk began and must still get its call, although the list
    // changed around it.
    expected.push_back(3);
    EXPECT_EQ(journal, expected);

    journal.clear();
    p.SetValue(2);
    // first, last and the forty new recorders make 42; meddler is called too but logs nothing.
    EXPECT_EQ(journal.size(), 42u);
    // The undo member, then first, meddler and last, then the forty.
    EXPECT_EQ(p.ControlCount(), 1u + 3u + 40u);

    // A control that detaches itself during the walk.
    meddler.act = [&] { meddler.Detach(); };
    p.SetValue(3);
    EXPECT_EQ(meddler.param, nullptr);
    EXPECT_EQ(p.ControlCount(), 1u + 2u + 40u);
}

TEST(MediaParamTest, NestedChangeFromACallbackKeepsTheOuterWalkWhole)
{
    MediaParamT<int> p(0);
    std::vector<int> journal;
    // Corrects the value from inside its own notification and passes itself as the source, so it
    // is not called again for the correction. The typed base gives access to param->value without
    // a cast.
    struct Clamp : MediaControlT<MediaParamT<int>> {
        void OnChanged(MediaControl*) override
        {
            if (param->value > 10)
                param->SetValue(10, this);
        }
    } clamp;
    Recorder after(journal, 7);
    clamp.Attach(&p);
    after.Attach(&p);
    journal.clear();
    // The outer walk for 50 reaches clamp, whose SetValue(10) starts an inner walk that refreshes
    // undo and calls after. The outer walk then goes on and calls after again, hence two entries;
    // by then the value is 10 in both calls.
    p.SetValue(50);
    EXPECT_EQ(p.value, 10);
    EXPECT_EQ(p.undo.snapshot, 10);
    EXPECT_EQ(journal, (std::vector<int>{7, 7}));
}

TEST(MediaParamTest, UndoHistoryKeepsTwentyNewest)
{
    MediaParamT<int> p(0);
    // PushState records the value before each change, so 0 to 24 are pushed. Keeping twenty drops
    // the oldest five, 0 to 4, which leaves 24 at the front and 5 at the back.
    for (int i = 1; i <= 25; ++i) {
        p.undo.PushState();
        p.SetValue(i);
    }
    ASSERT_EQ(p.undo.history.size(), 20u);
    EXPECT_EQ(p.undo.history.front(), 24);
    EXPECT_EQ(p.undo.history.back(), 5);
}

TEST(MediaParamTest, UndoAndRedoAlternateOverTheSameEntries)
{
    MediaParamT<int> p(1);
    std::vector<int> journal;
    Recorder r(journal, 1);
    r.Attach(&p);
    journal.clear();

    p.undo.PushState();
    p.SetValue(2);
    journal.clear();

    p.undo.Undo();
    EXPECT_EQ(p.value, 1);
    EXPECT_EQ(journal, (std::vector<int>{1}));
    // Undo passes itself as the source, so a control can tell a step back from an ordinary set.
    EXPECT_EQ(r.lastSource, &p.undo);

    p.undo.Redo();
    // PushState recorded just the 1, so the 2 can return only because Undo kept the value it
    // replaced.
    EXPECT_EQ(p.value, 2);
    EXPECT_EQ(journal.size(), 2u);
    p.undo.Redo();  // at the front: nothing further
    EXPECT_EQ(p.value, 2);
    EXPECT_EQ(journal.size(), 2u);

    // Undo twice: the second has nothing older.
    p.undo.Undo();
    p.undo.Undo();
    EXPECT_EQ(p.value, 1);

    // Recording after an undo drops the undone entry.
    p.undo.PushState();
    // The new entry took the place of the undone one, so there is nothing to go forward to and the
    // 2 is lost.
    p.undo.Redo();
    EXPECT_EQ(p.value, 1);
    EXPECT_EQ(p.undo.history.size(), 1u);
}

TEST(MediaParamTest, CopyTakesTheValueButNoneOfTheControls)
{
    MediaParamT<std::wstring> p(L"abc");
    std::vector<int> journal;
    Recorder r(journal, 1);
    r.Attach(&p);
    // Gives the source a history, so that the empty history of the copy proves something.
    p.undo.PushState();

    MediaParamT<std::wstring> copy(p);
    EXPECT_EQ(copy.value, L"abc");
    EXPECT_EQ(copy.ControlCount(), 1u);
    // An undo member copied as it stands would still point at p and restore values into the wrong
    // parameter.
    EXPECT_EQ(copy.undo.param, &copy);
    EXPECT_TRUE(copy.undo.history.empty());
    EXPECT_EQ(copy.undo.snapshot, L"abc");

    // Assigning sets the value through the setter and keeps each side's controls.
    MediaParamT<std::wstring> q(L"x");
    journal.clear();
    // "x" differs from "abc", so r hears of it once. p keeps its undo and r, while q has just its
    // own undo.
    p = q;
    EXPECT_EQ(p.value, L"x");
    EXPECT_EQ(journal, (std::vector<int>{1}));
    EXPECT_EQ(p.ControlCount(), 2u);
    EXPECT_EQ(q.ControlCount(), 1u);
}

TEST(MediaParamTest, ValueComparisonsByType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MediaParamT<float> f(nan);
    EXPECT_TRUE(f.SetValue(nan));  // not a number always differs
    EXPECT_FALSE(MediaParamT<float>(0.5f).SetValue(0.5f));

    MediaParamT<D3DXVECTOR3> v;
    EXPECT_EQ(v.value, D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(v.SetValue(D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(v.SetValue(D3DXVECTOR3(0, 0, 1)));

    MediaParamT<GUID> g;
    GUID other{};
    // Only the last byte differs, so a comparison that covers less than the whole GUID would miss
    // the change.
    other.Data4[7] = 1;
    EXPECT_FALSE(g.SetValue(GUID{}));
    EXPECT_TRUE(g.SetValue(other));

    ZEL_SmartVector<unsigned long> list;
    EXPECT_EQ(list.selected.value, -1);
    // The four calls cover a change from empty, equal contents, one different element at equal
    // length, and a longer list with the same beginning.
    EXPECT_TRUE(list.SetValue({1, 2}));
    EXPECT_FALSE(list.SetValue({1, 2}));
    EXPECT_TRUE(list.SetValue({1, 3}));
    EXPECT_TRUE(list.SetValue({1, 3, 4}));
}

TEST(MediaParamTest, CallbackListBindsAndReleasesItsControls)
{
    Owner owner;
    MediaParamT<unsigned int> count(4);
    MediaParamT<int> mode(0);
    {
        // The list dies at the end of this block while owner and both parameters live on, so its
        // controls have to detach; each parameter is then back to its undo member.
        ParamCallbackList callbacks(&owner);
        callbacks.AddValueCallback(count, &Owner::Took);
        callbacks.AddCallback(mode, &Owner::Changed);
        EXPECT_EQ(owner.values, (std::vector<unsigned int>{4}));  // value callbacks run at once
        EXPECT_EQ(owner.calls, 0);
        count.SetValue(5);
        mode.SetValue(1);
        EXPECT_EQ(owner.values, (std::vector<unsigned int>{4, 5}));
        EXPECT_EQ(owner.calls, 1);
        EXPECT_EQ(count.ControlCount(), 2u);
    }
    EXPECT_EQ(count.ControlCount(), 1u);
    EXPECT_EQ(mode.ControlCount(), 1u);
    // owner is still alive, so a control left behind would append a 6 here instead of crashing.
    count.SetValue(6);
    EXPECT_EQ(owner.values.size(), 2u);

    // A list that outlives its parameters deletes its controls without touching them; an owned target dies too.
    struct Counted {
        explicit Counted(int& d) : deaths(d) {}
        virtual ~Counted() { ++deaths; }
        void Changed() {}
        int& deaths;
    };
    int deaths = 0;
    // true hands the target to the list, which deletes it on reset. deaths is outside both, so it
    // can be read afterwards and shows exactly one deletion.
    auto list = std::make_unique<ParamCallbackList>(new Counted(deaths), true);
    {
        MediaParamT<int> shortLived(0);
        list->AddCallback(shortLived, &Counted::Changed);
    }
    list.reset();
    EXPECT_EQ(deaths, 1);
}

namespace {
// An effect-like class with several bases whose callbacks live in a base placed after the first one.
struct FirstBase {
    virtual ~FirstBase() = default;
    // The data keeps the next base away from the start of the whole object.
    double padding[3] = {};
};
struct DirectionPart {
    virtual ~DirectionPart() = default;
    // Stores this as the base sees it, so a call made on the wrong address shows up as a different
    // pointer.
    void UpdateDirection() { updates.push_back(this); }
    void TakeAngle(unsigned int degrees) { angles.push_back(degrees); }
    std::vector<const DirectionPart*> updates;
    std::vector<unsigned int> angles;
};
struct SeveralBases : FirstBase, DirectionPart {
    void Own() { ++ownCalls; }
    int ownCalls = 0;
};
} // namespace

TEST(MediaParamTest, CallbackListCallsMembersOfAnyBaseOnThatBasesAddress)
{
    SeveralBases effect;
    const DirectionPart* base = &effect;
    // Compared as void pointers because typed ones would first be converted to the same base and
    // come out equal.
    ASSERT_NE(static_cast<const void*>(base), static_cast<const void*>(&effect)) << "the base needs an offset";

    MediaParamT<unsigned int> angle(30);
    MediaParamT<int> mode(0);
    ParamCallbackList callbacks;
    callbacks.SetTarget(&effect);
    // The expression has the type of a DirectionPart member although it is named through
    // SeveralBases, so the list has to shift the target's address to that base before calling.
    callbacks.AddCallback(mode, &SeveralBases::UpdateDirection);   // a member of DirectionPart
    callbacks.AddValueCallback(angle, &SeveralBases::TakeAngle);
    callbacks.AddCallback(mode, &SeveralBases::Own);
    EXPECT_EQ(callbacks.TargetAs<FirstBase>(), static_cast<FirstBase*>(&effect));
    EXPECT_EQ(callbacks.TargetAs<SeveralBases>(), &effect);

    mode.SetValue(1);
    angle.SetValue(45);
    EXPECT_EQ(effect.updates, (std::vector<const DirectionPart*>{base}));
    // 30 was passed on binding, 45 by the setter.
    EXPECT_EQ(effect.angles, (std::vector<unsigned int>{30, 45}));
    EXPECT_EQ(effect.ownCalls, 1);
}
