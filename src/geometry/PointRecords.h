#pragma once
// The sizes of the control points' archive records.
#include <cstddef>

// The archive records of control points have no class tags; the free functions of geometry/DX_SmartPnt.h read
// and write them (ReadSmartPnt, ReadSafePtrVector, WritePointVector, ReadSplinePoints, ReadCornerPoints,
// ReadCamPathPoints).

// Bytes of the record of each kind, for the count check of point vectors.
inline constexpr std::size_t kSmartPntRecordBytes = 3 * 4;
inline constexpr std::size_t kSplinePntRecordBytes = 4 + 9 * 4;
// The shortest camera point record: version 0 without its zoom.
inline constexpr std::size_t kCamPathPntRecordBytes = 4 + 4 * 4;
