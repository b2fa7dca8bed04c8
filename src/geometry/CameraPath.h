#pragma once
// The slide camera's path of camera points.
#include "geometry/SmartPath.h"

// The slide camera's path: camera points, used through its points (it keeps no samples).
class CameraPath : public SmartPath<DX_CamPathPnt> {
};
