#pragma once
// A light on the test device as a slide runs it: made, given its picture position, started and drawn frame by
// frame in the slide's order; and released around a real device reset.
#include "support/AllocationCounter.h"
#include "support/UnitDeviceFixture.h"
#include "support/SlideStart.h"

#include "render/QuadRect.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"

#include <gtest/gtest.h>

#include <memory>

namespace lighttest {

// The picture (test resource 5), 16 x 8: columns of 4 texels in two rows.
constexpr std::uint32_t kRed = 0xFF0000, kDarkRed = 0x800000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                        kWhite = 0xFFFFFF, kGrey = 0x808080, kBlack = 0x000000;

class LightDeviceTest : public testsupport::UnitDeviceTest {
protected:
    int TargetWidth() const override { return 128; }
    int TargetHeight() const override { return 96; }

    void TearDown() override
    {
        light.reset();
        UnitDeviceTest::TearDown();
    }

    // The light takes the program's own image resource 5 as its picture.
    template <class T>
    T& Make()
    {
        auto made = std::make_unique<T>();
        made->image.key = ResourceKey(L"", 5);
        T& typed = *made;
        light = std::move(made);
        return typed;
    }

    void StartSlide(int position = PictureFit)
    {
        testsupport::StartSlide(*light, position, true);
    }

    // One frame as the slide draws it without layers.
    void Frame(float time)
    {
        light->Update(time);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        if (light->NeedsOffscreen()) {
            device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            light->BeginOffscreen();
        }
        light->RenderBackground();
        light->DrawBorders();
        device()->EndScene();
    }

    // What a device loss does to the light, a real reset, and the slide's start again.
    void ResetAndRestart()
    {
        document->ReleaseDeviceResources();
        light->ReleaseDeviceResources();
        ASSERT_EQ(ResetDevice(), D3D_OK) << "the light holds nothing of the default pool";
        light->ResetDeviceResources();
    }

    testsupport::CpuImage Image() { return testsupport::ReadBackBuffer(device()); }

    std::unique_ptr<KR_2D_Light> light;
};

} // namespace lighttest
