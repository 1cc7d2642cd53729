/*
 * Builds a service handle either from a failed start, with just its result, or from a started
 * service's parts.
 */
#include "AMServiceRef.h"

#include <libimobiledevice/lockdown.h>

AMServiceRef::AMServiceRef(AMDResult failure)
    : m_result(std::move(failure))
{
}

// Without a shared responsiveness the service gets its own, which has no question to ask.
AMServiceRef::AMServiceRef(QString name, IdeviceShared device, LockdownServiceDescriptorPtr descriptor,
                           AMDResult result, DeviceResponsivenessPtr responsiveness)
    : m_name(std::move(name))
    , m_device(std::move(device))
    , m_descriptor(std::move(descriptor))
    , m_result(std::move(result))
    , m_responsiveness(responsiveness ? std::move(responsiveness) : std::make_shared<DeviceResponsiveness>())
{
}

bool AMServiceRef::isSecure() const
{
    return m_descriptor && m_descriptor->ssl_enabled;
}
