#pragma once
// The device calls the device layer is built on, carried out with libimobiledevice,
// libusbmuxd and libplist. Every call is safe from any thread; calls on one device are
// serialised. A device is reached by its UDID through the usbmuxd daemon (or whatever
// USBMUXD_SOCKET_ADDRESS names). Every library wait is bounded: a lockdown reply comes within
// 30 s, a value read or written within DeviceResponsiveness::kNoAnswer, or the call fails with
// kAMDTimeoutError and the device is asked a quick question; one that does not answer it counts
// as no longer answering until it answers again. A lockdown connection cut for want of an
// answer is dropped: the next call connects afresh and starts the session again.
#include "AMDResult.h"
#include "AMDStatus.h"
#include "AMDeviceNotification.h"
#include "AMDeviceRef.h"
#include "AMServiceRef.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

// Subscribes to device notifications. The callback is called on the thread of `context`
// (the application object, i.e. the main thread, by default), with the event copied into
// a value; it is not called once the subscription is destroyed or `context` is gone.
// Devices already attached are reported as attached right after subscribing.
AMDResult AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, AMDeviceNotificationRef &subscription,
                                        QObject *context = nullptr);
// Ends a subscription (also done by destroying it). Empties `subscription`.
AMDResult AMDeviceNotificationUnsubscribe(AMDeviceNotificationRef &subscription);

// USB or Wi-Fi, as the device was attached.
[[nodiscard]] AMDInterfaceType AMDeviceGetInterfaceType(const AMDeviceRef &device);

// Whether usbmuxd lists the device: asked after a failed call to tell a device that went away
// (kAMDDeviceGoneError) from one that refused or did not answer. Unknown when usbmuxd itself could
// not be asked (busy or restarting): that is no sign that the device went.
enum class AMDAttachment {
    Listed,
    NotListed,
    Unknown,
};
[[nodiscard]] AMDAttachment AMDeviceAttachment(const AMDeviceRef &device);
// True while usbmuxd lists the device (AMDeviceAttachment says Listed).
[[nodiscard]] bool AMDeviceIsAttached(const AMDeviceRef &device);
// False only when usbmuxd answered that it no longer lists the device.
[[nodiscard]] bool AMDeviceMayBeAttached(const AMDeviceRef &device);

// The device's limits, fixed when it was attached (see DeviceResponsiveness::limitsForNewDevices).
[[nodiscard]] DeviceResponsiveness::Limits AMDeviceLimits(const AMDeviceRef &device);

// True while the device counts as silent: it left calls unanswered and did not answer a quick
// question since (see DeviceResponsiveness). Every call on it fails at once; it is asked again
// every few seconds (by a later call, or by itself while none comes); when it answers it is used
// again.
[[nodiscard]] bool AMDeviceHasStoppedAnswering(const AMDeviceRef &device);
// Calls `callback` each time the device comes to count as silent, on the thread of the call that
// found it (at once when it already does). Replaces the callback set before.
void AMDeviceWhenStopsAnswering(const AMDeviceRef &device, std::function<void()> callback);
// Calls `callback` each time a device counted silent answers again, on the thread of the call
// that found it. Replaces the callback set before.
void AMDeviceWhenAnswersAgain(const AMDeviceRef &device, std::function<void()> callback);
// The device went: counted silent, it is no longer asked again while no call comes (a device
// counted silent is asked every few seconds by itself, so that one that answers again is told).
void AMDeviceStopAskingAgain(const AMDeviceRef &device);

// Ends the quick questions still out and the waits to ask a silent device again (application
// quit): the questions' connections are shut, and their threads are waited for, at most `wait`
// (one stuck in a connect through usbmuxd may stay longer).
void AMDeviceEndQuestions(std::chrono::milliseconds wait = DeviceResponsiveness::kQuestionLimit);

// The device's UDID.
[[nodiscard]] QString AMDeviceCopyDeviceIdentifier(const AMDeviceRef &device);

// Opens a connection to the device's lockdown service. A second connect on a connected
// handle succeeds and changes nothing.
AMDResult AMDeviceConnect(const AMDeviceRef &device);
// Closes the session (if any) and the connection. Succeeds when nothing was open.
AMDResult AMDeviceDisconnect(const AMDeviceRef &device);

// This host's pair record for the device, as usbmuxd tells it: there, not there, or usbmuxd did
// not answer (busy, restarting). No answer is no "not there": pairing afresh would replace a
// pairing the device trusts.
enum class AMDPairRecord {
    There,
    NotThere,
    NoAnswer,
};
[[nodiscard]] AMDPairRecord AMDevicePairRecord(const AMDeviceRef &device);
// True when this host holds a pair record for the device (AMDevicePairRecord says There).
[[nodiscard]] bool AMDeviceIsPaired(const AMDeviceRef &device);
// Pairs with the device (needs a connection). kAMDPasswordProtectedError: the device is
// locked; kAMDTrustPendingError: the trust question is showing on the device;
// kAMDUserDeniedPairingError: the user answered "Don't Trust".
AMDResult AMDevicePair(const AMDeviceRef &device);
// Checks the pairing with the device (needs a connection). kAMDTrustPendingError when the
// device no longer accepts this host's pairing.
AMDResult AMDeviceValidatePairing(const AMDeviceRef &device);

// Starts and stops a lockdown session on the connection.
AMDResult AMDeviceStartSession(const AMDeviceRef &device);
AMDResult AMDeviceStopSession(const AMDeviceRef &device);

// Reads a lockdown value (needs a connection; most keys need a session). An empty domain
// is the global domain; an empty key gives the whole domain as a QVariantMap. Nothing when
// the device does not give the value; `result`, when given, receives the status. The value
// is the device's: callers must not assume its type, length or content. The device answers
// within `limit`, the device's limit for a call that should answer at once unless given (a value
// it calculates may be given longer).
[[nodiscard]] std::optional<QVariant> AMDeviceCopyValue(const AMDeviceRef &device, const QString &domain,
                                                        const QString &key, AMDResult *result = nullptr,
                                                        std::optional<std::chrono::seconds> limit = std::nullopt);
// Writes a lockdown value (needs a session).
AMDResult AMDeviceSetValue(const AMDeviceRef &device, const QString &domain, const QString &key,
                           const QVariant &value);

// Starts a named service (needs a session). On failure the ref is empty and carries the
// status; kAMDPasswordProtectedError when the device is locked.
AMServiceRef AMDeviceStartService(const AMDeviceRef &device, const QString &serviceName);
// The same for services that need the escrow bag ({"UnlockEscrowBag": true} in `options`).
AMServiceRef AMDeviceSecureStartService(const AMDeviceRef &device, const QString &serviceName,
                                        const QVariantMap &options = {});
