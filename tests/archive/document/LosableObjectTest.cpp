#include "DocStoreTestSupport.h"

#include "render/FakeEffect.h"

#include <gtest/gtest.h>

using docstoretest::CountingLosable;

namespace {

// A fake effect that counts the device-loss calls the document makes.
class CountingEffect : public FakeEffect {
public:
    CountingEffect() : FakeEffect(nullptr) {}
    HRESULT STDMETHODCALLTYPE OnLostDevice() override
    {
        ++losses;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override
    {
        ++resets;
        return D3D_OK;
    }
    int losses = 0;
    int resets = 0;
};

// Removes another object from the registry from inside its own call.
class RemovingLosable : public CountingLosable {
public:
    void OnLostDevice() override
    {
        CountingLosable::OnLostDevice();
        victim.reset();
    }
    std::unique_ptr<CountingLosable> victim;
};

} // namespace

TEST(LosableObject, RegistersInTheStoreCurrentAtConstructionAndLeavesThatOne)
{
    SetCurrentDocument(nullptr);
    CountingLosable loose;
    EXPECT_EQ(loose.RegisteredStore(), nullptr);
    EXPECT_EQ(loose.Key().name.size(), 38u);
    EXPECT_EQ(loose.Key().stamp, 0);

    KR_DocResManager first;
    KR_DocResManager second;
    SetCurrentDocument(&first);
    auto object = std::make_unique<CountingLosable>();
    CountingLosable other;
    EXPECT_NE(object->Key(), other.Key());
    EXPECT_EQ(object->RegisteredStore(), &first);
    ASSERT_EQ(first.losableObjects.size(), 2u);
    EXPECT_EQ(first.losableObjects[object->Key()], object.get());

    first.ReleaseDeviceResources();
    first.ResetDeviceResources();
    EXPECT_EQ(object->losses, 1);
    EXPECT_EQ(object->resets, 1);
    // An object made while no store was current is never called.
    EXPECT_EQ(loose.losses, 0);
    EXPECT_EQ(loose.resets, 0);

    // Destroyed while another unit's store is current, it still leaves its own.
    SetCurrentDocument(&second);
    object.reset();
    EXPECT_EQ(first.losableObjects.size(), 1u);
    EXPECT_EQ(first.losableObjects.count(other.Key()), 1u);
    EXPECT_TRUE(second.losableObjects.empty());

    // A key already present keeps its entry; removing takes every entry under the key.
    CountingLosable intruder;
    first.SetLosableObject(other.Key(), &intruder);
    EXPECT_EQ(first.losableObjects[other.Key()], &other);
    SetCurrentDocument(nullptr);
    first.SetLosableObject(other.Key(), nullptr);
    EXPECT_TRUE(first.losableObjects.empty());
    first.SetLosableObject(other.Key(), &other); // as it was, for its destructor
}

TEST(LosableObject, OutlivingItsStoreIsSafe)
{
    auto store = std::make_unique<KR_DocResManager>();
    SetCurrentDocument(store.get());
    CountingLosable object;
    SetCurrentDocument(nullptr);
    ASSERT_EQ(object.RegisteredStore(), store.get());
    store.reset(); // drops the object's resources, then forgets it
    EXPECT_EQ(object.losses, 1);
    EXPECT_EQ(object.RegisteredStore(), nullptr);
}

TEST(DeviceLossRegistry, ReleaseAndResetAreIdempotentAndSurviveRemovalsDuringTheWalk)
{
    KR_DocResManager store;
    SetCurrentDocument(&store);
    CountingEffect effect;
    store.effects[ResourceKey(L"common_res.dll", 185)].Attach(&effect);
    RemovingLosable remover;
    remover.victim = std::make_unique<CountingLosable>();
    CountingLosable survivor;
    SetCurrentDocument(nullptr);
    ASSERT_EQ(store.losableObjects.size(), 3u);

    // Reset before any loss (a slide start) remakes the objects but does not reset effects that were never lost.
    store.ResetDeviceResources();
    EXPECT_EQ(effect.resets, 0);
    EXPECT_EQ(survivor.resets, 1);

    store.ReleaseDeviceResources();
    store.ReleaseDeviceResources();
    EXPECT_EQ(effect.losses, 1);
    EXPECT_EQ(store.losableObjects.size(), 2u); // the victim went during the walk and was not called after
    EXPECT_EQ(survivor.losses, 2);

    store.ResetDeviceResources();
    store.ResetDeviceResources();
    EXPECT_EQ(effect.resets, 1);
    EXPECT_EQ(survivor.resets, 3);

    store.ReleaseDeviceResources();
    EXPECT_EQ(effect.losses, 2);
    store.ResetDeviceResources();
    EXPECT_EQ(effect.resets, 2);
    store.effects.clear();
}
