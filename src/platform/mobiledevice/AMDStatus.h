#pragma once
// Statuses of the device calls. 32-bit codes, 0 for success. The first group carries
// fixed values that the device layer above tests for; the second group holds this
// layer's own failure statuses (values chosen here, outside the fixed ones).
#include <QtGlobal>

using AMDStatus = quint32;

inline constexpr AMDStatus kAMDSuccess = 0;

// Fixed values.
// The user must unlock the device (or answer the trust question) before pairing or a
// service start can go on.
inline constexpr AMDStatus kAMDPasswordProtectedError = 0xe800001a;
// The pairing is not (or no longer) accepted by the device: the trust question is
// pending on the device, or the device has forgotten this host.
inline constexpr AMDStatus kAMDTrustPendingError = 0xe800001c;
// A call after the connect was refused because the device is locked.
inline constexpr AMDStatus kAMDDeviceLockedError = 0xe8000025;
// The device went away while it was being spoken to (unplugged, or the mux dropped the
// connection). The connect sequence stops on it and the watcher drops the device
// without telling anyone: nothing is left to retry or to announce.
inline constexpr AMDStatus kAMDDeviceGoneError = 0xe8000084;

// This layer's own statuses.
inline constexpr AMDStatus kAMDUndefinedError = 0xe8000001;       // unexpected library code (logged raw)
inline constexpr AMDStatus kAMDInvalidArgumentError = 0xe8000002;
inline constexpr AMDStatus kAMDNotConnectedError = 0xe8000003;    // needs AMDeviceConnect first
inline constexpr AMDStatus kAMDSessionInactiveError = 0xe8000004; // needs AMDeviceStartSession first
inline constexpr AMDStatus kAMDPairingFailedError = 0xe8000005;
inline constexpr AMDStatus kAMDUserDeniedPairingError = 0xe8000006;
inline constexpr AMDStatus kAMDTimeoutError = 0xe8000007;
inline constexpr AMDStatus kAMDMissingValueError = 0xe8000008;
inline constexpr AMDStatus kAMDServiceFailedError = 0xe8000009;   // unknown, prohibited or exhausted service
inline constexpr AMDStatus kAMDProtocolError = 0xe800000a;        // malformed or unexpected answer
inline constexpr AMDStatus kAMDSslError = 0xe800000b;
inline constexpr AMDStatus kAMDProhibitedError = 0xe800000c;      // the device refuses to read or write the value
inline constexpr AMDStatus kAMDNotPairedError = 0xe800000d;       // no usable pair record on this host
inline constexpr AMDStatus kAMDSessionActiveError = 0xe800000e;   // a session is already running
