/*
 * Checks how links to files, module resources and stored records get their keys, and how those
 * keys survive copying, undo, change notification and the archive. A key is a name and a stamp,
 * and what the stamp holds depends on how the link was made. Image links and named link lists
 * carry their own undo control, which has to stay bound to the object that holds it. Writing a
 * link can also stage its stored bytes in the current document, so the tests that need a document
 * set it before the write and clear it before the document goes away.
 */
#include "support/MemoryWriteStream.h"
#include "support/TestPaths.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/links/KR_FileLink3.h"
#include "archive/links/KR_ImageFileLink.h"
#include "archive/links/KR_NamedFileLink.h"
#include "archive/NamedData.h"
#include "params/MediaControlT.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using Bytes = std::vector<unsigned char>;

namespace {

// Counts the changes it is told of and remembers the last source.
class CountingControl : public MediaControl {
public:
    // Counts before anything else is looked at, so a test can tell one notification from two and
    // also see that none came.
    void OnChanged(MediaControl* source) override
    {
        ++changes;
        lastSource = source;
    }
    int changes = 0;
    MediaControl* lastSource = nullptr;
};

// Takes keys because a link can be made from a key alone; order and empty keys are kept as given.
std::vector<KR_ImageFileLink> Links(std::initializer_list<ResourceKey> keys)
{
    std::vector<KR_ImageFileLink> links;
    for (const ResourceKey& key : keys)
        links.emplace_back(key);
    return links;
}

} // namespace

TEST(FileLink, ExtensionsAndFileNames)
{
    // The extension keeps its dot and is made lower case, while the file name keeps its case. A
    // name without a folder, such as common_res.dll, has an extension but an empty file name. The
    // dot in the folder a.b is not taken for the start of an extension.
    struct Case {
        const wchar_t* name;
        const wchar_t* extension;
        const wchar_t* fileName;
    } cases[] = {
        {L"C:\\Pics\\Sun.PNG", L".png", L"Sun.PNG"},
        {L"C:\\Pics\\Sun.png", L".png", L"Sun.png"},
        {L"common_res.dll", L".dll", L""},
        {L"C:\\Pics\\README", L"", L"README"},
        {L"", L"", L""},
        {L"C:\\a.b\\anim.GIF", L".gif", L"anim.GIF"},
    };
    for (const Case& c : cases) {
        const KR_FileLink3 link(ResourceKey(c.name, 0));
        EXPECT_EQ(link.GetExtension(), c.extension) << c.name;
        EXPECT_EQ(link.GetFileName(), c.fileName) << c.name;
        // The name itself is returned exactly as given, with its original case.
        EXPECT_EQ(link.GetName(), c.name);
    }
}

TEST(FileLink, StampsOfModuleFileAndStoredRecordLinks)
{
    // Given directly, the number becomes the stamp with its sign, so -1 stays -1. This differs
    // from the stored records below.
    EXPECT_EQ(KR_FileLink3(-1, L"common_res.dll").key, ResourceKey(L"common_res.dll", -1));
    EXPECT_EQ(KR_FileLink3(185, L"common_res.dll").key.stamp, 185);

    // A stored record with an identifier names its module; the identifier is extended with zeros.
    StoredResource module(0xFFFF, L"common_res.dll");
    EXPECT_EQ(KR_FileLink3(module).key, ResourceKey(L"common_res.dll", 65535));
    StoredResource negative(-2, L"common_res.dll");
    // -2 is taken as the unsigned 32-bit value 0xFFFFFFFE, giving 4294967294; extending the sign
    // would give -2 and a key that does not match.
    EXPECT_EQ(KR_FileLink3(negative).key.stamp, 0xFFFFFFFEll);

    // Records without one are told apart by a running number, in the order their links are made.
    StoredResource first(L"C:\\show\\one.png");
    StoredResource second(L"C:\\show\\two.png");
    const KR_FileLink3 a(first);
    const KR_FileLink3 b(second);
    EXPECT_EQ(a.key.name, L"C:\\show\\one.png");
    EXPECT_EQ(b.key.name, L"C:\\show\\two.png");
    // Only the difference is checked, because the first number depends on how many such links were
    // made before.
    EXPECT_EQ(b.key.stamp, a.key.stamp + 1);

    // A file's modification time; a missing file gives 0.
    const std::wstring path = testsupport::FixturePath(L"resources\\green_16x8.png");
    struct _stat64 info = {};
    // The time is read independently of the link, so the test does not depend on when the fixture
    // was copied to disk.
    ASSERT_EQ(_wstat64(path.c_str(), &info), 0);
    const KR_FileLink3 file(path);
    EXPECT_EQ(file.key.name, path);
    EXPECT_EQ(file.key.stamp, info.st_mtime);
    EXPECT_GT(file.key.stamp, 0);
    EXPECT_EQ(KR_FileLink3(std::wstring(L"C:\\no\\such\\file.png")).key.stamp, 0);
}

