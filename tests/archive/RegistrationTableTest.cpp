/*
 * Compares the fixed table of class names with the live reader registries, and checks what
 * start-up leaves behind. The first test looks at the table alone: its order, its names and its
 * count for each family. The second asks for each row whether a reader exists and holds the totals
 * against what the registries report. The last needs the start-up initialisers to have run
 * already, since it expects valid thread slots before it calls them again.
 */
#include "app/Startup.h"
#include "archive/ClassRegistrationTable.h"
#include "archive/IOF_Readers.h"
#include "archive/document/ZEL_DocResManager.h"
#include "render/RenderGlobals.h"
#include "scene/RenderObjectMap.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iostream>
#include <map>
#include <set>
#include <string>

TEST(RegistrationTable, HoldsEveryRegistrationInRegistryOrder)
{
    std::map<ReaderFamily, std::size_t> perFamily;
    std::set<std::wstring> names;
    for (std::size_t i = 0; i < kClassRegistrationCount; ++i) {
        const ClassRegistration& r = kClassRegistrations[i];
        ++perFamily[r.family];
        names.insert(r.name);
        // Order is checked just between neighbours of one family, so it starts afresh with each
        // family. Equal names pass, which leaves room for a name listed twice.
        if (i > 0 && kClassRegistrations[i - 1].family == r.family) {
            EXPECT_LE(std::wcscmp(kClassRegistrations[i - 1].name, r.name), 0) << i;
        }
    }
    // The family counts below add up to 158 rows, one more than the names, because one name has
    // two rows.
    EXPECT_EQ(names.size(), 157u);
    EXPECT_EQ(perFamily[ReaderFamily::Layer], 100u);
    EXPECT_EQ(perFamily[ReaderFamily::Item], 31u);
    EXPECT_EQ(perFamily[ReaderFamily::Light], 7u);
    EXPECT_EQ(perFamily[ReaderFamily::TextureSource], 5u);
    EXPECT_EQ(perFamily[ReaderFamily::Timing], 4u);
    EXPECT_EQ(perFamily[ReaderFamily::VGeom2D], 4u);
    EXPECT_EQ(perFamily[ReaderFamily::VGraph], 3u);
    EXPECT_EQ(perFamily[ReaderFamily::VFigure], 3u);
    EXPECT_EQ(perFamily[ReaderFamily::SlideContainer], 1u);

    std::set<std::wstring> effects;
    for (const ClassRegistration& r : kClassRegistrations)
        if (r.kind == ReaderKind::Effect)
            effects.insert(r.name);
    EXPECT_EQ(effects, (std::set<std::wstring>{L"ZEL_OrientationInMotion", L"ZEL_PtclSysEffect_Pulsation",
                                               L"ZEL_PtclSysEffect_Vibration"}));
}

// Reports which classes still have no reader; it fails only when a registry holds a reader that the table
// does not expect under that family, or counts entries wrongly.
TEST(RegistrationTable, ReportsTheClassesStillUnregistered)
{
    const auto missing = UnregisteredClasses();
    std::cout << missing.size() << " of 157 class names have no reader yet\n";
    for (const ClassRegistration* r : missing)
        std::wcout << L"  " << ReaderFamilyName(r->family) << L": " << r->name << L"\n";
    std::wcout.flush();
    RecordProperty("unregistered", static_cast<int>(missing.size()));

    // A family without any reader gets no entry here, and the look-up below then yields zero for
    // it.
    std::map<ReaderFamily, std::size_t> expected;
    std::set<std::pair<ReaderFamily, std::wstring>> seen;
    // The insert succeeds once for a family and name, so a class with two rows adds one to the
    // expected count, as the registry holds it once.
    for (const ClassRegistration& r : kClassRegistrations)
        if (IsRegistered(r) && seen.insert({r.family, r.name}).second)
            ++expected[r.family];
    EXPECT_EQ(missing.size() + seen.size(), 157u) << "each name is reported once";
    // ZEL_FontainPtclSys is registered twice and held once; nothing outside the table is registered at start-up.
    for (ReaderFamily family : {ReaderFamily::Layer, ReaderFamily::Item, ReaderFamily::Light,
                                ReaderFamily::TextureSource, ReaderFamily::Timing, ReaderFamily::VGeom2D,
                                ReaderFamily::VGraph, ReaderFamily::VFigure, ReaderFamily::SlideContainer})
        EXPECT_EQ(RegistryEntryCount(family), expected[family]) << ReaderFamilyName(family);
}

TEST(Startup, CreatesTheThreadSlotsAndTheObjectMapOnce)
{
    // An invalid slot would make the later calls meaningless, so the test stops here.
    ASSERT_NE(RenderContextSlot, TLS_OUT_OF_INDEXES);
    ASSERT_NE(CurrentDocumentSlot, TLS_OUT_OF_INDEXES);
    EXPECT_NE(RenderContextSlot, CurrentDocumentSlot);
    const DWORD render = RenderContextSlot;
    // Allocating again would give the slot a new index and strand values stored under the old one.
    RunStartupInitialisers();
    EXPECT_EQ(RenderContextSlot, render) << "a second call changes nothing";
    int unit = 0;
    ASSERT_TRUE(TlsSetValue(CurrentDocumentSlot, &unit));
    EXPECT_EQ(TlsGetValue(CurrentDocumentSlot), &unit);
    // The slot outlives this test, so it must not keep the address of a local variable.
    TlsSetValue(CurrentDocumentSlot, nullptr);
    EXPECT_EQ(RenderObjectMap::Size(), 0u);
}
