#include "DeviceKey.h"

#include "LoggingCategory.h"

#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

namespace devicesim {

namespace {
struct PkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct EncoderDeleter {
    void operator()(OSSL_ENCODER_CTX *ctx) const { OSSL_ENCODER_CTX_free(ctx); }
};
} // namespace

QByteArray DeviceKey::generatePublicKeyPem(int bits)
{
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_RSA_gen(static_cast<unsigned int>(bits)));
    if (!key) {
        qCWarning(lcDeviceSim) << "EVP_RSA_gen failed:" << ERR_get_error();
        return {};
    }
    // "type-specific" is PKCS#1 for RSA, which is what a device sends.
    std::unique_ptr<OSSL_ENCODER_CTX, EncoderDeleter> ctx(OSSL_ENCODER_CTX_new_for_pkey(
        key.get(), EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr));
    if (!ctx || OSSL_ENCODER_CTX_get_num_encoders(ctx.get()) == 0) {
        qCWarning(lcDeviceSim) << "OSSL_ENCODER_CTX_new_for_pkey found no PKCS#1 encoder";
        return {};
    }
    unsigned char *out = nullptr;
    size_t len = 0;
    if (OSSL_ENCODER_to_data(ctx.get(), &out, &len) != 1 || !out) {
        qCWarning(lcDeviceSim) << "OSSL_ENCODER_to_data failed:" << ERR_get_error();
        return {};
    }
    QByteArray pem(reinterpret_cast<const char *>(out), static_cast<qsizetype>(len));
    OPENSSL_free(out);
    return pem;
}

} // namespace devicesim
