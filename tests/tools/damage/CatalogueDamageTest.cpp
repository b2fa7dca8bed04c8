// Damaged copies of the catalogue project (tools/mkproject --catalogue): cut, flipped and aimed at its records and its
// stored effects, each plays or fails with the load error, never crashing, hanging or keeping its memory.
#include "tools/DemoProjectFixture.h"

#include "support/AllocationCounter.h"
#include "support/DamagedPlay.h"
#include "support/ProjectDamage.h"
#include "support/Watchdog.h"

#include "archive/ClassRegistrationTable.h"
#include "archive/EffectCheck.h"
#include "archive/PictureCheck.h"
#include "archive/XMeshCheck.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/KR_PulseSwarms.h"
#include "render/VertexFormats.h"
#include "scene/KR_ABObj_Constructor.h"

#include <chrono>
#include <iostream>
#include <random>

namespace demotest {
namespace {

using testsupport::Damage;
using testsupport::DamageCase;

constexpr std::size_t kHeapLimit = 64u << 20;
constexpr unsigned long kLoadError = 0x8200000bul;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A unit of a quarter of the usual width and height: the damage is in what the layers read and make, and sixteen
// times fewer pixels to fill keep the many copies quick.
class CatalogueDamageTest : public DemoProjectTest {
protected:
    static constexpr int kSmallWidth = kWidth / 4, kSmallHeight = kHeight / 4;
    int TargetWidth() const override { return kSmallWidth; }
    int TargetHeight() const override { return kSmallHeight; }

    void SetUp() override
    {
        DemoProjectTest::SetUp();
        BackBufferWidth = kSmallWidth;
        BackBufferHeight = kSmallHeight;
        bytes = CatalogueProject();
        ASSERT_FALSE(bytes.empty()) << "no catalogue at " << VELMORA_CATALOGUE_FILE;
        layout = testsupport::SurveyProject(bytes);
        ASSERT_LT(layout.showEnd, bytes.size());
        ASSERT_GT(layout.slideStarts.size(), 3u);
    }

    // Where, in the catalogue, the first layer of the class keeps the field that change alters: its record saved
    // before and after the change differs there (the loaded records save as they were read).
    template <class Layer, class Change>
    std::size_t FieldOf(const wchar_t* name, Change change)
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
                    ReleaseShow();
                    EXPECT_LT(record, layout.showEnd) << Narrow(name) << " saves as it was read";
                    return record + at;
                }
        ADD_FAILURE() << Narrow(name) << " is not in the catalogue";
        return 0;
    }

    void ReleaseShow()
    {
        show.reset();
        SetCurrentDocument(nullptr);
        document.reset();
    }

    testsupport::ProjectLayout layout;
};

// The parts of the campaign, each a test of its own so that they can run side by side.
enum class Part { Cuts, Flips, Records, Effects, Pictures };

