#pragma once

#include "AFCDirectoryAccess.h"

#include <memory>

// The file service of the device's media area ("com.apple.afc").
class AFCMediaDirectory : public AFCDirectoryAccess {
public:
    static inline const QString kServiceName = QStringLiteral("com.apple.afc");
    using AFCDirectoryAccess::AFCDirectoryAccess;

    // A new connection to the device's media area; null when the device refused.
    static std::unique_ptr<AFCMediaDirectory> initWithAMDevice(AMDevice &device)
    {
        auto connection = openServiceConnection(device, kServiceName);
        return connection ? std::make_unique<AFCMediaDirectory>(std::move(connection)) : nullptr;
    }
};
