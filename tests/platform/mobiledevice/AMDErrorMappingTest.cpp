/*
 * Checks the translation of libimobiledevice errors, device events and connection types into the
 * AMD-style values used by the program, and the error text built from a status. The lockdown table
 * serves two tests: one runs each row through the mapping, the other checks that the table itself
 * is complete. Numbers outside the library's enumerations are passed in as well, so that each
 * mapping has a defined result for them.
 */
#include "AMDErrorMapping.h"
#include "AMDResult.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One row of the lockdown table: a library error and the status it must become. Many errors share
// a status, for example the get, set and remove prohibitions, so a status cannot be turned back
// into its error.
struct LockdownCase {
    lockdownd_error_t error;
    AMDStatus status;
};

// Every enumerator of the library's lockdown errors, by meaning.
const LockdownCase kLockdownCases[] = {
    {LOCKDOWN_E_SUCCESS, kAMDSuccess},
    {LOCKDOWN_E_INVALID_ARG, kAMDInvalidArgumentError},
    {LOCKDOWN_E_INVALID_CONF, kAMDProtocolError},
    {LOCKDOWN_E_PLIST_ERROR, kAMDProtocolError},
    {LOCKDOWN_E_PAIRING_FAILED, kAMDPairingFailedError},
    {LOCKDOWN_E_SSL_ERROR, kAMDSslError},
    {LOCKDOWN_E_DICT_ERROR, kAMDProtocolError},
    {LOCKDOWN_E_RECEIVE_TIMEOUT, kAMDTimeoutError},
    {LOCKDOWN_E_MUX_ERROR, kAMDDeviceGoneError},
    {LOCKDOWN_E_NO_RUNNING_SESSION, kAMDSessionInactiveError},
    {LOCKDOWN_E_INVALID_RESPONSE, kAMDProtocolError},
    {LOCKDOWN_E_MISSING_KEY, kAMDMissingValueError},
    {LOCKDOWN_E_MISSING_VALUE, kAMDMissingValueError},
    {LOCKDOWN_E_GET_PROHIBITED, kAMDProhibitedError},
    {LOCKDOWN_E_SET_PROHIBITED, kAMDProhibitedError},
    {LOCKDOWN_E_REMOVE_PROHIBITED, kAMDProhibitedError},
    {LOCKDOWN_E_IMMUTABLE_VALUE, kAMDProhibitedError},
    {LOCKDOWN_E_PASSWORD_PROTECTED, kAMDPasswordProtectedError},
    {LOCKDOWN_E_USER_DENIED_PAIRING, kAMDUserDeniedPairingError},
    {LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING, kAMDTrustPendingError},
    {LOCKDOWN_E_MISSING_HOST_ID, kAMDNotPairedError},
    {LOCKDOWN_E_INVALID_HOST_ID, kAMDTrustPendingError},
    {LOCKDOWN_E_SESSION_ACTIVE, kAMDSessionActiveError},
    {LOCKDOWN_E_SESSION_INACTIVE, kAMDSessionInactiveError},
    {LOCKDOWN_E_MISSING_SESSION_ID, kAMDSessionInactiveError},
    {LOCKDOWN_E_INVALID_SESSION_ID, kAMDSessionInactiveError},
    {LOCKDOWN_E_MISSING_SERVICE, kAMDServiceFailedError},
    {LOCKDOWN_E_INVALID_SERVICE, kAMDServiceFailedError},
    {LOCKDOWN_E_SERVICE_LIMIT, kAMDServiceFailedError},
    {LOCKDOWN_E_MISSING_PAIR_RECORD, kAMDNotPairedError},
    {LOCKDOWN_E_SAVE_PAIR_RECORD_FAILED, kAMDNotPairedError},
    {LOCKDOWN_E_INVALID_PAIR_RECORD, kAMDNotPairedError},
    {LOCKDOWN_E_INVALID_ACTIVATION_RECORD, kAMDProhibitedError},
    {LOCKDOWN_E_MISSING_ACTIVATION_RECORD, kAMDProhibitedError},
    {LOCKDOWN_E_SERVICE_PROHIBITED, kAMDServiceFailedError},
    {LOCKDOWN_E_ESCROW_LOCKED, kAMDDeviceLockedError},
    {LOCKDOWN_E_PAIRING_PROHIBITED_OVER_THIS_CONNECTION, kAMDPairingFailedError},
    {LOCKDOWN_E_FMIP_PROTECTED, kAMDProhibitedError},
    {LOCKDOWN_E_MC_PROTECTED, kAMDProhibitedError},
    {LOCKDOWN_E_MC_CHALLENGE_REQUIRED, kAMDProhibitedError},
    {LOCKDOWN_E_UNKNOWN_ERROR, kAMDUndefinedError},
};

