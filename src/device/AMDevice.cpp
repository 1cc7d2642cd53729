#include "AMDevice.h"

#include "AFCCrashLogDirectory.h"
#include "AFCMediaDirectory.h"
#include "AMNotificationProxy.h"
#include "DeviceLog.h"

#include <QStringList>

#include <limits>

using namespace std::chrono_literals;

namespace {

const QString kDiskUsageDomain = QStringLiteral("com.apple.disk_usage");
const QString kFileService = QStringLiteral("com.apple.afc");

// Keys of the identity dictionary read as they stand, without a domain.
const QStringList &plainInfoKeys()
{
    static const QStringList keys = {
        QStringLiteral("ProductVersion"), QStringLiteral("DeviceClass"), QStringLiteral("FirmwareVersion"),
        QStringLiteral("SerialNumber"), QStringLiteral("ProductType"), QStringLiteral("PhoneNumber"),
        QStringLiteral("UniqueDeviceID"), QStringLiteral("DeviceColor"), QStringLiteral("ActivationState"),
        QStringLiteral("BluetoothAddress"), QStringLiteral("RegionInfo"), QStringLiteral("SIMStatus"),
        QStringLiteral("TimeZone"), QStringLiteral("TimeZoneOffsetFromUTC"), QStringLiteral("WiFiAddress"),
        QStringLiteral("ModelNumber"), QStringLiteral("BuildVersion"), QStringLiteral("HardwareModel"),
        QStringLiteral("CPUArchitecture"), QStringLiteral("ActivationStateAcknowledged"),
        QStringLiteral("BasebandVersion"), QStringLiteral("BasebandBootloaderVersion"),
        QStringLiteral("BasebandChipId"), QStringLiteral("BasebandGoldCertId"),
        QStringLiteral("IntegratedCircuitCardIdentity"), QStringLiteral("InternationalMobileEquipmentIdentity"),
        QStringLiteral("InternationalMobileSubscriberIdentity"), QStringLiteral("MLBSerialNumber"),
        QStringLiteral("MobileSubscriberCountryCode"), QStringLiteral("MobileSubscriberNetworkCode"),
        QStringLiteral("PasswordProtected"), QStringLiteral("ProductionSOC"), QStringLiteral("ProtocolVersion"),
        QStringLiteral("SDIOProductInfo"), QStringLiteral("SupportedDeviceFamilies"),
        QStringLiteral("TimeIntervalSince1970"),
    };
    return keys;
}

bool marksLockedDevice(AMDStatus status)
{
    return status == kAMDPasswordProtectedError || status == kAMDTrustPendingError || status == kAMDDeviceLockedError;
}

} // namespace

// Opens what is not open yet (connection, session) under the device's bracket lock and
// closes on destruction what it opened.
class AMDevice::Bracket
{
public:
    explicit Bracket(AMDevice &device)
        : m_device(device)
        , m_lock(device.m_bracketMutex, std::defer_lock)
    {
        if (!m_lock.try_lock_for(bracketWait())) {
            qCWarning(lcDevice).noquote() << "device busy, bracket not opened:" << device.description();
            m_status = kAMDTimeoutError;
            return;
        }
        if (!device.connected()) {
            if (!device.deviceConnect()) {
                m_status = device.m_lastStatus.load();
                return;
            }
            m_openedConnection = true;
        }
        if (!device.insession()) {
            if (!device.startSession()) {
                m_status = device.m_lastStatus.load();
                return;
            }
            m_openedSession = true;
        }
        m_ok = true;
        m_status = kAMDSuccess;
    }
    ~Bracket()
    {
        if (m_openedSession)
            (void)m_device.stopSession();
        if (m_openedConnection)
            (void)m_device.deviceDisconnect();
    }
    bool ok() const { return m_ok; }
    // Why it did not open (kAMDTimeoutError for a device left unanswered).
    AMDStatus status() const { return m_status; }

private:
    AMDevice &m_device;
    std::unique_lock<std::recursive_timed_mutex> m_lock;
    bool m_openedConnection = false;
    bool m_openedSession = false;
    bool m_ok = false;
    AMDStatus m_status = kAMDNotConnectedError;
};

std::chrono::milliseconds AMDevice::bracketWait()
{
    return 30s;
}

std::chrono::milliseconds AMDevice::quitWait()
{
    return 200ms;
}

