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
};