class DamagedCopies : public CatalogueDamageTest, public ::testing::WithParamInterface<Part> {
protected:
    // The catalogue cut at 500 evenly spaced lengths; with one of 500 bytes of its slides flipped; with damage
    // aimed at its records: in every layer record (and one in 32 of the records of their parts: timelines, shapes,
    // base blocks) an extreme or non-finite value over one of its first fields, in one in eight over its version,
    // and every layer's tag swapped for another layer class; or with damage aimed at the fields of its stored
    // effects, the slide that makes the effect played.
    std::vector<DamageCase> Cases(Part part)
    {
        std::vector<DamageCase> cases;
        if (part == Part::Cuts)
            for (std::size_t i = 0; i < 500; ++i)
                cases.push_back({{Damage::Cut, bytes.size() * i / 500, 0, {}}});
        if (part == Part::Flips)
            for (std::size_t i = 0; i < 500; ++i)
                cases.push_back({{Damage::Flip, (layout.showEnd + 64) * i / 500, 0, {}}});
        if (part == Part::Effects) {
            // Each effect that a slide makes, with one field of every other kind the effect check reads (counts,
            // offsets, sizes, indices, types, shader tokens; the other half on the next effect) at an edge value:
            // another field and value on each effect.
            testsupport::FindEffectSlides(device(), bytes, layout);
            int made = 0;
            for (std::size_t k = 0; k < layout.effects.size(); ++k) {
                if (layout.effects[k].slide < 0)
                    continue;
                const std::vector<Damage> fields = testsupport::EffectFieldDamage(bytes, layout.effects[k], k);
                for (std::size_t j = made % 2; j < fields.size(); j += 2)
                    cases.push_back({fields[j]});
                ++made;
            }
            EXPECT_GT(made, 20) << "the effects the slides make are found";
        }
        if (part == Part::Pictures) {
            // Each stored picture and mesh a slide makes, with every field of its header at an edge value (another
            // value on each) and cut short inside its bytes. In the place of the first mesh, a large one in MSZIP
            // blocks of 32,768 and 32,769 bytes, text and binary; in the place of the first picture, each padded
            // form of a JPEG.
            testsupport::FindEffectSlides(device(), bytes, layout);
            int made = 0;
            bool meshPut = false, jpegPut = false;
            for (std::size_t k = 0; k < layout.pictures.size(); ++k) {
                const testsupport::ProjectLayout::Stored& picture = layout.pictures[k];
                if (picture.slide < 0)
                    continue;
                for (const Damage& d : testsupport::PictureFieldDamage(bytes, picture, k))
                    cases.push_back({d});
                bool& put = picture.mesh ? meshPut : jpegPut;
                if (!put)
                    for (const std::size_t pick : picture.mesh ? std::vector<std::size_t>{5, 10, 25, 30}
                                                               : std::vector<std::size_t>{0, 1, 2, 3, 4})
                        cases.push_back({testsupport::StoredFormDamage(picture, pick)});
                put = true;
                ++made;
            }
            EXPECT_GT(made, 10) << "the pictures and meshes the slides make are found";
            EXPECT_TRUE(meshPut && jpegPut);
        }
        if (part != Part::Records)
            return cases;
        std::mt19937 random(42);
        const std::vector<std::uint32_t>& extremes = testsupport::ExtremeValues();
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
        EXPECT_GT(aimed, 100) << "the layer records of the slides are found";
        return cases;
    }
};