TEST(FileLink, GuidKeysAndTheirOrder)
{
    // Memory order, not numeric order: Data1 0x100 is stored 00 01 00 00 and sorts before 0x1 (01 00 00 00).
    const GUID low = {0x00000100, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    // Its first byte in memory is 01 against 00 in the other, which decides the order although 0x1
    // is the smaller number.
    const GUID high = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_TRUE(GuidLess(low, high));
    EXPECT_FALSE(GuidLess(high, low));
    // An identifier is not less than itself, as ordered containers require of their comparison.
    EXPECT_FALSE(GuidLess(low, low));
    // Read as a signed byte, 0xFF would be -1 and sort before zero.
    const GUID lastByte = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xFF}};
    const GUID zero = {};
    EXPECT_TRUE(GuidLess(zero, lastByte)); // bytes compare unsigned

    const GUID guid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Data4 is split after its second byte: 0102 forms the fourth group and the other six bytes
    // the last. The hex digits keep their leading zeros, and the stamp is 0.
    EXPECT_EQ(ResourceKeyFromGuid(guid), ResourceKey(L"{12345678-9ABC-DEF0-0102-030405060708}", 0));
}

TEST(ImageFileLink, ConstructorsCopiesAndTheirUndoControls)
{
    // The module constructor always names resource 62.
    const KR_ImageFileLink module(5, L"common_res.dll");
    // The 5 passed in does not reach the key.
    EXPECT_EQ(module.key, ResourceKey(L"common_res.dll", 62));

    KR_ImageFileLink original(ResourceKey(L"C:\\a.png", 7));
    // The single control of a new link is its own undo object, so a count of 1 means that no other
    // control is attached.
    EXPECT_EQ(original.ControlCount(), 1u);
    EXPECT_EQ(original.undo.link, &original);
    EXPECT_EQ(original.undo.snapshot, original.key);
    // Gives the original a history entry, so the empty history of the copy below shows that
    // entries are not copied.
    original.undo.PushState();
    ASSERT_EQ(original.undo.history.size(), 1u);

    const KR_ImageFileLink copy(original);
    EXPECT_EQ(copy.key, original.key);
    EXPECT_EQ(copy.ControlCount(), 1u);
    // A memberwise copy would leave this pointing at the original, and an undo on the copy would
    // then change the wrong link.
    EXPECT_EQ(copy.undo.link, &copy);
    EXPECT_TRUE(copy.undo.history.empty());
    EXPECT_EQ(copy.undo.snapshot, original.key);

    // Links held by value in a growing vector keep their controls bound to themselves.
    std::vector<KR_ImageFileLink> links;
    for (int i = 0; i < 5; ++i)
        links.emplace_back(ResourceKey(L"x.png", i));
    // Growing the vector moves its elements to new storage, so a pointer kept from before would
    // refer to freed memory.
    for (const KR_ImageFileLink& link : links) {
        EXPECT_EQ(link.undo.link, &link);
        EXPECT_EQ(link.ControlCount(), 1u);
    }

    KR_ImageFileLink guidLink;
    guidLink.CreateWithNewGuid();
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(guidLink.key.name.size(), 38u);
    EXPECT_EQ(guidLink.key.name.front(), L'{');
    EXPECT_EQ(guidLink.key.stamp, 0);
    KR_ImageFileLink other;
    other.CreateWithNewGuid();
    EXPECT_NE(other.key.name, guidLink.key.name);
}

