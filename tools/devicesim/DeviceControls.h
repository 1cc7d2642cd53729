#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace devicesim {

// What the user does when the host asks to pair.
enum class PairingOutcome {
    Trusted,      // pairs at once
    PasscodeSet,  // Pair answers "PasswordProtected" (device locked with a passcode)
    TrustPending, // Pair answers "PairingDialogResponsePending" (the trust dialog is up)
    Denied,       // Pair answers "UserDeniedPairing"
};

// Replies a broken device sends instead of the right ones.
enum class MalformedReply {
    None,
    AfcWrongLength,       // AFC headers give a length shorter than the header itself
    AfcGarbage,           // AFC replies are random bytes of the same size
    LockdownWrongTypes,   // lockdown reply values are dictionaries and numbers, whatever was asked
    LockdownGarbage,      // lockdown replies are random bytes, not a property list
    LockdownDeepNesting,  // lockdown replies are a binary property list nested 200000 levels
};

// How the device says no to a request (see DeviceControls::refuseRequest).
enum class AfcRefusal {
    PermissionDenied,   // AFC_E_PERM_DENIED
    Busy,               // AFC_E_OBJECT_BUSY
};

// Who shares a throttle's rate: the device's one link (a USB cable) carries the bytes of all of
// its connections, each transfer waiting its turn; or, asked for by name, each connection has a
// link of its own.
enum class ThrottleScope {
    DeviceLink,
    EachConnection,
};

// Bytes per second (0 = unlimited) and an added delay per request, which the requests of
// different connections wait for side by side.
struct Throttle
{
    qint64 bytesPerSecond = 0;
    std::chrono::microseconds latencyPerRequest{0};
    ThrottleScope scope = ThrottleScope::DeviceLink;
};

// What the device does with one request, as a fault schedule decides it (see setRequestFates).
struct RequestFate
{
    enum class Kind {
        Pass,              // answered as usual
        HoldThenDo,        // waits `hold`, then carries it out and answers (a busy phone)
        DoThenAnswerLate,  // carries it out at once, its answer goes out `hold` later
        Refuse,            // answers `status` without carrying it out
        DropBefore,        // closes the connection instead of carrying it out
        DoThenDrop,        // carries it out, then closes the connection before it answers
        Freeze,            // the whole device stops answering for `hold`, then this request is carried out
    };
    Kind kind = Kind::Pass;
    std::chrono::milliseconds hold{0};
    quint64 status = 0;    // the file service's status for Refuse (AFC_E_*); lockdown requests answer an error name
};

// Decides each request's fate: `service` is "afc" or "lockdown", `request` is described as
// holdAnswer names it ("OPEN /PhotoData/Photos.sqlite-wal", "GetValue ProductVersion"). It runs on
// the thread serving the connection, before the request is carried out, so what it does to the
// device's files happens between two requests.
using RequestFates = std::function<RequestFate(const QString &service, const QString &request)>;

// One answer the throttle held, on the device's own clock: the request (or, not `request`, the
// reply's bytes) came in on `connection` at `arrived`; its latency ran until `latencyEnd`; its
// bytes were on the link from `linkStart` to `due`, when the answer went.
struct ThrottledAnswer
{
    int connection = -1;
    bool request = false;
    std::chrono::steady_clock::time_point arrived;
    std::chrono::steady_clock::time_point latencyEnd;
    std::chrono::steady_clock::time_point linkStart;
    std::chrono::steady_clock::time_point due;
};

// The knobs tests and the demo turn on one simulated device. Every method is
// thread-safe and takes effect for the next request the device handles.
//
// Device paths are AFC paths as the host sends them ("/DCIM/100APPLE/IMG_0001.JPG");
// a leading "/" is optional and "." / duplicate slashes are ignored.
class DeviceControls
{
public:
    DeviceControls() = default;
    DeviceControls(const DeviceControls &) = delete;
    DeviceControls &operator=(const DeviceControls &) = delete;

    // The next `attempts` Pair requests answer the outcome; later ones pair.
    // attempts < 0 keeps answering it until changed.
    void setPairingOutcome(PairingOutcome outcome, int attempts = 1);
    // The device forgets every host it trusted: StartSession and ValidatePair answer
    // "InvalidHostID" until the host pairs again (a reset device, revoked trust).
    void revokeTrust();

    // StartService for this name answers the error ("InvalidService",
    // "PasswordProtected", "ServiceProhibited", ...).
    void refuseService(const QString &service, const QString &error = QStringLiteral("InvalidService"));
    void allowService(const QString &service);

    // Every AFC request on this path or below it answers AFC_E_PERM_DENIED.
    void refusePath(const QString &devicePath);
    void allowPath(const QString &devicePath);
    // Removing this path (REMOVE_PATH, REMOVE_PATH_AND_CONTENTS) answers AFC_E_PERM_DENIED; it
    // stays readable, as a file the device will not give up.
    void refuseRemoval(const QString &devicePath);

