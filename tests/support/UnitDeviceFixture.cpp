/*
 * Publishes the test device through the renderer's globals, then makes a render context and a
 * document current. TearDown clears the current document before destroying it, and ends with the
 * base fixture.
 */
#include "UnitDeviceFixture.h"

#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"

namespace testsupport {

void UnitDeviceTest::SetUp()
{
    DeviceTest::SetUp();
    // A fatal failure in the base set-up returns only from that call, so it must be checked here.
    if (HasFatalFailure())
        return;
    CurrentDevice = device();
    ::BackBufferWidth = TargetWidth();
    ::BackBufferHeight = TargetHeight();
    OffscreenFactor = UnitOffscreenFactor();
    ASSERT_TRUE(AllocateRenderContextSlot());
    SetCurrentRenderContext(&context);
    document = std::make_unique<KR_DocResManager>();
    SetCurrentDocument(document.get());
}

void UnitDeviceTest::ResetUnit(KR_2D_Light& light)
{
    // Direct3D 9 refuses to reset a device while default-pool resources remain.
    document->ReleaseDeviceResources();
    light.ReleaseDeviceResources();
    ASSERT_EQ(ResetDevice(), D3D_OK) << "a default-pool object outlived the release";
    document->ResetDeviceResources();
    light.ResetDeviceResources();
}

void UnitDeviceTest::TearDown()
{
    SetCurrentDocument(nullptr);
    document.reset();
    SetCurrentRenderContext(nullptr);
    CurrentDevice = nullptr;
    DeviceTest::TearDown();
}

} // namespace testsupport
