/*
 * Exercises a counted handle whose copies share one box holding the object, and a list that owns
 * plain pointers. The objects keep a static count of live instances: the fixture clears it before
 * a test and expects zero afterwards, so a leak in any test shows up in TearDown. That works
 * because the handles are locals of the test body and are gone by then.
 */
#include "archive/KR_SafePtr.h"

#include <gtest/gtest.h>

namespace {

// Counts its live instances; holds an optional handle to another object.
struct Tracked {
    static int alive;
    Tracked() { ++alive; }
    virtual ~Tracked() { --alive; }
    // Null means no box at all, whereas a default-made handle would bring an empty one.
    KR_SafePtr<Tracked> next{nullptr};
};
int Tracked::alive = 0;

// The live count drops in the base destructor, so it cannot tell whether the derived one ran; this
// counter can.
struct TrackedChild : Tracked {
    static int destroyed;
    ~TrackedChild() override { ++destroyed; }
};
int TrackedChild::destroyed = 0;

class SafePtrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tracked::alive = 0;
        TrackedChild::destroyed = 0;
    }
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "an object leaked"; }
};

} // namespace

TEST_F(SafePtrTest, SharedBoxCountsAndLastResetDestroys)
{
    KR_SafePtr<Tracked> a(new TrackedChild);
    EXPECT_EQ(a.UseCount(), 1);
    KR_SafePtr<Tracked> b(a);
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_TRUE(a.SharesBoxWith(b));
    // Gives up just this handle's share: the count goes from 2 to 1 and the object lives on
    // through b.
    a.Reset();
    EXPECT_FALSE(a.HasBox());
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.UseCount(), 1);
    EXPECT_EQ(Tracked::alive, 1);
    b.Reset();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(TrackedChild::destroyed, 1) << "destroyed through the virtual destructor";
    b.Reset(); // no box: nothing happens
    EXPECT_FALSE(b.HasBox());
}

TEST_F(SafePtrTest, EmptyBoxIsNotANullBox)
{
    // A default-made handle already has a box, with a count of 1 and no object in it.
    KR_SafePtr<Tracked> empty;
    EXPECT_TRUE(empty.HasBox());
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.UseCount(), 1);
    KR_SafePtr<Tracked> shared(empty);
    // The object goes into the shared box, not into this handle, so the copy's source sees it as
    // well.
    shared.SetObject(new Tracked);
    EXPECT_NE(empty.Get(), nullptr) << "both handles see the object put into their box";
    KR_SafePtr<Tracked> none(nullptr);
    EXPECT_FALSE(none.HasBox());
    EXPECT_EQ(none.UseCount(), 0);
}

TEST_F(SafePtrTest, AssignmentKeepsCountsRight)
{
    KR_SafePtr<Tracked> a(new Tracked);
    KR_SafePtr<Tracked> b(a);
    KR_SafePtr<Tracked>& self = a;
    a = self;
    // The two handles remain two, whether the source is the handle itself or another one on the
    // same box.
    EXPECT_EQ(a.UseCount(), 2);
    a = b; // same box
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_EQ(Tracked::alive, 1);

    KR_SafePtr<Tracked> c(new Tracked);
    c = a;
    EXPECT_EQ(Tracked::alive, 1) << "c's old object went with its last handle";
    // Now a, b and c share the box.
    EXPECT_EQ(a.UseCount(), 3);

    // A null source box: the handle gives up its share and holds no box.
    const KR_SafePtr<Tracked> none(nullptr);
    c = none;
    EXPECT_FALSE(c.HasBox());
    EXPECT_EQ(a.UseCount(), 2);
}

TEST_F(SafePtrTest, AssigningFromAnObjectTheOldBoxKeepsAlive)
{
    // holder -> outer; outer.next -> inner. Assigning holder from outer.next frees outer, and with it the only other
    // handle of inner: the new box must be referenced before the old one is released.
    KR_SafePtr<Tracked> holder(new Tracked);
    holder->next = KR_SafePtr<Tracked>(new Tracked);
    // Taken beforehand, because the assignment destroys the object through which it is reached.
    Tracked* inner = holder->next.Get();
    holder = holder->next;
    EXPECT_EQ(holder.Get(), inner);
    // The other handle went down with outer, leaving holder's own.
    EXPECT_EQ(holder.UseCount(), 1);
    EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(SafePtrTest, MovesAndVectorsShareNothingTwice)
{
    std::vector<KR_SafePtr<Tracked>> list;
    // Fifty additions make the vector grow several times and transfer its handles; a transfer that
    // lost or doubled a share would show in the counts below.
    for (int i = 0; i < 50; ++i)
        list.push_back(KR_SafePtr<Tracked>(new Tracked));
    KR_SafePtr<Tracked> kept = list[10];
    EXPECT_EQ(kept.UseCount(), 2);
    KR_SafePtr<Tracked> moved(std::move(list[11]));
    EXPECT_FALSE(list[11].HasBox());
    EXPECT_EQ(moved.UseCount(), 1);
    list.clear();
    // Of fifty objects, the two held outside the list survive.
    EXPECT_EQ(Tracked::alive, 2);
    EXPECT_EQ(kept.UseCount(), 1);
}

TEST_F(SafePtrTest, ByteBlocksUseArrayDeletion)
{
    KR_SafePtr<unsigned char[]> bytes(new unsigned char[64]);
    bytes.Get()[63] = 7;
    KR_SafePtr<unsigned char[]> copy(bytes);
    bytes.Reset();
    // The copy alone keeps the block alive now, and index 63 is its last byte.
    EXPECT_EQ(copy.Get()[63], 7);
    copy.Reset();
    EXPECT_FALSE(copy.HasBox());
}

TEST_F(SafePtrTest, OwnedPtrListDestroysItsObjects)
{
    OwnedPtrList<Tracked> list;
    list.PushBack(new TrackedChild);
    list.PushBack(nullptr);
    list.PushBack(new Tracked);
    // A null entry is allowed and counts as no object.
    EXPECT_EQ(Tracked::alive, 2);
    // Removing an entry also deletes its object.
    list.Erase(list.begin());
    EXPECT_EQ(TrackedChild::destroyed, 1);
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Tracked::alive, 0);
    list.PushBack(new Tracked); // the destructor clears
}
