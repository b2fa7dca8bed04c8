#pragma once
// A slide on a real 128 x 96 device for the sprite swarms: the scene renderer over the 16 x 8 picture of test
// resource 5 fitted (one picture pixel is 8 x 8 screen pixels, the picture starting 16 rows down), a current
// document holding a 2 x 2 sprite picture whose left column is red and right column blue, and a frame that draws
// the background and the layers.
#include "render/RenderTestSupport.h"
#include "support/LayerSlideFixture.h"

#include "archive/KR_DocResManager.h"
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

        const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF};
        IDirect3DTexture9* texture = rendertest::MakeTexture(device(), 2, 2, texels);
        ASSERT_NE(texture, nullptr);
        PictureTextures& record = document->pictureRecords[kSpritePicture];
        record.textures.emplace_back(texture);
        record.width = 2;
        record.height = 2;
        record.aspect = 1.0f;
    }

    const ResourceKey kSpritePicture{L"C:\\pictures\\sprite.png", 7};
};
}
