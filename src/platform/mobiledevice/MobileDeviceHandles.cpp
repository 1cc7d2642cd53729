/*
 * Hands each non-null library handle to its matching free function when the owning smart pointer
 * lets go.
 */
#include "MobileDeviceHandles.h"

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

void IdeviceDeleter::operator()(idevice_private *device) const
{
    // A shared_ptr made from a null pointer and a deleter still runs the deleter.
    if (device)
        idevice_free(device);
}

void LockdowndClientDeleter::operator()(lockdownd_client_private *client) const
{
    if (client)
        lockdownd_client_free(client);
}

void LockdownServiceDescriptorDeleter::operator()(lockdownd_service_descriptor *descriptor) const
{
    if (descriptor)
        lockdownd_service_descriptor_free(descriptor);
}
