#pragma once
// The baselines of the benchmarks: one libimobiledevice file-service client opened the plainest
// way (handshake, service start, client) and freed in reverse order, and a plain read loop.
#include <QByteArray>
#include <QString>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include <cstdint>
#include <vector>

class RawAfcClient
{
public:
    explicit RawAfcClient(const QString &udid)
    {
        const QByteArray id = udid.toUtf8();
        if (idevice_new_with_options(&device_, id.constData(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS
            || lockdownd_client_new_with_handshake(device_, &lockdown_, "bench") != LOCKDOWN_E_SUCCESS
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

private:
    idevice_t device_ = nullptr;
    lockdownd_client_t lockdown_ = nullptr;
    lockdownd_service_descriptor_t service_ = nullptr;
    afc_client_t afc_ = nullptr;
};
