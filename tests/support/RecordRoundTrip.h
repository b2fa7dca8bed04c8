#pragma once
// Reading saved records back in tests: the record head, a Load round trip and reads through a registry.
#include "support/MemoryWriteStream.h"

#include "archive/KR_IOF_Archive.h"
#include "archive/KR_IOF_Virtual.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The head every saved record starts with.
struct RecordHead {
    std::wstring tag;
    int version = 0;
};

// Reads the tag and the version at the archive's position.
inline RecordHead ReadRecordHead(KR_IOF_Archive& archive)
{
    RecordHead head;
    archive->ReadWString(head.tag);
    archive->ReadInt(head.version);
    return head;
}

// Reads a head at the archive's position and says whether it is the given tag and version:
// EXPECT_TRUE(ReadsRecordHead(reader.Archive(), L"KRW_Camera", 3)).
inline ::testing::AssertionResult ReadsRecordHead(KR_IOF_Archive& archive, const std::wstring& tag, int version)
{
    const RecordHead head = ReadRecordHead(archive);
    if (head.tag == tag && head.version == version)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the record head is " << ::testing::PrintToString(head.tag) << " version "
                                         << head.version << ", not " << ::testing::PrintToString(tag) << " version "
                                         << version;
}

// The saved bytes start with the given tag and version.
inline ::testing::AssertionResult StartsWithRecordHead(const std::vector<unsigned char>& bytes, const std::wstring& tag,
                                                       int version)
{
    ArchiveReader reader(bytes);
    return ReadsRecordHead(reader.Archive(), tag, version);
}

// Saves the object and loads it back into a new T by its own Load, as a block read does: the head must be the given
// tag and version, and the record must read without failure and whole.
template <class T>
std::unique_ptr<T> RoundTrip(KR_IOF_Item& saved, const std::wstring& tag, int version)
{
    ArchiveReader reader(SaveToBytes(saved));
    KR_IOF_Archive& archive = reader.Archive();
    const RecordHead head = ReadRecordHead(archive);
    EXPECT_EQ(head.tag, tag);
    EXPECT_EQ(head.version, version);
    auto back = std::make_unique<T>();
    back->Load(archive, head.version);
    EXPECT_FALSE(archive.Failed()) << ArchiveErrorText(archive.Error());
    EXPECT_EQ(reader.BytesLeft(), 0u) << "the record was not read whole";
    return back;
}

// The item registry's read of any item, for the records that are items (ReadBack<T>(bytes, ReadAnyItem)).
inline ZEL_IOF_Item* ReadAnyItem(KR_IOF_Archive& archive)
{
    return archive.ReadItem<ZEL_IOF_Item>();
}

// How reading a record ended.
struct ReadOutcome {
    bool failed = false;
    ArchiveError error = ArchiveError::None;
    std::size_t bytesLeft = 0;
    bool Clean() const { return !failed && bytesLeft == 0; }
};

namespace detail {
template <class Object>
std::unique_ptr<Object> Owned(Object* object)
{
    return std::unique_ptr<Object>(object);
}
template <class Object>
std::unique_ptr<Object> Owned(std::unique_ptr<Object> object)
{
    return object;
}

// Reads the record at the start of the bytes with a read (&KR_IOF_Archive::ReadLayer, ReadAnyItem, &KRW_Camera::Read
// or any callable taking the archive and returning a new object, bare or owned) and returns it as T, or null when it
// is none or no T.
template <class T, class Read>
std::unique_ptr<T> ReadRecord(const std::vector<unsigned char>& bytes, Read read, ReadOutcome& outcome)
{
    ArchiveReader reader(bytes);
    auto owned = Owned(std::invoke(read, reader.Archive()));
    outcome.failed = reader.Archive().Failed();
    outcome.error = reader.Archive().Error();
    outcome.bytesLeft = static_cast<std::size_t>(reader.BytesLeft());
    T* typed = dynamic_cast<T*>(owned.get());
    if (typed)
        owned.release();
    return std::unique_ptr<T>(typed);
}
} // namespace detail

// A record that may be faulty, read with the read (a layer read through the layer registry unless another is
// given): the record as T, or null; the outcome says how the read ended, clean, if given, whether it read without
// failure and whole.
template <class T, class Read>
std::unique_ptr<T> ReadFaulty(const std::vector<unsigned char>& bytes, Read read, ReadOutcome& outcome)
{
    return detail::ReadRecord<T>(bytes, read, outcome);
}
template <class T, class Read>
std::unique_ptr<T> ReadFaulty(const std::vector<unsigned char>& bytes, Read read, bool* clean = nullptr)
{
    ReadOutcome outcome;
    std::unique_ptr<T> record = detail::ReadRecord<T>(bytes, read, outcome);
    if (clean)
        *clean = outcome.Clean();
    return record;
}
template <class T>
std::unique_ptr<T> ReadFaulty(const std::vector<unsigned char>& bytes, bool* clean = nullptr)
{
    return ReadFaulty<T>(bytes, &KR_IOF_Archive::ReadLayer, clean);
}

// A record that must read back without failure, read with the read (a layer read through the layer registry unless
// another is given): the record as T, or null. It must also be read whole, unless left is given, which then
// receives the bytes the read left.
template <class T, class Read>
std::unique_ptr<T> ReadBack(const std::vector<unsigned char>& bytes, Read read, std::size_t* left = nullptr)
{
    ReadOutcome outcome;
    std::unique_ptr<T> back = detail::ReadRecord<T>(bytes, read, outcome);
    EXPECT_FALSE(outcome.failed) << ArchiveErrorText(outcome.error);
    if (left)
        *left = outcome.bytesLeft;
    else
        EXPECT_EQ(outcome.bytesLeft, 0u) << "the record was not read whole";
    return back;
}
template <class T>
std::unique_ptr<T> ReadBack(const std::vector<unsigned char>& bytes, std::size_t* left = nullptr)
{
    return ReadBack<T>(bytes, &KR_IOF_Archive::ReadLayer, left);
}

// The same for an object saved first: ReadBack(layer) is the layer saved and read back as its own type.
template <class T, class Read>
std::unique_ptr<T> ReadBack(T& saved, Read read, std::size_t* left = nullptr)
{
    return ReadBack<T>(SaveToBytes(saved), read, left);
}
template <class T>
std::unique_ptr<T> ReadBack(T& saved, std::size_t* left = nullptr)
{
    return ReadBack<T>(SaveToBytes(saved), &KR_IOF_Archive::ReadLayer, left);
}

} // namespace testsupport
