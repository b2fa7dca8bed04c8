/*
 * Parses a pack in one pass through a ResourceBuffer into local vectors, and moves them to the
 * caller's only after the last record has been read without failure.
 */
#include "archive/document/ResourcePack.h"

#include "archive/ResourceBuffer.h"

#include <cstdint>

namespace {

constexpr std::uint64_t MinStoredResourceBytes = 16; // id, empty path, size, empty name

} // namespace

bool ReadResourcePack(const void* block, std::size_t length, std::vector<float>& delays,
                      std::vector<StoredResource>& records)
{
    delays.clear();
    records.clear();
    if (!block || length == 0)
        return false;
    ResourceBuffer buffer;
    buffer.Attach(block, length);
    std::vector<float> readDelays;
    buffer.ReadVector32(readDelays);
    std::uint32_t count = 0;
    buffer.ReadUInt32(count);
    // The count comes from the data, so it is checked before it sizes the vector: at 16 bytes a
    // record, 160 bytes hold 10 at most.
    if (buffer.Failed() || !buffer.CheckCount(count, MinStoredResourceBytes))
        return false;
    std::vector<StoredResource> readRecords(count);
    for (StoredResource& record : readRecords)
        buffer.ReadStoredResource(record);
    if (buffer.Failed())
        return false;
    delays = std::move(readDelays);
    records = std::move(readRecords);
    return true;
}