QString AMDevice::textValue(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QString)
        return {};
    return value->toString();
}

qint64 AMDevice::numberValue(const std::optional<QVariant> &value)
{
    if (!value)
        return 0;
    switch (value->typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value->toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        const qulonglong v = value->toULongLong();
        return v > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(v);
    }
    case QMetaType::Double: {
        const double v = value->toDouble();
        if (!(v == v))   // NaN
            return 0;
        if (v >= double(std::numeric_limits<qint64>::max()))
            return std::numeric_limits<qint64>::max();
        if (v <= double(std::numeric_limits<qint64>::min()))
            return std::numeric_limits<qint64>::min();
        return qint64(v);
    }
    default:
        return 0;
    }
}

std::shared_ptr<AMDevice> AMDevice::deviceFrom(const AMDeviceRef &device, QString *error, AMDStatus *statusOut)
{
    auto result = std::make_shared<AMDevice>(device);
    // The identity is read in the sequence's own session: a session costs a TLS handshake.
    const AMDStatus status = result->connectSequence(
        [&result](std::chrono::steady_clock::time_point deadline) { return result->loadIdentity(deadline); });
    if (statusOut)
        *statusOut = status;
    if (status == kAMDDeviceGoneError)
        return result;   // no values; the watcher drops it
    if (status != kAMDSuccess) {
        const QString text = result->lasterror();
        qCInfo(lcDevice).noquote() << "Failed to create AMDevice:" << text;
        if (error)
            *error = text;
        return nullptr;
    }
    // Unplugged while its identity was read: what was read is incomplete.
    if (!AMDeviceMayBeAttached(device))
        result->m_deviceRet.store(kAMDDeviceGoneError);
    return result;
}

AMDevice::AMDevice(AMDeviceRef device)
    : m_device(std::move(device))
    , m_refUdid(m_device.udid())
{
}

AMDevice::~AMDevice()
{
    applicationWillTerminate();
}

AMDeviceRef AMDevice::currentRef() const
{
    std::lock_guard lock(m_refMutex);
    return m_device;
}

AMDeviceRef AMDevice::deviceRef() const
{
    return currentRef();
}

void AMDevice::setLastError(const QString &text)
{
    std::lock_guard lock(m_errorMutex);
    m_lasterror = text;
}

QString AMDevice::lasterror() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lasterror;
}

QString AMDevice::description() const
{
    return QStringLiteral("AMDevice('%1')").arg(m_deviceName);
}

bool AMDevice::checkStatus(const AMDResult &result)
{
    m_lastStatus.store(result.status);
    if (result.ok()) {
        setLastError({});
        return true;
    }
    if (marksLockedDevice(result.status))
        m_isNeedInputPassCode.store(true);
    setLastError(result.errorText());
    return false;
}

bool AMDevice::deviceConnect()
{
    const AMDeviceRef ref = currentRef();
    if (ref.isNull())
        return checkStatus(AMDResult::failure(kAMDDeviceGoneError, QStringLiteral("AMDeviceConnect"), m_refUdid));
    if (!checkStatus(AMDeviceConnect(ref)))
        return false;
    m_connected.store(true);
    m_fromiTunes.store(true);
    return true;
}

bool AMDevice::deviceDisconnect()
{
    const AMDeviceRef ref = currentRef();
    if (ref.isNull()) {
        m_connected.store(false);
        m_insession.store(false);
        return false;
    }
    const bool ok = checkStatus(AMDeviceDisconnect(ref));
    // The connection is closed on our side whatever the device answered.
    m_connected.store(false);
    m_insession.store(false);
    return ok;
}

bool AMDevice::startSession()
{
    const AMDeviceRef ref = currentRef();
    if (ref.isNull())
        return checkStatus(AMDResult::failure(kAMDDeviceGoneError, QStringLiteral("AMDeviceStartSession"), m_refUdid));
    if (!checkStatus(AMDeviceStartSession(ref)))
        return false;
    m_insession.store(true);
    return true;
}

bool AMDevice::stopSession()
{
    const AMDeviceRef ref = currentRef();
    if (ref.isNull()) {
        m_insession.store(false);
        return false;
    }
    const bool ok = checkStatus(AMDeviceStopSession(ref));
    m_insession.store(false);
    return ok;
}

