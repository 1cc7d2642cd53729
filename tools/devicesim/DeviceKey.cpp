/*
 * Makes RSA key pairs with OpenSSL and writes either half out as PEM text. generate() hands the
 * raw key to a DeviceKey, which owns it until its destructor runs; both PEM methods only read it,
 * and log and return an empty array when OpenSSL fails.
 */
#include "DeviceKey.h"

#include "LoggingCategory.h"

#include <openssl/bio.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace devicesim {

namespace {
struct EncoderDeleter {
    void operator()(OSSL_ENCODER_CTX *ctx) const { OSSL_ENCODER_CTX_free(ctx); }
};
struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
} // namespace

std::shared_ptr<const DeviceKey> DeviceKey::generate(int bits)
{
    EVP_PKEY *key = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!key) {
        qCWarning(lcDeviceSim) << "EVP_RSA_gen failed:" << ERR_get_error();
        return nullptr;
    }
    // The constructor is private, so make_shared could not call it. From here the last shared_ptr
    // frees the key through ~DeviceKey.
    return std::shared_ptr<const DeviceKey>(new DeviceKey(key));
}

DeviceKey::~DeviceKey()
{
    EVP_PKEY_free(key_);
}

QByteArray DeviceKey::publicKeyPem() const
{
    // "type-specific" is PKCS#1 for RSA, which is what a device sends.
    std::unique_ptr<OSSL_ENCODER_CTX, EncoderDeleter> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key_, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr));
    // A context can exist without any encoder for the requested format, so the count is checked as
    // well as the pointer.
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
    // OpenSSL allocated this buffer for the caller: copy it first, then release it with
    // OPENSSL_free.
    QByteArray pem(reinterpret_cast<const char *>(out), static_cast<qsizetype>(len));
    OPENSSL_free(out);
    return pem;
}

QByteArray DeviceKey::privateKeyPem() const
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        qCWarning(lcDeviceSim) << "PEM_write_bio_PrivateKey failed:" << ERR_get_error();
        return {};
    }
    char *data = nullptr;
    // The BIO still owns these bytes, so the return value copies them before the BIO is freed. No
    // cipher was given, so the key is written unencrypted.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

} // namespace devicesim
