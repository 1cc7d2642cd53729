#pragma once

#include "DeviceFileAnswer.h"
#include "DeviceFileState.h"
#include "DeviceFileResult.h"

#include <QString>

// What the device's file service said about one path, in the one vocabulary every run uses: the
// path is there (with its type, size and time), it is not there, the device refused to say (it
// answered, with a status other than "not found": busy, permission denied...), or the device gave
// no answer (cut by its limit, a lost connection, a device counted silent). A question without an
// answer is never "not there", and a refusal is never "no answer".
struct DevicePathAnswer
{
    enum class Kind { There, NotThere, Refused, NoAnswer };
    Kind kind = Kind::NoAnswer;
    DeviceFileState state;   // There: what the file service says of the path
    QString why;   // Refused, NoAnswer: the device's status or the failure, in words

    bool isThere() const { return kind == Kind::There; }
    bool isNotThere() const { return kind == Kind::NotThere; }
    bool answered() const { return kind == Kind::There || kind == Kind::NotThere; }

    static DevicePathAnswer there(const DeviceFileState &state) { return {Kind::There, state, {}}; }
    static DevicePathAnswer notThere() { return {Kind::NotThere, {}, {}}; }
    // From a failed question: "not found" is an answer, a lost or cut call none, the rest a refusal.
    static DevicePathAnswer ofFailure(const DeviceFileResult &failure)
    {
        switch (failure.status) {
        case AFCStatus::NotFound: return notThere();
        case AFCStatus::TimedOut:
        case AFCStatus::ConnectionLost:
        case AFCStatus::Internal: return {Kind::NoAnswer, {}, failure.error};
        default: return {Kind::Refused, {}, failure.error};
        }
    }
    // The older three-way answer, where a refusal tells nothing of whether the path is there.
    DeviceFileAnswer threeWay() const
    {
        return kind == Kind::There ? DeviceFileAnswer::There
            : kind == Kind::NotThere ? DeviceFileAnswer::NotThere
                                     : DeviceFileAnswer::NoAnswer;
    }
};
