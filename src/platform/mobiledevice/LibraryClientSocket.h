#pragma once
// The socket under a library client, for CallWatchdog: -1 unless it is proven, at run time, to be
// that client's own connection to usbmuxd (see LibraryClientSocket.cpp). Without it a call on a
// device that stops answering waits the library's own limit.
#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

// `device` is the device handle the client was made with.
[[nodiscard]] int afcClientSocket(afc_client_t client, idevice_t device);
[[nodiscard]] int lockdownClientSocket(lockdownd_client_t client, idevice_t device);

// Whether `socket` is connected to the usbmuxd this process talks to, as libusbmuxd finds it:
// USBMUXD_SOCKET_ADDRESS "UNIX:<path>" or "<host>:<port>" ("[<IPv6 address>]:<port>"), else
// /var/run/usbmuxd.
[[nodiscard]] bool isUsbmuxdConnection(int socket);
