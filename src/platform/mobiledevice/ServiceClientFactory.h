#pragma once

#include "AMServiceRef.h"
#include "MobileDeviceLog.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

// Makes a library service client (sbservices_client_new, diagnostics_relay_client_new, ...)
// on a started service and takes ownership of it; an empty owner when the service did not
// start or the call failed (logged with its code).
template <typename Owner, typename Raw, typename Error>
Owner newServiceClient(const AMServiceRef &service, Error (*create)(idevice_t, lockdownd_service_descriptor_t, Raw *),
                       Error success, const char *call)
{
    if (!service.isValid())
        return Owner();
    Raw raw = nullptr;
    const Error err = create(service.device(), service.descriptor(), &raw);
    Owner client(raw);
    if (err != success || !client) {
        qCWarning(lcMobileDevice) << call << "failed:" << err;
        return Owner();
    }
    return client;
}
