#pragma once
// Field reads and writes shared by the records of the tree engines' parts: settings go through their setters
// (stored and notified only when they differ), counts are stored directly.
#include "archive/KR_IOF_Archive.h"

#include <d3dx9math.h>

#include <type_traits>

// The next int or uint of the archive, as the parameter's value type.
template <class P>
typename P::ValueType ReadParamValue(KR_IOF_Archive& archive)
{
    typename P::ValueType v{};
    if constexpr (std::is_same_v<typename P::ValueType, int>)
        archive->ReadInt(v);
    else if constexpr (std::is_same_v<typename P::ValueType, float>)
        archive->ReadFloat(v);
    else
        archive->ReadUInt(v);
    return v;
}

template <class P>
void ReadSetting(KR_IOF_Archive& archive, P& param)
{
    param.SetValue(ReadParamValue<P>(archive));
}

template <class P>
void ReadStoredCount(KR_IOF_Archive& archive, P& param)
{
    param.Assign(ReadParamValue<P>(archive));
}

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
