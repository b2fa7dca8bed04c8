#pragma once
// A slide's start on the test device, as the show makes it.
#include "render/QuadRect.h"
#include "scene/KR_2D_Light.h"

namespace testsupport {

// The renderer's device resources, its layout from the unit rectangle a slide first gives, then the picture
// position over the whole back buffer, the camera started when asked, and the slide-start states.
inline void StartSlide(KR_2D_Light& light, int picturePosition, bool cameraRunning)
{
    light.CreateDeviceResources();
    QuadRect unit;
    unit.SetEdges(0, 0, 1, 1);
    light.SetViewRect(unit);
    light.SetPictureMode(picturePosition);
    QuadRect whole;
    whole.SetBackBuffer();
    light.SetViewRect(whole);
    if (cameraRunning)
        light.SetCameraRunning(true);
    light.ResetDeviceResources();
}

} // namespace testsupport
