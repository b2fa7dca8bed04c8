#pragma once
// Field reads of the records: a setting goes through its setter (stored and notified only when it differs; a
// scaled parameter's view follows), a count is stored directly.
#include "archive/KR_IOF_Archive.h"

#include <type_traits>

// The next int, float or uint of the archive, as the parameter's value type.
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
