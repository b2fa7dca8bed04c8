#pragma once
// Writing counted vectors of spline-point records (the form ReadSplinePoints and ReadCornerPoints read).

#include "archive/KR_IOF_Archive.h"
#include "geometry/DX_SmartPnt.h"

#include <vector>

// An int count, then each node's record; an empty handle is written as a point at the origin, so that the count
// and the records stay in step.
template <class T>
void WriteSplineNodeRecords(KR_IOF_Archive& archive, const std::vector<KR_SafePtr<T>>& nodes)
{
    archive->WriteInt(static_cast<int>(nodes.size()));
    for (const KR_SafePtr<T>& node : nodes) {
        if (node)
            node->Save(archive);
        else
            DX_BSplinePnt(D3DXVECTOR3(0.0f, 0.0f, 0.0f)).Save(archive);
    }
}
