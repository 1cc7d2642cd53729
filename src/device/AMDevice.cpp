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
            return;
        }
        if (!device.connected()) {
            if (!device.deviceConnect())
                return;
            m_openedConnection = true;
        }
        if (!device.insession()) {
            if (!device.startSession())
                return;
            m_openedSession = true;
        }
        m_ok = true;
    }
    ~Bracket()
    {
        if (m_openedSession)
            (void)m_device.stopSession();
        if (m_openedConnection)
            (void)m_device.deviceDisconnect();
    }
    bool ok() const { return m_ok; }

private:
    AMDevice &m_device;
    std::unique_lock<std::recursive_timed_mutex> m_lock;
    bool m_openedConnection = false;
    bool m_openedSession = false;
    bool m_ok = false;
};

std::chrono::milliseconds AMDevice::bracketWait()
{
    return 30s;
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
    const AMDStatus status = result->connectSequence([&result] { result->loadIdentity(); });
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

AMDStatus AMDevice::connectSequence(const std::function<void()> &inSession)
{
    std::unique_lock lock(m_bracketMutex, std::defer_lock);
    if (!lock.try_lock_for(bracketWait())) {
        setLastError(QStringLiteral("AMDeviceConnect failed: device busy"));
        m_deviceRet.store(kAMDTimeoutError);
        return kAMDTimeoutError;
    }
    const AMDeviceRef ref = currentRef();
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

    // A step the device left unanswered is asked once more while the device answers the quick
    // question, on a fresh connection: a busy phone is no locked one. Left unanswered twice, the
    // device counts as silent (see DeviceResponsiveness) and the sequence ends.
    const auto askedAgainIfUnanswered = [this, &ref](const char *step, const auto &call) {
        AMDResult result = call();
        if (result.status == kAMDTimeoutError && !AMDeviceHasStoppedAnswering(ref)) {
            qCInfo(lcDevice) << step << "went unanswered on a device that answers: asked again" << m_refUdid;
            result = call();
        }
        return result;
    };

    // 1. Connect.
    const AMDResult connectResult = askedAgainIfUnanswered("the connect", [&ref] { return AMDeviceConnect(ref); });
    if (!checkStatus(connectResult)) {
        qCInfo(lcDevice) << "AMDeviceConnect failed:" << Qt::hex << connectResult.status << m_refUdid;
        return finish(connectResult.status);
    }
    m_connected.store(true);
    m_fromiTunes.store(true);

    // 2./3. Pair when this host has no pairing yet.
    if (AMDeviceIsPaired(ref)) {
        qCInfo(lcDevice) << "AMDeviceIsPaired: paired" << m_refUdid;
    } else {
        const AMDResult pair = askedAgainIfUnanswered("the pairing", [&ref] { return AMDevicePair(ref); });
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
    const AMDResult validate = askedAgainIfUnanswered("the pairing check", [&ref] { return AMDeviceValidatePairing(ref); });
    if (!checkStatus(validate)) {
        closeAll();
        if (validate.status == kAMDTrustPendingError)
            qCInfo(lcDevice) << "Need Input Passcode." << m_refUdid;
        else
            qCInfo(lcDevice) << "AMDeviceValidatePairing failed:" << Qt::hex << validate.status << m_refUdid;
        return finish(validate.status);
    }

    // 5. Session.
    const AMDResult session = askedAgainIfUnanswered("the session's start", [&ref] { return AMDeviceStartSession(ref); });
    if (!checkStatus(session)) {
        qCInfo(lcDevice) << "AMDeviceStartSession failed:" << Qt::hex << session.status << m_refUdid;
        closeAll();
        return finish(session.status);
    }
    m_insession.store(true);

    // 6. Probe the file service; the started service is released at once.
    const AMDResult probe = askedAgainIfUnanswered("the file service's start", [&ref] {
        const AMServiceRef started = AMDeviceStartService(ref, kFileService);
        return started.isValid() ? AMDResult::success(QStringLiteral("AMDeviceStartService"), ref.udid()) : started.result();
    });
    if (!checkStatus(probe)) {
        qCInfo(lcDevice) << "Open afc service is error." << Qt::hex << probe.status << m_refUdid;
        if (probe.status == kAMDPasswordProtectedError)
            qCInfo(lcDevice) << "Need Input Passcode." << m_refUdid;
    }
    if (probe.status == kAMDSuccess && inSession)
        inSession();
    closeAll();
    return finish(probe.status);
}

bool AMDevice::endedUnanswered(const AMDeviceRef &device, AMDStatus status)
{
    return status != kAMDSuccess && status != kAMDDeviceGoneError &&
        (status == kAMDTimeoutError || AMDeviceHasStoppedAnswering(device));
}

void AMDevice::loadIdentity()
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return;
    const QVariantMap global = valuesForKeys({}, {QStringLiteral("DeviceName"), QStringLiteral("UniqueDeviceID"),
                                                  QStringLiteral("ProductType"), QStringLiteral("DeviceClass"),
                                                  QStringLiteral("ProductVersion"), QStringLiteral("SerialNumber")});
    const auto text = [&global](const char *key) { return textValue(global.value(QLatin1String(key))); };
    m_deviceName = text("DeviceName");
    m_udid = text("UniqueDeviceID");
    m_productType = text("ProductType");
    m_deviceClass = text("DeviceClass");
    m_productVersion = text("ProductVersion");
    m_serialNumber = text("SerialNumber");
    const QVariantMap disk = valuesForKeys(kDiskUsageDomain, {QStringLiteral("TotalDiskCapacity"),
                                                              QStringLiteral("TotalDataAvailable")});
    m_totalDiskCapacity = numberValue(disk.value(QStringLiteral("TotalDiskCapacity")));
    m_totalDataAvailable = numberValue(disk.value(QStringLiteral("TotalDataAvailable")));
}

QVariantMap AMDevice::valuesForKeys(const QString &domain, const QStringList &keys)
{
    QVariantMap values;
    // One request for the whole domain instead of one per key: each is a round trip on the link.
    if (const std::optional<QVariant> all = allDeviceValuesForDomain(domain);
        all && all->typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = all->toMap();
        for (const QString &key : keys)
            if (map.contains(key))
                values.insert(key, map.value(key));
        return values;
    }
    for (const QString &key : keys)
        if (const std::optional<QVariant> value = deviceValueForKey(key, domain))
            values.insert(key, *value);
    return values;
}

std::optional<QVariant> AMDevice::deviceValueForKey(const QString &key, const QString &domain,
                                                    std::optional<std::chrono::seconds> limit)
{
    Bracket bracket(*this);
    if (!bracket.ok())
        return std::nullopt;
    AMDResult result;
    std::optional<QVariant> value = AMDeviceCopyValue(currentRef(), domain, key, &result, limit);
    if (!result.ok() && result.status != kAMDMissingValueError)
        qCDebug(lcDevice).noquote() << result.errorText() << "key" << key << "domain" << domain << m_refUdid;
    return value;
}

std::optional<QVariant> AMDevice::allDeviceValuesForDomain(const QString &domain)
{
    return deviceValueForKey(QString(), domain);
}

QVariantMap AMDevice::getDeviceInfo()
{
    QVariantMap info;
    Bracket bracket(*this);
    if (!bracket.ok())
        return info;
    if (!m_deviceName.isEmpty())
        info.insert(QStringLiteral("DeviceName"), m_deviceName);
    if (const std::optional<QVariant> airSync =
            deviceValueForKey(QStringLiteral("SupportsAirTraffic"), QStringLiteral("com.apple.mobile.iTunes")))
        info.insert(QStringLiteral("AirSync"), *airSync);
    const QVariantMap global = valuesForKeys({}, plainInfoKeys());
    const QString uniqueId = textValue(global.value(QStringLiteral("UniqueDeviceID")));
    if (!uniqueId.isEmpty()) {
        info.insert(QStringLiteral("FirewireID"), uniqueId.left(16).toUpper());
        info.insert(QStringLiteral("SerialNumberForHashing"), uniqueId);
    }
    for (auto it = global.cbegin(); it != global.cend(); ++it)
        info.insert(it.key(), it.value());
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
    if (!lock.try_lock_for(bracketWait()))
        return;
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
