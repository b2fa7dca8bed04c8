#pragma once
// The fixture of the device-free swarm tests: the readers registered, a current 640 x 480 design, and records read
// back through the layer registry.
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

    template <class T>
    static std::unique_ptr<T> ReadBack(const std::vector<unsigned char>& bytes, bool* clean = nullptr)
    {
        return testsupport::ReadRecordAs<T>(bytes, &KR_IOF_Archive::ReadLayer, clean);
    }

    scenetest::DesignDocument design{640, 480};
};
}
