#include "MobileDevice.h"

#include "AMDErrorMapping.h"
#include "CallWatchdog.h"
#include "LibraryClientSocket.h"
#include "MobileDeviceLog.h"
#include "PropertyList.h"

#include <usbmuxd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>


namespace {
const char kLockdownLabel[] = "CorvoPhoto";

// lockdownd's port on the device.
constexpr uint16_t kLockdownPort = 62078;

// One lockdown request, framed as lockdownd frames its property lists (a 32-bit big-endian
// length, then the list), sent without waiting.
bool sendLockdownRequest(idevice_connection_t connection, const char *request)
{
    PlistPtr dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "Label", plist_new_string(kLockdownLabel));
    plist_dict_set_item(dict.get(), "Request", plist_new_string(request));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict.get(), &xml, &length);
    CStringPtr owned(xml);
    if (!owned || length == 0)
        return false;
    QByteArray frame(4, '\0');
    frame[0] = char(length >> 24);
    frame[1] = char(length >> 16);
    frame[2] = char(length >> 8);
    frame[3] = char(length);
    frame.append(owned.get(), length);
    uint32_t sent = 0;
    return idevice_connection_send(connection, frame.constData(), uint32_t(frame.size()), &sent) == IDEVICE_E_SUCCESS
        && sent == uint32_t(frame.size());
}

// Reads exactly `length` bytes before `deadline`.
bool receiveBefore(idevice_connection_t connection, char *data, uint32_t length,
                   std::chrono::steady_clock::time_point deadline)
{
    uint32_t have = 0;
    while (have < length) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        uint32_t got = 0;
        const idevice_error_t err =
            idevice_connection_receive_timeout(connection, data + have, length - have, &got, unsigned(left.count()));
        if (err != IDEVICE_E_SUCCESS && err != IDEVICE_E_TIMEOUT)
            return false;
        have += got;
    }
    return true;
}

