#pragma once
#include "MobileDevice.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AFCCrashLogDirectory;
class AFCMediaDirectory;
class AMNotificationProxy;

// One attached device: the connect sequence (connect, pair, validate, session, probe of the
// file service), the identity read once after a successful connect, lockdown values by key
// and domain, and service starts. Shared (std::shared_ptr) between the watcher, the device
// object and whoever asks for values; safe to use from any thread.
//
// Connect and session brackets are serialised by one lock per device, held for the whole
// bracket; a caller that cannot get it within bracketWait() fails instead of waiting on.
class AMDevice : public std::enable_shared_from_this<AMDevice>
{
public:
    // Runs the connect sequence on the calling thread (it blocks on the device; never call it
    // on the main thread). Nothing when the sequence failed; `error` then receives the text of
    // the failed call. A device that went away during the sequence is returned without values
    // and with getDeviceRet() == kAMDDeviceGoneError. `status`, when given, receives the sequence's
    // status: a step the device left unanswered while it answers the quick question is asked
    // again, so kAMDTimeoutError means the device did not answer (it counts as silent), never
    // that it is locked.
    static std::shared_ptr<AMDevice> deviceFrom(const AMDeviceRef &device, QString *error = nullptr, AMDStatus *status = nullptr);
    // The connect sequence ended for want of an answer: the device counts as silent, or a step
    // went unanswered twice. Never a lock nor a refusal.
    static bool endedUnanswered(const AMDeviceRef &device, AMDStatus status);

    explicit AMDevice(AMDeviceRef device);
    ~AMDevice();   // closes what this object still has open
    AMDevice(const AMDevice &) = delete;
    AMDevice &operator=(const AMDevice &) = delete;

