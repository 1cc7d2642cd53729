#pragma once

#include "DeviceResponsiveness.h"

#include <chrono>

// The devices attached while this lives are given short limits, so that a test of a device that
// stops answering waits a fraction of a second where the production limits take seconds. What
// happens, and in what order, is the same: a call still waiting at its limit is cut, the quick
// question is asked, and a device that does not answer it counts as silent until a later call,
// once the wait to ask again passed, finds it answering. A device held longer than kNoAnswer
// here is held past the limit; one held less answers within it.
class ShortDeviceLimits
{
public:
    static constexpr std::chrono::milliseconds kNoAnswer{300};
    static constexpr std::chrono::milliseconds kQuestion{100};
    static constexpr std::chrono::milliseconds kAskAgainAfter{300};

    // limits: other limits than these short ones, for the devices attached while this lives.
    explicit ShortDeviceLimits(DeviceResponsiveness::Limits (*given)() = &limits)
    {
        DeviceResponsiveness::setLimitsForNewDevices(given);
    }
    ~ShortDeviceLimits() { DeviceResponsiveness::setLimitsForNewDevices(nullptr); }
    ShortDeviceLimits(const ShortDeviceLimits &) = delete;
    ShortDeviceLimits &operator=(const ShortDeviceLimits &) = delete;

private:
    static DeviceResponsiveness::Limits limits()
    {
        return {.noAnswer = kNoAnswer, .question = kQuestion, .askAgainAfter = kAskAgainAfter};
    }
};