TEST(ImageFileLink, UndoAndRedoWriteTheSnapshotAndNotify)
{
    KR_ImageFileLink link(ResourceKey(L"first.png", 1));
    CountingControl observer;
    link.AddControl(&observer);

    // The state is pushed before the key changes, since the entry has to hold the value that Undo
    // will restore.
    link.undo.PushState();
    link.key = ResourceKey(L"second.png", 2);
    // Assigning the key tells nobody by itself. This call brings the undo snapshot up to date and
    // reaches the observer.
    link.NotifyChanged(nullptr);
    EXPECT_EQ(link.undo.snapshot, link.key);
    EXPECT_EQ(observer.changes, 1);

    link.undo.Undo();
    EXPECT_EQ(link.key, ResourceKey(L"first.png", 1));
    EXPECT_EQ(observer.changes, 2);
    // The undo object names itself as the source, so observers can tell a restored value from an
    // ordinary change.
    EXPECT_EQ(observer.lastSource, &link.undo);

    link.undo.Redo();
    EXPECT_EQ(link.key, ResourceKey(L"second.png", 2));
    EXPECT_EQ(observer.changes, 3);

    // At most 20 entries are kept.
    for (int i = 0; i < 30; ++i)
        link.undo.PushState();
    // The 30 pushes exceed the limit, so the size stops at the maximum instead of growing with
    // each push.
    EXPECT_EQ(link.undo.history.size(), KR_ImageFileLink::UndoImage::kMaxHistory);
    // The observer is declared after the link and so destroyed before it; removing it keeps the
    // link from holding a pointer to a dead control.
    link.RemoveControl(&observer);
}

TEST(ImageFileLink, SetFileAndStep)
{
    const std::wstring path = testsupport::FixturePath(L"resources\\green_16x8.png");
    KR_ImageFileLink link(ResourceKey(L"before.png", 3));
    CountingControl observer;
    // Passed as the origin of the change below, to show that the control that causes a change is
    // not told of it.
    CountingControl source;
    link.AddControl(&observer);
    link.AddControl(&source);

    // An empty path, and so every step, changes nothing and tells nobody.
    link.SetFile(L"", nullptr);
    link.Step(1, nullptr);
    link.Step(-1, nullptr);
    EXPECT_EQ(link.key, ResourceKey(L"before.png", 3));
    EXPECT_EQ(observer.changes, 0);

    {
        KR_DocResManager document;
        // SetFile files the link in whichever document is current. The pointer is cleared again
        // before the block ends, because the document is destroyed there.
        SetCurrentDocument(&document);
        link.SetFile(path, &source);
        SetCurrentDocument(nullptr);
        // The new key is the path with the file's modification time, just as a link made from the
        // path would have.
        EXPECT_EQ(link.key, KR_FileLink3(path).key);
        EXPECT_EQ(observer.changes, 1);
        EXPECT_EQ(source.changes, 0);
        EXPECT_EQ(link.undo.snapshot, link.key);
        // The document filed the link (nothing is loaded for a plain file).
        EXPECT_EQ(document.storedResources.count(link.key), 1u);
    }
    // Without a current document the link still follows the file.
    link.SetFile(L"C:\\missing.png", nullptr);
    // A missing file is still accepted as a target and gets the stamp 0.
    EXPECT_EQ(link.key, ResourceKey(L"C:\\missing.png", 0));
    EXPECT_EQ(observer.changes, 2);
    link.RemoveControl(&observer);
    link.RemoveControl(&source);
}

