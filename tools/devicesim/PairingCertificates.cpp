/*
 * Makes the certificates of a pair record and, from such a record, the TLS server context for a
 * device's session. addTo() signs a host and a device certificate with one root and stores them;
 * sessionContext() later reads the record back and pairs its device certificate with the device's
 * key. If the two do not belong together, a new certificate is signed with the record's own root.
 */
#include "PairingCertificates.h"

#include "DeviceKey.h"
#include "LoggingCategory.h"
#include "PlistValue.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>

namespace devicesim {

void SslContextDeleter::operator()(SSL_CTX *ctx) const
{
    SSL_CTX_free(ctx);
}

namespace {

struct X509Deleter {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
struct PkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// A certificate for subjectKey signed by issuerKey (self-signed without an issuer), valid
// for ten years from yesterday.
X509Ptr issue(EVP_PKEY *subjectKey, X509 *issuer, EVP_PKEY *issuerKey, bool authority)
{
    // Atomic, so that calls from several threads still get different serial numbers.
    static std::atomic<long> serial{1};
    X509Ptr cert(X509_new());
    if (!cert)
        return nullptr;
    X509V3_CTX ctx;
    // A self-signed certificate is its own issuer.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION *constraints =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    // Version 2 stands for X.509 v3, which extensions need. Signing comes last because the
    // signature covers every field set before it.
    const bool ok = X509_set_version(cert.get(), 2) == 1
        && ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++) == 1
        && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600) != nullptr
        && X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600) != nullptr
        && X509_set_pubkey(cert.get(), subjectKey) == 1
        && (!issuer || X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer)) == 1)
        && constraints && X509_add_ext(cert.get(), constraints, -1) == 1
        && X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0;
    // X509_add_ext put a copy into the certificate, so this one is freed on success and failure
    // alike; null is accepted.
    X509_EXTENSION_free(constraints);
    if (!ok) {
        qCWarning(lcDeviceSim) << "making a pairing certificate failed:" << ERR_get_error();
        return nullptr;
    }
    return cert;
}

QByteArray pem(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own memory, so it is copied before the BIO goes.
    return QByteArray(data, static_cast<qsizetype>(size));
}

// What `read` (PEM_read_bio_X509, PEM_read_bio_PrivateKey) makes of the PEM data under `key`;
// null when it is missing or unreadable.
template <typename T>
T *readPem(plist_t record, const char *key, T *(*read)(BIO *, T **, pem_password_cb *, void *))
{
    const std::optional<QByteArray> bytes = PlistValue::data(record, key);
    if (!bytes || bytes->isEmpty())
        return nullptr;
    // The BIO reads straight from bytes without copying, so bytes has to live longer; being
    // declared first, it is destroyed last.
    BioPtr bio(BIO_new_mem_buf(bytes->constData(), int(bytes->size())));
    // The caller owns the result and has to put it into a matching smart pointer.
    return bio ? read(bio.get(), nullptr, nullptr, nullptr) : nullptr;
}

// The host's side of every pairing this process makes up.
struct HostKeys {
    std::shared_ptr<const DeviceKey> root = DeviceKey::generate(2048);
    std::shared_ptr<const DeviceKey> host = DeviceKey::generate(2048);
};

// Generated on the first call and then shared by every record of this process. Either key can be
// null if generating failed, which addTo() checks.
const HostKeys &hostKeys()
{
    static const HostKeys keys;
    return keys;
}

} // namespace

bool PairingCertificates::addTo(plist_t record, const DeviceKey &deviceKey)
{
    const HostKeys &keys = hostKeys();
    if (!keys.root || !keys.host)
        return false;
    X509Ptr root = issue(keys.root->key(), nullptr, keys.root->key(), true);
    X509Ptr host = root ? issue(keys.host->key(), root.get(), keys.root->key(), false) : nullptr;
    X509Ptr device = root ? issue(deviceKey.key(), root.get(), keys.root->key(), false) : nullptr;
    // The record is written only once all three certificates exist, so these failures leave it
    // untouched.
    if (!root || !host || !device)
        return false;
    PlistValue::setData(record, "RootCertificate", pem(root.get()));
    PlistValue::setData(record, "RootPrivateKey", keys.root->privateKeyPem());
    PlistValue::setData(record, "HostCertificate", pem(host.get()));
    PlistValue::setData(record, "HostPrivateKey", keys.host->privateKeyPem());
    // The root's and the host's private keys go into the record, but the device's does not: it
    // stays in deviceKey.
    PlistValue::setData(record, "DeviceCertificate", pem(device.get()));
    return true;
}

SslContextPtr PairingCertificates::sessionContext(plist_t record, const DeviceKey &deviceKey)
{
    X509Ptr cert(readPem(record, "DeviceCertificate", PEM_read_bio_X509));
    // A stored certificate is of use only if it was issued for this very key. Otherwise the
    // handshake could not be signed for it, and a new one is issued under the root in the record.
    if (!cert || X509_check_private_key(cert.get(), deviceKey.key()) != 1) {
        // Clears what the failed check left in OpenSSL's error queue, or a later warning would
        // report that older error.
        ERR_clear_error();
        X509Ptr root(readPem(record, "RootCertificate", PEM_read_bio_X509));
        PkeyPtr rootKey(readPem(record, "RootPrivateKey", PEM_read_bio_PrivateKey));
        cert = root && rootKey ? issue(deviceKey.key(), root.get(), rootKey.get(), false) : nullptr;
    }
    if (!cert) {
        qCWarning(lcDeviceSim) << "the pair record holds no certificate for the device's session";
        return nullptr;
    }
    SslContextPtr ctx(SSL_CTX_new(TLS_server_method()));
    // Hosts talk to devices of every age: libimobiledevice offers TLS 1.0 only to a device it
    // takes for one older than iOS 10, which OpenSSL refuses above security level 0.
    const bool ok = ctx && SSL_CTX_set_min_proto_version(ctx.get(), TLS1_VERSION) == 1;
    if (ok)
        SSL_CTX_set_security_level(ctx.get(), 0);
    // The context takes its own references to the certificate and the key, so cert may go when
    // this returns.
    if (!ok || SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1
        || SSL_CTX_use_PrivateKey(ctx.get(), deviceKey.key()) != 1) {
        qCWarning(lcDeviceSim) << "setting up the session's TLS failed:" << ERR_get_error();
        return nullptr;
    }
    return ctx;
}

} // namespace devicesim
