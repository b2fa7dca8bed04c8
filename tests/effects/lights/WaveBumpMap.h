#pragma once
// A bump map of waves for the lights that ripple the picture.
#include "archive/document/KR_DocResManager.h"
#include "archive/ResourceKey.h"
#include "effects/lights/DdsFiles.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace lighttest {

// A side x side bump map, du and dv of full strength turning over 16 texels, stored as a V8U8 file in the document's
// frames under the key's GUID.
inline void StoreWaveBumpMap(KR_DocResManager& document, const GuidResourceKey& key, int side)
{
    std::vector<std::int8_t> dudv(static_cast<std::size_t>(side) * side * 2);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float a = 6.2831853f * static_cast<float>(x + y) / 16.0f;
            dudv[(y * side + x) * 2] = static_cast<std::int8_t>(127 * std::sin(a));
            dudv[(y * side + x) * 2 + 1] = static_cast<std::int8_t>(127 * std::cos(a));
        }
    const std::vector<std::uint8_t> file = WriteV8U8Dds(side, side, dudv);
    document.frameLists[ResourceKeyFromGuid(key.guid)] = {
        ImageFrameBuffer::FromBytes(file.data(), static_cast<int>(file.size()), 0, L"")};
}

} // namespace lighttest
