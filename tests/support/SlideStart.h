#pragma once
// A slide's start and its frames on the test device, as the show makes them.
#include "render/QuadRect.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"

#include <gtest/gtest.h>

#include <d3d9.h>

#include <vector>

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

// One frame in the slide's order over a target cleared to opaque black: the layers' votes for the composed picture,
// the off-screen pass when there are any or the renderer needs it, the background, the layers and the borders.
// Answers the votes the layers left unspent.
inline int DrawSlideFrame(IDirect3DDevice9* device, KR_2D_Light& light, std::vector<KR_SafePtr<KR_ABObj>>& layers)
{
    int count = 0;
    for (KR_SafePtr<KR_ABObj>& layer : layers)
        count += layer->NeedsComposedPicture();
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    if (count > 0 || light.NeedsOffscreen())
        light.BeginOffscreen();
    light.RenderBackground();
    light.RenderLayers(layers, count);
    light.DrawBorders();
    device->EndScene();
    return count;
}

} // namespace testsupport
