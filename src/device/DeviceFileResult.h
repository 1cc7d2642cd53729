#pragma once

#include "AFCStatus.h"

#include <QString>

// Outcome of a device file operation: success, or the status and a text that
// names the call and the path.
struct [[nodiscard]] DeviceFileResult {
    AFCStatus status = AFCStatus::Success;
    QString error;

    bool ok() const { return status == AFCStatus::Success; }
    explicit operator bool() const { return ok(); }

    static DeviceFileResult success() { return {}; }
    static DeviceFileResult failure(AFCStatus s, const QString &text) { return {s == AFCStatus::Success ? AFCStatus::Internal : s, text}; }

    // A call the device gave no answer to: cut by its time limit, or not sent at all to a device
    // that counts as silent. Its words are chosen where its text is made, from the device's state
    // then: one that counts as silent (it did not answer the quick question either) "stopped
    // answering", one that still answers (a busy phone) "did not answer".
    static QString noAnswerWords(bool silent)
    {
        return silent ? QStringLiteral("The device stopped answering") : QStringLiteral("The device did not answer");
    }
    // TimedOut, with those words before the detail: "The device did not answer (<detail>)".
    static DeviceFileResult noAnswer(const QString &detail, bool silent)
    {
        return {AFCStatus::TimedOut, QStringLiteral("%1 (%2)").arg(noAnswerWords(silent), detail)};
    }
};
