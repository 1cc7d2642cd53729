#pragma once

#include <plist/plist.h>

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace devicesim {

class DeviceKey;

struct SslContextDeleter {
    void operator()(SSL_CTX *ctx) const;
};
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextDeleter>;

// The certificates of a pairing, kept in the host's pair record as PEM data:
// "RootCertificate" and "RootPrivateKey" (the host's own authority), "HostCertificate" and
// "HostPrivateKey", and "DeviceCertificate" (the device's public key, signed by the root).
// libimobiledevice answers a session's TLS with the root's pair; the device with its own
// certificate and private key.
class PairingCertificates
{
public:
    // Adds a pairing for the device's key to a pair record, as a host makes it when it pairs.
    // The host's keys are made once per process and shared by every such record (making them
    // is what makes pairing slow). False when OpenSSL failed (logged).
    [[nodiscard]] static bool addTo(plist_t record, const DeviceKey &deviceKey);

    // The device's side of a lockdown session's TLS with the host of `record`: the record's
    // DeviceCertificate when it was made from deviceKey, else one the record's root issues for
    // deviceKey now (a record kept from an earlier run, when the device had another key). Null
    // when the record has neither (logged).
    [[nodiscard]] static SslContextPtr sessionContext(plist_t record, const DeviceKey &deviceKey);
};

} // namespace devicesim
