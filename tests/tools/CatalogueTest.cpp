// The catalogue project (tools/mkproject --catalogue): one of every registered class, made with its defaults plus
// what it needs to show something, loaded through the project loader and played on the device across a reset, saved
// again byte for byte, played without allocating, and loaded damaged without harm.
#include "DemoProjectFixture.h"

#include "support/AllocationCounter.h"
#include "support/DamagedPlay.h"
#include "support/ProjectDamage.h"

#include "archive/ArchiveText.h"
#include "archive/BlockPool.h"
#include "archive/ClassRegistrationTable.h"
#include "objects/KR_FlowSwarms.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <chrono>
#include <iostream>
#include <random>
#include <set>

namespace demotest {
namespace {

// The registered classes not yet in the catalogue: those still without a reader, and those whose catalogue entry
// is still to be written. Each class leaves this list when it lands in the catalogue.
const std::set<std::wstring> kStillMissing = {};

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The last class tag written before the offset: where a difference of two saves lies.
std::string TagBefore(const Bytes& bytes, std::size_t offset)
{
    for (std::size_t at = std::min(offset, bytes.size()); at-- > 0;) {
        if (at + 4 > bytes.size() || bytes[at] != 0xFF || bytes[at + 1] != 0xFE || bytes[at + 2] != 0xFF)
            continue;
        const std::size_t length = bytes[at + 3];
        if (length == 0 || length == 0xFF || at + 4 + 2 * length > bytes.size())
            continue;
        std::string tag;
        for (std::size_t i = 0; i < length; ++i)
            tag += static_cast<char>(bytes[at + 4 + 2 * i]);
        return tag + " at " + std::to_string(at);
    }
    return "none";
}

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class CatalogueTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        bytes = CatalogueProject();
        ASSERT_FALSE(bytes.empty()) << "no catalogue at " << VELMORA_CATALOGUE_FILE;
    }

    // The share of the picture's pixels that differ by more than 8 in a channel.
    static double ChangedShare(const CpuImage& a, const CpuImage& b)
    {
        return demotest::ChangedShare(a, b, 0, 0, kWidth, kHeight);
    }


    // As the player does around a device reset.
    void ResetDeviceAsThePlayer()
    {
        show->ReleaseDeviceResources();
        document->ReleaseDeviceResources();
        ASSERT_EQ(ResetDevice(), D3D_OK) << "a default-pool resource outlived the release";
        show->RestoreDeviceResources();
    }

    // The loaded show and document saved again as mkproject saves them, each slide through its own Save (the
    // runtime objects are not made yet, so it writes its loaded descriptions).
    Bytes SaveLoadedShow()
    {
        testsupport::ArchiveWriter writer;
        writer.Stream().WriteWString(L"VLX v 5.0.0");
        writer.Stream().WriteULong(1);
        KR_IOF_Archive& archive = writer.Archive();
        archive.WriteBlockHeader(L"KR_SlideShow_Light", KR_SlideShow_Light::kVersion);
        archive->WriteInt(static_cast<int>(show->Slides().size()));
        for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides())
            slide->Save(archive);
        archive->WriteInt(static_cast<int>(show->playList.size()));
        document->Save(archive);
        return writer.Bytes();
    }

    // Where, in the catalogue, the first layer of the class keeps the field that change alters: its record saved
    // before and after the change differs there (the loaded records save as they were read).
    template <class Layer, class Change>
    std::size_t FieldOf(const testsupport::ProjectLayout& layout, const wchar_t* name, Change change)
    {
        Load(bytes.data(), bytes.size());
        auto saved = [](KR_ABObj_Constructor& layer) {
            testsupport::ArchiveWriter writer;
            layer.Save(writer.Archive());
            return writer.Bytes();
        };
        for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides())
            for (KR_ABObj_Constructor* description : slide->layerDescriptions)
                if (Layer* layer = dynamic_cast<Layer*>(description); layer && typeid(*layer) == typeid(Layer)) {
                    const Bytes before = saved(*layer);
                    change(*layer);
                    const Bytes after = saved(*layer);
                    const std::size_t at = static_cast<std::size_t>(
                        std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first - before.begin());
                    const std::size_t record = static_cast<std::size_t>(
                        std::search(bytes.begin(), bytes.end(), before.begin(), before.end()) - bytes.begin());
                    show.reset();
                    SetCurrentDocument(nullptr);
                    document.reset();
                    EXPECT_LT(record, layout.showEnd) << Narrow(name) << " saves as it was read";
                    return record + at;
                }
        ADD_FAILURE() << Narrow(name) << " is not in the catalogue";
        return 0;
    }
};

