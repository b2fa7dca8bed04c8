#pragma once
// The end of a subclass's record.
#include "archive/KR_IOF_Archive.h"

// The base class's block head, then that class's own Load for its version; false, and the base left as it is, once
// the archive has failed.
template <class Base, class Object>
bool LoadBaseRecord(KR_IOF_Archive& archive, Object& object)
{
    if (archive.Failed())
        return false;
    const int version = archive.ReadBaseBlockHeader();
    return !archive.Failed() && object.Base::Load(archive, version);
}
