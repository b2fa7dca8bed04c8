/*
 * Prepares the process, then runs the tests and returns their result.
 */
#include <gtest/gtest.h>

#include "TestProcess.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::InitTestProcess();
    return RUN_ALL_TESTS();
}
