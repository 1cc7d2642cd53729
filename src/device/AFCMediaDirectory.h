#pragma once

#include "AFCDirectoryAccess.h"
#include "AMDevice.h"

#include <memory>

// The file service of the device's media area ("com.apple.afc").
class AFCMediaDirectory : public AFCDirectoryAccess {
public:
    static inline const QString kServiceName = QStringLiteral("com.apple.afc");
    using AFCDirectoryAccess::AFCDirectoryAccess;

    // A new connection to the device's media area; null when the device refused. Temporary
    // files of uploads to this device that were cut earlier are removed first.
    static std::unique_ptr<AFCMediaDirectory> initWithAMDevice(AMDevice &device)
    {
        auto connection = openServiceConnection(device, kServiceName);
        if (!connection)
            return nullptr;
        auto media = std::make_unique<AFCMediaDirectory>(std::move(connection));
        media->setDeviceKey(device.udid());
        media->reopensOn(device, kServiceName);
        (void)media->removeCutUploads();
        return media;
    }
};
