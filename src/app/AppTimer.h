#pragma once
// The process-wide application clock (seconds), driven by commands.
enum AppTimerCommand : int {
    TimerStart = 1,
    TimerAbsolute = 4,
    TimerAppTime = 5,
    TimerElapsed = 6,
};

// Start: 0, and the elapsed time restarts (the application time only on the first start). Absolute: now.
// AppTime: now minus the first start. Elapsed: time since the previous elapsed request or start.
// Any other command: -1.
float AppTimer(int command);
