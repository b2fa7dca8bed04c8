#pragma once

#include <gtest/gtest.h>

#include "params/MediaParam.h"

#include <d3dx9math.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Counts the changes it is told of.
class CountingControl : public MediaControl {
public:
    void OnChanged(MediaControl*) override { ++calls; }
    int calls = 0;
};

// Records every change it is told of, with a name, into a shared log.
class LoggingControl : public MediaControl {
public:
    LoggingControl(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnChanged(MediaControl*) override { log_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

inline std::ostream& operator<<(std::ostream& out, const D3DXVECTOR3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

inline bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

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
