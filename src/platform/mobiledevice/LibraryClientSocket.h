#pragma once
// The socket under a library client, for CallWatchdog: -1 unless it is proven, at run time, to be
// that client's own connection to usbmuxd (see LibraryClientSocket.cpp). Without it a call on a
// device that stops answering waits the library's own limit.
#include <QString>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

// `device` is the device handle the client was made with.
[[nodiscard]] int afcClientSocket(afc_client_t client, idevice_t device);
[[nodiscard]] int lockdownClientSocket(lockdownd_client_t client, idevice_t device);
// The connection under a file-service client, under the same proof; null without it.
[[nodiscard]] idevice_connection_t afcClientConnection(afc_client_t client, idevice_t device);

// Whether `socket` is connected to the usbmuxd this process talks to, as libusbmuxd finds it:
// USBMUXD_SOCKET_ADDRESS "UNIX:<path>" or "<host>:<port>" ("[<IPv6 address>]:<port>"), else
// /var/run/usbmuxd.
[[nodiscard]] bool isUsbmuxdConnection(int socket);

// Makes `socket` (from the functions above; -1 does nothing) block while this lives, then gives it
// back its flags. The library reads a TLS handshake from a socket that does not block by polling:
// each time the peer's next record has not arrived yet it sleeps 100 ms, which over a real link is
// nearly every time, twice per lockdown session and per service with TLS of its own. A blocking
// socket waits for the record instead; shutting the socket down (CallWatchdog) still ends that
// wait at once.
class BlockingSocketScope
{
public:
    explicit BlockingSocketScope(int socket);
    ~BlockingSocketScope();
    BlockingSocketScope(const BlockingSocketScope &) = delete;
    BlockingSocketScope &operator=(const BlockingSocketScope &) = delete;

private:
    int m_socket = -1;   // -1 when nothing was changed
    int m_flags = 0;
};

class DeviceResponsiveness;

// Starts TLS on a service's connection as a lockdown session's starts: on a blocking socket, cut
// after DeviceResponsiveness::kNoAnswer by the call watchdog, which notes the device in
// `responsiveness` (none: only the cut). Unwatched, as the library does it, when the connection's
// socket is no proven connection to usbmuxd. IDEVICE_E_TIMEOUT when it was cut or the device is
// silent. `channel` names the service: a handshake that stays stuck there counts as a stuck service
// (see DeviceResponsiveness), not as a new suspect each time.
[[nodiscard]] idevice_error_t startServiceTls(idevice_connection_t connection, DeviceResponsiveness *responsiveness,
                                              const QString &channel);