AMDStatus AMDevice::checkDeviceConnectStatus()
{
    return connectSequence({});
}

AMDStatus AMDevice::connectSequence(const std::function<AMDStatus(std::chrono::steady_clock::time_point)> &inSession)
{
    std::unique_lock lock(m_bracketMutex, std::defer_lock);
    if (!lock.try_lock_for(bracketWait())) {
        setLastError(QStringLiteral("AMDeviceConnect failed: device busy"));
        m_deviceRet.store(kAMDTimeoutError);
        return kAMDTimeoutError;
    }
    const AMDeviceRef ref = currentRef();
    // Every step, the identity read included, is asked again within one limit for the whole
    // connect: a phone busy at each step loads late, one that stays busy ends unanswered.
    const auto deadline = std::chrono::steady_clock::now() + connectLimit(ref);
    const auto finish = [this, &ref](AMDStatus status) {
        // A step that failed because the device was unplugged meanwhile is no refusal.
        if (status != kAMDSuccess && status != kAMDDeviceGoneError && !AMDeviceMayBeAttached(ref))
            status = kAMDDeviceGoneError;
        m_deviceRet.store(status);
        return status;
    };
    // Cleanup after a failed step keeps that step's error text.
    const auto closeAll = [this, &ref] {
        if (m_insession.load())
            (void)AMDeviceStopSession(ref);
        (void)AMDeviceDisconnect(ref);
        m_insession.store(false);
        m_connected.store(false);
    };
    // A step the device left unanswered, or whose connection broke while usbmuxd lists the
    // device, is asked once more on a fresh connection: a busy phone, or a lockdown that
    // restarted, is no locked one. Left unanswered twice, the sequence ends unanswered
    // (kAMDTimeoutError), and the device counts as silent when it left the quick question too.
    const auto askedAgain = [this, deadline](const char *step, const auto &call) {
        return askedAgainIfUnanswered(step, call, deadline);
    };

    // 1. Connect.
    const AMDResult connectResult = askedAgain("the connect", [&ref] { return AMDeviceConnect(ref); });
    if (!checkStatus(connectResult)) {
        qCInfo(lcDevice) << "AMDeviceConnect failed:" << Qt::hex << connectResult.status << m_refUdid;
        return finish(connectResult.status);
    }
    m_connected.store(true);
    m_fromiTunes.store(true);

    // 2./3. Pair when this host has no pairing yet. A pair record usbmuxd did not give is no
    // missing one: pairing afresh would replace the pairing the device trusts and ask its user
    // again.
    AMDPairRecord record = AMDevicePairRecord(ref);
    if (record == AMDPairRecord::NoAnswer) {
        qCInfo(lcDevice) << "usbmuxd did not answer for the pair record: asked again" << m_refUdid;
        record = AMDevicePairRecord(ref);
    }
    if (record == AMDPairRecord::NoAnswer) {
        setLastError(QStringLiteral("AMDeviceIsPaired failed: usbmuxd did not answer"));
        closeAll();
        return finish(kAMDTimeoutError);
    }
    if (record == AMDPairRecord::There) {
        qCInfo(lcDevice) << "AMDeviceIsPaired: paired" << m_refUdid;
    } else {
        const AMDResult pair = askedAgain("the pairing", [&ref] { return AMDevicePair(ref); });
        if (!checkStatus(pair)) {
            closeAll();
            if (pair.status == kAMDPasswordProtectedError || pair.status == kAMDTrustPendingError)
                qCInfo(lcDevice) << "Need Input Passcode." << m_refUdid;
            else
                qCInfo(lcDevice) << "AMDevicePair failed:" << Qt::hex << pair.status << m_refUdid;
            return finish(pair.status);
        }
    }

    // 4. Validate the pairing.
    const AMDResult validate = askedAgain("the pairing check", [&ref] { return AMDeviceValidatePairing(ref); });
    if (!checkStatus(validate)) {
        closeAll();
        if (validate.status == kAMDTrustPendingError)
            qCInfo(lcDevice) << "Need Input Passcode." << m_refUdid;
        else
            qCInfo(lcDevice) << "AMDeviceValidatePairing failed:" << Qt::hex << validate.status << m_refUdid;
        return finish(validate.status);
    }

    // 5. Session.
    const AMDResult session = askedAgain("the session's start", [&ref] { return AMDeviceStartSession(ref); });
    if (!checkStatus(session)) {
        qCInfo(lcDevice) << "AMDeviceStartSession failed:" << Qt::hex << session.status << m_refUdid;
        closeAll();
        return finish(session.status);
    }
    m_insession.store(true);

    // 6. Probe the file service; the started service is released at once.
    const AMDResult probe = askedAgain("the file service's start", [&ref] {
        const AMServiceRef started = AMDeviceStartService(ref, kFileService);
        return started.isValid() ? AMDResult::success(QStringLiteral("AMDeviceStartService"), ref.udid()) : started.result();
    });
    if (!checkStatus(probe)) {
        qCInfo(lcDevice) << "Open afc service is error." << Qt::hex << probe.status << m_refUdid;
        if (probe.status == kAMDPasswordProtectedError)
            qCInfo(lcDevice) << "Need Input Passcode." << m_refUdid;
    }
    AMDStatus status = probe.status;
    // 7. What runs in the session (the identity read): its outcome is the sequence's.
    if (probe.ok() && inSession)
        status = inSession(deadline);
    closeAll();
    return finish(status);
}

