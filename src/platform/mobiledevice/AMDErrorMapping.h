#pragma once
// The one place where the libraries' codes become this layer's statuses and messages.
// One function per library enum; every enumerator has its own case; an unexpected
// code is logged with its raw value and gives kAMDUndefinedError.
#include "AMDStatus.h"
#include "AMDeviceNotification.h"
#include "AMDeviceRef.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <usbmuxd.h>

#include <optional>

namespace AMDErrorMapping {

[[nodiscard]] AMDStatus statusFromLockdownError(lockdownd_error_t error);
[[nodiscard]] AMDStatus statusFromIdeviceError(idevice_error_t error);

// usbmuxd's event types; nothing for a type this layer does not know (logged).
[[nodiscard]] std::optional<AMDeviceNotificationMessage> messageFromUsbmuxdEvent(int eventType);

// usbmuxd's connection types.
[[nodiscard]] AMDInterfaceType interfaceTypeFromConnectionType(int connectionType);

} // namespace AMDErrorMapping
