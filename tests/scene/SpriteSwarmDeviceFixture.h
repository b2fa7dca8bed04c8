#pragma once
// A slide on a real 128 x 96 device for the sprite swarms: the scene renderer over the 16 x 8 picture of test
// resource 5 fitted (one picture pixel is 8 x 8 screen pixels, the picture starting 16 rows down), a current
// document holding a 2 x 2 sprite picture whose left column is red and right column blue, and a frame that draws
// the background and the layers, or counts the pixels the layers' drawing writes.
#include "support/LayerSlideFixture.h"

#include "archive/SafeRelease.h"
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

    // One frame as the slide draws it (the layers as they are, not stepped); answers the pixels that the layers'
    // drawing wrote, as the device counts them with an occlusion query.
    DWORD LayerSamples()
    {
        IDirect3DQuery9* made = nullptr;
        EXPECT_EQ(device()->CreateQuery(D3DQUERYTYPE_OCCLUSION, &made), D3D_OK) << "occlusion queries";
        SafeRelease<IDirect3DQuery9> query;
        query.Attach(made);
        if (!query)
            return 0;
        int count = 0;
        for (KR_SafePtr<KR_ABObj>& layer : layers)
            count += layer->NeedsComposedPicture();
        EXPECT_EQ(device()->BeginScene(), D3D_OK);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        if (count > 0)
            light->BeginOffscreen();
        light->RenderBackground();
        query->Issue(D3DISSUE_BEGIN);
        light->RenderLayers(layers, count);
        query->Issue(D3DISSUE_END);
        light->DrawBorders();
        device()->EndScene();
        Image(); // the frame done: the count is ready
        DWORD samples = 0;
        EXPECT_EQ(query->GetData(&samples, sizeof samples, D3DGETDATA_FLUSH), S_OK);
        return samples;
    }

    const ResourceKey kSpritePicture{L"C:\\pictures\\sprite.png", 7};
    // The sprite picture: red in its left column, blue in its right.
    const testsupport::Texels kSpriteTexels{2, 2, {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF}};
};
}
