#include "UnitDeviceFixture.h"

#include "render/RenderGlobals.h"

namespace testsupport {

void UnitDeviceTest::SetUp()
{
    DeviceTest::SetUp();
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

void UnitDeviceTest::TearDown()
{
    SetCurrentDocument(nullptr);
    document.reset();
    SetCurrentRenderContext(nullptr);
    CurrentDevice = nullptr;
    DeviceTest::TearDown();
}

} // namespace testsupport
