#pragma once
// The fixture of the device-free swarm tests: the readers registered and a current 640 x 480 design.
#include "scene/KR_BaseSpritePropTestSwarm.h"

#include "support/RecordRoundTrip.h"
#include "archive/KR_IOF_Archive.h"
#include "objects/ObjectReaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace objectstest
{
class SwarmRecordTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterObjectReaders(); }

    scenetest::DesignDocument design{640, 480};
};
}
