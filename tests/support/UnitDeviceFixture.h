#pragma once
// The test device published as the current render unit.
#include "DeviceFixture.h"

#include "archive/document/KR_DocResManager.h"
#include "render/RenderContext.h"

#include <memory>

class KR_2D_Light;

namespace testsupport {

// A device published as the current render unit: the device globals, a render context and a live document,
// all made current for the test and cleared again afterwards. Fixtures that add objects of their own destroy
// them in their TearDown before calling this one's.
class UnitDeviceTest : public DeviceTest {
protected:
    virtual int UnitOffscreenFactor() const { return 3; }
    void SetUp() override;
    void TearDown() override;
    // The device reset as the player runs it: the document's and the slide's device objects released, the device
    // reset, then both restored.
    void ResetUnit(KR_2D_Light& light);

    RenderContext context;
    std::unique_ptr<KR_DocResManager> document;
};

} // namespace testsupport
