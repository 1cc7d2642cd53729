#include "LibraryClientSocket.h"

#include <libimobiledevice/libimobiledevice.h>

#include <cstring>

#include <sys/stat.h>

// libimobiledevice 1.3 gives no way from a client to its connection. Its clients hold the
// connection at the end of a chain of first members: an AFC client starts with its service
// client, a lockdown client with its property-list service client, which starts with its
// service client, which starts with its connection. Other versions have laid these out
// differently; built against one, no socket is known and calls wait the library's own limit.
namespace {

#ifdef CORVO_IMOBILEDEVICE_1_3_CLIENTS
void *firstMember(const void *object)
{
    void *member = nullptr;
    if (object)
        std::memcpy(&member, object, sizeof member);
    return member;
}

int connectionSocket(void *connection)
{
    int fd = -1;
    if (!connection || idevice_connection_get_fd(static_cast<idevice_connection_t>(connection), &fd) != IDEVICE_E_SUCCESS)
        return -1;
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return -1;
    return fd;
}
#endif

} // namespace

int afcClientSocket(afc_client_t client)
{
#ifdef CORVO_IMOBILEDEVICE_1_3_CLIENTS
    return connectionSocket(firstMember(firstMember(client)));
#else
    (void)client;
    return -1;
#endif
}

int lockdownClientSocket(lockdownd_client_t client)
{
#ifdef CORVO_IMOBILEDEVICE_1_3_CLIENTS
    return connectionSocket(firstMember(firstMember(firstMember(client))));
#else
    (void)client;
    return -1;
#endif
}