// What one quick question shares between the caller, which waits kQuestionLimit at most, and
// the thread that asks it, which may stay in a connect through usbmuxd after the caller gave up.
struct QuickQuestion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool answered = false;
    bool abandoned = false;
    int socket = -1;   // the question's own connection while it waits for the answer

    // Asks lockdownd its type on a fresh connection; the reply is read before `deadline`.
    bool ask(const QString &udid, std::chrono::steady_clock::time_point deadline)
    {
        idevice_t raw = nullptr;
        if (idevice_new_with_options(&raw, udid.toUtf8().constData(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS || !raw)
            return false;
        const IdeviceShared handle = makeIdeviceShared(raw);
        idevice_connection_t connection = nullptr;
        if (idevice_connect(handle.get(), kLockdownPort, &connection) != IDEVICE_E_SUCCESS || !connection)
            return false;
        const std::unique_ptr<idevice_connection_private, void (*)(idevice_connection_t)> closed(
            connection, [](idevice_connection_t c) { idevice_disconnect(c); });
        int fd = -1;
        if (idevice_connection_get_fd(connection, &fd) != IDEVICE_E_SUCCESS)
            fd = -1;
        {
            const std::lock_guard lock(mutex);
            if (abandoned)
                return false;
            socket = fd;
        }
        bool answered = false;
        char header[4];
        if (sendLockdownRequest(connection, "QueryType") && receiveBefore(connection, header, 4, deadline)) {
            const uint32_t length = (uint32_t(uchar(header[0])) << 24) | (uint32_t(uchar(header[1])) << 16)
                                    | (uint32_t(uchar(header[2])) << 8) | uint32_t(uchar(header[3]));
            // Any whole reply is an answer; a list of a reasonable size is all this reads.
            QByteArray body(int(std::min<uint32_t>(length, 64 * 1024)), '\0');
            answered = length > 0 && length <= 64 * 1024
                       && receiveBefore(connection, body.data(), uint32_t(body.size()), deadline);
        }
        // Not to be shut down once the connection goes.
        const std::lock_guard lock(mutex);
        socket = -1;
        return answered;
    }
};

// The questions whose threads still run, so that none is left running at quit, and the waits
// before a silent device is asked again, which quit ends.
struct QuestionThreads
{
    std::mutex mutex;
    std::condition_variable ended;
    std::condition_variable quit;   // wakes the waits to ask again
    std::vector<std::weak_ptr<QuickQuestion>> running;
    int count = 0;
    quint64 quits = 0;   // how often quit ended the questions

    static QuestionThreads &instance()
    {
        // Lives until the process ends: a thread may end after every other static went.
        static QuestionThreads *const threads = new QuestionThreads;
        return *threads;
    }
};

// One device's question: at most one is out at a time, however long its thread stays in a
// connect through usbmuxd.
struct QuestionSlot
{
    std::mutex mutex;
    std::shared_ptr<QuickQuestion> out;
};

// Runs `task` on a thread of its own once `after` passed, unless the application quits first:
// how a device counted silent is asked again while no call comes (DeviceResponsiveness).
void askAgainLater(std::chrono::steady_clock::duration after, std::function<void()> task)
{
    QuestionThreads &threads = QuestionThreads::instance();
    quint64 quits = 0;
    {
        const std::lock_guard lock(threads.mutex);
        ++threads.count;
        quits = threads.quits;
    }
    std::thread([after, quits, task = std::move(task)] {
        QuestionThreads &threads = QuestionThreads::instance();
        bool quit = false;
        {
            std::unique_lock lock(threads.mutex);
            quit = threads.quit.wait_for(lock, after, [&] { return threads.quits != quits; });
        }
        if (!quit)
            task();
        const std::lock_guard lock(threads.mutex);
        --threads.count;
        threads.ended.notify_all();
    }).detach();
}

// The quick question a device that left a call unanswered is asked: lockdownd's type, on a
// fresh connection. A working phone answers it in milliseconds, however busy its other services
// are. The whole question, connect included, is bounded by `limit` (the device's question limit):
// it is asked on a thread of its own; past the limit the caller stops waiting and shuts the
// question's connection down, which ends the thread's wait as well. While the thread of an
// earlier question still runs (stuck in a connect through usbmuxd), no other is started: the
// device did not answer.
bool answersQuickQuestion(const QString &udid, QuestionSlot &slot, std::chrono::steady_clock::duration limit)
{
    const auto question = std::make_shared<QuickQuestion>();
    {
        const std::lock_guard slotLock(slot.mutex);
        if (slot.out) {
            const std::lock_guard lock(slot.out->mutex);
            if (!slot.out->finished) {
                qCInfo(lcMobileDevice) << "the last quick question to" << udid << "is still out: no answer";
                return false;
            }
        }
        slot.out = question;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QuestionThreads &threads = QuestionThreads::instance();
    {
        const std::lock_guard lock(threads.mutex);
        ++threads.count;
        std::erase_if(threads.running, [](const std::weak_ptr<QuickQuestion> &q) { return q.expired(); });
        threads.running.push_back(question);
    }
    std::thread([question, udid, deadline] {
        const bool answered = question->ask(udid, deadline);
        {
            const std::lock_guard lock(question->mutex);
            question->answered = answered;
            question->finished = true;
            question->done.notify_all();
        }
        QuestionThreads &threads = QuestionThreads::instance();
        const std::lock_guard lock(threads.mutex);
        --threads.count;
        threads.ended.notify_all();
    }).detach();
    std::unique_lock lock(question->mutex);
    if (question->done.wait_until(lock, deadline, [&] { return question->finished; }))
        return question->answered;
    question->abandoned = true;
    if (question->socket >= 0)
        ::shutdown(question->socket, SHUT_RDWR);
    return false;
}
}

void AMDeviceEndQuestions(std::chrono::milliseconds wait)
{
    QuestionThreads &threads = QuestionThreads::instance();
    std::unique_lock lock(threads.mutex);
    ++threads.quits;
    threads.quit.notify_all();
    for (const std::weak_ptr<QuickQuestion> &weak : threads.running) {
        if (const std::shared_ptr<QuickQuestion> question = weak.lock()) {
            const std::lock_guard questionLock(question->mutex);
            question->abandoned = true;
            if (question->socket >= 0)
                ::shutdown(question->socket, SHUT_RDWR);
        }
    }
    threads.running.clear();
    if (!threads.ended.wait_for(lock, wait, [&] { return threads.count == 0; }))
        qCWarning(lcMobileDevice) << threads.count << "quick questions still wait on usbmuxd at quit";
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
    // An exchange on `lockdown` went unanswered or its connection broke: the next exchange
    // connects afresh (and starts the session again when one was open) first.
    bool lockdownCut = false;
    CStringPtr sessionId;          // while in session
    // Shared with every service started on the device; a device attached again gets a new state.
    DeviceResponsivenessPtr responsiveness;
};

AMDeviceRef::AMDeviceRef(const QString &udid, AMDInterfaceType interfaceType)
    : m_state(std::make_shared<State>())
{
    m_state->udid = udid;
    m_state->interfaceType = interfaceType;
    const DeviceResponsiveness::Limits limits = DeviceResponsiveness::limitsForNewDevices();
    m_state->responsiveness = std::make_shared<DeviceResponsiveness>(
        [udid, slot = std::make_shared<QuestionSlot>(), question = limits.question] {
            return answersQuickQuestion(udid, *slot, question);
        },
        DeviceResponsiveness::Now(), limits);
    m_state->responsiveness->askAgainWhileSilent(&askAgainLater);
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
    // A cut connection takes no more requests.
    if (s.lockdown && s.sessionId && !s.lockdownCut) {
        const lockdownd_error_t err = lockdownd_stop_session(s.lockdown.get(), s.sessionId.get());
        if (err != LOCKDOWN_E_SUCCESS)
            qCInfo(lcMobileDevice) << "lockdownd_stop_session failed:" << int(err) << s.udid;
    }
    s.sessionId.reset();
}

// This host's pair record for the device as usbmuxd tells it, with its HostID when there.
struct PairRecordRead {
    AMDPairRecord state = AMDPairRecord::NoAnswer;
    QByteArray hostId;
};

PairRecordRead readPairRecord(const QString &udid)
{
    char *data = nullptr;
    uint32_t size = 0;
    // 0 with the record; -ENOENT when usbmuxd has none for the device (usbmuxd answers ENOENT, and
    // libusbmuxd hands its answer on negated); any other failure, or 0 without a record (the
    // connection to usbmuxd ended before its answer), is usbmuxd not answering.
    const int rc = usbmuxd_read_pair_record(udid.toUtf8().constData(), &data, &size);
    CStringPtr owned(data);
    if (rc == -ENOENT)
        return {AMDPairRecord::NotThere, {}};
    if (rc != 0 || !owned || size == 0) {
        qCInfo(lcMobileDevice) << "usbmuxd did not give the pair record of" << udid << "(" << rc << ")";
        return {AMDPairRecord::NoAnswer, {}};
    }
    plist_t node = nullptr;
    plist_from_memory(owned.get(), size, &node);
    PlistPtr record(node);
    // A record that cannot be used is none: pairing afresh replaces it.
    if (!record || plist_get_node_type(record.get()) != PLIST_DICT)
        return {AMDPairRecord::NotThere, {}};
    const QVariant hostId = PropertyList::fromPlist(plist_dict_get_item(record.get(), "HostID"));
    if (hostId.typeId() != QMetaType::QString || hostId.toString().isEmpty())
        return {AMDPairRecord::NotThere, {}};
    return {AMDPairRecord::There, hostId.toString().toUtf8()};
}

// The HostID of this host's pair record for the device; a failure otherwise: kAMDNotPairedError
// when there is none, kAMDTimeoutError when usbmuxd did not answer (asked again, never paired
// afresh).
std::optional<QByteArray> pairRecordHostId(const QString &udid, const QString &call, AMDResult *failure)
{
    PairRecordRead read = readPairRecord(udid);
    if (read.state == AMDPairRecord::There)
        return std::move(read.hostId);
    *failure = AMDResult::failure(read.state == AMDPairRecord::NotThere ? kAMDNotPairedError : kAMDTimeoutError, call, udid);
    return std::nullopt;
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

// Only a failure that says nothing came back counts: a refusal is an answer, however long a
// busy host took to see it.
bool saysNoAnswer(const AMDResult &r)
{
    return r.status == kAMDTimeoutError || r.status == kAMDDeviceGoneError || r.status == kAMDSslError
        || r.status == kAMDProtocolError || r.status == kAMDUndefinedError;
}

// An exchange's result, and when the exchange started if it went unanswered: the device is
// noted (and may be asked its quick question) once the caller let go of the device's lock.
struct Judged {
    AMDResult result;
    std::optional<std::chrono::steady_clock::time_point> unansweredSince;
};

// Runs a lockdown exchange. An exchange that failed after waiting the device's no-answer limit
// went unanswered. With the connection's socket, an exchange that should answer at once is ended
// after `limit` (that limit unless given) as well (instead of the library's 30 s). A connection that went unanswered or
// broke is marked cut. The caller holds the state's lock.
template <typename Exchange>
Judged answered(AMDeviceRef::State &s, const QString &call, Exchange exchange, int quickSocket,
                std::optional<std::chrono::seconds> limit = std::nullopt)
{
    const auto noAnswer = s.responsiveness->limits().noAnswer;
    const auto started = std::chrono::steady_clock::now();
    AMDResult result;
    const CallWatchdog::Outcome watched = CallWatchdog::run(quickSocket, limit ? *limit : noAnswer, [&] {
        result = exchange();
        return result.ok() || !saysNoAnswer(result);
    });
    if (watched.socketShut || (!result.ok() && saysNoAnswer(result)))
        s.lockdownCut = true;
    if (!watched.cut && (result.ok() || !saysNoAnswer(result))) {
        s.responsiveness->noteAnswered(DeviceResponsiveness::kLockdown);
        return {result, std::nullopt};
    }
    if (!watched.cut && std::chrono::steady_clock::now() - started < noAnswer)
        return {result, std::nullopt};
    qCWarning(lcMobileDevice).noquote() << "device" << s.udid << "did not answer (" << (watched.cut ? call : result.errorText()) << ")";
    return {AMDResult::failure(kAMDTimeoutError, call, s.udid), started};
}

// One lockdown connect, made on a thread of its own so that its caller waits a bounded time: the
// library's connect asks lockdownd its type and waits its own limit (30 s) for the answer.
struct LockdownConnect
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;   // the caller stopped waiting: what the connect made is dropped
    IdeviceShared device;
    LockdowndClientPtr lockdown;
    AMDResult result;

    void connect(const QString &udid, const QString &call)
    {
        IdeviceShared handle;
        LockdowndClientPtr client;
        AMDResult outcome = AMDResult::success(call, udid);
        idevice_t raw = nullptr;
        const idevice_error_t derr = idevice_new_with_options(&raw, udid.toUtf8().constData(), IDEVICE_LOOKUP_USBMUX);
        handle = raw ? makeIdeviceShared(raw) : IdeviceShared();
        if (derr != IDEVICE_E_SUCCESS || !handle) {
            qCInfo(lcMobileDevice) << "idevice_new_with_options failed:" << int(derr) << udid;
            outcome = AMDResult::failure(AMDErrorMapping::statusFromIdeviceError(derr), call, udid, derr);
        } else {
            lockdownd_client_t made = nullptr;
            const lockdownd_error_t lerr = lockdownd_client_new(handle.get(), &made, kLockdownLabel);
            client.reset(made);
            if (lerr != LOCKDOWN_E_SUCCESS || !client)
                outcome = lockdownResult(lerr != LOCKDOWN_E_SUCCESS ? lerr : LOCKDOWN_E_UNKNOWN_ERROR, call, udid);
        }
        std::unique_lock lock(mutex);
        finished = true;
        result = outcome;
        if (!abandoned && outcome.ok()) {
            device = std::move(handle);
            lockdown = std::move(client);
        }
        done.notify_all();
        lock.unlock();
        // Abandoned: the client says goodbye here, on this thread, not on its caller's.
    }
};

// Opens the lockdown connection, waiting for it the device's no-answer limit at most: a device
// that does not answer then fails with kAMDTimeoutError and `unansweredSince` set (the caller notes
// it once it let go of the state's lock). The caller holds the state's lock.
AMDResult connectLocked(AMDeviceRef::State &s, const QString &call,
                        std::optional<std::chrono::steady_clock::time_point> *unansweredSince = nullptr)
{
    const auto job = std::make_shared<LockdownConnect>();
    const auto started = std::chrono::steady_clock::now();
    std::thread([job, udid = s.udid, call] { job->connect(udid, call); }).detach();
    std::unique_lock lock(job->mutex);
    if (!job->done.wait_until(lock, started + s.responsiveness->limits().noAnswer, [&] { return job->finished; })) {
        job->abandoned = true;
        qCWarning(lcMobileDevice) << "device" << s.udid << "did not answer (" << call << "connect )";
        if (unansweredSince)
            *unansweredSince = started;
        return AMDResult::failure(kAMDTimeoutError, call, s.udid);
    }
    if (!job->result.ok())
        return job->result;
    s.device = std::move(job->device);
    s.lockdown = std::move(job->lockdown);
    s.lockdownSocket = lockdownClientSocket(s.lockdown.get(), s.device.get());
    s.lockdownCut = false;
    return AMDResult::success(call, s.udid);
}

// Starts a lockdown session on the connection. The caller holds the state's lock.
AMDResult startSessionLocked(AMDeviceRef::State &s, const QString &call)
{
    if (s.sessionId)
        return AMDResult::success(call, s.udid);
    AMDResult noRecord;
    const std::optional<QByteArray> hostId = pairRecordHostId(s.udid, call, &noRecord);
    if (!hostId)
        return noRecord;
    char *session = nullptr;
    int sslEnabled = 0;
    lockdownd_error_t err = LOCKDOWN_E_UNKNOWN_ERROR;
    {
        // The session's TLS handshake waits for each of the device's records (see there).
        const BlockingSocketScope blocking(s.lockdownSocket);
        err = lockdownd_start_session(s.lockdown.get(), hostId->constData(), &session, &sslEnabled);
    }
    CStringPtr sessionId(session);
    if (err == LOCKDOWN_E_INVALID_HOST_ID) {
        // The device no longer knows this host: drop the stale record so that the next
        // connect pairs afresh (and the device asks its user to trust this host).
        const int rc = usbmuxd_delete_pair_record(s.udid.toUtf8().constData());
        qCInfo(lcMobileDevice) << "pair record of" << s.udid << "rejected by the device; deleted:" << rc;
    }
    if (err != LOCKDOWN_E_SUCCESS)
        return lockdownResult(err, call, s.udid);
    // The library does not always hand out a session id; keep a marker then.
    s.sessionId = sessionId ? std::move(sessionId) : CStringPtr(strdup(""));
    return AMDResult::success(call, s.udid);
}

// A cut connection is dropped and a fresh one opened, its session started again when the cut
// one had one: the exchanges after a cut (the rest of a session) go on on it. The connect is waited
// for the device's no-answer limit at most (see connectLocked), so no other call of the device
// queues behind it for the library's own limit; the session start is watched as any quick
// exchange. The caller holds the state's lock.
Judged reconnectLocked(AMDeviceRef::State &s, const QString &call)
{
    const bool inSession = bool(s.sessionId);
    qCInfo(lcMobileDevice) << "lockdown connection of" << s.udid << "was cut: connecting afresh"
                           << (inSession ? "and starting its session again" : "");
    s.sessionId.reset();
    s.lockdown.reset();   // its goodbye meets the shut socket and returns at once
    s.lockdownSocket = -1;
    s.device.reset();
    std::optional<std::chrono::steady_clock::time_point> unansweredSince;
    const AMDResult connected = connectLocked(s, call, &unansweredSince);
    if (!connected.ok()) {
        // The connection stays marked: the next exchange tries again.
        s.lockdownCut = true;
        return {connected, unansweredSince};
    }
    if (!inSession)
        return {connected, std::nullopt};
    return answered(s, call, [&] { return startSessionLocked(s, call); }, s.lockdownSocket);
}

// How long a lockdown exchange may wait for the device.
enum class Exchange {
    Quick,   // a request the device answers at once, TLS handshake included: watched
    Open,    // one that may wait on the device's user (pairing): the library's own limit
};

// Runs body(state) as one lockdown exchange under the device's lock once it has a lockdown
// connection (a fresh one when the last was cut). A device counted silent fails it at once
// (it may be asked again first: DeviceResponsiveness::mayCall); one that leaves it unanswered
// is noted once the lock is let go, so that its quick question holds up no other call.
template <typename Body>
AMDResult withLockdown(const AMDeviceRef &device, const QString &call, Exchange exchange, Body body,
                       std::optional<std::chrono::seconds> limit = std::nullopt)
{
    AMDeviceRef::State *s = device.state();
    if (!s)
        return AMDResult::failure(kAMDInvalidArgumentError, call);
    if (!s->responsiveness->mayCall())
        return AMDResult::failure(kAMDTimeoutError, call, s->udid);
    Judged judged;
    {
        std::lock_guard lock(s->mutex);
        if (!s->lockdown)
            return AMDResult::failure(kAMDNotConnectedError, call, s->udid);
        bool ready = true;
        if (s->lockdownCut) {
            judged = reconnectLocked(*s, call);
            ready = judged.result.ok();
        }
        if (ready)
            judged = answered(*s, call, [&] { return body(s); }, exchange == Exchange::Quick ? s->lockdownSocket : -1,
                              limit);
    }
    if (judged.unansweredSince)
        s->responsiveness->noteUnanswered(*judged.unansweredSince, DeviceResponsiveness::kLockdown);
    return judged.result;
}

} // namespace