TEST(ImageFileLink, ArchiveFormsOfLinksAndLinkLists)
{
    ArchiveWriter writer;
    const auto written = Links({ResourceKey(L"C:\\a.png", -5), ResourceKey(L"common_res.dll", 61)});
    WriteImageLinks(writer.Archive(), written);
    WriteFileLink(writer.Archive(), KR_HLSLEffectFile(185, L"common_res.dll"));
    // A list starts with a 4-byte count. Each link is a 4-byte length, two bytes per character and
    // an 8-byte stamp: C:\a.png has 8 characters, so 16 bytes, and common_res.dll has 14, so 28.
    // The effect link adds one more record without a count, 112 bytes in all.
    EXPECT_EQ(writer.Bytes().size(), 4 + (4 + 16 + 8) + (4 + 28 + 8) + (4 + 28 + 8));

    ArchiveReader reader(writer.Bytes());
    // Three old links against two in the archive show that reading replaces the list rather than
    // adding to it.
    auto links = Links({ResourceKey(L"old.png", 1), ResourceKey(L"old.png", 2), ResourceKey(L"old.png", 3)});
    CountingControl observer;
    links[0].AddControl(&observer);
    ReadImageFileLinks(reader.Archive(), links);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].key, written[0].key);
    EXPECT_EQ(links[1].key, written[1].key);
    // The links read in must have undo controls bound to their final place in the vector.
    EXPECT_EQ(links[1].undo.link, &links[1]);
    EXPECT_EQ(observer.changes, 0);

    KR_HLSLEffectFile effect;
    CountingControl effectObserver;
    effect.AddControl(&effectObserver);
    ReadFileLink(reader.Archive(), effect);
    EXPECT_EQ(effect.key, ResourceKey(L"common_res.dll", 185));
    EXPECT_EQ(effectObserver.changes, 0); // read directly, without notification
    EXPECT_FALSE(reader.Archive().Failed());
    // Nothing may be left over, as whatever follows in an archive is read from where these records
    // end.
    EXPECT_EQ(reader.BytesLeft(), 0u);
    effect.RemoveControl(&effectObserver);

    // A count that cannot fit in what is left fails the archive and makes no links.
    ArchiveWriter bad;
    // The count is the whole content, so not one of the million links it promises can be there.
    bad.Archive()->WriteInt(1000000);
    ArchiveReader badReader(bad.Bytes());
    ReadImageFileLinks(badReader.Archive(), links);
    EXPECT_TRUE(badReader.Archive().Failed());
    // The two links read earlier are gone too: a failed read does not leave the old list in place.
    EXPECT_TRUE(links.empty());
}

TEST(ImageFileLink, WritingLinksMarksTheirPicturesForTheSave)
{
    KR_DocResManager document;
    const ResourceKey picture(L"C:\\show\\sun.png", 9);
    StoredResource bytes(picture.name);
    bytes.SetData("png!", 4);
    // The bytes are filed under exactly the key the link will carry; name and stamp both have to
    // match for the write to find them.
    document.storedResources[picture] = {bytes};
    SetCurrentDocument(&document);
    ArchiveWriter writer;
    // The document has to be current at this point, since staging happens while the links are
    // written.
    WriteImageLinks(writer.Archive(), Links({picture, ResourceKey()}));
    SetCurrentDocument(nullptr);
    // The empty link marks nothing.
    ASSERT_EQ(document.savedImages.size(), 1u);
    // Indexing the map would insert a missing key, which is why the number of entries is checked
    // first.
    ASSERT_EQ(document.savedImages[picture].size(), 1u);
    EXPECT_EQ(document.savedImages[picture][0].Size(), 4);
}

