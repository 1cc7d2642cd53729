#pragma once
// The baselines of the benchmarks: one libimobiledevice file-service client opened the plainest
// way (connection, session, service start, client) and freed in reverse order, and a plain read
// loop. The session's TLS handshake waits for the device's records on a blocking socket, as the
// program's own sessions do: the library's own handshake polls and sleeps 100 ms whenever a record
// has not arrived yet, a wait that is no part of a lower bound.
#include "LibraryClientSocket.h"

#include <QByteArray>
#include <QString>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <plist/plist.h>
#include <usbmuxd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

class RawAfcClient
{
public:
    explicit RawAfcClient(const QString &udid)
    {
        const QByteArray id = udid.toUtf8();
        if (idevice_new_with_options(&device_, id.constData(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS
            || lockdownd_client_new(device_, &lockdown_, "bench") != LOCKDOWN_E_SUCCESS || !startSession(id)
            || lockdownd_start_service(lockdown_, "com.apple.afc", &service_) != LOCKDOWN_E_SUCCESS
            || afc_client_new(device_, service_, &afc_) != AFC_E_SUCCESS)
            afc_ = nullptr;
    }
    ~RawAfcClient()
    {
        if (afc_)
            afc_client_free(afc_);
        if (service_)
            lockdownd_service_descriptor_free(service_);
        if (lockdown_)
            lockdownd_client_free(lockdown_);
        if (device_)
            idevice_free(device_);
    }
    RawAfcClient(const RawAfcClient &) = delete;
    RawAfcClient &operator=(const RawAfcClient &) = delete;

    bool ok() const { return afc_ != nullptr; }
    afc_client_t afc() const { return afc_; }

    // Open, read in pieces of buffer's size handing each to sink(data, length), close. -1 when the
    // file cannot be opened or a read fails, else the bytes read.
    template <typename Sink>
    qint64 readFile(const QByteArray &path, std::vector<char> &buffer, Sink &&sink)
    {
        uint64_t handle = 0;
        if (!afc_ || afc_file_open(afc_, path.constData(), AFC_FOPEN_RDONLY, &handle) != AFC_E_SUCCESS)
            return -1;
        qint64 total = 0;
        for (;;) {
            uint32_t got = 0;
            if (afc_file_read(afc_, handle, buffer.data(), uint32_t(buffer.size()), &got) != AFC_E_SUCCESS) {
                total = -1;
                break;
            }
            if (got == 0)
                break;
            sink(buffer.data(), got);
            total += got;
        }
        afc_file_close(afc_, handle);
        return total;
    }

    // Create (or empty) a file and write data to it in pieces of chunk bytes, close. False when
    // the file cannot be opened or a write fails.
    bool writeFile(const QByteArray &path, const QByteArray &data, qsizetype chunk = 1 << 20)
    {
        uint64_t handle = 0;
        if (!afc_ || afc_file_open(afc_, path.constData(), AFC_FOPEN_WRONLY, &handle) != AFC_E_SUCCESS)
            return false;
        bool ok = true;
        for (qsizetype at = 0; ok && at < data.size();) {
            const uint32_t piece = uint32_t(std::min<qsizetype>(chunk, data.size() - at));
            uint32_t written = 0;
            ok = afc_file_write(afc_, handle, data.constData() + at, piece, &written) == AFC_E_SUCCESS && written > 0;
            at += written;
        }
        afc_file_close(afc_, handle);
        return ok;
    }

private:
    // A session under the HostID of this host's pair record for the device.
    bool startSession(const QByteArray &udid)
    {
        char *record = nullptr;
        uint32_t size = 0;
        plist_t dict = nullptr;
        if (usbmuxd_read_pair_record(udid.constData(), &record, &size) == 0 && record)
            plist_from_memory(record, size, &dict);
        std::free(record);
        char *hostId = nullptr;
        if (plist_t node = dict ? plist_dict_get_item(dict, "HostID") : nullptr;
            node && plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &hostId);
        plist_free(dict);
        bool ok = false;
        if (hostId) {
            const BlockingSocketScope blocking(lockdownClientSocket(lockdown_, device_));
            ok = lockdownd_start_session(lockdown_, hostId, nullptr, nullptr) == LOCKDOWN_E_SUCCESS;
        }
        std::free(hostId);
        return ok;
    }

    idevice_t device_ = nullptr;
    lockdownd_client_t lockdown_ = nullptr;
    lockdownd_service_descriptor_t service_ = nullptr;
    afc_client_t afc_ = nullptr;
};