AMDInterfaceType AMDeviceGetInterfaceType(const AMDeviceRef &device)
{
    return device.interfaceType();
}

AMDAttachment AMDeviceAttachment(const AMDeviceRef &device)
{
    if (device.udid().isEmpty())
        return AMDAttachment::NotListed;
    usbmuxd_device_info_t info{};
    // 1 when found, 0 when not, negative when usbmuxd cannot be asked.
    const int rc = usbmuxd_get_device(device.udid().toUtf8().constData(), &info, DEVICE_LOOKUP_USBMUX);
    if (rc < 0) {
        qCInfo(lcMobileDevice) << "usbmuxd could not be asked whether it lists" << device.udid() << "(" << rc << ")";
        return AMDAttachment::Unknown;
    }
    return rc > 0 ? AMDAttachment::Listed : AMDAttachment::NotListed;
}

bool AMDeviceIsAttached(const AMDeviceRef &device)
{
    return AMDeviceAttachment(device) == AMDAttachment::Listed;
}

bool AMDeviceMayBeAttached(const AMDeviceRef &device)
{
    return AMDeviceAttachment(device) != AMDAttachment::NotListed;
}

DeviceResponsiveness::Limits AMDeviceLimits(const AMDeviceRef &device)
{
    const AMDeviceRef::State *s = device.state();
    return s ? s->responsiveness->limits() : DeviceResponsiveness::limitsForNewDevices();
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

void AMDeviceWhenAnswersAgain(const AMDeviceRef &device, std::function<void()> callback)
{
    if (AMDeviceRef::State *s = device.state())
        s->responsiveness->whenAnswersAgain(std::move(callback));
}

void AMDeviceStopAskingAgain(const AMDeviceRef &device)
{
    if (AMDeviceRef::State *s = device.state())
        s->responsiveness->stopAskingAgain();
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
    if (!s->responsiveness->mayCall())
        return AMDResult::failure(kAMDTimeoutError, call, s->udid);
    std::optional<std::chrono::steady_clock::time_point> unansweredSince;
    AMDResult result;
    {
        std::lock_guard lock(s->mutex);
        if (s->lockdown)
            return AMDResult::success(call, s->udid);
        if (s->responsiveness->isUnresponsive())
            return AMDResult::failure(kAMDTimeoutError, call, s->udid);
        result = connectLocked(*s, call, &unansweredSince);
    }
    if (unansweredSince)
        s->responsiveness->noteUnanswered(*unansweredSince, DeviceResponsiveness::kLockdown);
    return result;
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
    s->lockdownCut = false;
    s->device.reset();     // started services keep their own reference
    return AMDResult::success(call, s->udid);
}

AMDPairRecord AMDevicePairRecord(const AMDeviceRef &device)
{
    if (device.udid().isEmpty())
        return AMDPairRecord::NotThere;
    return readPairRecord(device.udid()).state;
}

bool AMDeviceIsPaired(const AMDeviceRef &device)
{
    return AMDevicePairRecord(device) == AMDPairRecord::There;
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
        AMDResult noRecord;
        if (!pairRecordHostId(s->udid, call, &noRecord))
            return noRecord;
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
    return withLockdown(device, call, Exchange::Quick,
                        [&call](AMDeviceRef::State *s) { return startSessionLocked(*s, call); });
}

AMDResult AMDeviceStopSession(const AMDeviceRef &device)
{
    const QString call = QStringLiteral("AMDeviceStopSession");
    if (AMDeviceRef::State *s = device.state()) {
        // A cut connection took its session with it: nothing to stop on the device.
        std::lock_guard lock(s->mutex);
        if (s->lockdownCut && s->sessionId) {
            s->sessionId.reset();
            return AMDResult::success(call, s->udid);
        }
    }
    return withLockdown(device, call, Exchange::Quick, [&call](AMDeviceRef::State *s) -> AMDResult {
        if (!s->sessionId)
            return AMDResult::failure(kAMDSessionInactiveError, call, s->udid);
        const lockdownd_error_t err = lockdownd_stop_session(s->lockdown.get(), s->sessionId.get());
        s->sessionId.reset();
        return lockdownResult(err, call, s->udid);
    });
}

std::optional<QVariant> AMDeviceCopyValue(const AMDeviceRef &device, const QString &domain, const QString &key,
                                          AMDResult *result, std::optional<std::chrono::seconds> limit)
{
    const QString call = QStringLiteral("AMDeviceCopyValue");
    std::optional<QVariant> value;
    const AMDResult outcome = withLockdown(device, call, Exchange::Quick, [&](AMDeviceRef::State *s) {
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
    }, limit);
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
    const QByteArray domainUtf8 = domain.toUtf8();
    const QByteArray keyUtf8 = key.toUtf8();
    return withLockdown(device, call, Exchange::Quick, [&](AMDeviceRef::State *state) {
        // The library takes the value node over.
        const lockdownd_error_t err =
            lockdownd_set_value(state->lockdown.get(), domain.isEmpty() ? nullptr : domainUtf8.constData(),
                                key.isEmpty() ? nullptr : keyUtf8.constData(), static_cast<plist_t>(node.release()));
        return lockdownResult(err, call, state->udid);
    });
}

namespace {

AMServiceRef startService(const AMDeviceRef &device, const QString &serviceName, bool withEscrowBag,
                          const QString &call)
{
    AMDeviceRef::State *s = device.state();
    if (!s || serviceName.isEmpty())
        return AMServiceRef(AMDResult::failure(kAMDInvalidArgumentError, call, device.udid()));
    const QByteArray name = serviceName.toUtf8();
    LockdownServiceDescriptorPtr descriptor;
    IdeviceShared on;   // the device handle the service was started with
    AMDResult result = withLockdown(device, call, Exchange::Quick, [&](AMDeviceRef::State *state) {
        lockdownd_service_descriptor_t raw = nullptr;
        const lockdownd_error_t err =
            withEscrowBag ? lockdownd_start_service_with_escrow_bag(state->lockdown.get(), name.constData(), &raw)
                          : lockdownd_start_service(state->lockdown.get(), name.constData(), &raw);
        descriptor.reset(raw);
        if (err != LOCKDOWN_E_SUCCESS || !descriptor)
            return lockdownResult(err != LOCKDOWN_E_SUCCESS ? err : LOCKDOWN_E_UNKNOWN_ERROR, call, state->udid);
        on = state->device;
        return AMDResult::success(call, state->udid);
    });
    if (!result.ok()) {
        qCInfo(lcMobileDevice) << "service" << serviceName << "not started";
        return AMServiceRef(std::move(result));
    }
    return AMServiceRef(serviceName, std::move(on), std::move(descriptor), std::move(result), s->responsiveness);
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