std::chrono::steady_clock::duration AMDevice::connectLimit(const AMDeviceRef &device)
{
    // Room for each step of the connect and of the identity read to be asked again once.
    return 12 * AMDeviceLimits(device).noAnswer;
}

bool AMDevice::gotNoAnswer(AMDStatus status)
{
    // A connection closed under a request fails as the library meets it: a lost link, a torn TLS
    // record, or a reply that never came whole (read as a malformed one).
    return status == kAMDTimeoutError || status == kAMDDeviceGoneError || status == kAMDSslError
        || status == kAMDProtocolError || status == kAMDUndefinedError;
}

AMDResult AMDevice::askedAgainIfUnanswered(const char *step, const std::function<AMDResult()> &call,
                                           std::optional<std::chrono::steady_clock::time_point> deadline)
{
    const AMDeviceRef ref = currentRef();
    // No answer: cut at its limit, or its connection broke before the answer. "Gone" only when
    // usbmuxd says it no longer lists the device; else the call went unanswered.
    const auto judged = [&ref](AMDResult result) {
        if (result.ok() || !gotNoAnswer(result.status))
            return result;
        const bool gone = result.status != kAMDTimeoutError && AMDeviceAttachment(ref) == AMDAttachment::NotListed;
        return AMDResult::failure(gone ? kAMDDeviceGoneError : kAMDTimeoutError, result.call, result.udid,
                                  result.libraryCode);
    };
    AMDResult result = call();
    if (result.ok() || !gotNoAnswer(result.status))
        return result;
    const AMDStatus first = result.status;
    result = judged(std::move(result));
    if (result.status == kAMDDeviceGoneError || AMDeviceHasStoppedAnswering(ref)
        || (deadline && std::chrono::steady_clock::now() >= *deadline))
        return result;
    if (first == kAMDTimeoutError)
        qCInfo(lcDevice) << step << "went unanswered on a device that answers: asked again" << m_refUdid;
    else
        qCInfo(lcDevice) << step << "lost its connection on a device usbmuxd lists: asked again on a fresh one"
                         << m_refUdid;
    return judged(call());
}

bool AMDevice::endedUnanswered(const AMDeviceRef &device, AMDStatus status)
{
    return status != kAMDSuccess && status != kAMDDeviceGoneError &&
        (status == kAMDTimeoutError || AMDeviceHasStoppedAnswering(device));
}

