// The application clock's commands.
#include <gtest/gtest.h>

#include "app/AppTimer.h"

#include <windows.h>

TEST(AppTimer, StartElapsedAndApplicationTime)
{
    EXPECT_EQ(AppTimer(TimerStart), 0.0f);
    Sleep(60);
    float first = AppTimer(TimerElapsed);
    EXPECT_GE(first, 0.05f);
    EXPECT_LT(first, 1.0f);
    float second = AppTimer(TimerElapsed);
    EXPECT_GE(second, 0.0f);
    EXPECT_LT(second, 0.02f);

    float before = AppTimer(TimerAppTime);
    EXPECT_GE(before, 0.05f);
    // A second start restarts the elapsed time only.
    Sleep(30);
    EXPECT_EQ(AppTimer(TimerStart), 0.0f);
    EXPECT_GE(AppTimer(TimerAppTime), before + 0.02f);
    EXPECT_LT(AppTimer(TimerElapsed), 0.02f);

    float absolute = AppTimer(TimerAbsolute);
    EXPECT_GT(absolute, 0.0f);
    Sleep(20);
    EXPECT_GT(AppTimer(TimerAbsolute), absolute);
}

TEST(AppTimer, OtherCommandsAnswerMinusOneAndChangeNothing)
{
    AppTimer(TimerStart);
    Sleep(30);
    for (int command : {0, 2, 3, 7, -1, 100})
        EXPECT_EQ(AppTimer(command), -1.0f) << command;
    EXPECT_GE(AppTimer(TimerElapsed), 0.025f);
}