// A Save cannot write a picture or effect link without staging its stored bytes: the link is written as
// WriteFileLink writes it, and the current document (when there is one) marks the bytes used.
TEST(FileLink, WriteUsedLinksStageTheirBytesAndWriteTheLink)
{
    const ResourceKey picture(L"C:\\show\\sun.png", 9);
    const KR_HLSLEffectFile effect(ResourceKey(L"C:\\show\\glow.fxo", 4));
    KR_DocResManager document;
    // Pictures and effects share one map of stored bytes; which staging map they reach depends on
    // the function that writes the link.
    for (const ResourceKey& key : {picture, effect.key}) {
        StoredResource bytes(key.name);
        bytes.SetData("data", 4);
        document.storedResources[key] = {bytes};
    }
    // The expected bytes, written with no document current and without staging.
    ArchiveWriter plain;
    WriteFileLink(plain.Archive(), KR_ImageFileLink(picture));
    WriteFileLink(plain.Archive(), effect);

    // The pass without a document shows that the links are written even when there is nowhere to
    // stage bytes. The entries checked after the loop come from the second pass.
    for (KR_DocResManager* current : {static_cast<KR_DocResManager*>(nullptr), &document}) {
        SCOPED_TRACE(current ? "with a document" : "without a document");
        SetCurrentDocument(current);
        ArchiveWriter writer;
        WriteUsedImageLink(writer.Archive(), KR_ImageFileLink(picture));
        WriteUsedEffectLink(writer.Archive(), effect);
        SetCurrentDocument(nullptr);
        // Staging must not add anything to the archive itself.
        EXPECT_EQ(writer.Bytes(), plain.Bytes());
    }
    // Checked before the indexing below, which would create an empty list for a missing key and
    // then read past its end.
    ASSERT_EQ(document.savedImages.count(picture), 1u);
    EXPECT_EQ(document.savedImages[picture][0].Size(), 4);
    ASSERT_EQ(document.savedEffects.count(effect.key), 1u);
    EXPECT_EQ(document.savedEffects[effect.key][0].Size(), 4);
    EXPECT_EQ(document.savedImages.count(effect.key), 0u) << "each kind goes to its own staging map";
}

namespace {

struct NamedFields {
    unsigned int version;
    bool withLinks;
};

// A named link list as a given version wrote it.
Bytes NamedDataBytes(unsigned int version, bool withLinks)
{
    ArchiveWriter writer;
    KR_IOF_Archive& archive = writer.Archive();
    archive->WriteWString(L"sparks");
    if (withLinks)
        WriteImageLinks(archive, Links({ResourceKey(L"first.png", 11), ResourceKey(L"second.png", 12)}));
    else
        archive->WriteInt(0);
    // The version comes after the name and the links, so those two are laid out alike in every
    // version and only what follows depends on it.
    archive->WriteUInt(version);
    // Each version keeps the fields of the one before and appends its own: the grid from 1, the
    // current key from 2, the flag from 3.
    if (version >= 1) {
        archive->WriteUInt(4);
        archive->WriteUInt(2);
    }
    if (version >= 2) {
        archive->WriteWString(L"current.png");
        archive->WriteInt64(77);
    }
    if (version >= 3)
        archive->WriteByte(1);
    return writer.Bytes();
}

} // namespace

