#pragma once
// Layers over a picture on the unit device: the slide's scene renderer started over a picture of the document, the
// slide's runtime layers, frames drawn in the slide's order and read back or their pixels counted, and the player's
// device reset.
#include "support/DocumentFixtures.h"
#include "support/SlideStart.h"
#include "support/UnitDeviceFixture.h"

#include "archive/SafeRelease.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

// A 128 x 96 target with an off-screen factor of 1 unless a fixture says otherwise. A fixture starts the renderer
// (StartLight) once it has filed the picture.
class LayerSlideDeviceTest : public UnitDeviceTest {
protected:
    int TargetWidth() const override { return 128; }
    int TargetHeight() const override { return 96; }
    int UnitOffscreenFactor() const override { return 1; }

    void TearDown() override
    {
        layers.clear();
        light.reset();
        UnitDeviceTest::TearDown();
    }

    // The scene renderer (a plain one unless given) over the picture filed under the key, fitted into the whole
    // target, as a slide starts it.
    void StartLight(const ResourceKey& picture, std::unique_ptr<KR_2D_Light> made = nullptr)
    {
        light = made ? std::move(made) : std::make_unique<KR_2D_Light>();
        light->image.key = picture;
        StartSlide(*light, PictureFit, false);
    }

    // The compiled effect of a fixture stored in the project under the link, as a project without the module has it.
    void StoreEffect(const KR_FileLink3& link, const wchar_t* fixture)
    {
        StoreEffectFixture(*document, link.key, fixture);
    }

    // The description's runtime object, last in the slide's list.
    KR_ABObj& AddLayer(KR_ABObj_Constructor& description)
    {
        layers.emplace_back(description.CreateObject());
        return *layers.back();
    }

    // One frame: the scene renderer and, unless stepLayers is off, the layers stepped to the time, then drawn in the
    // slide's order. Answers the votes for the composed picture the layers left unspent, also kept in composedLeft.
    int Frame(float time = 0.0f)
    {
        light->Update(time);
        if (stepLayers)
            for (KR_SafePtr<KR_ABObj>& layer : layers)
                layer->Update(time);
        composedLeft = DrawSlideFrame(device(), *light, layers);
        return composedLeft;
    }
    CpuImage Image() { return ReadBackBuffer(device()); }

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

    // One frame of the layer alone: stepped to the time and drawn in a scene of its own.
    void DrawLayerAlone(KR_ABObj& layer, float time)
    {
        layer.Update(time);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        int count = 0;
        layer.DrawLayer(*light, count);
        device()->EndScene();
    }
    // Frames of the layer alone, each 0.02 s after the one before.
    auto LayerAloneFrames(KR_ABObj& layer)
    {
        return [this, &layer, time = 0.0f]() mutable { DrawLayerAlone(layer, time += 0.02f); };
    }

    // The device reset as the player runs it, the layers' device objects released first.
    void ResetSlide()
    {
        for (KR_SafePtr<KR_ABObj>& layer : layers)
            layer->description->ReleaseDeviceObjects();
        ResetUnit(*light);
    }

    std::unique_ptr<KR_2D_Light> light;
    std::vector<KR_SafePtr<KR_ABObj>> layers;
    bool stepLayers = true;   // off where the tests step their layers themselves
    int composedLeft = 0;
};

} // namespace testsupport