// Every registered class is in the catalogue, except the ones still listed as missing; a class without a reader is
// one of them. (The list shrinks as the classes land; a listed class that is now in the catalogue is reported.)
TEST_F(CatalogueTest, HoldsEveryRegisteredClassButTheOnesStillMissing)
{
    std::set<std::wstring> unread;
    for (const ClassRegistration* missing : UnregisteredClasses())
        unread.insert(missing->name);
    std::set<std::wstring> names;
    for (const ClassRegistration& registration : kClassRegistrations)
        names.insert(registration.name);
    ASSERT_EQ(names.size(), 157u);
    for (const std::wstring& listed : kStillMissing)
        EXPECT_TRUE(names.count(listed)) << "not a registered class: " << listed;

    int shown = 0;
    for (const std::wstring& name : names) {
        const bool present = Contains(bytes, testsupport::ClassTag(name));
        if (kStillMissing.count(name)) {
            if (present && !unread.count(name))
                std::wcout << L"  " << name << L" is in the catalogue now: it can leave the list\n";
            continue;
        }
        EXPECT_FALSE(unread.count(name)) << "no reader for " << name;
        EXPECT_TRUE(present) << name << " is not in the catalogue";
        shown += present;
    }
    std::cout << shown << " of 157 classes are in the catalogue, " << unread.size() << " still have no reader\n";
}