TEST(NamedFileLinkData, EveryVersionReads)
{
    struct Case {
        unsigned int version;
        bool withLinks;
        unsigned int columns, rows;
        const wchar_t* currentName;
        std::int64_t currentStamp;
        std::uint8_t flag;
    } cases[] = {
        // Version 0 reads neither grid value: they keep what they held.
        {0, true, 9, 9, L"first.png", 11, 0},
        {1, true, 4, 2, L"first.png", 11, 0},
        // With no links the current key of an old record is left as it was.
        {1, false, 4, 2, L"kept.png", 5, 0},
        {2, true, 4, 2, L"current.png", 77, 0},
        {3, true, 4, 2, L"current.png", 77, 1},
    };
    for (const Case& c : cases) {
        const Bytes bytes = NamedDataBytes(c.version, c.withLinks);
        ArchiveReader reader(bytes);
        // The fields are filled with values that do not occur in the record, so a field the reader
        // skips can be told from one it reads.
        KR_NamedFileLinkData data;
        data.columns = 9;
        data.rows = 9;
        data.currentName = L"kept.png";
        data.currentStamp = 5;
        data.version = 42;
        ReadNamedFileLinkData(reader.Archive(), data);
        SCOPED_TRACE(c.version);
        EXPECT_FALSE(reader.Archive().Failed());
        // Each version must be read to its exact end; taking a field that an older record lacks
        // would run into whatever follows it.
        EXPECT_EQ(reader.BytesLeft(), 0u);
        EXPECT_EQ(data.name.value, L"sparks");
        EXPECT_EQ(data.links.size(), c.withLinks ? 2u : 0u);
        EXPECT_EQ(data.columns, c.columns);
        EXPECT_EQ(data.rows, c.rows);
        // Records before version 2 have no current key, so it is taken from the first link:
        // first.png with stamp 11.
        EXPECT_EQ(data.currentName, c.currentName);
        EXPECT_EQ(data.currentStamp, c.currentStamp);
        EXPECT_EQ(data.flag, c.flag);
        EXPECT_EQ(data.version, 42u); // the object's version field is not read into

        // Whatever it was read from, the record is written as version 3 with every field.
        ArchiveWriter writer;
        // Reading left 42 in this field, so it is set by hand before writing.
        data.version = 3;
        WriteNamedFileLinkData(writer.Archive(), data);
        data.flag = c.flag;
        ArchiveReader again(writer.Bytes());
        KR_NamedFileLinkData back;
        ReadNamedFileLinkData(again.Archive(), back);
        EXPECT_EQ(again.BytesLeft(), 0u);
        // Reading the written form back must give the same values, including those an old record
        // lacked and the object kept, such as the 9 columns of the version 0 case.
        EXPECT_EQ(back.columns, data.columns);
        EXPECT_EQ(back.currentName, data.currentName);
        EXPECT_EQ(back.currentStamp, data.currentStamp);
        EXPECT_EQ(back.flag, data.flag);
        EXPECT_EQ(back.links.size(), data.links.size());
        const Bytes& out = writer.Bytes();
        // Counts back from the end over version, columns, rows, current name, stamp and flag. For
        // current.png with 11 characters that is 12 + 26 + 8 + 1, so the version starts 47 bytes
        // before the end.
        const std::size_t versionAt = out.size() - (4 + 4 + 4 + (4 + 2 * data.currentName.size()) + 8 + 1);
        // The lowest byte of a number is stored first, so this one byte holds the 3.
        EXPECT_EQ(out[versionAt], 3);
    }
}

TEST(NamedFileLink, ValueCopiesAndTheUndoSnapshot)
{
    // A list made from links alone starts as a 1 x 1 grid with the flag clear and version 3.
    KR_NamedFileLinkData data(Links({ResourceKey(L"a.png", 1)}));
    EXPECT_EQ(data.columns, 1u);
    EXPECT_EQ(data.rows, 1u);
    EXPECT_EQ(data.flag, 0);
    EXPECT_EQ(data.version, 3u);
    // Moved away from the defaults, so the copy and the move below can be seen to carry the values
    // over.
    data.columns = 4;
    data.name.value = L"list";

    const KR_NamedFileLinkData copy(data);
    EXPECT_EQ(copy.columns, 4u);
    EXPECT_EQ(copy.name.value, L"list");
    ASSERT_EQ(copy.links.size(), 1u);
    // The copied link's undo points into the copy's own vector and not into the list it came from.
    EXPECT_EQ(copy.links[0].undo.link, &copy.links[0]);

    KR_NamedFileLinkData moved(std::move(data));
    EXPECT_EQ(moved.links.size(), 1u);
    EXPECT_EQ(moved.name.value, L"list");

    KR_NamedFileLink param;
    EXPECT_TRUE(param.value.links.empty());
    // As with a single link, the one control is the parameter's own undo object.
    EXPECT_EQ(param.ControlCount(), 1u);
    CountingControl observer;
    param.AddControl(&observer);
    // The value counts as changed when its links differ; the snapshot is then a complete copy.
    EXPECT_TRUE(param.SetValue(copy));
    EXPECT_EQ(observer.changes, 1);
    // The links alone trigger the change, yet the snapshot has to hold the grid as well, or an
    // undo would restore only part of the value.
    EXPECT_EQ(param.undo.snapshot.columns, 4u);
    EXPECT_EQ(param.undo.snapshot.links.size(), 1u);
    KR_NamedFileLinkData sameLinks(copy);
    // Only the grid differs now. SetValue compares the links, so it answers false and the observer
    // is not told.
    sameLinks.columns = 8;
    EXPECT_FALSE(param.SetValue(sameLinks));
    EXPECT_EQ(observer.changes, 1);
    param.RemoveControl(&observer);
}