// A damaged copy plays, or fails with the error 0x8200000b; never a crash, a hang, an allocation beyond a few times
// the project's size, or a heap of more than 64 MB once the slide has ended.
TEST_P(DamagedCopies, PlayOrFailCleanly)
{
    const std::vector<DamageCase> cases = Cases(GetParam());
    const auto started = std::chrono::steady_clock::now();
    int played = 0, failed = 0, refused = 0;
    double slowest = 0;
    std::size_t mostHeld = 0;
    ReleaseShow();
    for (const DamageCase& damage : cases) {
        SCOPED_TRACE(testsupport::Describe(bytes, layout, damage));
        const Bytes copy = testsupport::Damaged(bytes, damage);
        for (const testsupport::ProjectLayout::Effect& effect : layout.effects)
            if (damage.front().at >= effect.at && damage.front().at < effect.end)
                refused += EffectFault(copy.data() + effect.at, effect.end - effect.at) != nullptr;
        for (const testsupport::ProjectLayout::Stored& picture : layout.pictures)
            if (damage.front().kind == Damage::Write && damage.front().at >= picture.at &&
                damage.front().at < picture.end)
                refused += picture.mesh ? XMeshFault(copy.data() + picture.at, picture.end - picture.at)
                                        : PictureFault(copy.data() + picture.at, picture.end - picture.at) != nullptr;
        if (damage.front().kind == Damage::Replace)
            refused += testsupport::StoredFormRefused(damage.front());
        testsupport::AllocationCounter counter;
        // A cut copy plays its first slide; the others the slide their damage is in.
        const std::size_t slide =
            damage.front().kind == Damage::Cut ? 0 : testsupport::SlideAt(layout, damage.front().at);
        const testsupport::CopyOutcome outcome = testsupport::PlayDamagedCopy(device(), copy, slide);
        if (outcome.played) {
            ++played;
        } else {
            ++failed;
            EXPECT_EQ(outcome.error, kLoadError);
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
              << " MB)";
    if (GetParam() == Part::Effects)
        std::cout << ", " << refused << " of them with an effect the check refuses";
    if (GetParam() == Part::Pictures)
        std::cout << ", " << refused << " of them with a picture or mesh the check refuses";
    std::cout << "\n";
    // No cut copy loads; an effect is read only when a layer makes it, and the damage is aimed at the fields the
    // effect check reads: it refuses most of the effects (a layer then draws as without its effect), the others
    // are made and used.
    if (GetParam() != Part::Effects) {
        EXPECT_GT(failed, 0);
    } else {
        EXPECT_GT(refused, static_cast<int>(cases.size()) / 2) << refused << " of the effects refused";
    }
    if (GetParam() != Part::Cuts) {
        EXPECT_GT(played, 0);
    }
    if (GetParam() == Part::Pictures) {
        EXPECT_GT(refused, static_cast<int>(cases.size()) / 4) << refused << " of the pictures refused";
    }
}

std::string PartName(const ::testing::TestParamInfo<Part>& info)
{
    const char* names[] = {"Cut", "Flipped", "AimedAtRecords", "AimedAtEffects", "AimedAtPictures"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DamagedCopies,
                         ::testing::Values(Part::Cuts, Part::Flips, Part::Records, Part::Effects, Part::Pictures),
                         PartName);

// Each kind of damage seen to hang the saver or to keep its memory, made into a copy of the catalogue: the copy
// plays or fails with 0x8200000b, and its layers stop at their bounds: the damage adds at most two batches of quads
// (16383 each) a frame to what the undamaged slide draws, where one layer whose count is read as huge fills one; no
// allocation goes beyond a few times the project's size; and its heap stays under 64 MB meanwhile and once the
// damaged slide's runtime objects are released (the slide's end). A copy that does not stop ends the program after a
// minute, some hundred times what a copy takes (bench/damage reports the times).
TEST_F(CatalogueDamageTest, TheDamageSeenToHangOrHoldMemoryStopsAtTheLayersBounds)
{
    auto record = [&](const wchar_t* name, std::size_t from = 0) {
        const testsupport::ProjectLayout::Record* found = testsupport::FindRecord(layout, name, from);
        EXPECT_TRUE(found) << Narrow(name) << " is not in the catalogue";
        return found ? *found : testsupport::ProjectLayout::Record{};
    };
    // A field of the first record of the class (of the first one after the owner's record, for a base block).
    auto field = [&](const wchar_t* name, std::size_t index, std::uint32_t value, const wchar_t* owner = nullptr) {
        return Damage{Damage::Write, record(name, owner ? record(owner).at : 0).fields + 4 * index, value, {}};
    };
    auto swap = [&](const wchar_t* name, const wchar_t* as) { return Damage{Damage::Swap, record(name).at, 0, as}; };
    auto with = [](Damage damage, std::uint32_t value) {
        damage.value = value;
        return damage;
    };
    const Damage fountainRate = field(L"ZEL_FontainPtclSys", 0, 0xFFFFFFFF);
    const Damage sprayRate = field(L"ZEL_SprayPtclSys", 0, 0xFFFFFFFF);
    const Damage fogRate = field(L"ZEL_SprayPtclSys", 0, 0xFFFFFFFF, L"KR_PtclFog");
    const Damage originRate = field(L"KR_ParticleOriginGenerator", 1, 0xFFFFFFFF, L"KR_Smoke");
    const Damage originLife = field(L"KR_ParticleOriginGenerator", 0, 0x7FFFFFFF, L"KR_Smoke");
    const Damage emitterCount = field(L"ZEL_PSGeometry_Emitter", 1, 0x7FC00000);
    const std::size_t flowCountAt = FieldOf<KR_FlowConstructor>(
        L"KR_FlowConstructor", [](KR_FlowConstructor& flow) { flow.spriteCount.value ^= 0xFFFF; });
    const Damage flowCount{Damage::Write, flowCountAt, 0xFFFFFFFF, {}};
    const std::size_t flowLeft = FieldOf<KR_FlowConstructor>(
        L"KR_FlowConstructor", [](KR_FlowConstructor& flow) { flow.leftFraction = 12345.0f; });
    // The most sprites a record keeps, each of a size that covers the whole target (every one drawn took seconds
    // a frame).
    const Damage sparkleCount{Damage::Write,
                              FieldOf<KR_SparkleConstructor>(
                                  L"KR_SparkleConstructor", [](KR_SparkleConstructor& s) { s.spriteCount.value ^= 1; }),
                              0xFFFFFFFF,
                              {}};
    const Damage sparkleSize{Damage::Write,
                             FieldOf<KR_SparkleConstructor>(L"KR_SparkleConstructor",
                                                            [](KR_SparkleConstructor& s) { s.spriteSize.value ^= 1; }),
                             0x007F7F7F,
                             {}};

    struct Case {
        const char* what;
        DamageCase damage;
    };
    const Case cases[] = {
        {"a fountain's rate read as huge", {fountainRate}},
        {"a fountain's rate of 2^31", {with(fountainRate, 0x80000000)}},
        {"a spray's rate read as huge", {sprayRate}},
        {"a fog's spray rate read as huge", {fogRate}},
        {"the smoke's origin rate made negative", {with(originRate, 0xFFFFFF9C)}},
        {"the smoke's origin rate and life huge", {originRate, originLife}},
        {"butterflies read as fog", {swap(L"KR_ButterflyConstructor", L"KR_PtclFog")}},
        {"sparkles read as a spray", {swap(L"KR_SparkleConstructor", L"ZEL_SprayPtclSys")}},
        {"a flow swarm's sprite count huge", {flowCount}},
        {"a flow swarm's placement not finite",
         {{Damage::Write, flowLeft, 0xFF800000, {}}, {Damage::Write, flowLeft + 4, 0x7FC00000, {}}}},
        {"a node emitter's count read as huge", {emitterCount}},
        {"sparkles of the most sprites and a huge size", {sparkleCount, sparkleSize}},
        {"sparkles of the most sprites of size 256", {sparkleCount, with(sparkleSize, 256)}},
        {"a scrolling texture read as a discharge", {swap(L"KR_ScrollingTex", L"KR_DischargeFXConstructor")}},
    };
    const std::size_t heapBefore = testsupport::HeapBytes();
    constexpr std::uint64_t kBatch = 2 * kMaxQuadsPerBuffer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes copy = testsupport::Damaged(bytes, c.damage);
        SCOPED_TRACE(testsupport::Describe(bytes, layout, c.damage));
        const std::size_t slide = testsupport::SlideAt(layout, c.damage.front().at);
        testsupport::CopyOutcome own, outcome;
        std::size_t largest = 0;
        testsupport::ExpectReturnsWithin(std::chrono::minutes(1), c.what, [&] {
            own = testsupport::PlayDamagedCopy(device(), bytes, slide);
            testsupport::AllocationCounter counter;
            outcome = testsupport::PlayDamagedCopy(device(), copy, slide);
            largest = counter.Largest();
        });
        EXPECT_TRUE(outcome.played || outcome.error == kLoadError) << std::hex << outcome.error;
        EXPECT_LE(outcome.primitives, own.primitives + 2 * kBatch * testsupport::kDamagedPlayFrames)
            << "the undamaged slide draws " << own.primitives;
        EXPECT_LE(largest, 16 * bytes.size()) << "an allocation beyond the project's size";
        EXPECT_LT(outcome.peakHeap, kHeapLimit);
        EXPECT_LT(outcome.heapAfter, kHeapLimit);
        std::cout << "  " << c.what << ": " << (outcome.played ? "played" : "failed") << ", " << outcome.primitives
                  << " primitives drawn (the undamaged slide " << own.primitives << "), heap peak "
                  << outcome.peakHeap / 1048576.0 << " MB, after its slide " << outcome.heapAfter / 1048576.0
                  << " MB; in " << outcome.seconds << " s (drawing " << outcome.drawSeconds << " s)\n";
    }
    EXPECT_LT(testsupport::HeapBytes(), heapBefore + (4u << 20)) << "the pool keeps the slides' chunks";
}

} // namespace
} // namespace demotest
