#pragma once

#include <gtest/gtest.h>

#include <d3dx9math.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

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

// Runs `body` on its own thread and fails when it has not returned within `limit`. A hung thread cannot be
// stopped, so a time-out ends the test program at once (ctest then reports it as failed).
inline void ExpectReturnsWithin(std::chrono::milliseconds limit, const std::string& what, std::function<void()> body)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([body = std::move(body), done] {
        try {
            body();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    }).detach();
    if (finished.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not return within %lld ms\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    finished.get();
}
