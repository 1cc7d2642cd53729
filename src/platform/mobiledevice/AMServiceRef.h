#pragma once
#include "AMDResult.h"
#include "DeviceResponsiveness.h"
#include "MobileDeviceHandles.h"

#include <QString>

// One started device service: the device handle and the service descriptor that a
// service client is made from (afc_client_new, np_client_new, service_client_new, ...).
// Move-only. It keeps the device handle alive, so a client made from it must be freed
// before this is destroyed (declare it after the AMServiceRef member). An empty ref carries
// the failed start's status in result().
class [[nodiscard]] AMServiceRef
{
public:
    AMServiceRef() = default;
    explicit AMServiceRef(AMDResult failure);
    AMServiceRef(QString name, IdeviceShared device, LockdownServiceDescriptorPtr descriptor, AMDResult result,
                 DeviceResponsivenessPtr responsiveness = {});
    AMServiceRef(AMServiceRef &&) noexcept = default;
    AMServiceRef &operator=(AMServiceRef &&) noexcept = default;
    AMServiceRef(const AMServiceRef &) = delete;
    AMServiceRef &operator=(const AMServiceRef &) = delete;
    ~AMServiceRef() = default;

    bool isValid() const { return m_device && m_descriptor; }
    explicit operator bool() const { return isValid(); }
    const AMDResult &result() const { return m_result; }
    const QString &name() const { return m_name; }

    idevice_private *device() const { return m_device.get(); }
    lockdownd_service_descriptor *descriptor() const { return m_descriptor.get(); }
    bool isSecure() const;
    // Shared with the device's other services; never null for a started service.
    const DeviceResponsivenessPtr &responsiveness() const { return m_responsiveness; }

private:
    QString m_name;
    // Member order matters: the descriptor goes first, the device handle last.
    IdeviceShared m_device;
    LockdownServiceDescriptorPtr m_descriptor;
    AMDResult m_result;
    DeviceResponsivenessPtr m_responsiveness;
};
