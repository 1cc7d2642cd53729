#pragma once
// Owners of the library's C handles used by the device calls. Each handle is taken over
// on the line after the call that fills it. (Service clients live beside their classes.)
// The library's types are only named here: its headers are included by src/platform's own
// sources, never through a header the other layers include.
#include <cstdlib>
#include <memory>

struct idevice_private;
struct lockdownd_client_private;
struct lockdownd_service_descriptor;

struct IdeviceDeleter {
    void operator()(idevice_private *device) const;
};
struct LockdowndClientDeleter {
    void operator()(lockdownd_client_private *client) const;
};
struct LockdownServiceDescriptorDeleter {
    void operator()(lockdownd_service_descriptor *descriptor) const;
};
struct MallocDeleter {
    void operator()(void *p) const { std::free(p); }
};

// The device handle is shared: started services keep it alive after the disconnect.
using IdeviceShared = std::shared_ptr<idevice_private>;
using LockdowndClientPtr = std::unique_ptr<lockdownd_client_private, LockdowndClientDeleter>;
using LockdownServiceDescriptorPtr = std::unique_ptr<lockdownd_service_descriptor, LockdownServiceDescriptorDeleter>;
using CStringPtr = std::unique_ptr<char, MallocDeleter>;   // a malloc'd string from a library

inline IdeviceShared makeIdeviceShared(idevice_private *device) { return IdeviceShared(device, IdeviceDeleter{}); }
