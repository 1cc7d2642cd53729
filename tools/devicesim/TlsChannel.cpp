#include "TlsChannel.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/socket.h>

namespace devicesim {

namespace {

int socketOf(BIO *bio)
{
    return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

int socketWrite(BIO *bio, const char *data, int length)
{
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t n = ::send(socketOf(bio), data, size_t(length), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : int(n);
    }
}

int socketRead(BIO *bio, char *data, int length)
{
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t n = ::recv(socketOf(bio), data, size_t(length), 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : int(n);
    }
}

long socketControl(BIO *, int command, long, void *)
{
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a closed connection.
const BIO_METHOD *socketMethod()
{
    static BIO_METHOD *const method = [] {
        BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "devicesim socket");
        if (m) {
            BIO_meth_set_write(m, socketWrite);
            BIO_meth_set_read(m, socketRead);
            BIO_meth_set_ctrl(m, socketControl);
            BIO_meth_set_create(m, [](BIO *bio) {
                BIO_set_init(bio, 1);
                return 1;
            });
        }
        return m;
    }();
    return method;
}

} // namespace

std::unique_ptr<TlsChannel> TlsChannel::accept(int socket, SSL_CTX *context)
{
    const BIO_METHOD *method = socketMethod();
    SSL *ssl = method && context ? SSL_new(context) : nullptr;
    BIO *bio = ssl ? BIO_new(method) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        return nullptr;
    }
    BIO_set_data(bio, reinterpret_cast<void *>(std::intptr_t(socket)));
    SSL_set_bio(ssl, bio, bio);   // the session owns the BIO now
    std::unique_ptr<TlsChannel> channel(new TlsChannel(socket, ssl));
    if (SSL_accept(ssl) != 1)
        return nullptr;
    return channel;
}

TlsChannel::~TlsChannel()
{
    SSL_free(ssl_);
}

namespace {

// Runs `transfer(done, chunk)` (an SSL_read or SSL_write of at most an int's worth at offset
// `done`) until all `length` bytes went through; false when one moved nothing.
template <typename Transfer>
bool transferAll(std::size_t length, Transfer transfer)
{
    for (std::size_t done = 0; done < length;) {
        const int n = transfer(done, int(std::min<std::size_t>(length - done, 1 << 30)));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

bool TlsChannel::readExact(void *buffer, std::size_t length)
{
    return transferAll(length, [&](std::size_t done, int chunk) {
        return SSL_read(ssl_, static_cast<char *>(buffer) + done, chunk);
    });
}

bool TlsChannel::writeAll(const void *buffer, std::size_t length)
{
    return transferAll(length, [&](std::size_t done, int chunk) {
        return SSL_write(ssl_, static_cast<const char *>(buffer) + done, chunk);
    });
}

void TlsChannel::takeCloseNotify()
{
    // An alert record starts with content type 21; a plain lockdown frame with the high byte
    // of its length, 0 for any frame the service takes.
    constexpr char kAlertRecord = 21;
    char first = 0;
    ssize_t n = 0;
    do {
        n = ::recv(socket_, &first, 1, MSG_PEEK);
    } while (n < 0 && errno == EINTR);
    if (n == 1 && first == kAlertRecord) {
        char none = 0;
        (void)SSL_read(ssl_, &none, 1);   // 0: the close_notify
    }
}

} // namespace devicesim
