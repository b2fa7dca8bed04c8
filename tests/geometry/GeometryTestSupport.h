/*
 * Gives the geometry tests their shared tools: controls that count or log change notices, and
 * vector printing, comparison and finiteness checks.
 */
#pragma once

#include <gtest/gtest.h>

#include "params/MediaParam.h"
#include "support/Watchdog.h"

#include <d3dx9math.h>

#include <cmath>
#include <ostream>
#include <string>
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
    // Held by reference so that several controls can write to one log and show the order of their
    // notices; the log must outlive them.
    std::vector<std::string>& log_;
};

inline std::ostream& operator<<(std::ostream& out, const D3DXVECTOR3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance)
{
    // Comparisons with NaN are false, so a NaN component fails at every tolerance. A tolerance of
    // 0 demands equal values.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

inline bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

using testsupport::ExpectReturnsWithin;
