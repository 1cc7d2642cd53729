#pragma once
// Owners of the library's C handles used by the device calls. Each handle is taken over
// on the line after the call that fills it. (Service clients live beside their classes.)
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include <cstdlib>
#include <memory>

struct IdeviceDeleter {
    void operator()(idevice_t device) const { if (device) idevice_free(device); }
};
struct LockdowndClientDeleter {
    void operator()(lockdownd_client_t client) const { if (client) lockdownd_client_free(client); }
};
struct LockdownServiceDescriptorDeleter {
    void operator()(lockdownd_service_descriptor_t descriptor) const
    {
        if (descriptor)
            lockdownd_service_descriptor_free(descriptor);
    }
};
struct MallocDeleter {
    void operator()(void *p) const { std::free(p); }
};

// The device handle is shared: started services keep it alive after the disconnect.
using IdeviceShared = std::shared_ptr<idevice_private>;
using LockdowndClientPtr = std::unique_ptr<lockdownd_client_private, LockdowndClientDeleter>;
using LockdownServiceDescriptorPtr = std::unique_ptr<lockdownd_service_descriptor, LockdownServiceDescriptorDeleter>;
using CStringPtr = std::unique_ptr<char, MallocDeleter>;   // a malloc'd string from a library

inline IdeviceShared makeIdeviceShared(idevice_t device) { return IdeviceShared(device, IdeviceDeleter{}); }