    // The connect sequence; leaves the device disconnected. Returns its status, also kept in
    // getDeviceRet().
    AMDStatus checkDeviceConnectStatus();
    // Loads the cached identity values (one bracket). Done by deviceFrom inside the session of a
    // good connect sequence, within the sequence's limit (`deadline`). A read left unanswered is
    // asked again; kAMDTimeoutError when it went unanswered all the same, and nothing is kept.
    AMDStatus loadIdentity(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    // One framework call each; true on success.
    bool deviceConnect();
    bool deviceDisconnect();
    bool startSession();
    bool stopSession();
    // Keeps the failure text of `result` in lasterror() and marks a locked device; true on success.
    bool checkStatus(const AMDResult &result);

    // A lockdown value (an empty domain is the global one), inside a bracket that opens only
    // what is not open yet. Nothing when the device does not give it. The device answers within
    // `limit`, the device's limit for a call that should answer at once unless given (a value it
    // calculates may be given longer).
    std::optional<QVariant> deviceValueForKey(const QString &key, const QString &domain = {},
                                              std::optional<std::chrono::seconds> limit = std::nullopt);
    std::optional<QVariant> allDeviceValuesForDomain(const QString &domain);
    // The given keys of a domain that the device has, read in one request where it can. A read
    // left unanswered is asked again; empty when it went unanswered all the same.
    QVariantMap valuesForKeys(const QString &domain, const QStringList &keys);
    // The identity values in one bracket; what the connect read stands for a value the device
    // leaves unanswered now. Empty when the device never gave its identity.
    QVariantMap getDeviceInfo();
    // Writes "DeviceName"; true only when the device accepted it.
    bool reDeviceName(const QString &name);

    // Starts a service inside a bracket. The returned ref outlives the bracket.
    AMServiceRef startService(const QString &serviceName, bool isSecure = false);
    // Runs `work` inside one connect and session bracket (opening only what is not open);
    // false when the bracket could not be opened. For clients that start their service there.
    bool withSession(const std::function<void(const AMDeviceRef &)> &work);
    // Runs `work`, several value reads or service starts, in one bracket: each session costs the
    // device a TLS handshake. When the bracket cannot be opened, `work` runs all the same, without
    // it: each of its calls opens what it needs (and reports its own failure).
    void inOneSessionOrWithout(const std::function<void()> &work);

    // A fresh connection to a service of this device; null when the device refused it.
    std::unique_ptr<AFCMediaDirectory> newAFCMediaDirectory();
    std::unique_ptr<AFCCrashLogDirectory> newAFCCrashLogDirectory();
    std::unique_ptr<AMNotificationProxy> newAMNotificationProxy();

    // Silent now: the device left calls unanswered and did not answer a quick question since;
    // calls fail at once until a later one finds it answering (see AMDeviceHasStoppedAnswering).
    bool hasStoppedAnswering() const;
    // Each time the device comes to count as silent, and each time it answers again after that,
    // on the thread of the call that found it. Each replaces the callback set before.
    void whenStopsAnswering(std::function<void()> callback);
    void whenAnswersAgain(std::function<void()> callback);

    bool isDevice(const AMDeviceRef &device) const;
    bool isDevice(const QString &udid) const;
    // Drops the framework handle (the device is gone); later calls fail quietly.
    void forgetDevice();
    // Ends the session and the connection still open (application quit). A bracket another call
    // holds is left to that call: quit waits quitWait() at most.
    void applicationWillTerminate();

    AMDeviceRef deviceRef() const;
    AMDStatus getDeviceRet() const { return m_deviceRet.load(); }
    QString description() const;

    // Cached identity (set once by loadIdentity; empty or 0 when the device did not give it).
    QString deviceName() const { return m_deviceName; }
    QString udid() const { return m_udid.isEmpty() ? m_refUdid : m_udid; }
    QString serialNumber() const { return m_serialNumber; }
    QString deviceClass() const { return m_deviceClass; }
    QString productType() const { return m_productType; }
    QString productVersion() const { return m_productVersion; }
    qint64 totalDiskCapacity() const { return m_totalDiskCapacity; }
    qint64 totalDataAvailable() const { return m_totalDataAvailable; }

    QString lasterror() const;
    bool connected() const { return m_connected.load(); }
    bool insession() const { return m_insession.load(); }
    bool isNeedInputPassCode() const { return m_isNeedInputPassCode.load(); }
    bool fromiTunes() const { return m_fromiTunes.load(); }
    bool isWifiConnection() const { return m_isWifiConnection.load(); }
    void setIsWifiConnection(bool value) { m_isWifiConnection.store(value); }
    bool isValid() const { return m_isValid.load(); }
    void setIsValid(bool value) { m_isValid.store(value); }

    // Longest wait for another caller's bracket on this device.
    static std::chrono::milliseconds bracketWait();
    // Longest wait for it at quit (applicationWillTerminate).
    static std::chrono::milliseconds quitWait();
    // The longest a connect sequence asks its steps again, identity read included.
    static std::chrono::steady_clock::duration connectLimit(const AMDeviceRef &device);
    // A failure that says nothing came back: cut at its limit, or its connection broke first.
    static bool gotNoAnswer(AMDStatus status);

    // Device-given text: a string value, or empty for anything else.
    static QString textValue(const std::optional<QVariant> &value);
    // Device-given number: integers and reals, 0 for anything else.
    static qint64 numberValue(const std::optional<QVariant> &value);

private:
    class Bracket;
    // The connect sequence; `inSession` runs in its session once the file service answered,
    // given the sequence's deadline; its status is the sequence's.
    AMDStatus connectSequence(const std::function<AMDStatus(std::chrono::steady_clock::time_point)> &inSession);
    // Runs `call`, and once more (on a fresh connection) when it got no answer on a device that
    // answers its quick question and that usbmuxd still lists, unless `deadline` passed. A result
    // without an answer comes back as kAMDTimeoutError, or kAMDDeviceGoneError when usbmuxd no
    // longer lists the device: never as a refusal.
    AMDResult askedAgainIfUnanswered(const char *step, const std::function<AMDResult()> &call,
                                     std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // The given keys of a domain, each read asked again; nothing when one went unanswered all the same.
    std::optional<QVariantMap> readValues(const QString &domain, const QStringList &keys,
                                          std::optional<std::chrono::steady_clock::time_point> deadline);
    // One value read in the bracket open now.
    AMDResult copyValue(const QString &key, const QString &domain, std::optional<QVariant> &value,
                        std::optional<std::chrono::seconds> limit = std::nullopt);
    // The identity values the connect read (those the device gave).
    QVariantMap identityRead() const;
    AMDeviceRef currentRef() const;
    void setLastError(const QString &text);

    mutable std::mutex m_refMutex;   // guards m_device
    AMDeviceRef m_device;
    const QString m_refUdid;   // the UDID the device was attached under
    std::recursive_timed_mutex m_bracketMutex;

    std::atomic<AMDStatus> m_deviceRet{kAMDSuccess};
    std::atomic<AMDStatus> m_lastStatus{kAMDSuccess};   // of the last call checkStatus saw
    mutable std::mutex m_errorMutex;
    QString m_lasterror;

    QString m_udid;
    QString m_deviceName;
    QString m_serialNumber;
    QString m_deviceClass;
    QString m_productType;
    QString m_productVersion;
    qint64 m_totalDiskCapacity = 0;
    qint64 m_totalDataAvailable = 0;

    std::atomic<bool> m_isNeedInputPassCode{false};
    std::atomic<bool> m_fromiTunes{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_insession{false};
    std::atomic<bool> m_isWifiConnection{false};
    std::atomic<bool> m_isValid{false};
};
