#pragma once
// Field reads and writes shared by the records of the tree engines' parts: the settings and counts of
// params/ParamRecords.h, and vectors.
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"

#include <d3dx9math.h>

inline D3DXVECTOR3 ReadVector3(KR_IOF_Archive& archive)
{
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    archive->ReadFloat(v.x);
    archive->ReadFloat(v.y);
    archive->ReadFloat(v.z);
    return v;
}

inline void WriteVector3(KR_IOF_Archive& archive, const D3DXVECTOR3& v)
{
    archive->WriteFloat(v.x);
    archive->WriteFloat(v.y);
    archive->WriteFloat(v.z);
}
