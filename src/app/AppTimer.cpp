/*
 * Answers timing commands from one static TimerState, using the performance counter when it is
 * present and timeGetTime otherwise. The first call of any command picks the clock and later calls
 * keep it. TimerStart sets the base and the elapsed mark, TimerAppTime reads against the base, and
 * TimerElapsed reads against the mark and then moves it. Nothing locks the state, and all callers
 * share the one elapsed mark.
 */
#include "app/AppTimer.h"

#include <windows.h>
#include <mmsystem.h>

namespace {

struct TimerState {
    int initialised;
    int hasCounter;
    LONGLONG frequency;
    LONGLONG baseTicks;
    LONGLONG lastElapsedTicks;
    double baseSeconds;
    double lastElapsedSeconds;
    int started;
};

TimerState timer = {};

LONGLONG Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Seconds()
{
    return static_cast<DWORD>(timeGetTime()) * 0.001;
}

float TicksToSeconds(LONGLONG ticks)
{
    // The division is done in double; with a frequency of 10000000, 166667 ticks become about
    // 0.0167 seconds.
    return static_cast<float>(static_cast<double>(ticks) / static_cast<double>(timer.frequency));
}

} // namespace

float AppTimer(int command)
{
    if (!timer.initialised) {
        LARGE_INTEGER frequency = {};
        // A zero frequency counts as no counter, so TicksToSeconds never divides by zero.
        timer.hasCounter = QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0;
        timer.frequency = frequency.QuadPart;
        timer.initialised = 1;
    }
    switch (command) {
    case TimerStart:
        if (timer.hasCounter) {
            LONGLONG now = Ticks();
            if (!timer.started)
                timer.baseTicks = now;
            timer.lastElapsedTicks = now;
        } else {
            double now = Seconds();
            if (!timer.started)
                timer.baseSeconds = now;
            timer.lastElapsedSeconds = now;
        }
        timer.started = 1;
        return 0.0f;
    case TimerAbsolute:
        return timer.hasCounter ? TicksToSeconds(Ticks()) : static_cast<float>(Seconds());
    case TimerAppTime:
        // Whole ticks are subtracted before the conversion, which keeps small differences that a
        // float of the full count would lose.
        return timer.hasCounter ? TicksToSeconds(Ticks() - timer.baseTicks)
                                : static_cast<float>(Seconds() - timer.baseSeconds);
    case TimerElapsed:
        if (timer.hasCounter) {
            LONGLONG now = Ticks();
            float elapsed = TicksToSeconds(now - timer.lastElapsedTicks);
            timer.lastElapsedTicks = now;
            return elapsed;
        } else {
            double now = Seconds();
            float elapsed = static_cast<float>(now - timer.lastElapsedSeconds);
            timer.lastElapsedSeconds = now;
            return elapsed;
        }
    default:
        return -1.0f;
    }
}