AMDStatus AMDevice::loadIdentity(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return bracket.status();
    const std::optional<QVariantMap> global =
        readValues({}, {QStringLiteral("DeviceName"), QStringLiteral("UniqueDeviceID"), QStringLiteral("ProductType"),
                        QStringLiteral("DeviceClass"), QStringLiteral("ProductVersion"), QStringLiteral("SerialNumber")},
                   deadline);
    if (!global) {
        // Nothing of it is kept: a device is never taken for one without a name or a system.
        setLastError(QStringLiteral("the identity read went unanswered"));
        return kAMDTimeoutError;
    }
    const auto text = [&global](const char *key) { return textValue(global->value(QLatin1String(key))); };
    m_deviceName = text("DeviceName");
    m_udid = text("UniqueDeviceID");
    m_productType = text("ProductType");
    m_deviceClass = text("DeviceClass");
    m_productVersion = text("ProductVersion");
    m_serialNumber = text("SerialNumber");
    // The disk figures are read again whenever they are shown: unanswered now, they stay 0.
    const QVariantMap disk = readValues(kDiskUsageDomain, {QStringLiteral("TotalDiskCapacity"),
                                                          QStringLiteral("TotalDataAvailable")},
                                        deadline)
                                 .value_or(QVariantMap());
    m_totalDiskCapacity = numberValue(disk.value(QStringLiteral("TotalDiskCapacity")));
    m_totalDataAvailable = numberValue(disk.value(QStringLiteral("TotalDataAvailable")));
    return kAMDSuccess;
}

QVariantMap AMDevice::identityRead() const
{
    QVariantMap info;
    const auto put = [&info](const char *key, const QString &value) {
        if (!value.isEmpty())
            info.insert(QLatin1String(key), value);
    };
    put("DeviceName", m_deviceName);
    put("UniqueDeviceID", m_udid);
    put("ProductType", m_productType);
    put("DeviceClass", m_deviceClass);
    put("ProductVersion", m_productVersion);
    put("SerialNumber", m_serialNumber);
    return info;
}

QVariantMap AMDevice::valuesForKeys(const QString &domain, const QStringList &keys)
{
    return readValues(domain, keys, std::nullopt).value_or(QVariantMap());
}

std::optional<QVariantMap> AMDevice::readValues(const QString &domain, const QStringList &keys,
                                                std::optional<std::chrono::steady_clock::time_point> deadline)
{
    // One bracket for the read and its asking again (a cut connection is connected afresh and
    // its session started again under it).
    Bracket bracket(*this);
    if (!bracket.ok())
        return gotNoAnswer(bracket.status()) ? std::nullopt : std::optional<QVariantMap>(QVariantMap());
    QVariantMap values;
    // One request for the whole domain instead of one per key: each is a round trip on the link.
    // Left unanswered it is asked again as a whole: one per key would meet the same busy phone
    // once per key.
    std::optional<QVariant> all;
    const AMDResult whole = askedAgainIfUnanswered(
        "the read of a whole domain", [&] { return copyValue(QString(), domain, all); }, deadline);
    if (whole.ok() && all && all->typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = all->toMap();
        for (const QString &key : keys)
            if (map.contains(key))
                values.insert(key, map.value(key));
        return values;
    }
    if (gotNoAnswer(whole.status))
        return std::nullopt;
    // The device gives no whole domain: one request per key.
    for (const QString &key : keys) {
        std::optional<QVariant> value;
        const AMDResult one = askedAgainIfUnanswered(
            "the read of a value", [&] { return copyValue(key, domain, value); }, deadline);
        if (gotNoAnswer(one.status))
            return std::nullopt;
        if (value)
            values.insert(key, *value);
    }
    return values;
}

AMDResult AMDevice::copyValue(const QString &key, const QString &domain, std::optional<QVariant> &value,
                              std::optional<std::chrono::seconds> limit)
{
    AMDResult result;
    value = AMDeviceCopyValue(currentRef(), domain, key, &result, limit);
    if (!result.ok() && result.status != kAMDMissingValueError)
        qCDebug(lcDevice).noquote() << result.errorText() << "key" << key << "domain" << domain << m_refUdid;
    return result;
}

std::optional<QVariant> AMDevice::deviceValueForKey(const QString &key, const QString &domain,
                                                    std::optional<std::chrono::seconds> limit)
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return std::nullopt;
    std::optional<QVariant> value;
    (void)copyValue(key, domain, value, limit);
    return value;
}

std::optional<QVariant> AMDevice::allDeviceValuesForDomain(const QString &domain)
{
    return deviceValueForKey(QString(), domain);
}

