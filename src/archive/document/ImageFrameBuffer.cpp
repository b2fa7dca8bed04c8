/*
 * Builds stored picture frames from memory or an archive and writes them back, singly or as
 * counted lists. A frame either owns a byte block or points to lasting bytes, and Data() hides
 * which.
 */
#include "archive/document/ImageFrameBuffer.h"

#include "archive/KR_IOF_Archive.h"
#include "archive/NamedData.h"

#include <cstring>

namespace {

constexpr std::size_t MinFrameBytes = 12; // leading value, size and delay

} // namespace

ImageFrameBuffer ImageFrameBuffer::FromBytes(const void* data, int count, float delay, const std::wstring& name)
{
    ImageFrameBuffer frame;
    // Null data or a count of zero or less gives a frame without bytes that still carries its
    // delay and name.
    if (data && count > 0) {
        auto* copy = new unsigned char[static_cast<std::size_t>(count)];
        std::memcpy(copy, data, static_cast<std::size_t>(count));
        frame.bytes.SetObject(copy);
        frame.size = count;
    }
    frame.delay = delay;
    frame.name = name;
    return frame;
}

ImageFrameBuffer ImageFrameBuffer::FromRecord(const NamedData& record, float delay, const std::wstring& name)
{
    if (!record.SharesLastingData())
        return FromBytes(record.Data(), record.Size(), delay, name);
    ImageFrameBuffer frame;
    frame.lasting = record.Data();
    frame.size = record.Size();
    frame.delay = delay;
    frame.name = name;
    return frame;
}

void ImageFrameBuffer::Read(KR_IOF_Archive& archive)
{
    unsigned long leading = 0;
    archive->ReadULong(leading);
    // Earlier contents are dropped first, and size is set only once the bytes have arrived, so a
    // failed read leaves size 0.
    bytes = KR_SafePtr<unsigned char[]>();
    lasting = nullptr;
    size = 0;
    name.clear();
    const int count = archive.ReadCount(1);
    if (count > 0) {
        auto* block = new unsigned char[static_cast<std::size_t>(count)];
        bytes.SetObject(block);
        archive->ReadBytes(count, block);
        if (!archive.Failed())
            size = count;
    }
    archive->ReadFloat(delay);
}

void ImageFrameBuffer::Write(KR_IOF_Archive& archive) const
{
    archive->WriteULong(1);
    archive->WriteInt(size);
    archive->WriteBytes(size, bytes.Get());
    archive->WriteFloat(delay);
}

void ReadFrameList(KR_IOF_Archive& archive, ImageFrameList& frames)
{
    frames.clear();
    // At 12 bytes a frame, 120 bytes left can hold at most 10 frames; the reserve below relies on
    // that bound. A frame that fails stays last in the list, so callers check the archive.
    const int count = archive.ReadCount(MinFrameBytes);
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        frames.emplace_back();
        frames.back().Read(archive);
    }
}

void WriteFrameList(KR_IOF_Archive& archive, const ImageFrameList& frames)
{
    archive->WriteInt(static_cast<int>(frames.size()));
    for (const ImageFrameBuffer& frame : frames)
        frame.Write(archive);
}
