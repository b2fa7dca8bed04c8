/*
 * Follows reference counts through a holder for COM-style interfaces and through a vector of them.
 * Making a holder from a pointer, or attaching one, takes over the reference handed in; Share and
 * copying add one, and Detach gives one away without releasing it. The fake does not delete itself
 * at zero, so its counts can be read after the last release.
 */
#include "archive/SafeRelease.h"

#include <gtest/gtest.h>

namespace {

// A COM-style interface that counts Release calls.
struct FakeInterface {
    // Starts with the creator's reference, as a new COM object does.
    int references = 1;
    int releases = 0;
    unsigned long AddRef() { return ++references; }
    unsigned long Release()
    {
        ++releases;
        return --references;
    }
};

} // namespace

TEST(SafeReleaseTest, ReleasesOnceAndLeavesNull)
{
    FakeInterface face;
    SafeRelease<FakeInterface> holder(&face);
    holder.Release();
    EXPECT_EQ(face.releases, 1);
    EXPECT_EQ(holder.Get(), nullptr);
    // The holder is null by now, so the count of releases stays at one.
    holder.Release();
    EXPECT_EQ(face.releases, 1);

    FakeInterface other;
    {
        SafeRelease<FakeInterface> a(&other);
        SafeRelease<FakeInterface> b(a);
        EXPECT_EQ(other.references, 2);
        *b.Out() = nullptr;
        // Asking for the output address dropped the reference held by b: 2 becomes 1.
        EXPECT_EQ(other.references, 1);
    }
    EXPECT_EQ(other.references, 0);
}

TEST(SafeReleaseTest, ShareAddsAReferenceOfItsOwnAndDetachHandsItOver)
{
    FakeInterface face;
    {
        const SafeRelease<FakeInterface> shared = SafeRelease<FakeInterface>::Share(&face);
        EXPECT_EQ(face.references, 2);
        EXPECT_EQ(shared, &face);
        SafeRelease<FakeInterface> moved(std::move(SafeRelease<FakeInterface>::Share(&face)));
        // Share adds one and the move adds none, so 2 becomes 3.
        EXPECT_EQ(face.references, 3);
        FakeInterface* detached = moved.Detach();
        EXPECT_EQ(moved, nullptr);
        EXPECT_EQ(face.references, 3) << "the caller holds the detached reference";
        // The detached reference is the caller's to release: 3 becomes 2, and shared drops its own
        // at the end of the block.
        detached->Release();
    }
    EXPECT_EQ(face.references, 1) << "the borrowed reference stays with its owner";
    EXPECT_EQ(SafeRelease<FakeInterface>::Share(nullptr), nullptr);
}

TEST(SafeReleaseTest, AttachTakesOverTheHandedReference)
{
    FakeInterface first, second;
    {
        SafeRelease<FakeInterface> holder;
        holder.Attach(&first);
        EXPECT_EQ(first.references, 1);
        first.AddRef(); // a second reference to the same interface, handed over again
        holder.Attach(&first);
        // Of the two references handed in, the older is released: 2 becomes 1.
        EXPECT_EQ(first.references, 1) << "the holder keeps one reference";
        holder.Attach(&second);
        EXPECT_EQ(first.references, 0);
        holder.Attach(nullptr);
        EXPECT_EQ(second.references, 0);
        holder.Attach(nullptr);
    }
    // One release came from attaching the same interface twice, the other from replacing it.
    EXPECT_EQ(first.releases, 2);
    EXPECT_EQ(second.releases, 1);
}

TEST(SafeReleaseTest, VectorReleasesOnlyPresentEntriesAndFreesItsStorage)
{
    FakeInterface first, second;
    SafeReleaseVector<FakeInterface> textures;
    textures.PushBack(&first);
    textures.PushBack(nullptr);
    textures.PushBack(&second);
    textures.PushBack(nullptr);
    {
        SafeReleaseVector<FakeInterface> copy(textures);
        // PushBack added no reference of its own; the second one belongs to the copy.
        EXPECT_EQ(first.references, 2);
    }
    EXPECT_EQ(first.references, 1);
    textures.Release();
    // One release by the copy, one by the vector itself.
    EXPECT_EQ(first.releases, 2);
    EXPECT_EQ(second.releases, 2);
    EXPECT_EQ(second.references, 0);
    EXPECT_TRUE(textures.empty());
    EXPECT_EQ(textures.capacity(), 0u);
}
