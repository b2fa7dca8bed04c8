#pragma once
// One stored frame of a picture: its encoded bytes (shared between copies), its display time and a name.
#include "archive/KR_SafePtr.h"

#include <cstdint>
#include <string>
#include <vector>

class KR_IOF_Archive;
class NamedData;

struct ImageFrameBuffer {
    // A frame holding a copy of count bytes.
    static ImageFrameBuffer FromBytes(const void* data, int count, float delay, const std::wstring& name);
    // A frame over a record's bytes: a reference where the record's are lasting ones, otherwise a copy.
    static ImageFrameBuffer FromRecord(const NamedData& record, float delay, const std::wstring& name);

    const unsigned char* Data() const { return bytes.Get() ? bytes.Get() : lasting; }

    // Archive form: a 4-byte value 1 (not checked when read), int size, size bytes, float delay. The name is not
    // stored: a frame read back has an empty name.
    void Read(KR_IOF_Archive& archive);
    void Write(KR_IOF_Archive& archive) const;

    std::int32_t size = 0;
    KR_SafePtr<unsigned char[]> bytes;
    const unsigned char* lasting = nullptr; // when bytes holds none: bytes that stay for the run (own resources)
    float delay = 0.0f;
    std::wstring name;
};

using ImageFrameList = std::vector<ImageFrameBuffer>;

// An int count and that many frames; reading empties the list first.
void ReadFrameList(KR_IOF_Archive& archive, ImageFrameList& frames);
void WriteFrameList(KR_IOF_Archive& archive, const ImageFrameList& frames);