TEST(AMDErrorMapping, EveryLockdownErrorMapsByMeaning)
{
    // Near neighbours can differ on purpose: a missing host ID means not paired, while an invalid
    // host ID means that trust is still pending.
    for (const LockdownCase &c : kLockdownCases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(AMDErrorMapping::statusFromLockdownError(c.error), c.status);
    }
}

TEST(AMDErrorMapping, LockdownTableCoversEveryEnumerator)
{
    // The library numbers its lockdown errors 0 down to -39, plus -256 for "unknown".
    std::set<int> listed;
    // The set drops repeated codes, which is what the size comparison at the end relies on.
    for (const LockdownCase &c : kLockdownCases)
        listed.insert(int(c.error));
    // Codes 0 to -39 make 40, and -256 makes 41, the number of rows in the table. A code missing
    // from the table is named in the failure message.
    for (int code = 0; code >= -39; --code)
        EXPECT_TRUE(listed.count(code)) << "no case for lockdown error " << code;
    EXPECT_TRUE(listed.count(-256));
    // If an error were listed twice, the set would be smaller than the table and this would fail.
    EXPECT_EQ(listed.size(), std::size(kLockdownCases));
}

TEST(AMDErrorMapping, UnexpectedLockdownCodeIsUndefined)
{
    // -77 falls in the gap between -39 and -256, so the cast gives a value without an enumerator
    // and the mapping must use its fallback.
    EXPECT_EQ(AMDErrorMapping::statusFromLockdownError(static_cast<lockdownd_error_t>(-77)), kAMDUndefinedError);
}

TEST(AMDErrorMapping, EveryDeviceErrorMapsByMeaning)
{
    // The enumeration has a gap at -5, so the last row tests the fallback with a number that lies
    // among real codes. Too little data is a protocol error here, not a lost device.
    const struct {
        idevice_error_t error;
        AMDStatus status;
    } cases[] = {
        {IDEVICE_E_SUCCESS, kAMDSuccess},
        {IDEVICE_E_INVALID_ARG, kAMDInvalidArgumentError},
        {IDEVICE_E_UNKNOWN_ERROR, kAMDUndefinedError},
        {IDEVICE_E_NO_DEVICE, kAMDDeviceGoneError},
        {IDEVICE_E_NOT_ENOUGH_DATA, kAMDProtocolError},
        {IDEVICE_E_SSL_ERROR, kAMDSslError},
        {IDEVICE_E_TIMEOUT, kAMDTimeoutError},
        {static_cast<idevice_error_t>(-5), kAMDUndefinedError},   // not an enumerator
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(AMDErrorMapping::statusFromIdeviceError(c.error), c.status);
    }
}

TEST(AMDErrorMapping, EventTypesMapByNameNotNumber)
{
    const struct {
        // A plain int, because the rows include 0 and 9, which are not event types of the library.
        int eventType;
        // Empty when the event has no matching message, so an unknown event is dropped instead of
        // being passed on as some message.
        std::optional<AMDeviceNotificationMessage> message;
    } cases[] = {
        {UE_DEVICE_ADD, AMDeviceNotificationMessage::Attached},
        {UE_DEVICE_REMOVE, AMDeviceNotificationMessage::Detached},
        // The library's 3 is "paired"; it must not become the "ended" message.
        {UE_DEVICE_PAIRED, AMDeviceNotificationMessage::Paired},
        {0, std::nullopt},
        {9, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.eventType);
        EXPECT_EQ(AMDErrorMapping::messageFromUsbmuxdEvent(c.eventType), c.message);
    }
}

TEST(AMDErrorMapping, ConnectionTypes)
{
    // Both known connection types are matched by constant; any other number, such as 7, gives
    // Unknown.
    EXPECT_EQ(AMDErrorMapping::interfaceTypeFromConnectionType(CONNECTION_TYPE_USB), AMDInterfaceType::USB);
    EXPECT_EQ(AMDErrorMapping::interfaceTypeFromConnectionType(CONNECTION_TYPE_NETWORK), AMDInterfaceType::WiFi);
    EXPECT_EQ(AMDErrorMapping::interfaceTypeFromConnectionType(7), AMDInterfaceType::Unknown);
}

TEST(AMDResult, ErrorTextNamesCallAndStatusInHex)
{
    // The text joins the call name and the status in lower-case hex without a 0x prefix, so a
    // change in either format breaks this exact match.
    EXPECT_EQ(AMDResult::failure(kAMDPasswordProtectedError, QStringLiteral("AMDevicePair")).errorText(),
              QStringLiteral("AMDevicePair failed: e800001a"));
    // A success also carries a call name, yet its text stays empty.
    EXPECT_TRUE(AMDResult::success(QStringLiteral("AMDeviceConnect")).errorText().isEmpty());
}

} // namespace
