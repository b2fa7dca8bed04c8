// The application clock's commands, each answer held between the readings of the system's counter (the clock's
// source) taken around the calls: a busy machine widens the bounds, it never breaks them.
#include <gtest/gtest.h>

#include "app/AppTimer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace {

// The counter in seconds, as the clock reads it.
double CounterSeconds()
{
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A command's answer with the counter read just before and just after it.
struct Reading {
    double before;
    float answer;
    double after;
};

Reading Read(int command)
{
    Reading r;
    r.before = CounterSeconds();
    r.answer = AppTimer(command);
    r.after = CounterSeconds();
    return r;
}

// The clock's seconds from one reading to another lie between the counter's shortest and longest span of them,
// give or take the rounding of two floats of up to `scale` seconds (by default the seconds themselves).
::testing::AssertionResult Spans(float seconds, const Reading& from, const Reading& to, double scale = 0)
{
    const double least = to.before - from.after, most = to.after - from.before;
    const double rounding = 1e-6 + std::ldexp(std::max<double>(scale, std::abs(seconds)), -22);
    if (seconds >= least - rounding && seconds <= most + rounding)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seconds << " s is not within " << least << " to " << most << " s";
}

} // namespace

TEST(AppTimer, StartElapsedAndApplicationTime)
{
    const Reading start = Read(TimerStart);
    EXPECT_EQ(start.answer, 0.0f);
    Sleep(60);
    const Reading first = Read(TimerElapsed);
    EXPECT_GT(first.answer, 0.0f);
    EXPECT_TRUE(Spans(first.answer, start, first)) << "the elapsed time since the start";
    const Reading second = Read(TimerElapsed);
    EXPECT_TRUE(Spans(second.answer, first, second)) << "the elapsed time since the last request";

    // The application time runs from the first start of the process, at or before this test's.
    const Reading before = Read(TimerAppTime);
    EXPECT_GE(before.answer, before.before - start.after - std::ldexp(before.answer, -22));
    // A second start restarts the elapsed time only.
    Sleep(30);
    const Reading restart = Read(TimerStart);
    EXPECT_EQ(restart.answer, 0.0f);
    const Reading after = Read(TimerAppTime);
    EXPECT_TRUE(Spans(after.answer - before.answer, before, after, after.answer)) << "the application time went on";
    const Reading elapsed = Read(TimerElapsed);
    EXPECT_TRUE(Spans(elapsed.answer, restart, elapsed)) << "the elapsed time since the second start";

    // The absolute time is the counter's.
    const Reading absolute = Read(TimerAbsolute);
    EXPECT_GE(absolute.answer, static_cast<float>(absolute.before));
    EXPECT_LE(absolute.answer, static_cast<float>(absolute.after));
}

TEST(AppTimer, OtherCommandsAnswerMinusOneAndChangeNothing)
{
    const Reading start = Read(TimerStart);
    Sleep(30);
    for (int command : {0, 2, 3, 7, -1, 100})
        EXPECT_EQ(AppTimer(command), -1.0f) << command;
    const Reading elapsed = Read(TimerElapsed);
    EXPECT_TRUE(Spans(elapsed.answer, start, elapsed)) << "the elapsed time still runs from the start";
}
