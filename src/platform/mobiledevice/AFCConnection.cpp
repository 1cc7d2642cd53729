/*
 * Opens a libimobiledevice file-service client and turns the results of its calls into AFCResult
 * values: a status by meaning beside the raw library code. A path operation converts its path to
 * UTF-8, runs the library call through quick() or guarded() on the shared AFCClient, and maps the
 * returned code with afcStatusFromLibrary. Files opened here hold the same AFCClient and
 * responsiveness record, so the call lock and the mark for a cut connection are common to the
 * connection and its files. Opening goes in a fixed order: the client, its socket and channel
 * name, then TLS, and only then is a connection handed out.
 */
#include "AFCConnection.h"

#include "LibraryClientSocket.h"
#include "MobileDeviceLog.h"

#include <libimobiledevice/afc.h>

namespace {
// unique_ptr skips its deleter for a null pointer, so a call that produced no list needs no check
// here.
struct AfcDictionaryDeleter {
    void operator()(char **list) const { afc_dictionary_free(list); }
};
using AfcDictionaryPtr = std::unique_ptr<char *, AfcDictionaryDeleter>;

// Common end of the calls that return no value. The call name and path serve only the log line;
// the caller gets the status and the raw code.
AFCResult<void> voidResult(afc_error_t err, const char *call, const QString &path)
{
    const AFCStatus status = afcStatusFromLibrary(err);
    if (status == AFCStatus::Success)
        return AFCResult<void>::success();
    qCDebug(lcMobileDevice) << call << "failed on" << path << "code" << err;
    return AFCResult<void>::failure(status, err);
}

// Returns the bytes by value: callers take constData() inside the library call's own expression,
// so the temporary lives until that call returns. A pointer kept beyond the expression would
// dangle.
QByteArray pathBytes(const QString &path)
{
    return path.toUtf8();
}

afc_file_mode_t libraryMode(AFCFileMode mode)
{
    // The library's numbers differ from the meaning's order: write-and-empty is
    // AFC_FOPEN_WRONLY ("w"), read-write-keep is AFC_FOPEN_RW ("r+").
    switch (mode) {
    case AFCFileMode::Read: return AFC_FOPEN_RDONLY;
    case AFCFileMode::WriteTruncate: return AFC_FOPEN_WRONLY;
    case AFCFileMode::ReadWrite: return AFC_FOPEN_RW;
    }
    // Reached only by a value outside the enum; read only is the mode that cannot change the file.
    return AFC_FOPEN_RDONLY;
}
} // namespace

AFCKeyValues AFCKeyValuesFromList(char **list)
{
    AFCKeyValues pairs;
    // For {"st_size", "12", "st_ifmt", NULL} the first round adds st_size/12, and the second stops
    // because list[3] is null. The tests run left to right, so list[i + 1] is not read once
    // list[i] is the end mark. A null list gives no pairs.
    for (int i = 0; list && list[i] && list[i + 1]; i += 2)
        pairs.append({QString::fromUtf8(list[i]), QString::fromUtf8(list[i + 1])});
    return pairs;
}

// guarded() and quick() dereference responsiveness_, so it must not be null: without a record from
// the caller the connection gets one of its own, which no other service shares.
AFCConnection::AFCConnection(std::shared_ptr<AFCClient> client, DeviceResponsivenessPtr responsiveness)
    : client_(std::move(client))
    , responsiveness_(responsiveness ? std::move(responsiveness) : std::make_shared<DeviceResponsiveness>())
{
}

// When the device may not be called, AFCClient returns AFC_E_OP_TIMEOUT without running the call,
// so output variables captured by the lambda keep their starting values.
template <typename Call>
int AFCConnection::guarded(Call &&call)
{
    return client_->guarded(*responsiveness_, std::forward<Call>(call));
}

// Unlike guarded(), this hands the client's socket to the watch on the call.
template <typename Call>
int AFCConnection::quick(Call &&call)
{
    return client_->quick(*responsiveness_, std::forward<Call>(call));
}

// Drops only this object's share of the client; an AFCFileRef still open keeps the library client
// alive.
AFCConnection::~AFCConnection() = default;

// Without an AMServiceRef the connection starts a responsiveness record of its own and keeps the
// default channel name.
AFCResult<std::shared_ptr<AFCConnection>> AFCConnection::AFCConnectionOpen(idevice_t device,
                                                                           lockdownd_service_descriptor_t service)
{
    return openWith(device, service, nullptr);
}