    // Reading (writing) a file opened after this call fails once `bytes` bytes went
    // through the handle: the read that reaches the limit returns the bytes up to it,
    // the next answers AFC_E_READ_ERROR; the write that crosses it stores the bytes up
    // to the limit and answers AFC_E_WRITE_ERROR. An empty path means any file.
    void failReadAfter(qint64 bytes, const QString &devicePath = {});
    void failWriteAfter(qint64 bytes, const QString &devicePath = {});

    // Closes the AFC connection that receives the (requests + 1)-th AFC request from now
    // on (over all AFC connections of the device), instead of answering it. Once.
    void dropAfcConnectionAfter(int requests);
    // Closes every open tunnel of the device now (lockdownd, AFC, notification proxy)
    // while it stays attached.
    void dropConnections();
    // Closes the lockdown connection that receives the next request of this description (named as
    // holdAnswer names them: "StartSession", "GetValue ProductVersion", "GetValue" for a whole
    // domain) instead of answering it, while the device stays attached: a lockdown that restarted.
    // Once.
    void dropConnectionAt(const QString &lockdownRequest);

    // Reading a file opened after this call never reaches its end: past its last byte the
    // device goes on sending zeros, while its information still gives the real size (a file
    // announced as 0 bytes that never ends). An empty path means any file.
    void makeFileEndless(const QString &devicePath = {});

    // The device freezes: its services accept every byte and answer nothing (usbmuxd still
    // lists it), until thawed.
    void setFrozen(bool frozen);
    // The device freezes as setFrozen(true) does right after it answered the next lockdown
    // request of this name: after "StartSession", at the session's first TLS handshake record.
    void freezeAfterAnswering(const QString &lockdownRequest);
    // From now on the device's services answer with malformed replies of this kind.
    void sendMalformedReplies(MalformedReply kind);

    // Whether a lockdown session runs over TLS (StartSession answers EnableSessionSSL and the
    // device starts TLS with the certificate of the host's pair record), as on every real
    // device; on by default. Off, a session stays plain text. Not a fault: clearFaults() keeps it.
    void setSessionTls(bool on);
    // Whether this service, started from now on, runs over TLS of its own (StartService answers
    // EnableServiceSSL and the device starts TLS on the service's connection), as some services
    // of a real device do; off by default. A device frozen by freezeAfterAnswering("StartService")
    // freezes at that handshake. clearFaults() keeps it.
    void setServiceTls(const QString &service, bool on);

    // File locks (the sync lock) answer AFC_E_OP_NOT_SUPPORTED, as on a device without them.
    void setFileLocksUnsupported(bool unsupported);
    // Hard links (MAKE_LINK of type 1) answer AFC_E_OP_NOT_SUPPORTED, as on a device whose file
    // service makes none; symbolic links are still made.
    void setHardLinksUnsupported(bool unsupported);

    // Mimics a slow link (USB 2 is about 30-35 MB/s in practice, whatever the number of
    // connections over it).
    void setThrottle(qint64 bytesPerSecond, std::chrono::microseconds latencyPerRequest = {},
                     ThrottleScope scope = ThrottleScope::DeviceLink);
    // How many requests the throttle's delay has taken hold of so far: one the device holds
    // now (or held) before it answers.
    [[nodiscard]] int delayedRequests() const;
    // What the throttle did with each answer it held since the throttle was last set, as the
    // device's clock saw it.
    [[nodiscard]] std::vector<ThrottledAnswer> throttledAnswers() const;
    // The device holds its answer to the next request of this description for `hold`, then
    // answers it and every later one at its usual speed: a busy phone, not a frozen one. Its
    // other connections answer meanwhile. A lockdown request by its name, with the key of a
    // value ("StartSession", "GetValue ProductVersion", "StartService com.apple.afc"); a
    // file-service operation with its path ("READ_DIR /DCIM", "READ /DCIM/a.JPG"), which matches
    // however the host spells it (with a leading slash or without, "." and doubled slashes); a
    // path ending in "*" matches every path that begins so ("OPEN /DCIM/.IMG_0001.JPG.*").
    // An unplug disarms a hold that has not fired.
    void holdAnswer(const QString &request, std::chrono::milliseconds hold);
    // The device answers the next `times` requests of this description (as holdAnswer matches
    // them: "RENAME /DCIM/100APPLE/IMG_0001.JPG.corvo-staged") with the refusal and does nothing
    // else; every other request, on that path too, is answered as usual. times < 0: every one
    // until cleared. An unplug does not disarm it; clearFaults() does.
    void refuseRequest(const QString &request, AfcRefusal refusal, int times = 1);
    // What the last hold did, for the tester: "held READ_DIR DCIM for 6000 ms" with the request
    // as the device got it, "READ_DIR /DCIM not fired yet", or "no hold armed".
    [[nodiscard]] QString holdReport() const;
    // Drops a hold that has not fired (the device was unplugged).
    void disarmHold();

