/*
 * Checks that the item registry can make the classes of the particle parts family by name, and
 * that each object keeps its kind through a save and a read. The kParts table drives the first
 * test: a row's name goes to CreateDefaultByName, and its predicate is applied to the new object
 * and then to the copy read back from its bytes. The second test walks the registration table
 * instead, picks the entries of kind Effect, and runs the transform each one creates on a fresh
 * particle.
 */
#include "PartsTestSupport.h"

#include "archive/ClassRegistrationTable.h"
#include "archive/IOF_Readers.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/parts/ZEL_PtclSys_Physics.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Every class of the parts family, with a check of the kind its reader makes.
const struct {
    const wchar_t* name;
    // The lambdas return the dynamic_cast pointer itself and std::function converts it to bool, so
    // a failed cast or a null item answers false.
    std::function<bool(ZEL_IOF_Item*)> isKind;
} kParts[] = {
    {L"ZEL_OrientationInMotion", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_OrientationInMotion*>(i); }},
    {L"ZEL_PSGeomEmit_Circular", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Circular*>(i); }},
    {L"ZEL_PSGeomEmit_Field", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Field*>(i); }},
    {L"ZEL_PSGeomEmit_Line", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Line*>(i) && !dynamic_cast<ZEL_PSGeomEmit_Path*>(i); }},
    {L"ZEL_PSGeomEmit_Path", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Path*>(i); }},
    {L"ZEL_PSGeomEmit_Point", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Point*>(i); }},
    {L"ZEL_PSGeomEmit_Rect", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Rect*>(i); }},
    {L"ZEL_PSGeomEmit_Sector", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Sector*>(i); }},
    {L"ZEL_PSGeomEmit_Stream", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeomEmit_Stream*>(i); }},
    {L"ZEL_PSGeometry_Point", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeometry_Point*>(i); }},
    {L"ZEL_PSGeometry_Swarm", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeometry_Swarm*>(i); }},
    {L"ZEL_PSGeometry_Trace", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSGeometry_Trace*>(i); }},
    {L"ZEL_PSSource_Group", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSSource_Group*>(i); }},
    {L"ZEL_PtclSysEffect_Pulsation", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysEffect_Pulsation*>(i); }},
    {L"ZEL_PtclSysEffect_Vibration", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysEffect_Vibration*>(i); }},
    {L"ZEL_PtclSysPhys_FractalCurv", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysPhys_FractalCurv*>(i); }},
    {L"ZEL_PtclSysPhys_LineCurv", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysPhys_LineCurv*>(i); }},
    {L"ZEL_PtclSysPhys_PerlinCurv", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysPhys_PerlinCurv*>(i); }},
    {L"ZEL_PtclSysPhys_PntCloud", [](ZEL_IOF_Item* i) {
         // A dynamic_cast to a base class also accepts objects of derived classes, so the derived
         // kinds are ruled out by name. Without this, a reader that made a Track or a Swarm would
         // pass for a plain PntCloud; the Line row excludes Path for the same reason.
         return dynamic_cast<ZEL_PtclSysPhys_PntCloud*>(i) && !dynamic_cast<ZEL_PtclSysPhys_Track*>(i) &&
                !dynamic_cast<ZEL_PtclSysPhys_Swarm*>(i);
     }},
    {L"ZEL_PtclSysPhys_RootPnt", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysPhys_RootPnt*>(i); }},
    {L"ZEL_PtclSysPhys_Swarm", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysPhys_Swarm*>(i); }},
    {L"ZEL_PtclSysPhys_Track", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysPhys_Track*>(i); }},
};

TEST(ParticlePartsReaders, EveryPartIsRegisteredUnderTheItemRegistry)
{
    // A row added or removed fails here until this number is changed with it.
    ASSERT_EQ(std::size(kParts), 22u);
    for (const auto& part : kParts) {
        std::unique_ptr<ZEL_IOF_Item> item(CreateDefaultByName(ItemReaderRegistry(), part.name));
        // This has to be an ASSERT, because the lines after it dereference the item. PrintToString
        // turns the wide name into text that the narrow message stream accepts.
        ASSERT_TRUE(item) << "no reader for " << ::testing::PrintToString(std::wstring(part.name));
        EXPECT_TRUE(part.isKind(item.get()));
        // Its default record reads back as the same kind.
        std::unique_ptr<ZEL_IOF_Item> back =
            testsupport::ReadBack<ZEL_IOF_Item>(testsupport::SaveToBytes(*item), testsupport::ReadAnyItem);
        EXPECT_TRUE(back && part.isKind(back.get()));
    }
    // No name of the table may turn up among the classes listed as unregistered. Wrapping one side
    // in std::wstring makes the comparison go by characters; two wchar_t pointers would be
    // compared by address.
    for (const ClassRegistration* missing : UnregisteredClasses())
        for (const auto& part : kParts)
            EXPECT_NE(std::wstring(missing->name), part.name);
}

TEST(ParticlePartsReaders, EffectReadersZeroFillTheirObjects)
{
    for (const ClassRegistration& r : kClassRegistrations) {
        if (r.kind != ReaderKind::Effect)
            continue;
        std::unique_ptr<ZEL_IOF_Item> item(CreateDefaultByName(ItemReaderRegistry(), r.name));
        ASSERT_TRUE(item);
        auto* effect = dynamic_cast<ZEL_ParticlSystem_Effect*>(item.get());
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->name.empty());
        // The test takes ownership of the new transform, so it is freed at the end of each round.
        std::unique_ptr<ZEL_PtclTransform> copy(effect->CreateTransform());
        TreeParticle p;
        // A transform that returns false kills its particle, so a default effect must answer true.
        EXPECT_TRUE(copy->Apply(0.1f, p));
    }
}

} // namespace