QVariantMap AMDevice::getDeviceInfo()
{
    // What the connect read stands for what the device leaves unanswered now: a busy phone is
    // still the phone that connected, never one without a name or a system version.
    QVariantMap info = identityRead();
    {
        Bracket bracket(*this);
        if (bracket.ok()) {
            std::optional<QVariant> airSync;
            (void)askedAgainIfUnanswered("the read of a value", [&] {
                return copyValue(QStringLiteral("SupportsAirTraffic"), QStringLiteral("com.apple.mobile.iTunes"), airSync);
            });
            if (airSync)
                info.insert(QStringLiteral("AirSync"), *airSync);
            const QVariantMap global = readValues({}, plainInfoKeys(), std::nullopt).value_or(QVariantMap());
            for (auto it = global.cbegin(); it != global.cend(); ++it)
                info.insert(it.key(), it.value());
        }
    }
    const QString uniqueId = textValue(info.value(QStringLiteral("UniqueDeviceID")));
    if (!uniqueId.isEmpty()) {
        info.insert(QStringLiteral("FirewireID"), uniqueId.left(16).toUpper());
        info.insert(QStringLiteral("SerialNumberForHashing"), uniqueId);
    }
    return info;
}

bool AMDevice::reDeviceName(const QString &name)
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return false;
    return checkStatus(AMDeviceSetValue(currentRef(), QString(), QStringLiteral("DeviceName"), name));
}

AMServiceRef AMDevice::startService(const QString &serviceName, bool isSecure)
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return AMServiceRef(AMDResult::failure(kAMDNotConnectedError, QStringLiteral("AMDeviceStartService"), m_refUdid));
    QVariantMap options;
    if (isSecure && serviceName == QLatin1String("com.apple.mobilebackup2"))
        options.insert(QStringLiteral("UnlockEscrowBag"), true);
    AMServiceRef service = isSecure ? AMDeviceSecureStartService(currentRef(), serviceName, options)
                                    : AMDeviceStartService(currentRef(), serviceName);
    if (!service.isValid()) {
        const AMDStatus status = service.result().status;
        qCWarning(lcDevice, "AMDeviceStartService failed: %#x,%#x,%#x (%s)", unsigned(status >> 26),
                  unsigned((status >> 14) & 0xfffu), unsigned(status & 0x3fffu), qPrintable(serviceName));
        (void)checkStatus(service.result());
    }
    return service;
}

bool AMDevice::withSession(const std::function<void(const AMDeviceRef &)> &work)
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return false;
    work(currentRef());
    return true;
}

void AMDevice::inOneSessionOrWithout(const std::function<void()> &work)
{
    if (!withSession([&work](const AMDeviceRef &) { work(); }))
        work();
}

bool AMDevice::hasStoppedAnswering() const
{
    return AMDeviceHasStoppedAnswering(currentRef());
}

void AMDevice::whenStopsAnswering(std::function<void()> callback)
{
    AMDeviceWhenStopsAnswering(currentRef(), std::move(callback));
}

void AMDevice::whenAnswersAgain(std::function<void()> callback)
{
    AMDeviceWhenAnswersAgain(currentRef(), std::move(callback));
}

bool AMDevice::isDevice(const AMDeviceRef &device) const
{
    return isDevice(device.udid());
}

bool AMDevice::isDevice(const QString &udid) const
{
    return !udid.isEmpty() && !currentRef().isNull() && m_refUdid == udid;
}

void AMDevice::forgetDevice()
{
    std::lock_guard lock(m_refMutex);
    AMDeviceStopAskingAgain(m_device);
    m_device = AMDeviceRef();
}

void AMDevice::applicationWillTerminate()
{
    std::unique_lock lock(m_bracketMutex, std::defer_lock);
    // Quit waits for no busy device: a bracket another call holds is closed by that call, which
    // the device's limits end.
    if (!lock.try_lock_for(quitWait())) {
        qCInfo(lcDevice).noquote() << "device busy at quit; its own call closes its bracket:" << description();
        return;
    }
    if (currentRef().isNull())
        return;
    if (m_insession.load())
        (void)stopSession();
    if (m_connected.load())
        (void)deviceDisconnect();
}

std::unique_ptr<AFCMediaDirectory> AMDevice::newAFCMediaDirectory()
{
    return AFCMediaDirectory::initWithAMDevice(*this);
}

std::unique_ptr<AFCCrashLogDirectory> AMDevice::newAFCCrashLogDirectory()
{
    return AFCCrashLogDirectory::initWithAMDevice(*this);
}

std::unique_ptr<AMNotificationProxy> AMDevice::newAMNotificationProxy()
{
    return AMNotificationProxy::initWithAMDevice(*this);
}
