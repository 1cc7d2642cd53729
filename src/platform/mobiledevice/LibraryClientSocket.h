#pragma once
// The socket under a library client, for CallWatchdog. -1 when it cannot be known.
#include <libimobiledevice/afc.h>
#include <libimobiledevice/lockdown.h>

[[nodiscard]] int afcClientSocket(afc_client_t client);
[[nodiscard]] int lockdownClientSocket(lockdownd_client_t client);
