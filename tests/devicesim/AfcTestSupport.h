/*
 * Gives a test a paired simulated device with an open AFC connection and turns the library's
 * handles and C lists into byte arrays, string lists and maps. SetUp builds a chain of device,
 * pairing, device handle and AFC client in which the later parts need the earlier ones, and
 * TearDown releases the handles in reverse. The free functions take a plain client, so they also
 * serve a second connection or another device. Errors come back as the result or through an
 * optional pointer.
 */
#pragma once
// AFC helpers for the simulator tests: a connected client and small file verbs on it.

#include "DeviceSimFixture.h"
#include "LibraryHandles.h"

#include <QMap>

#include <gtest/gtest.h>

#include <optional>

namespace devicesim::test {

// A device with a lockdown session and an AFC client on it.
class AfcFixture : public DeviceSimFixture
{
protected:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        dev_ = &addDevice("iphone-9.3.5");
        // Starting the AFC service goes through a lockdown handshake, which needs the pairing.
        sim().presetPairing(dev_->udid());
        device_ = openDevice(dev_->udid());
        ASSERT_TRUE(device_);
        afc_ = connectAfc();
        ASSERT_TRUE(afc_);
    }
    void TearDown() override
    {
        // The client uses the device handle, so it is released first.
        afc_.reset();
        device_.reset();
        DeviceSimFixture::TearDown();
    }

    AfcPtr connectAfc(afc_error_t *error = nullptr)
    {
        afc_client_t client = nullptr;
        const afc_error_t e = afc_client_start_service(device_.get(), &client, "devicesim-test");
        if (error)
            *error = e;
        // If the start failed, client is still null and so is the returned pointer.
        return AfcPtr(client);
    }

    SimulatedDevice &dev() { return *dev_; }
    afc_client_t afc() { return afc_.get(); }

    SimulatedDevice *dev_ = nullptr;
    DevicePtr device_;
    AfcPtr afc_;
};

inline afc_error_t afcWrite(afc_client_t afc, const char *path, const QByteArray &bytes,
                            afc_file_mode_t mode = AFC_FOPEN_WRONLY, int chunk = 1 << 20)
{
    uint64_t handle = 0;
    afc_error_t e = afc_file_open(afc, path, mode, &handle);
    if (e != AFC_E_SUCCESS)
        return e;
    // With 65536 as chunk, 150000 bytes go out as 65536, 65536 and 18928. Empty input skips the
    // loop, leaving an open and a close.
    for (qsizetype offset = 0; offset < bytes.size() && e == AFC_E_SUCCESS; offset += chunk) {
        const uint32_t length = uint32_t(std::min<qsizetype>(chunk, bytes.size() - offset));
        uint32_t written = 0;
        e = afc_file_write(afc, handle, bytes.constData() + offset, length, &written);
        if (e == AFC_E_SUCCESS && written != length)
            e = AFC_E_WRITE_ERROR;
    }
    const afc_error_t closed = afc_file_close(afc, handle);
    // The file is closed after a failed write too, and the earlier error is the one reported.
    return e != AFC_E_SUCCESS ? e : closed;
}

inline afc_error_t afcRead(afc_client_t afc, const char *path, QByteArray &out, int chunk = 1 << 20)
{
    out.clear();
    uint64_t handle = 0;
    afc_error_t e = afc_file_open(afc, path, AFC_FOPEN_RDONLY, &handle);
    if (e != AFC_E_SUCCESS)
        return e;
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (;;) {
        uint32_t got = 0;
        e = afc_file_read(afc, handle, buffer.data(), uint32_t(chunk), &got);
        // A successful read of 0 bytes marks the end. After an error, out keeps what was read so
        // far.
        if (e != AFC_E_SUCCESS || got == 0)
            break;
        out.append(buffer.constData(), got);
    }
    afc_file_close(afc, handle);
    return e;
}

inline QStringList afcList(afc_client_t afc, const char *path, afc_error_t *error = nullptr)
{
    char **list = nullptr;
    const afc_error_t e = afc_read_directory(afc, path, &list);
    if (error)
        *error = e;
    QStringList names;
    for (char **p = list; p && *p; ++p)
        names << QString::fromUtf8(*p);
    if (list)
        afc_dictionary_free(list);
    return names;
}

inline QMap<QString, QString> afcInfo(afc_client_t afc, const char *path, afc_error_t *error = nullptr)
{
    char **info = nullptr;
    const afc_error_t e = afc_get_file_info(afc, path, &info);
    if (error)
        *error = e;
    QMap<QString, QString> map;
    // The list alternates key and value and ends with a null pointer.
    for (char **p = info; p && p[0] && p[1]; p += 2)
        map.insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
    if (info)
        afc_dictionary_free(info);
    return map;
}

// Deterministic test bytes that differ from chunk to chunk.
inline QByteArray patternBytes(qsizetype size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, and the top byte is used. Seed 0 starts at x = 1,
        // which becomes 1015568748 and gives 60 as the first byte.
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

} // namespace devicesim::test
