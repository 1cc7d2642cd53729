/*
 * Gives each libimobiledevice or plist handle an owner that calls the matching free function, so a
 * test that returns early from a failed assertion leaks nothing. The open helpers turn the C
 * out-parameters into such owners, and the value readers copy data out of nodes they don't own. A
 * lockdown client is opened from a device handle, so declare the device's owner first: it is then
 * destroyed last.
 */
#pragma once
// Owners for the libimobiledevice handles the tests open.

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/notification_proxy.h>
#include <plist/plist.h>

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <memory>

namespace devicesim::test {

struct DeviceDeleter {
    void operator()(idevice_private *d) const { idevice_free(d); }
};
struct LockdownDeleter {
    void operator()(lockdownd_client_private *c) const { lockdownd_client_free(c); }
};
struct AfcDeleter {
    void operator()(afc_client_private *c) const { afc_client_free(c); }
};
struct NpDeleter {
    void operator()(np_client_private *c) const { np_client_free(c); }
};
struct ServiceDescriptorDeleter {
    void operator()(lockdownd_service_descriptor *d) const { lockdownd_service_descriptor_free(d); }
};
// plist_t is itself a void pointer, hence the owner of void. Freeing a node frees its children
// too, so own roots only.
struct PlistNodeDeleter {
    void operator()(void *p) const { plist_free(static_cast<plist_t>(p)); }
};

using DevicePtr = std::unique_ptr<idevice_private, DeviceDeleter>;
using LockdownPtr = std::unique_ptr<lockdownd_client_private, LockdownDeleter>;
using AfcPtr = std::unique_ptr<afc_client_private, AfcDeleter>;
using NpPtr = std::unique_ptr<np_client_private, NpDeleter>;
using ServiceDescriptorPtr = std::unique_ptr<lockdownd_service_descriptor, ServiceDescriptorDeleter>;
using PlistNode = std::unique_ptr<void, PlistNodeDeleter>;

inline DevicePtr openDevice(const QString &udid, idevice_error_t *error = nullptr)
{
    // Stays null on failure, which gives an empty owner. The error is reported on success as well.
    idevice_t device = nullptr;
    const idevice_error_t e = idevice_new_with_options(&device, udid.toUtf8().constData(), IDEVICE_LOOKUP_USBMUX);
    if (error)
        *error = e;
    return DevicePtr(device);
}

inline LockdownPtr handshake(idevice_t device, lockdownd_error_t *error = nullptr)
{
    lockdownd_client_t client = nullptr;
    const lockdownd_error_t e = lockdownd_client_new_with_handshake(device, &client, "devicesim-test");
    if (error)
        *error = e;
    return LockdownPtr(client);
}

inline QString stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    // The library allocates this copy, and the caller must free it.
    char *s = nullptr;
    plist_get_string_val(node, &s);
    QString text = QString::fromUtf8(s);
    std::free(s);
    return text;
}

inline quint64 uintValue(plist_t node)
{
    // Zero also stands for a missing node or one of another type.
    uint64_t v = 0;
    if (node && plist_get_node_type(node) == PLIST_UINT)
        plist_get_uint_val(node, &v);
    return v;
}

} // namespace devicesim::test
