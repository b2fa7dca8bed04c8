#pragma once
// A slide on a real 128 x 96 device for the sprite swarms: the scene renderer over the 16 x 8 picture of test
// resource 5 fitted (one picture pixel is 8 x 8 screen pixels, the picture starting 16 rows down), a current
// document holding a 2 x 2 sprite picture whose left column is red and right column blue, and a frame that draws
// the background and the layers.
#include "support/LayerSlideFixture.h"

#include "archive/document/KR_DocResManager.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace scenetest
{
class SpriteSwarmDeviceTest : public testsupport::LayerSlideDeviceTest
{
protected:
    void SetUp() override
    {
        LayerSlideDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        stepLayers = false;   // the tests step their swarms themselves
        StartLight(ResourceKey(L"", 5));

        testsupport::FilePicture(device(), *document, kSpritePicture, 2, 2, {kSpriteTexels});
    }

    const ResourceKey kSpritePicture{L"C:\\pictures\\sprite.png", 7};
    // The sprite picture: red in its left column, blue in its right.
    const testsupport::Texels kSpriteTexels{2, 2, {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF}};
};
}
