#pragma once

#include "AFCDirectoryAccess.h"

#include <memory>

// The file service of the device's crash-log area.
class AFCCrashLogDirectory : public AFCDirectoryAccess {
public:
    static inline const QString kServiceName = QStringLiteral("com.apple.crashreportcopymobile");
    using AFCDirectoryAccess::AFCDirectoryAccess;

    // A new connection to the crash-log area; null when the device refused.
    static std::unique_ptr<AFCCrashLogDirectory> initWithAMDevice(AMDevice &device)
    {
        auto connection = openServiceConnection(device, kServiceName);
        if (!connection)
            return nullptr;
        auto crashLogs = std::make_unique<AFCCrashLogDirectory>(std::move(connection));
        crashLogs->reopensOn(device, kServiceName);
        return crashLogs;
    }
};