AFCResult<std::shared_ptr<AFCConnection>> AFCConnection::AFCConnectionOpen(AMServiceRef service)
{
    // The code in this failure is the service result's own status number, not an afc_error_t as in
    // the other failures.
    if (!service.isValid()) {
        qCWarning(lcMobileDevice) << "file service not started:" << service.result().errorText();
        return AFCResult<std::shared_ptr<AFCConnection>>::failure(AFCStatus::ConnectionLost,
                                                                   static_cast<int>(service.result().status));
    }
    // Shared ownership lets the client's deleter hold the service too. The device and descriptor
    // are read from the moved object, which stays alive throughout openWith().
    auto keep = std::make_shared<AMServiceRef>(std::move(service));
    return openWith(keep->device(), keep->descriptor(), keep);
}

AFCResult<std::shared_ptr<AFCConnection>> AFCConnection::openWith(idevice_t device,
                                                                  lockdownd_service_descriptor_t service,
                                                                  std::shared_ptr<AMServiceRef> keepAlive)
{
    afc_client_t raw = nullptr;
    // A service with TLS of its own: the client connects in plain text and its handshake runs
    // here, watched as a lockdown session's is (the library's own polls and has no limit).
    lockdownd_service_descriptor plain = service ? *service : lockdownd_service_descriptor{};
    const bool tls = service && service->ssl_enabled;
    // Only the copy is changed, so the caller's descriptor still says that the service wants TLS.
    plain.ssl_enabled = 0;
    const afc_error_t err = afc_client_new(device, service ? &plain : nullptr, &raw);
    auto client = std::make_shared<AFCClient>();
    // The started service (and its device handle) lives until the client is freed.
    client->library.reset(raw, [keepAlive](afc_client_t c) {
        // shared_ptr runs its deleter on a null pointer as well, which is what a failed
        // afc_client_new can leave.
        if (c)
            afc_client_free(c);
    });
    const AFCStatus status = afcStatusFromLibrary(err);
    // A success code with a null client becomes Internal, so a failure never carries the Success
    // status.
    if (status != AFCStatus::Success || !raw) {
        qCWarning(lcMobileDevice) << "afc_client_new failed:" << err;
        return AFCResult<std::shared_ptr<AFCConnection>>::failure(
            status == AFCStatus::Success ? AFCStatus::Internal : status, err);
    }
    client->socket = afcClientSocket(raw, device);
    // Set before the handshake, which is given the channel name too.
    if (keepAlive && !keepAlive->name().isEmpty())
        client->channel = keepAlive->name();
    const DeviceResponsivenessPtr responsiveness = keepAlive ? keepAlive->responsiveness() : nullptr;
    if (tls) {
        // Without the proven connection the client cannot start its TLS: the service is lost.
        idevice_connection_t connection = afcClientConnection(raw, device);
        const idevice_error_t ssl = connection ? startServiceTls(connection, responsiveness.get(), client->channel)
                                               : IDEVICE_E_UNKNOWN_ERROR;
        // The local pointer is still the client's only owner, so returning here frees the client.
        if (ssl != IDEVICE_E_SUCCESS) {
            qCWarning(lcMobileDevice) << "the file service's TLS did not start:" << ssl;
            // The handshake's idevice error is translated into an AFC code that agrees with the
            // status: afcStatusFromLibrary would map AFC_E_OP_TIMEOUT to TimedOut and
            // AFC_E_MUX_ERROR to ConnectionLost.
            return AFCResult<std::shared_ptr<AFCConnection>>::failure(
                ssl == IDEVICE_E_TIMEOUT ? AFCStatus::TimedOut : AFCStatus::ConnectionLost,
                ssl == IDEVICE_E_TIMEOUT ? AFC_E_OP_TIMEOUT : AFC_E_MUX_ERROR);
        }
    }
    // Plain new, because make_shared cannot reach the private constructor.
    return AFCResult<std::shared_ptr<AFCConnection>>::success(
        std::shared_ptr<AFCConnection>(new AFCConnection(std::move(client), responsiveness)));
}

AFCResult<AFCKeyValues> AFCConnection::AFCDeviceInfoOpen()
{
    char **raw = nullptr;
    const afc_error_t err = afc_error_t(quick([&] { return afc_get_device_info(client_->library.get(), &raw); }));
    // Takes the list over before the status is looked at, so it is freed on the failure path as
    // well.
    AfcDictionaryPtr list(raw);
    const AFCStatus status = afcStatusFromLibrary(err);
    if (status != AFCStatus::Success)
        return AFCResult<AFCKeyValues>::failure(status, err);
    return AFCResult<AFCKeyValues>::success(AFCKeyValuesFromList(list.get()));
}

