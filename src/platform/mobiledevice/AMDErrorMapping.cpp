/*
 * Translates libimobiledevice and usbmuxd codes into this layer's own values through plain
 * switches that share no state. The two functions that take a library enum have no default, so a
 * compiler with switch warnings on can point out an enumerator that was added and not mapped. The
 * two that take an int need a default, since an int may hold anything. A code without a mapping
 * leaves its switch, is logged, and yields a fallback, so no caller has to handle an exception.
 */
#include "AMDErrorMapping.h"

#include "MobileDeviceLog.h"

namespace AMDErrorMapping {

// Many codes fold into one status, so the way back is lost: a missing key and a missing value both
// give 0xe8000008. A caller that wants the exact cause must keep the raw code too, as
// AMDResult::libraryCode can.
AMDStatus statusFromLockdownError(lockdownd_error_t error)
{
    switch (error) {
    case LOCKDOWN_E_SUCCESS:
        return kAMDSuccess;
    // Lock and trust: the user has to act on the device.
    case LOCKDOWN_E_PASSWORD_PROTECTED:
        return kAMDPasswordProtectedError;
    case LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING:
        return kAMDTrustPendingError;
    case LOCKDOWN_E_INVALID_HOST_ID:
        // The device has forgotten this host (reset, or trust revoked): a new pairing,
        // and so a new trust answer, is needed.
        return kAMDTrustPendingError;
    case LOCKDOWN_E_ESCROW_LOCKED:
        // Locked since it was switched on: nothing but an unlock helps.
        return kAMDDeviceLockedError;
    // Kept apart from the pending answer above: the user has already said no, so waiting for the
    // same question brings nothing.
    case LOCKDOWN_E_USER_DENIED_PAIRING:
        return kAMDUserDeniedPairingError;
    case LOCKDOWN_E_PAIRING_FAILED:
    case LOCKDOWN_E_PAIRING_PROHIBITED_OVER_THIS_CONNECTION:
        return kAMDPairingFailedError;
    // Here the host's side of the pairing is unusable, even when only saving the record failed; a
    // host ID the device rejects is handled above as a trust matter.
    case LOCKDOWN_E_MISSING_HOST_ID:
    case LOCKDOWN_E_MISSING_PAIR_RECORD:
    case LOCKDOWN_E_INVALID_PAIR_RECORD:
    case LOCKDOWN_E_SAVE_PAIR_RECORD_FAILED:
        return kAMDNotPairedError;
    // The connection.
    case LOCKDOWN_E_MUX_ERROR:
        return kAMDDeviceGoneError;
    case LOCKDOWN_E_RECEIVE_TIMEOUT:
        return kAMDTimeoutError;
    case LOCKDOWN_E_SSL_ERROR:
        return kAMDSslError;
    case LOCKDOWN_E_PLIST_ERROR:
    case LOCKDOWN_E_DICT_ERROR:
    case LOCKDOWN_E_INVALID_RESPONSE:
    case LOCKDOWN_E_INVALID_CONF:
        return kAMDProtocolError;
    case LOCKDOWN_E_INVALID_ARG:
        return kAMDInvalidArgumentError;
    // Sessions.
    case LOCKDOWN_E_NO_RUNNING_SESSION:
    case LOCKDOWN_E_SESSION_INACTIVE:
    case LOCKDOWN_E_MISSING_SESSION_ID:
    case LOCKDOWN_E_INVALID_SESSION_ID:
        return kAMDSessionInactiveError;
    case LOCKDOWN_E_SESSION_ACTIVE:
        return kAMDSessionActiveError;
    // Values.
    case LOCKDOWN_E_MISSING_KEY:
    case LOCKDOWN_E_MISSING_VALUE:
        return kAMDMissingValueError;
    case LOCKDOWN_E_GET_PROHIBITED:
    case LOCKDOWN_E_SET_PROHIBITED:
    case LOCKDOWN_E_REMOVE_PROHIBITED:
    case LOCKDOWN_E_IMMUTABLE_VALUE:
        return kAMDProhibitedError;
    // Services.
    case LOCKDOWN_E_MISSING_SERVICE:
    case LOCKDOWN_E_INVALID_SERVICE:
    case LOCKDOWN_E_SERVICE_LIMIT:
    case LOCKDOWN_E_SERVICE_PROHIBITED:
        return kAMDServiceFailedError;
    // Activation and management locks: the device refuses the host; not a passcode matter.
    case LOCKDOWN_E_INVALID_ACTIVATION_RECORD:
    case LOCKDOWN_E_MISSING_ACTIVATION_RECORD:
    case LOCKDOWN_E_FMIP_PROTECTED:
    case LOCKDOWN_E_MC_PROTECTED:
    case LOCKDOWN_E_MC_CHALLENGE_REQUIRED:
        return kAMDProhibitedError;
    // Named only to keep the switch complete. It shares the path below with numbers outside the
    // enum.
    case LOCKDOWN_E_UNKNOWN_ERROR:
        break;
    }
    qCWarning(lcMobileDevice) << "unmapped lockdown error" << int(error);
    return kAMDUndefinedError;
}

AMDStatus statusFromIdeviceError(idevice_error_t error)
{
    switch (error) {
    case IDEVICE_E_SUCCESS:
        return kAMDSuccess;
    case IDEVICE_E_NO_DEVICE:
        return kAMDDeviceGoneError;
    case IDEVICE_E_INVALID_ARG:
        return kAMDInvalidArgumentError;
    // An answer that is too short counts as a malformed one, not as a lost device.
    case IDEVICE_E_NOT_ENOUGH_DATA:
        return kAMDProtocolError;
    case IDEVICE_E_SSL_ERROR:
        return kAMDSslError;
    case IDEVICE_E_TIMEOUT:
        return kAMDTimeoutError;
    case IDEVICE_E_UNKNOWN_ERROR:
        break;
    }
    qCWarning(lcMobileDevice) << "unmapped device error" << int(error);
    return kAMDUndefinedError;
}

// The numbers must not be cast: usbmuxd's paired event is 3, which is Ended in this layer's enum,
// while Paired is 4. An unknown event gives no message at all, so that it is never taken for an
// attach or a detach.
std::optional<AMDeviceNotificationMessage> messageFromUsbmuxdEvent(int eventType)
{
    switch (eventType) {
    case UE_DEVICE_ADD:
        return AMDeviceNotificationMessage::Attached;
    case UE_DEVICE_REMOVE:
        return AMDeviceNotificationMessage::Detached;
    case UE_DEVICE_PAIRED:
        // The library's third event is "paired", not "ended".
        return AMDeviceNotificationMessage::Paired;
    default:
        break;
    }
    qCWarning(lcMobileDevice) << "unknown usbmuxd event" << eventType;
    return std::nullopt;
}

// Unlike an unknown event, an unknown connection type still gives a value, because the enum has
// Unknown for it.
AMDInterfaceType interfaceTypeFromConnectionType(int connectionType)
{
    switch (connectionType) {
    case CONNECTION_TYPE_USB:
        return AMDInterfaceType::USB;
    case CONNECTION_TYPE_NETWORK:
        return AMDInterfaceType::WiFi;
    default:
        break;
    }
    qCWarning(lcMobileDevice) << "unknown usbmuxd connection type" << connectionType;
    return AMDInterfaceType::Unknown;
}

} // namespace AMDErrorMapping
