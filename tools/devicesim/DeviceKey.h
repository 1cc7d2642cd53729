#pragma once

#include <QByteArray>

namespace devicesim {

// The device's RSA key as lockdownd hands it out in "DevicePublicKey": the public half
// in PKCS#1 PEM ("-----BEGIN RSA PUBLIC KEY-----"). The host builds its pairing
// certificates from it, so it has to be a real key; a fresh one per simulated device.
class DeviceKey
{
public:
    // Empty when OpenSSL failed (logged).
    [[nodiscard]] static QByteArray generatePublicKeyPem(int bits = 2048);
};

} // namespace devicesim
