/*
 * Translates the integer codes of three libimobiledevice interfaces (file service, notification
 * proxy, service client) into the one AFCStatus set, and gives each status a short text. Codes
 * without a case are logged and become Internal. Two further tests sort file-service codes for
 * AFCClient: whether the device gave no answer, and whether the connection itself broke.
 */
#include "AFCStatus.h"

#include "MobileDeviceLog.h"

#include <libimobiledevice/afc.h>
#include <libimobiledevice/notification_proxy.h>
#include <libimobiledevice/service.h>

// The switch has no default, so a compiler that checks enum switches can point out a library code
// without a case. Several codes share a status; the raw code kept in AFCResult still tells them
// apart.
AFCStatus afcStatusFromLibrary(int afcError)
{
    switch (static_cast<afc_error_t>(afcError)) {
    case AFC_E_SUCCESS: return AFCStatus::Success;
    case AFC_E_OBJECT_NOT_FOUND: return AFCStatus::NotFound;
    // The service answers a folder listing of a file with "read error".
    case AFC_E_READ_ERROR: return AFCStatus::ReadFailed;
    case AFC_E_WRITE_ERROR: return AFCStatus::WriteFailed;
    case AFC_E_OBJECT_IS_DIR: return AFCStatus::IsADirectory;
    case AFC_E_OBJECT_EXISTS: return AFCStatus::Exists;
    case AFC_E_DIR_NOT_EMPTY: return AFCStatus::DirectoryNotEmpty;
    case AFC_E_PERM_DENIED: return AFCStatus::PermissionDenied;
    case AFC_E_NO_SPACE_LEFT: return AFCStatus::NoSpace;
    case AFC_E_OBJECT_BUSY: return AFCStatus::Busy;
    case AFC_E_OP_WOULD_BLOCK: return AFCStatus::Busy;
    case AFC_E_OP_IN_PROGRESS: return AFCStatus::Busy;
    case AFC_E_INVALID_ARG: return AFCStatus::InvalidArgument;
    case AFC_E_OP_HEADER_INVALID: return AFCStatus::InvalidArgument;
    case AFC_E_UNKNOWN_PACKET_TYPE: return AFCStatus::NotSupported;
    case AFC_E_OP_NOT_SUPPORTED: return AFCStatus::NotSupported;
    // AFCClient also returns this code when it did not make the call at all, because the device
    // may not be called.
    case AFC_E_OP_TIMEOUT: return AFCStatus::TimedOut;
    case AFC_E_SERVICE_NOT_CONNECTED: return AFCStatus::ConnectionLost;
    case AFC_E_MUX_ERROR: return AFCStatus::ConnectionLost;
    case AFC_E_IO_ERROR: return AFCStatus::ConnectionLost;
    case AFC_E_NOT_ENOUGH_DATA: return AFCStatus::ConnectionLost;
    case AFC_E_OP_INTERRUPTED: return AFCStatus::ConnectionLost;
    case AFC_E_TOO_MUCH_DATA: return AFCStatus::Internal;
    case AFC_E_END_OF_DATA: return AFCStatus::Internal;
    case AFC_E_NO_RESOURCES: return AFCStatus::Internal;
    case AFC_E_NO_MEM: return AFCStatus::Internal;
    case AFC_E_INTERNAL_ERROR: return AFCStatus::Internal;
    case AFC_E_UNKNOWN_ERROR: return AFCStatus::Internal;
    // Listed only to complete the enum; it falls through to the warning like an unknown number.
    case AFC_E_FORCE_SIGNED_TYPE: break;
    }
    qCWarning(lcMobileDevice) << "unknown file-service status" << afcError;
    return AFCStatus::Internal;
}

// Decides by status, not by code: AFC_E_IO_ERROR maps to ConnectionLost and gives true,
// AFC_E_OBJECT_NOT_FOUND maps to NotFound and gives false. Internal counts as no answer, so an
// unknown code does too, and moving a code to another status above changes the result here.
bool afcErrorIsNoAnswer(int afcError)
{
    const AFCStatus status = afcStatusFromLibrary(afcError);
    return status == AFCStatus::TimedOut || status == AFCStatus::ConnectionLost || status == AFCStatus::Internal;
}

