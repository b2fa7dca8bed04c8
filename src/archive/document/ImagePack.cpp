/*
 * Recognises an image pack by its leading mark and reads its frames through an archive laid over
 * the block.
 */
#include "archive/document/ImagePack.h"

#include "archive/KR_IOF_Archive.h"
#include "archive/KR_IOF_R.h"
#include "archive/ResourceBuffer.h"

#include <cstring>

namespace {

// Without a terminating zero, so sizeof gives the 5 bytes compared.
constexpr char Magic[5] = {':', 'Z', 'E', 'L', ':'};

} // namespace

bool HasImagePackMagic(const void* block, std::size_t length)
{
    return block && length >= sizeof(Magic) && std::memcmp(block, Magic, sizeof(Magic)) == 0;
}

bool ReadImagePack(const void* block, std::size_t length, ImageFrameList& frames)
{
    if (!HasImagePackMagic(block, length))
        return false;
    ResourceBuffer buffer;
    buffer.Attach(block, length);
    KR_IOF_Archive archive(new KR_IOF_R<ResourceBuffer>(buffer));
    // The mark was checked above; reading it again moves the archive on to the kind string.
    char magic[5] = {};
    for (char& c : magic)
        archive->ReadChar(c);
    std::wstring kind;
    archive->ReadWString(kind);
    if (archive.Failed() || kind != L"IMG")
        return false;
    ImageFrameList read;
    ReadFrameList(archive, read);
    if (archive.Failed())
        return false;
    frames = std::move(read);
    return true;
}
