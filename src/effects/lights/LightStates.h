#pragma once
// Device states the lights save and restore around their own drawing. A pure device answers no state queries:
// there the state is the one the program last set through these calls (nothing else in it sets clip planes).
#include "render/QuadRect.h"

#include <d3d9.h>

#include <vector>

// D3DRS_CLIPPLANEENABLE of the current device (0 without a device).
DWORD ClipPlaneEnableState();
void SetClipPlaneEnableState(DWORD planes);

// Clip planes off for a scope, as they were afterwards.
class ClipPlanesOff {
public:
    ClipPlanesOff() : m_planes(ClipPlaneEnableState()) { SetClipPlaneEnableState(0); }
    ~ClipPlanesOff() { SetClipPlaneEnableState(m_planes); }
    ClipPlanesOff(const ClipPlanesOff&) = delete;
    ClipPlanesOff& operator=(const ClipPlanesOff&) = delete;

private:
    DWORD m_planes;
};

// A float render or stage state's bits.
DWORD FloatState(float value);
// The bump-env matrix of a texture stage of the current device.
void SetBumpEnvMatrix(DWORD stage, float m00, float m01, float m10, float m11);

// The rectangle (0, 0, picture width, picture height) of the current render context, appended; true, for the
// lights that cover the whole picture themselves.
bool AppendPictureBounds(std::vector<FloatRect>& bounds);