// Narrower than afcErrorIsNoAnswer, and a true result makes AFCClient mark the connection as
// unusable for good. AFC_E_IO_ERROR gives false here although its status is ConnectionLost. So
// does AFC_E_OP_TIMEOUT: a call cut off by its limit is reported to AFCClient through a separate
// flag.
bool afcErrorBrokeTheConnection(int afcError)
{
    switch (static_cast<afc_error_t>(afcError)) {
    case AFC_E_SERVICE_NOT_CONNECTED:
    case AFC_E_MUX_ERROR:
    case AFC_E_NOT_ENOUGH_DATA:
    case AFC_E_OP_INTERRUPTED: return true;
    default: return false;
    }
}

// These numbers belong to another enum than the file service's, so a code must go to the function
// of the interface it came from.
AFCStatus afcStatusFromNotificationProxy(int npError)
{
    switch (static_cast<np_error_t>(npError)) {
    case NP_E_SUCCESS: return AFCStatus::Success;
    case NP_E_INVALID_ARG: return AFCStatus::InvalidArgument;
    case NP_E_PLIST_ERROR: return AFCStatus::Internal;
    case NP_E_CONN_FAILED: return AFCStatus::ConnectionLost;
    case NP_E_UNKNOWN_ERROR: return AFCStatus::Internal;
    }
    qCWarning(lcMobileDevice) << "unknown notification-proxy status" << npError;
    return AFCStatus::Internal;
}

AFCStatus afcStatusFromServiceClient(int serviceError)
{
    switch (static_cast<service_error_t>(serviceError)) {
    case SERVICE_E_SUCCESS: return AFCStatus::Success;
    case SERVICE_E_INVALID_ARG: return AFCStatus::InvalidArgument;
    case SERVICE_E_MUX_ERROR: return AFCStatus::ConnectionLost;
    // A TLS failure counts as a lost connection, while a service that could not be started becomes
    // NotSupported.
    case SERVICE_E_SSL_ERROR: return AFCStatus::ConnectionLost;
    case SERVICE_E_START_SERVICE_ERROR: return AFCStatus::NotSupported;
    case SERVICE_E_NOT_ENOUGH_DATA: return AFCStatus::ConnectionLost;
    case SERVICE_E_TIMEOUT: return AFCStatus::TimedOut;
    case SERVICE_E_UNKNOWN_ERROR: return AFCStatus::Internal;
    }
    qCWarning(lcMobileDevice) << "unknown service-client status" << serviceError;
    return AFCStatus::Internal;
}

QString afcStatusName(AFCStatus status)
{
    switch (status) {
    case AFCStatus::Success: return QStringLiteral("success");
    case AFCStatus::NotFound: return QStringLiteral("not found");
    case AFCStatus::NotADirectory: return QStringLiteral("not a folder");
    case AFCStatus::IsADirectory: return QStringLiteral("is a folder");
    case AFCStatus::Exists: return QStringLiteral("exists");
    case AFCStatus::DirectoryNotEmpty: return QStringLiteral("folder not empty");
    case AFCStatus::PermissionDenied: return QStringLiteral("permission denied");
    case AFCStatus::NoSpace: return QStringLiteral("no space left");
    case AFCStatus::Busy: return QStringLiteral("busy");
    case AFCStatus::ReadFailed: return QStringLiteral("read failed");
    case AFCStatus::WriteFailed: return QStringLiteral("write failed");
    case AFCStatus::InvalidArgument: return QStringLiteral("invalid argument");
    case AFCStatus::NotSupported: return QStringLiteral("not supported");
    case AFCStatus::TimedOut: return QStringLiteral("timed out");
    case AFCStatus::ConnectionLost: return QStringLiteral("connection lost");
    case AFCStatus::Internal: return QStringLiteral("internal error");
    }
    // Reached only by a value outside the enum, which then reads the same as Internal.
    return QStringLiteral("internal error");
}