    // Every request of the file service and of lockdown is handed to `fates` first (none: every
    // request passes). clearFaults() drops it.
    void setRequestFates(RequestFates fates);
    [[nodiscard]] RequestFate fateOf(const QString &service, const QString &request) const;

    // Back to a well-behaved device: trusted pairing, no refusals, limits, drops or
    // throttle. Trust already given stays.
    void clearFaults();

    // --- used by the device's services --------------------------------------------
    // The error name the next Pair request answers, consuming one attempt; none to pair.
    [[nodiscard]] std::optional<QString> takePairingError();
    [[nodiscard]] bool isHostTrusted(const QString &hostId) const;
    void trustHost(const QString &hostId);
    void forgetHost(const QString &hostId);
    [[nodiscard]] std::optional<QString> serviceRefusal(const QString &service) const;
    [[nodiscard]] bool isPathRefused(const QString &devicePath) const;
    [[nodiscard]] bool isRemovalRefused(const QString &devicePath) const;
    [[nodiscard]] std::optional<qint64> readLimit(const QString &devicePath) const;
    [[nodiscard]] std::optional<qint64> writeLimit(const QString &devicePath) const;
    [[nodiscard]] bool isFileEndless(const QString &devicePath) const;
    [[nodiscard]] bool fileLocksUnsupported() const;
    [[nodiscard]] bool hardLinksUnsupported() const;
    [[nodiscard]] bool isFrozen() const;
    // True, and the device frozen from now on, when it is to freeze after answering this request.
    [[nodiscard]] bool takeFreezeAfter(const QString &lockdownRequest);
    [[nodiscard]] bool sessionTls() const;
    [[nodiscard]] bool serviceTls(const QString &service) const;
    [[nodiscard]] MalformedReply malformedReplies() const;
    // True when the AFC request now arriving must close its connection.
    [[nodiscard]] bool takeAfcDrop();
    // True, once, when the lockdown request now arriving must close its connection.
    [[nodiscard]] bool takeDropAt(const QString &lockdownRequest);
    [[nodiscard]] Throttle throttle() const;
    // A request is about to wait for the throttle's delay.
    void noteDelayedRequest();
    // The refusal the request now arriving gets instead of its answer (see refuseRequest).
    [[nodiscard]] std::optional<AfcRefusal> takeRefusal(const QString &request);
    // The throttle held an answer (kept for the tester: throttledAnswers(), the newest 100000).
    void noteThrottledAnswer(const ThrottledAnswer &answer);
    // How long to hold the answer to the request now arriving (see holdAnswer), once.
    [[nodiscard]] std::optional<std::chrono::milliseconds> takeHold(const QString &request);
    // Set by the device: what dropConnections() does.
    void setDropHandler(std::function<void()> handler);
    // "/a//b/./c" -> "/a/b/c"; ".." is kept (the AFC service refuses it separately).
    [[nodiscard]] static QString normalizePath(const QString &devicePath);

private:
    struct Limit {
        qint64 bytes = -1;
        QString path;
    };
    [[nodiscard]] static bool matches(const Limit &limit, const QString &path);
    // A request without the spelling of its path: "READ_DIR /DCIM/" and "READ_DIR DCIM" alike.
    [[nodiscard]] static QString holdKey(const QString &request);

    mutable std::mutex mutex_;
    PairingOutcome pairingOutcome_ = PairingOutcome::Trusted;
    int pairingAttempts_ = 0;
    QSet<QString> trustedHosts_;
    std::map<QString, QString> refusedServices_;
    QStringList refusedPaths_;
    QStringList refusedRemovals_;
    Limit readLimit_;
    Limit writeLimit_;
    std::optional<QString> endlessPath_;
    bool fileLocksUnsupported_ = false;
    bool hardLinksUnsupported_ = false;
    bool frozen_ = false;
    QString freezeAfter_;
    bool sessionTls_ = true;
    QSet<QString> tlsServices_;
    MalformedReply malformed_ = MalformedReply::None;
    int afcDropAfter_ = -1;
    QString dropAt_;   // the lockdown request whose connection closes
    Throttle throttle_;
    int delayedRequests_ = 0;
    std::vector<ThrottledAnswer> throttledAnswers_;
    // The request as holdAnswer got it, and its path-spelling-free key; empty when none armed.
    QString holdRequest_;
    QString holdKey_;
    std::chrono::milliseconds hold_{0};
    QString lastHold_;   // holdReport() once one fired
    // refuseRequest: the request's key, how, and how many more times (< 0: always).
    QString refusalKey_;
    AfcRefusal refusal_ = AfcRefusal::PermissionDenied;
    int refusalsLeft_ = 0;
    std::function<void()> dropHandler_;
    RequestFates fates_;
};

} // namespace devicesim