AFCResult<AFCKeyValues> AFCConnection::AFCFileInfoOpen(const QString &path)
{
    char **raw = nullptr;
    const afc_error_t err =
        afc_error_t(quick([&] { return afc_get_file_info(client_->library.get(), pathBytes(path).constData(), &raw); }));
    AfcDictionaryPtr list(raw);
    const AFCStatus status = afcStatusFromLibrary(err);
    if (status != AFCStatus::Success)
        return AFCResult<AFCKeyValues>::failure(status, err);
    return AFCResult<AFCKeyValues>::success(AFCKeyValuesFromList(list.get()));
}

AFCResult<QStringList> AFCConnection::AFCDirectoryOpen(const QString &path)
{
    char **raw = nullptr;
    const afc_error_t err =
        afc_error_t(quick([&] { return afc_read_directory(client_->library.get(), pathBytes(path).constData(), &raw); }));
    AfcDictionaryPtr list(raw);
    // Only the status is replaced below; the raw code in the result stays AFC_E_READ_ERROR. A
    // listing therefore never ends with ReadFailed.
    AFCStatus status = afcStatusFromLibrary(err);
    // Quirk: the service answers a listing of a file with its "read error" status.
    if (status == AFCStatus::ReadFailed)
        status = AFCStatus::NotADirectory;
    if (status != AFCStatus::Success)
        return AFCResult<QStringList>::failure(status, err);
    QStringList names;
    for (int i = 0; list && list.get()[i]; ++i)
        names.append(QString::fromUtf8(list.get()[i]));
    return AFCResult<QStringList>::success(names);
}

AFCResult<void> AFCConnection::AFCDirectoryCreate(const QString &path)
{
    return voidResult(afc_error_t(quick([&] { return afc_make_directory(client_->library.get(), pathBytes(path).constData()); })), "afc_make_directory", path);
}

// The one operation of this class that goes through guarded().
AFCResult<void> AFCConnection::AFCRemovePath(const QString &path)
{
    return voidResult(afc_error_t(guarded([&] { return afc_remove_path(client_->library.get(), pathBytes(path).constData()); })), "afc_remove_path", path);
}

// The log names only the old path, even if the new one caused the failure.
AFCResult<void> AFCConnection::AFCRenamePath(const QString &from, const QString &to)
{
    return voidResult(afc_error_t(quick([&] { return afc_rename_path(client_->library.get(), pathBytes(from).constData(), pathBytes(to).constData()); })),
                      "afc_rename_path", from);
}

// The target comes before the link, as the library expects; a failure is logged under the link's
// path.
AFCResult<void> AFCConnection::AFCLinkPath(AFCLinkType type, const QString &target, const QString &link)
{
    const afc_link_type_t libType = type == AFCLinkType::Hard ? AFC_HARDLINK : AFC_SYMLINK;
    return voidResult(afc_error_t(quick([&] { return afc_make_link(client_->library.get(), libType, pathBytes(target).constData(), pathBytes(link).constData()); })),
                      "afc_make_link", link);
}

AFCResult<void> AFCConnection::AFCSetModTime(const QString &path, uint64_t nanosecondsSince1970)
{
    return voidResult(afc_error_t(quick([&] { return afc_set_file_time(client_->library.get(), pathBytes(path).constData(), nanosecondsSince1970); })),
                      "afc_set_file_time", path);
}

// The file reference is built only after a successful open, and it closes the handle when
// destroyed. A caller that drops the result therefore closes the file at once.
AFCResult<AFCFileRef> AFCConnection::AFCFileRefOpen(const QString &path, AFCFileMode mode)
{
    uint64_t handle = 0;
    const afc_error_t err = afc_error_t(
        quick([&] { return afc_file_open(client_->library.get(), pathBytes(path).constData(), libraryMode(mode), &handle); }));
    const AFCStatus status = afcStatusFromLibrary(err);
    if (status != AFCStatus::Success) {
        qCDebug(lcMobileDevice) << "afc_file_open failed on" << path << "code" << err;
        return AFCResult<AFCFileRef>::failure(status, err);
    }
    return AFCResult<AFCFileRef>::success(AFCFileRef(client_, handle, responsiveness_));
}
