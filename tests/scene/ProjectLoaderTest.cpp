/*
 * The tests build project files in memory and load them back, whole, damaged or partly unreadable.
 * A project is a header text and number, then the show block, then the document block, and the
 * loader takes them in that order. A successful load returns the show, hands its document to the
 * caller's pointer and makes that document current; a load that raises an error changes none of
 * this. Since the current document is shared by the whole program, each test that loads one puts
 * the fixture's document back before its own store is destroyed.
 */
#include "SlideTestSupport.h"

#include "support/MemoryWriteStream.h"

#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/document/ResourceCache.h"
#include "archive/ResultCodes.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"
#include "sound/KR_AudioFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace scenetest;
using testsupport::ArchiveWriter;

namespace {

using Bytes = std::vector<unsigned char>;

// Text first, then the number. Both go straight to the stream with no block header, unlike the
// parts that follow.
void WriteHeader(ArchiveWriter& writer, const std::wstring& text, std::uint32_t value)
{
    writer.Stream().WriteWString(text);
    writer.Stream().WriteUInt(value);
}

// A project of three slides (holds 1, 2, 3) and one track, then an empty document block.
Bytes ProjectBytes(const std::wstring& headerText = L"VLX v 5.0.0", std::uint32_t headerValue = 1)
{
    ArchiveWriter writer;
    WriteHeader(writer, headerText, headerValue);
    KR_SlideShow_Light show;
    // Three different holds let a test tell the slides apart and check that their order survives.
    for (float hold : {1.0f, 2.0f, 3.0f}) {
        KR_SafePtr<KR_SlideContainer> slide(new KR_SlideContainer());
        slide->hold.SetValue(hold);
        show.slides.push_back(slide);
    }
    KR_SafePtr<KR_AudioFile> track(new KR_AudioFile());
    track->name = L"C:\\music\\one.mp3";
    show.playList.push_back(track);
    show.Save(writer.Archive());
    // The document made below is short-lived. The current document and cache are noted first and
    // put back after it is destroyed, so that neither is left pointing at something gone and
    // callers find the fixture's state unchanged.
    KR_DocResManager* current = CurrentDocument();
    ResourceCache* cache = ResourceCache::Current();
    {
        KR_DocResManager document;
        document.Save(writer.Archive());
    }
    SetCurrentDocument(current);
    ResourceCache::MakeCurrent(cache);
    return writer.Bytes();
}

// Answers the result code raised, or S_OK when the load succeeded.
HRESULT LoadResult(const Bytes& bytes, std::unique_ptr<KR_DocResManager>& document,
                   std::unique_ptr<KR_SlideShow_Light>* show = nullptr)
{
    // Only ComResultError is turned into a code. Any other exception passes through and fails the
    // calling test, so an unexpected error cannot pass for the expected one.
    try {
        std::unique_ptr<KR_SlideShow_Light> loaded = LoadProjectBytes(bytes.data(), bytes.size(), document);
        // Noted before the move, which leaves the pointer empty.
        const bool made = loaded != nullptr;
        if (show)
            *show = std::move(loaded);
        // A null show without an exception gets a code of its own, so it can be mistaken neither
        // for success nor for the media error.
        return made ? S_OK : E_POINTER;
    } catch (const ComResultError& error) {
        return error.Result();
    }
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class ProjectLoaderTest : public SlideDeviceTest {};

} // namespace

TEST_F(ProjectLoaderTest, LoadsTheShowAndPublishesItsOwnDocumentWhateverTheHeaderSays)
{
    for (const auto& [text, value] : {std::pair<std::wstring, std::uint32_t>{L"VLX v 5.0.0", 1},
                                      std::pair<std::wstring, std::uint32_t>{L"anything else", 0xDEADBEEF},
                                      std::pair<std::wstring, std::uint32_t>{L"", 0}}) {
        // Narrowing character by character is good enough here because the header texts are plain
        // ASCII.
        SCOPED_TRACE(testing::Message() << std::string(text.begin(), text.end()));
        // The store is declared before the show, so the show is destroyed first, while its
        // document still exists.
        std::unique_ptr<KR_DocResManager> store;
        std::unique_ptr<KR_SlideShow_Light> show;
        ASSERT_EQ(LoadResult(ProjectBytes(text, value), store, &show), S_OK);
        ASSERT_NE(show, nullptr);
        ASSERT_EQ(show->Slides().size(), 3u);
        EXPECT_FLOAT_EQ(show->Slides()[2]->Hold(), 3.0f);
        ASSERT_EQ(show->playList.size(), 1u);
        EXPECT_EQ(show->playList[0]->name, L"C:\\music\\one.mp3");
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(CurrentDocument(), store.get());
        // The store dies at the end of this pass, so the current document must stop pointing to it
        // now. The next pass also builds its project with the fixture's document current.
        SetCurrentDocument(document.get());
    }
}

TEST_F(ProjectLoaderTest, TwoUnitsLoadIndependentCopiesAndTheLastLoadedIsCurrent)
{
    // Both loads read the same bytes, so anything they share would have to come from the loader.
    const Bytes bytes = ProjectBytes();
    std::unique_ptr<KR_DocResManager> firstStore, secondStore;
    std::unique_ptr<KR_SlideShow_Light> first = LoadProjectBytes(bytes.data(), bytes.size(), firstStore);
    std::unique_ptr<KR_SlideShow_Light> second = LoadProjectBytes(bytes.data(), bytes.size(), secondStore);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->Slides()[0].Get(), second->Slides()[0].Get());
    EXPECT_NE(firstStore.get(), secondStore.get());
    // The second load replaces the first as current, for the document and the resource cache
    // alike, while the first stays alive in its own store.
    EXPECT_EQ(CurrentDocument(), secondStore.get());
    EXPECT_EQ(ResourceCache::Current(), secondStore->resourceCache.get());
    SetCurrentDocument(document.get());
}

