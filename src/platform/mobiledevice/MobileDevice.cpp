#include "MobileDevice.h"

#include "AMDErrorMapping.h"
#include "CallWatchdog.h"
#include "LibraryClientSocket.h"
#include "MobileDeviceLog.h"
#include "PropertyList.h"

#include <usbmuxd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include <sys/socket.h>


namespace {
const char kLockdownLabel[] = "CorvoPhoto";

// The quick question a device that left one call unanswered is asked: lockdownd's type, on a
// fresh connection, within DeviceResponsiveness::kQuestionLimit. A working phone answers it in
// milliseconds, however busy its other services are. Without a proven socket it cannot be
// bounded and is not asked.
bool answersQuickQuestion(const QString &udid)
{
    idevice_t raw = nullptr;
    if (idevice_new_with_options(&raw, udid.toUtf8().constData(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS || !raw)
        return false;
    const IdeviceShared handle = makeIdeviceShared(raw);
    lockdownd_client_t client = nullptr;
    if (lockdownd_client_new(handle.get(), &client, kLockdownLabel) != LOCKDOWN_E_SUCCESS || !client)
        return false;
    LockdowndClientPtr lockdown(client);
    const int socket = lockdownClientSocket(client, handle.get());
    if (socket < 0)
        return false;
    bool answered = false;
    (void)CallWatchdog::run(socket, DeviceResponsiveness::kQuestionLimit, [&] {
        char *type = nullptr;
        answered = lockdownd_query_type(client, &type) == LOCKDOWN_E_SUCCESS;
        CStringPtr owned(type);
        return answered;
    });
    // The library says goodbye when the client is freed and waits for the answer: no wait here.
    ::shutdown(socket, SHUT_RDWR);
    return answered;
}
}

// ---------------------------------------------------------------------------------------
// Results

QString AMDResult::errorText() const
{
    if (ok())
        return {};
    return QStringLiteral("%1 failed: %2").arg(call, QString::number(status, 16));
}

AMDResult AMDResult::success(const QString &call, const QString &udid)
{
    return AMDResult{kAMDSuccess, 0, call, udid};
}

AMDResult AMDResult::failure(AMDStatus status, const QString &call, const QString &udid, int libraryCode)
{
    return AMDResult{status, libraryCode, call, udid};
}

// ---------------------------------------------------------------------------------------
// Device handle

struct AMDeviceRef::State {
    QString udid;
    AMDInterfaceType interfaceType = AMDInterfaceType::Unknown;

    std::mutex mutex;              // serialises every call on the handles below
    IdeviceShared device;          // while connected
    LockdowndClientPtr lockdown;   // while connected
    int lockdownSocket = -1;       // under `lockdown`, when known
    CStringPtr sessionId;          // while in session
    // Shared with every service started on the device; a device attached again gets a new state.
    DeviceResponsivenessPtr responsiveness;
};

AMDeviceRef::AMDeviceRef(const QString &udid, AMDInterfaceType interfaceType)
    : m_state(std::make_shared<State>())
{
    m_state->udid = udid;
    m_state->interfaceType = interfaceType;
    m_state->responsiveness = std::make_shared<DeviceResponsiveness>([udid] { return answersQuickQuestion(udid); });
}

QString AMDeviceRef::udid() const
{
    return m_state ? m_state->udid : QString();
}

AMDInterfaceType AMDeviceRef::interfaceType() const
{
    return m_state ? m_state->interfaceType : AMDInterfaceType::Unknown;
}

// ---------------------------------------------------------------------------------------
// Notifications

struct AMDeviceNotification::Private {
    struct Shared {
        std::atomic<bool> active{true};
        AMDeviceNotificationCallback callback;
    };
    std::shared_ptr<Shared> shared;
    QObject *context = nullptr;
    usbmuxd_subscription_context_t subscription = nullptr;

    // Runs on libusbmuxd's thread: copy the event into a value, post it, return.
    static void onEvent(const usbmuxd_event_t *event, void *userData)
    {
        auto *self = static_cast<Private *>(userData);
        if (!event || !self)
            return;
        const std::optional<AMDeviceNotificationMessage> message =
            AMDErrorMapping::messageFromUsbmuxdEvent(event->event);
        if (!message)
            return;
        const QString udid = QString::fromUtf8(event->device.udid, qstrnlen(event->device.udid, sizeof event->device.udid));
        const AMDeviceNotificationInfo info{
            AMDeviceRef(udid, AMDErrorMapping::interfaceTypeFromConnectionType(event->device.conn_type)), *message};
        std::shared_ptr<Shared> shared = self->shared;
        QMetaObject::invokeMethod(
            self->context,
            [shared, info] {
                if (shared->active.load())
                    shared->callback(info);
            },
            Qt::QueuedConnection);
    }
};

AMDeviceNotification::AMDeviceNotification(std::unique_ptr<Private> d)
    : m_d(std::move(d))
{
}

AMDeviceNotification::~AMDeviceNotification()
{
    m_d->shared->active.store(false);
    if (m_d->subscription) {
        // Returns once no callback runs any more.
        const int rc = usbmuxd_events_unsubscribe(m_d->subscription);
        if (rc != 0)
            qCWarning(lcMobileDevice) << "usbmuxd_events_unsubscribe failed:" << rc;
    }
}

AMDResult AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, AMDeviceNotificationRef &subscription,
                                        QObject *context)
{
    const QString call = QStringLiteral("AMDeviceNotificationSubscribe");
    if (!context)
        context = QCoreApplication::instance();
    if (!callback || !context)
        return AMDResult::failure(kAMDInvalidArgumentError, call);

    auto d = std::make_unique<AMDeviceNotification::Private>();
    d->shared = std::make_shared<AMDeviceNotification::Private::Shared>();
    d->shared->callback = std::move(callback);
    d->context = context;
    usbmuxd_subscription_context_t ctx = nullptr;
    const int rc = usbmuxd_events_subscribe(&ctx, &AMDeviceNotification::Private::onEvent, d.get());
    d->subscription = ctx;
    if (rc != 0) {
        qCWarning(lcMobileDevice) << "usbmuxd_events_subscribe failed:" << rc;
        d->subscription = nullptr;
        d->shared->active.store(false);
        return AMDResult::failure(kAMDUndefinedError, call, {}, rc);
    }
    subscription = std::make_unique<AMDeviceNotification>(std::move(d));
    return AMDResult::success(call);
}

AMDResult AMDeviceNotificationUnsubscribe(AMDeviceNotificationRef &subscription)
{
    const QString call = QStringLiteral("AMDeviceNotificationUnsubscribe");
    if (!subscription)
        return AMDResult::failure(kAMDInvalidArgumentError, call);
    subscription.reset();
    return AMDResult::success(call);
}

// ---------------------------------------------------------------------------------------
// Device calls

namespace {

AMDResult lockdownResult(lockdownd_error_t error, const QString &call, const QString &udid)
{
    if (error == LOCKDOWN_E_SUCCESS)
        return AMDResult::success(call, udid);
    const AMDResult result = AMDResult::failure(AMDErrorMapping::statusFromLockdownError(error), call, udid, error);
    qCInfo(lcMobileDevice).noquote() << result.errorText() << "udid" << udid << "lockdown error" << int(error);
    return result;
}

// The caller holds the state's lock.
void closeSessionLocked(AMDeviceRef::State &s)
{
    if (s.lockdown && s.sessionId) {
        const lockdownd_error_t err = lockdownd_stop_session(s.lockdown.get(), s.sessionId.get());
        if (err != LOCKDOWN_E_SUCCESS)
            qCInfo(lcMobileDevice) << "lockdownd_stop_session failed:" << int(err) << s.udid;
    }
    s.sessionId.reset();
}

// The HostID of this host's pair record for the device, if there is one.
std::optional<QByteArray> pairRecordHostId(const QString &udid)
{
    char *data = nullptr;
    uint32_t size = 0;
    const int rc = usbmuxd_read_pair_record(udid.toUtf8().constData(), &data, &size);
    CStringPtr owned(data);
    if (rc != 0 || !owned || size == 0)
        return std::nullopt;
    plist_t node = nullptr;
    plist_from_memory(owned.get(), size, &node);
    PlistPtr record(node);
    if (!record || plist_get_node_type(record.get()) != PLIST_DICT)
        return std::nullopt;
    const QVariant hostId = PropertyList::fromPlist(plist_dict_get_item(record.get(), "HostID"));
    if (hostId.typeId() != QMetaType::QString || hostId.toString().isEmpty())
        return std::nullopt;
    return hostId.toString().toUtf8();
}

// Major version of the device's system, 0 when unknown. Needs a connection.
int productMajorVersionLocked(AMDeviceRef::State &s)
{
    plist_t node = nullptr;
    const lockdownd_error_t err = lockdownd_get_value(s.lockdown.get(), nullptr, "ProductVersion", &node);
    PlistPtr owned(node);
    if (err != LOCKDOWN_E_SUCCESS)
        return 0;
    const QString version = PropertyList::fromPlist(owned.get()).toString();
    return version.section(QLatin1Char('.'), 0, 0).toInt();
}

// Runs a lockdown exchange on a device that may have stopped answering: at once a timeout
// when it no longer answers; an exchange that failed after waiting DeviceResponsiveness::kNoAnswer
// went unanswered (the device is then asked a quick question, see there). With the connection's
// socket, an exchange that should answer at once is ended after that wait as well (instead of the
// library's 30 s).
template <typename Exchange>
AMDResult answered(AMDeviceRef::State &s, const QString &call, Exchange exchange, int quickSocket = -1,
                   std::chrono::seconds limit = DeviceResponsiveness::kNoAnswer)
{
    const AMDResult timedOut = AMDResult::failure(kAMDTimeoutError, call, s.udid);
    if (s.responsiveness->isUnresponsive())
        return timedOut;
    // Only a failure that says nothing came back counts: a refusal is an answer, however long a
    // busy host took to see it.
    const auto noAnswer = [](const AMDResult &r) {
        return r.status == kAMDTimeoutError || r.status == kAMDDeviceGoneError || r.status == kAMDSslError
            || r.status == kAMDProtocolError || r.status == kAMDUndefinedError;
    };
    const auto started = std::chrono::steady_clock::now();
    AMDResult result;
    const CallWatchdog::Outcome watched = CallWatchdog::run(quickSocket, limit, [&] {
        result = exchange();
        return result.ok() || !noAnswer(result);
    });
    if (!watched.cut && (result.ok() || !noAnswer(result))) {
        s.responsiveness->noteAnswered();
        return result;
    }
    if (!watched.cut && std::chrono::steady_clock::now() - started < DeviceResponsiveness::kNoAnswer)
        return result;
    qCWarning(lcMobileDevice).noquote() << "device" << s.udid << "did not answer (" << (watched.cut ? call : result.errorText()) << ")";
    (void)s.responsiveness->noteUnanswered(started);
    return timedOut;
}

// How long a lockdown exchange may wait for the device.
enum class Exchange {
    Quick,   // a request the device answers at once, TLS handshake included: watched
    Open,    // one that may wait on the device's user (pairing): the library's own limit
};

// Runs body(state) under the device's lock once it has a lockdown connection.
template <typename Body>
AMDResult withLockdown(const AMDeviceRef &device, const QString &call, Exchange exchange, Body body)
{
    AMDeviceRef::State *s = device.state();
    if (!s)
        return AMDResult::failure(kAMDInvalidArgumentError, call);
    std::lock_guard lock(s->mutex);
    if (!s->lockdown)
        return AMDResult::failure(kAMDNotConnectedError, call, s->udid);
    return answered(*s, call, [&] { return body(s); }, exchange == Exchange::Quick ? s->lockdownSocket : -1);
}

} // namespace

AMDInterfaceType AMDeviceGetInterfaceType(const AMDeviceRef &device)
{
    return device.interfaceType();
}

bool AMDeviceIsAttached(const AMDeviceRef &device)
{
    if (device.udid().isEmpty())
        return false;
    usbmuxd_device_info_t info{};
    // 1 when found, 0 when not, negative when usbmuxd cannot be asked.
    const int rc = usbmuxd_get_device(device.udid().toUtf8().constData(), &info, DEVICE_LOOKUP_USBMUX);
    return rc > 0;
}

bool AMDeviceHasStoppedAnswering(const AMDeviceRef &device)
{
    const AMDeviceRef::State *s = device.state();
    return s && s->responsiveness->isUnresponsive();
}

void AMDeviceWhenStopsAnswering(const AMDeviceRef &device, std::function<void()> callback)
{
    if (AMDeviceRef::State *s = device.state())
        s->responsiveness->whenSilent(std::move(callback));
}

QString AMDeviceCopyDeviceIdentifier(const AMDeviceRef &device)
{
    return device.udid();
}

AMDResult AMDeviceConnect(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDeviceConnect");
    AMDeviceRef::State *s = device.state();
    if (!s || s->udid.isEmpty())
        return AMDResult::failure(kAMDInvalidArgumentError, call);
    std::lock_guard lock(s->mutex);
    if (s->lockdown)
        return AMDResult::success(call, s->udid);
    if (s->responsiveness->isUnresponsive())
        return AMDResult::failure(kAMDTimeoutError, call, s->udid);

    idevice_t raw = nullptr;
    const idevice_error_t derr = idevice_new_with_options(&raw, s->udid.toUtf8().constData(), IDEVICE_LOOKUP_USBMUX);
    IdeviceShared handle = raw ? makeIdeviceShared(raw) : IdeviceShared();
    if (derr != IDEVICE_E_SUCCESS || !handle) {
        qCInfo(lcMobileDevice) << "idevice_new_with_options failed:" << int(derr) << s->udid;
        return AMDResult::failure(AMDErrorMapping::statusFromIdeviceError(derr), call, s->udid, derr);
    }
    lockdownd_client_t client = nullptr;
    const lockdownd_error_t lerr = lockdownd_client_new(handle.get(), &client, kLockdownLabel);
    LockdowndClientPtr lockdown(client);
    if (lerr != LOCKDOWN_E_SUCCESS || !lockdown)
        return lockdownResult(lerr != LOCKDOWN_E_SUCCESS ? lerr : LOCKDOWN_E_UNKNOWN_ERROR, call, s->udid);
    s->device = std::move(handle);
    s->lockdown = std::move(lockdown);
    s->lockdownSocket = lockdownClientSocket(s->lockdown.get(), s->device.get());
    return AMDResult::success(call, s->udid);
}

AMDResult AMDeviceDisconnect(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDeviceDisconnect");
    AMDeviceRef::State *s = device.state();
    if (!s)
        return AMDResult::failure(kAMDInvalidArgumentError, call);
    std::lock_guard lock(s->mutex);
    closeSessionLocked(*s);
    s->lockdown.reset();   // says goodbye to lockdownd
    s->lockdownSocket = -1;
    s->device.reset();     // started services keep their own reference
    return AMDResult::success(call, s->udid);
}

bool AMDeviceIsPaired(const AMDeviceRef &device)
{
    return !device.udid().isEmpty() && pairRecordHostId(device.udid()).has_value();
}

AMDResult AMDevicePair(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDevicePair");
    return withLockdown(device, call, Exchange::Open, [&call](AMDeviceRef::State *s) -> AMDResult {
        // Makes a pair record from the device's public key and saves it through usbmuxd.
        return lockdownResult(lockdownd_pair(s->lockdown.get(), nullptr), call, s->udid);
    });
}

AMDResult AMDeviceValidatePairing(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDeviceValidatePairing");
    return withLockdown(device, call, Exchange::Quick, [&call](AMDeviceRef::State *s) -> AMDResult {
        if (!pairRecordHostId(s->udid))
            return AMDResult::failure(kAMDNotPairedError, call, s->udid);
        // From iOS 7 on the device no longer expects a ValidatePair request; a pairing it has
        // forgotten shows at the session start instead (kAMDTrustPendingError there).
        const int major = productMajorVersionLocked(*s);
        if (major >= 7)
            return AMDResult::success(call, s->udid);
        return lockdownResult(lockdownd_validate_pair(s->lockdown.get(), nullptr), call, s->udid);
    });
}

AMDResult AMDeviceStartSession(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDeviceStartSession");
    return withLockdown(device, call, Exchange::Quick, [&call](AMDeviceRef::State *s) -> AMDResult {
        if (s->sessionId)
            return AMDResult::success(call, s->udid);
        const std::optional<QByteArray> hostId = pairRecordHostId(s->udid);
        if (!hostId)
            return AMDResult::failure(kAMDNotPairedError, call, s->udid);
        char *session = nullptr;
        int sslEnabled = 0;
        lockdownd_error_t err = LOCKDOWN_E_UNKNOWN_ERROR;
        {
            // The session's TLS handshake waits for each of the device's records (see there).
            const BlockingSocketScope blocking(s->lockdownSocket);
            err = lockdownd_start_session(s->lockdown.get(), hostId->constData(), &session, &sslEnabled);
        }
        CStringPtr sessionId(session);
        if (err == LOCKDOWN_E_INVALID_HOST_ID) {
            // The device no longer knows this host: drop the stale record so that the next
            // connect pairs afresh (and the device asks its user to trust this host).
            const int rc = usbmuxd_delete_pair_record(s->udid.toUtf8().constData());
            qCInfo(lcMobileDevice) << "pair record of" << s->udid << "rejected by the device; deleted:" << rc;
        }
        if (err != LOCKDOWN_E_SUCCESS)
            return lockdownResult(err, call, s->udid);
        // The library does not always hand out a session id; keep a marker then.
        s->sessionId = sessionId ? std::move(sessionId) : CStringPtr(strdup(""));
        return AMDResult::success(call, s->udid);
    });
}

AMDResult AMDeviceStopSession(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDeviceStopSession");
    return withLockdown(device, call, Exchange::Quick, [&call](AMDeviceRef::State *s) -> AMDResult {
        if (!s->sessionId)
            return AMDResult::failure(kAMDSessionInactiveError, call, s->udid);
        const lockdownd_error_t err = lockdownd_stop_session(s->lockdown.get(), s->sessionId.get());
        s->sessionId.reset();
        return lockdownResult(err, call, s->udid);
    });
}

std::optional<QVariant> AMDeviceCopyValue(const AMDeviceRef &device, const QString &domain, const QString &key,
                                          AMDResult *result, std::chrono::seconds limit)
{
    const QString call = QStringLiteral("AMDeviceCopyValue");
    AMDeviceRef::State *s = device.state();
    AMDResult outcome;
    std::optional<QVariant> value;
    if (!s) {
        outcome = AMDResult::failure(kAMDInvalidArgumentError, call);
    } else {
        std::lock_guard lock(s->mutex);
        if (!s->lockdown) {
            outcome = AMDResult::failure(kAMDNotConnectedError, call, s->udid);
        } else {
            outcome = answered(*s, call, [&] {
                const QByteArray domainUtf8 = domain.toUtf8();
                const QByteArray keyUtf8 = key.toUtf8();
                plist_t node = nullptr;
                const lockdownd_error_t err =
                    lockdownd_get_value(s->lockdown.get(), domain.isEmpty() ? nullptr : domainUtf8.constData(),
                                        key.isEmpty() ? nullptr : keyUtf8.constData(), &node);
                PlistPtr owned(node);
                if (err == LOCKDOWN_E_SUCCESS && owned) {
                    QVariant converted = PropertyList::fromPlist(owned.get());
                    if (converted.isValid())
                        value = std::move(converted);
                }
                if (value)
                    return AMDResult::success(call, s->udid);
                if (err != LOCKDOWN_E_SUCCESS)
                    return AMDResult::failure(AMDErrorMapping::statusFromLockdownError(err), call, s->udid, err);
                return AMDResult::failure(kAMDMissingValueError, call, s->udid);
            }, s->lockdownSocket, limit);
        }
    }
    if (result)
        *result = outcome;
    return value;
}

AMDResult AMDeviceSetValue(const AMDeviceRef &device, const QString &domain, const QString &key, const QVariant &value)
{
    const QString call = QStringLiteral("AMDeviceSetValue");
    AMDeviceRef::State *s = device.state();
    if (!s)
        return AMDResult::failure(kAMDInvalidArgumentError, call);
    PlistPtr node = PropertyList::toPlist(value);
    if (!node)
        return AMDResult::failure(kAMDInvalidArgumentError, call, s->udid);
    std::lock_guard lock(s->mutex);
    if (!s->lockdown)
        return AMDResult::failure(kAMDNotConnectedError, call, s->udid);
    const QByteArray domainUtf8 = domain.toUtf8();
    const QByteArray keyUtf8 = key.toUtf8();
    return answered(*s, call, [&] {
        // The library takes the value node over.
        const lockdownd_error_t err =
            lockdownd_set_value(s->lockdown.get(), domain.isEmpty() ? nullptr : domainUtf8.constData(),
                                key.isEmpty() ? nullptr : keyUtf8.constData(), static_cast<plist_t>(node.release()));
        return lockdownResult(err, call, s->udid);
    }, s->lockdownSocket);
}

namespace {

AMServiceRef startService(const AMDeviceRef &device, const QString &serviceName, bool withEscrowBag,
                          const QString &call)
{
    AMDeviceRef::State *s = device.state();
    if (!s || serviceName.isEmpty())
        return AMServiceRef(AMDResult::failure(kAMDInvalidArgumentError, call, device.udid()));
    std::lock_guard lock(s->mutex);
    if (!s->lockdown)
        return AMServiceRef(AMDResult::failure(kAMDNotConnectedError, call, s->udid));
    const QByteArray name = serviceName.toUtf8();
    LockdownServiceDescriptorPtr descriptor;
    AMDResult result = answered(*s, call, [&] {
        lockdownd_service_descriptor_t raw = nullptr;
        const lockdownd_error_t err =
            withEscrowBag ? lockdownd_start_service_with_escrow_bag(s->lockdown.get(), name.constData(), &raw)
                          : lockdownd_start_service(s->lockdown.get(), name.constData(), &raw);
        descriptor.reset(raw);
        if (err != LOCKDOWN_E_SUCCESS || !descriptor)
            return lockdownResult(err != LOCKDOWN_E_SUCCESS ? err : LOCKDOWN_E_UNKNOWN_ERROR, call, s->udid);
        return AMDResult::success(call, s->udid);
    }, s->lockdownSocket);
    if (!result.ok()) {
        qCInfo(lcMobileDevice) << "service" << serviceName << "not started";
        return AMServiceRef(std::move(result));
    }
    return AMServiceRef(serviceName, s->device, std::move(descriptor), std::move(result), s->responsiveness);
}

} // namespace

AMServiceRef AMDeviceStartService(const AMDeviceRef &device, const QString &serviceName)
{
    return startService(device, serviceName, false, QStringLiteral("AMDeviceStartService"));
}

AMServiceRef AMDeviceSecureStartService(const AMDeviceRef &device, const QString &serviceName,
                                        const QVariantMap &options)
{
    const bool escrow = options.value(QStringLiteral("UnlockEscrowBag")).toBool();
    return startService(device, serviceName, escrow, QStringLiteral("AMDeviceSecureStartService"));
}
