#pragma once

#include <QByteArray>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace devicesim {

// An RSA key pair. The device's own: lockdownd hands out its public half in
// "DevicePublicKey" (PKCS#1 PEM, "-----BEGIN RSA PUBLIC KEY-----"), the host makes the
// device's pairing certificate from it, and the device answers a session's TLS with that
// certificate and the private half. Also the keys of a host's pairing (see Certificates).
class DeviceKey
{
public:
    // Null when OpenSSL failed (logged).
    [[nodiscard]] static std::shared_ptr<const DeviceKey> generate(int bits);
    ~DeviceKey();
    DeviceKey(const DeviceKey &) = delete;
    DeviceKey &operator=(const DeviceKey &) = delete;

    [[nodiscard]] EVP_PKEY *key() const { return key_; }
    // The public half in PKCS#1 PEM, as a device sends it; empty when OpenSSL failed.
    [[nodiscard]] QByteArray publicKeyPem() const;
    // The private half in PKCS#8 PEM, as libimobiledevice keeps it in a pair record.
    [[nodiscard]] QByteArray privateKeyPem() const;

private:
    explicit DeviceKey(EVP_PKEY *key) : key_(key) {}
    EVP_PKEY *key_;
};

} // namespace devicesim
