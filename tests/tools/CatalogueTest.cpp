// The catalogue project (tools/mkproject --catalogue): one of every registered class, made with its defaults plus
// what it needs to show something, loaded through the project loader and played on the device across a reset, saved
// again byte for byte and played without allocating (its damaged copies: tests/tools/damage).
#include "DemoProjectFixture.h"

#include "support/AllocationCounter.h"
#include "support/ProjectDamage.h"

#include "archive/ArchiveText.h"
#include "archive/ClassRegistrationTable.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <chrono>
#include <iostream>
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

// A steady frame of each slide, moved on and drawn, allocates nothing. The small records' pool keeps no chunk of the
// slide before (they go at its end), so each slide plays until its particles have reached their numbers.
TEST_F(CatalogueTest, ASteadyFrameOfEachSlideAllocatesNothing)
{
    Prepare();
    for (std::size_t i = 0; i < show->Slides().size(); ++i) {
        const std::wstring name = show->Slides()[i]->name.GetValue();
        SCOPED_TRACE(Narrow(name));
        GoToSlide(name, 4.0f);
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

} // namespace
} // namespace demotest
