#pragma once

#include <cstddef>
#include <memory>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace devicesim {

// TLS on a connection's socket, as the device's side of a lockdown session. Like the rest of
// the simulator it never raises SIGPIPE: its records go out through send() with MSG_NOSIGNAL.
// Blocking; a shutdown of the socket from another thread ends every wait.
class TlsChannel
{
public:
    // Runs the handshake as the server; null when it failed.
    [[nodiscard]] static std::unique_ptr<TlsChannel> accept(int socket, SSL_CTX *context);
    ~TlsChannel();
    TlsChannel(const TlsChannel &) = delete;
    TlsChannel &operator=(const TlsChannel &) = delete;

    [[nodiscard]] bool readExact(void *buffer, std::size_t length);
    [[nodiscard]] bool writeAll(const void *buffer, std::size_t length);

    // The host leaves TLS after the StopSession reply, with a close_notify alert
    // (libimobiledevice) or without a word; what follows is plain text. Takes the alert
    // when it is the next thing to come, and sends none back: the host reads no more TLS.
    void takeCloseNotify();

private:
    TlsChannel(int socket, SSL *ssl) : socket_(socket), ssl_(ssl) {}
    int socket_;
    SSL *ssl_;
};

} // namespace devicesim