// The project loads; saving its descriptions again, before the runtime objects exist, gives the same slides byte
// for byte and a document of the same records: every class read what it saved and saved what it read.
TEST_F(CatalogueTest, SavesAgainAsItWasSaved)
{
    Load(bytes.data(), bytes.size());
    ASSERT_TRUE(show);
    const Bytes again = SaveLoadedShow();
    const Bytes blockTag = testsupport::ClassTag(L"KR_DocResManager");
    const std::size_t showEnd =
        std::search(bytes.begin(), bytes.end(), blockTag.begin(), blockTag.end()) - bytes.begin();
    ASSERT_LT(showEnd, bytes.size());
    ASSERT_GE(again.size(), showEnd);
    const auto differ =
        std::mismatch(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(showEnd), again.begin());
    const std::size_t at = static_cast<std::size_t>(differ.first - bytes.begin());
    EXPECT_EQ(at, showEnd) << "the slides differ from offset " << at << ", in the record of " << TagBefore(bytes, at);

    std::unique_ptr<KR_DocResManager> first = std::move(document);
    show.reset();
    Load(again.data(), again.size());
    ASSERT_TRUE(show) << "the saved copy loads";
    ASSERT_EQ(document->storedResources.size(), first->storedResources.size());
    for (const auto& [key, records] : first->storedResources) {
        SCOPED_TRACE(Narrow(key.name));
        const auto found = document->storedResources.find(key);
        ASSERT_NE(found, document->storedResources.end()) << "a stored picture or effect is lost";
        ASSERT_EQ(found->second.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(records[i].Size() == found->second[i].Size() &&
                        std::equal(records[i].Data(), records[i].Data() + records[i].Size(), found->second[i].Data()));
    }
    for (const auto& [key, frames] : first->frameLists) {
        SCOPED_TRACE(Narrow(key.name));
        const auto found = document->frameLists.find(key);
        ASSERT_NE(found, document->frameLists.end()) << "a frame list is lost";
        ASSERT_EQ(found->second.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(frames[i].size == found->second[i].size &&
                        std::equal(frames[i].Data(), frames[i].Data() + frames[i].size, found->second[i].Data()));
    }
}

// Every slide plays: moved on and drawn for some frames, across a real device reset, each one's frame differs from
// the bare picture where its layers or its scene renderer draw.
TEST_F(CatalogueTest, EverySlidePlaysAcrossADeviceReset)
{
    Prepare();
    ASSERT_GE(show->Slides().size(), 3u);
    GoToSlide(show->Slides()[0]->name.GetValue(), 2.0f);
    const CpuImage bare = WithoutLayers();

    for (std::size_t i = 0; i < show->Slides().size(); ++i) {
        const std::wstring name = show->Slides()[i]->name.GetValue();
        SCOPED_TRACE(Narrow(name));
        GoToSlide(name, 1.0f);
        for (int frame = 0; frame < 5; ++frame)
            FrameAt(now + 0.1f);
        if (i % 2 == 0)
            ResetDeviceAsThePlayer();
        const CpuImage shown = FrameAt(now + 1.0f);
        EXPECT_GT(ChangedShare(shown, bare), 0.002)
            << "nothing drawn over the picture: " << Narrow(testsupport::SaveFailureImage(shown, "catalogue"))
            << " against " << Narrow(testsupport::SaveFailureImage(bare, "bare"));
        if (!show->CurrentSlide()->layers.empty()) {
            EXPECT_GT(ChangedShare(FrameAt(now + 0.1f), WithoutLayers()), 0.0) << "the layers draw nothing";
        }
    }
}

// A steady frame of each slide, moved on and drawn, allocates nothing.
TEST_F(CatalogueTest, ASteadyFrameOfEachSlideAllocatesNothing)
{
    Prepare();
    for (std::size_t i = 0; i < show->Slides().size(); ++i) {
        const std::wstring name = show->Slides()[i]->name.GetValue();
        SCOPED_TRACE(Narrow(name));
        GoToSlide(name, 2.0f);
        FrameAt(now + 0.05f);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        testsupport::AllocationCounter counter;
        show->FrameMove(now += 0.05f);
        show->Render();
        const int count = counter.Count();
        device()->EndScene();
        EXPECT_EQ(count, 0);
    }
}

using testsupport::Damage;
using testsupport::DamageCase;

constexpr std::size_t kHeapLimit = 64u << 20;

// The catalogue cut at 500 evenly spaced lengths, with one of 500 bytes of its slides flipped, and with damage
// aimed at its records: in every layer record (and one in 32 of the records of their parts) an extreme or
// non-finite value over one of its first fields, in one in eight over its version, and every layer's tag swapped for
// another layer class. A project that
// plays, or the error 0x8200000b; never a crash, a hang, an allocation beyond a few times the project's size, or a
// heap of more than 64 MB once the slide has ended.
TEST_F(CatalogueTest, DamagedCopiesPlayOrFailCleanly)
{
    const testsupport::ProjectLayout layout = testsupport::SurveyProject(bytes);
    ASSERT_LT(layout.showEnd, bytes.size());
    ASSERT_GT(layout.slideStarts.size(), 3u);

    std::vector<DamageCase> cases;
    for (std::size_t i = 0; i < 500; ++i)
        cases.push_back({{Damage::Cut, bytes.size() * i / 500, 0, {}}});
    for (std::size_t i = 0; i < 500; ++i)
        cases.push_back({{Damage::Flip, (layout.showEnd + 64) * i / 500, 0, {}}});
    std::mt19937 random(42);
    const std::vector<std::uint32_t>& extremes = testsupport::ExtremeValues();
    // Every layer record and one in eight of the others (their parts: timelines, shapes, base blocks).
    int aimed = 0;
    for (std::size_t i = 0; i < layout.records.size(); ++i) {
        const testsupport::ProjectLayout::Record& record = layout.records[i];
        const bool layer = record.family == static_cast<int>(ReaderFamily::Layer);
        if (!layer && i % 32 != 0)
            continue;
        const std::size_t field = record.fields + 4 * (random() % 12);
        cases.push_back({{Damage::Write, field, extremes[random() % extremes.size()], {}}});
        if (i % 8 == 0)
            cases.push_back({{Damage::Write, record.fields - 4, random() % 2 ? 0xFFFFFFFFu : 1000u, {}}});
        std::vector<const wchar_t*> others;
        for (const ClassRegistration& registration : kClassRegistrations)
            if (static_cast<int>(registration.family) == record.family && record.name != registration.name)
                others.push_back(registration.name);
        if (layer && !others.empty())
            cases.push_back({{Damage::Swap, record.at, 0, others[random() % others.size()]}});
        aimed += layer;
    }
    ASSERT_GT(aimed, 100) << "the layer records of the slides are found";

    const auto started = std::chrono::steady_clock::now();
    int played = 0, failed = 0;
    double slowest = 0;
    std::size_t mostHeld = 0;
    show.reset();
    SetCurrentDocument(nullptr);
    document.reset();
    for (const DamageCase& damage : cases) {
        SCOPED_TRACE(testsupport::Describe(bytes, layout, damage));
        const Bytes copy = testsupport::Damaged(bytes, damage);
        testsupport::AllocationCounter counter;
        // A cut copy plays its first slide; the others the slide their damage is in.
        const std::size_t slide =
            damage.front().kind == Damage::Cut ? 0 : testsupport::SlideAt(layout, damage.front().at);
        const testsupport::CopyOutcome outcome = testsupport::PlayDamagedCopy(device(), copy, slide);
        if (outcome.played) {
            ++played;
        } else {
            ++failed;
            EXPECT_EQ(outcome.error, 0x8200000bul);
        }
        // The largest buffers a count read from a project may make are capped (16383 quads a batch and the like).
        EXPECT_LE(counter.Largest(), 16 * bytes.size()) << "an allocation beyond the project's size";
        EXPECT_LT(outcome.heapAfter, kHeapLimit);
        slowest = std::max(slowest, outcome.seconds);
        mostHeld = std::max(mostHeld, outcome.heapAfter);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << cases.size() << " damaged copies: " << played << " played, " << failed << " failed to load, in "
              << seconds << " s (the slowest " << slowest << " s, the most heap after a slide " << mostHeld / 1048576.0
              << " MB)\n";
    EXPECT_GT(played, 0);
    EXPECT_GT(failed, 0);
}

// Each kind of damage seen to hang the saver or to keep its memory, made into a copy of the catalogue: the copy
// plays or fails with 0x8200000b within a second more than the undamaged slide's load and frames take, and the
// heap is back under 64 MB once the damaged slide's runtime objects are released (the slide's end).
TEST_F(CatalogueTest, TheDamageSeenToHangOrHoldMemoryPlaysWithinASecond)
{
    const testsupport::ProjectLayout layout = testsupport::SurveyProject(bytes);
    auto record = [&](const wchar_t* name) {
        const testsupport::ProjectLayout::Record* found = testsupport::FindRecord(layout, name);
        EXPECT_TRUE(found) << Narrow(name) << " is not in the catalogue";
        return found ? *found : testsupport::ProjectLayout::Record{};
    };
    auto field = [&](const wchar_t* name, std::size_t index, std::uint32_t value) {
        return Damage{Damage::Write, record(name).fields + 4 * index, value, {}};
    };
    auto swap = [&](const wchar_t* name, const wchar_t* as) { return Damage{Damage::Swap, record(name).at, 0, as}; };
    const std::size_t flowCount = FieldOf<KR_FlowConstructor>(
        layout, L"KR_FlowConstructor", [](KR_FlowConstructor& flow) { flow.spriteCount.value ^= 0xFFFF; });
    const std::size_t flowLeft = FieldOf<KR_FlowConstructor>(
        layout, L"KR_FlowConstructor", [](KR_FlowConstructor& flow) { flow.leftFraction = 12345.0f; });

    struct Case {
        const char* what;
        DamageCase damage;
    };
    const Case cases[] = {
        {"a fountain's rate read as huge", {field(L"ZEL_FontainPtclSys", 0, 0xFFFFFFFF)}},
        {"a fountain's rate of 2^31", {field(L"ZEL_FontainPtclSys", 0, 0x80000000)}},
        {"a spray's rate read as huge", {field(L"ZEL_SprayPtclSys", 0, 0xFFFFFFFF)}},
        {"a fog's spray rate read as huge", {field(L"KR_PtclFog", 0, 0xFFFFFFFF)}},
        {"the smoke's origin rate made negative", {field(L"KR_ParticleOriginGenerator", 1, 0xFFFFFF9C)}},
        {"the smoke's origin rate and life huge",
         {field(L"KR_ParticleOriginGenerator", 1, 0xFFFFFFFF), field(L"KR_ParticleOriginGenerator", 0, 0x7FFFFFFF)}},
        {"butterflies read as fog", {swap(L"KR_ButterflyConstructor", L"KR_PtclFog")}},
        {"sparkles read as a spray", {swap(L"KR_SparkleConstructor", L"ZEL_SprayPtclSys")}},
        {"a flow swarm's sprite count huge", {{Damage::Write, flowCount, 0xFFFFFFFF, {}}}},
        {"a flow swarm's placement not finite",
         {{Damage::Write, flowLeft, 0xFF800000, {}}, {Damage::Write, flowLeft + 4, 0x7FC00000, {}}}},
        {"a scrolling texture read as a discharge", {swap(L"KR_ScrollingTex", L"KR_DischargeFXConstructor")}},
    };
    const std::size_t heapBefore = testsupport::HeapBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DamageCase& damage = c.damage;
        const Bytes copy = testsupport::Damaged(bytes, damage);
        SCOPED_TRACE(testsupport::Describe(bytes, layout, damage));
        const std::size_t slide = testsupport::SlideAt(layout, damage.front().at);
        // The undamaged slide's own time too, so that a busy machine does not count against the copy.
        const double own = testsupport::PlayDamagedCopy(device(), bytes, slide).seconds;
        const testsupport::CopyOutcome outcome = testsupport::PlayDamagedCopy(device(), copy, slide);
        EXPECT_TRUE(outcome.played || outcome.error == 0x8200000bul) << std::hex << outcome.error;
        EXPECT_LT(outcome.seconds, own + 1.0) << "the undamaged slide takes " << own << " s";
        EXPECT_LT(outcome.heapAfter, kHeapLimit);
        std::cout << "  " << c.what << ": " << (outcome.played ? "played" : "failed") << " in " << outcome.seconds
                  << " s, heap peak " << outcome.peakHeap / 1048576.0 << " MB, after its slide "
                  << outcome.heapAfter / 1048576.0 << " MB\n";
    }
    EXPECT_LT(testsupport::HeapBytes(), heapBefore + (4u << 20)) << "the pool keeps the slides' chunks";
}

} // namespace
} // namespace demotest
