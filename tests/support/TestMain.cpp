#include <gtest/gtest.h>

#include "TestProcess.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::InitTestProcess();
    testsupport::EndTestProcess(RUN_ALL_TESTS());
}