// Broken projects raise the media error and leave the current document and cache as they were.
TEST_F(ProjectLoaderTest, MissingTruncatedOrMalformedProjectsFailWithTheMediaError)
{
    const Bytes good = ProjectBytes();
    std::vector<std::pair<const char*, Bytes>> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"a header length beyond the bytes", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}});
    // The cuts fall near the start, halfway and one byte before the end. The last shows that even
    // a single missing byte fails the whole load instead of giving a show with a gap.
    for (std::size_t cut : {std::size_t(2), std::size_t(20), std::size_t(40), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + cut)});
    {
        ArchiveWriter writer;
        WriteHeader(writer, L"VLX v 5.0.0", 1);
        writer.Archive().WriteBlockHeader(L"KR_SlideShow_Light", 1);
        // The count promises 2147483647 slides and no byte follows. The loader has to fail with
        // the media error, not with a memory error from making room for them.
        writer.Stream().WriteInt(0x7FFFFFFF);
        cases.push_back({"a slide count beyond the bytes", writer.Bytes()});
    }
    {
        ArchiveWriter writer;
        WriteHeader(writer, L"VLX v 5.0.0", 1);
        writer.Archive().WriteBlockHeader(L"KR_SlideShow_Light", 1);
        // No slides and no tracks: the show block is complete, so the failure can come only from
        // the block after it.
        writer.Stream().WriteInt(0);
        writer.Stream().WriteInt(0);
        writer.Archive().WriteBlockHeader(L"KR_SlideShow_Light", 1);
        cases.push_back({"another block in place of the document", writer.Bytes()});
    }

    // Taken once before the loop, so a change made by an early case would also show in the later
    // ones.
    ResourceCache* const cache = ResourceCache::Current();
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(testing::Message() << what << ", " << bytes.size() << " bytes");
        std::unique_ptr<KR_DocResManager> store;
        EXPECT_EQ(LoadResult(bytes, store), D3DAPPERR_MEDIANOTFOUND);
        // A failed load must not hand out a half-read document.
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(CurrentDocument(), document.get());
        EXPECT_EQ(ResourceCache::Current(), cache);
    }
    std::unique_ptr<KR_DocResManager> store;
    // A null pointer is refused even though the size says 16 bytes.
    EXPECT_THROW(LoadProjectBytes(nullptr, 16, store), ComResultError);
}

TEST_F(ProjectLoaderTest, TheProgramWithoutAProjectResourceFailsWithTheMediaError)
{
    std::unique_ptr<KR_DocResManager> store;
    // LoadProject takes no bytes from the caller, and the test program holds no project.
    // ADD_FAILURE is needed because a load that raised nothing would otherwise skip the check in
    // the handler.
    try {
        LoadProject(store);
        ADD_FAILURE() << "loaded a project the program does not hold";
    } catch (const ComResultError& error) {
        // HRESULT is signed and the literal is unsigned, hence the cast. Writing the number out
        // keeps the check independent of the D3DAPPERR_MEDIANOTFOUND constant.
        EXPECT_EQ(error.Result(), static_cast<HRESULT>(0x8200000b));
    }
    EXPECT_EQ(CurrentDocument(), document.get());
}

// A layer class without a reader ends what can be read: the show keeps the slide read so far and plays over an
// empty document of its own.
TEST_F(ProjectLoaderTest, ALayerWithoutAReaderKeepsWhatWasReadBeforeIt)
{
    // Written by hand, because a layer of an unregistered class cannot be produced by saving real
    // objects.
    ArchiveWriter writer;
    KR_IOF_Archive& archive = writer.Archive();
    WriteHeader(writer, L"VLX v 5.0.0", 1);
    archive.WriteBlockHeader(L"KR_SlideShow_Light", 1);
    // Two slides are announced but only one is written, so the count alone does not decide how
    // many the show gets.
    archive->WriteInt(2);
    archive.WriteBlockHeader(L"KR_SlideContainer", 6);
    archive->WriteULong(0);
    archive->WriteFloat(0.5f);
    archive->WriteFloat(0.5f);
    // The hold, a value unlike its neighbours, so that finding 7 later proves the fields before
    // the layers were read in place.
    archive->WriteFloat(7.0f);
    archive->WriteULong(0);
    archive->WriteWString(L"first");
    archive.WriteBlockHeader(L"KR_2D_Light", 1);
    // One layer is announced, and its class is the one without a reader.
    archive->WriteInt(1);
    archive.WriteBlockHeader(L"KR_NoSuchLayer", 1);
    archive->WriteInt(42);
    // Enough bytes follow that reading stops because of the unknown class and not because the data
    // ran out. Running out raises the media error, as the truncated cases show.
    for (int i = 0; i < 64; ++i)
        archive->WriteInt(0);

    std::unique_ptr<KR_DocResManager> store;
    std::unique_ptr<KR_SlideShow_Light> show;
    ASSERT_EQ(LoadResult(writer.Bytes(), store, &show), S_OK);
    ASSERT_EQ(show->Slides().size(), 1u);
    EXPECT_FLOAT_EQ(show->Slides()[0]->Hold(), 7.0f);
    EXPECT_TRUE(show->Slides()[0]->layerDescriptions.empty());
    EXPECT_TRUE(show->playList.empty());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(CurrentDocument(), store.get());
    SetCurrentDocument(document.get());
}
