#pragma once
// A device with a published render context and document, and slides made of test layers, for the slide, show and
// loader tests.
#include "TestLayer.h"

#include "support/UnitDeviceFixture.h"
#include "support/TestPaths.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/IOF_Readers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"

#include <initializer_list>
#include <memory>

namespace scenetest {

class SlideDeviceTest : public testsupport::UnitDeviceTest {
protected:
    int UnitOffscreenFactor() const override { return 1; }
    void SetUp() override
    {
        UnitDeviceTest::SetUp();
        RegisterLayerClass<TestLayer>(L"TestLayer");
    }

    // A 300 x 200 red picture filed in the document.
    KR_ImageFileLink ImportRedPicture()
    {
        return document->ImportImage(StoredResource(testsupport::FixturePath(L"resources\\red_300x200.png")));
    }

};

// A slide with a default scene renderer and one test layer per payload.
inline KR_SlideContainer* MakeSlide(float fadeIn, float hold, float fadeOut, int stay = 0,
                                    std::initializer_list<int> payloads = {1})
{
    auto* slide = new KR_SlideContainer();
    slide->fadeIn.SetValue(fadeIn);
    slide->hold.SetValue(hold);
    slide->fadeOut.SetValue(fadeOut);
    slide->stay.SetValue(stay);
    slide->root.SetObject(new KR_2D_Light());
    for (int payload : payloads) {
        auto* layer = new TestLayer();
        layer->payload = payload;
        slide->layerDescriptions.PushBack(layer);
    }
    return slide;
}

inline TestObject& LayerObject(const KR_SlideContainer& slide, std::size_t index)
{
    return static_cast<TestObject&>(*slide.layers.at(index));
}

} // namespace scenetest
