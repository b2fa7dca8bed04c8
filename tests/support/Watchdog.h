#pragma once
// A watchdog for a call that may hang: it only stops a stuck test, so its limit lies far above what a busy machine
// takes (ten times a quiet run at the least), and no verdict rests on how long the call took.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Runs `body` on the calling thread while a watchdog thread ends the test program when it has not returned within
// `limit` (a hung call cannot be stopped; ctest then reports the program as failed). The body never waits for the
// watchdog: under Wine a new thread now and then starts seconds late, which must not fail a test that returned.
inline void ExpectReturnsWithin(std::chrono::milliseconds limit, const std::string& what, std::function<void()> body)
{
    struct Watch {
        std::mutex mutex;
        std::condition_variable changed;
        bool returned = false;
    };
    auto watch = std::make_shared<Watch>();
    std::thread([watch, limit, what] {
        std::unique_lock<std::mutex> lock(watch->mutex);
        if (!watch->changed.wait_for(lock, limit, [&] { return watch->returned; })) {
            std::fprintf(stderr, "FAILED: %s did not return within %lld ms\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }).detach();
    struct Disarm {
        Watch& watch;
        ~Disarm()
        {
            {
                std::lock_guard<std::mutex> lock(watch.mutex);
                watch.returned = true;
            }
            watch.changed.notify_all();
        }
    } disarm{*watch};
    body();
}

} // namespace testsupport
