#pragma once
// A picture that older projects filed under a GUID: the key, then the picture's encoded bytes.
#include "archive/document/GuidResourceKey.h"
#include "archive/NamedData.h"

#include <set>

class KR_IOF_Archive;

struct GuidPicture {
    // Archive form: GUID text, archive string name, byte flag, then the NamedData form.
    void Read(KR_IOF_Archive& archive);
    void Write(KR_IOF_Archive& archive) const;

    GuidResourceKey key; // a record about to be read starts with a fresh GUID and flag 1
    NamedData picture;
};

inline bool operator<(const GuidPicture& a, const GuidPicture& b)
{
    return a.key < b.key;
}

using GuidPictureSet = std::set<GuidPicture>;
