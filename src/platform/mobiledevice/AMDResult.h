#pragma once
#include "AMDStatus.h"

#include <QString>

// The outcome of one device call: the status, the raw library code behind it, the call's
// name and the device it was made on.
struct [[nodiscard]] AMDResult {
    AMDStatus status = kAMDSuccess;
    int libraryCode = 0;   // the library's own code that gave `status` (0 when none)
    QString call;          // "AMDeviceConnect", ...
    QString udid;

    bool ok() const { return status == kAMDSuccess; }
    // "<call> failed: <status in lower-case hex>", empty on success.
    QString errorText() const;

    static AMDResult success(const QString &call, const QString &udid = {});
    static AMDResult failure(AMDStatus status, const QString &call, const QString &udid = {}, int libraryCode = 0);
};
