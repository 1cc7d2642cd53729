/*
 * Keeps the faults and settings that steer how a simulated device answers, all behind one mutex so
 * that a controlling thread can change them while others serve requests. Setters arm a fault, and
 * the answering code asks about it through the queries. The functions named take... test a fault
 * and use it up under a single lock, so two connections cannot both receive a one-shot fault.
 * Device paths are compared after normalizePath() and held or refused requests after holdKey(),
 * which lets different spellings match. Callbacks are copied under the lock and called after it is
 * released.
 */
#include "DeviceControls.h"

namespace devicesim {

// attempts is the number of pairing tries that get this outcome: Denied with 2 fails two tries,
// and the third meets no error. A negative number never runs out, and 0 means no failure at all.
void DeviceControls::setPairingOutcome(PairingOutcome outcome, int attempts)
{
    std::lock_guard lock(mutex_);
    pairingOutcome_ = outcome;
    pairingAttempts_ = attempts;
}

void DeviceControls::revokeTrust()
{
    std::lock_guard lock(mutex_);
    trustedHosts_.clear();
}

// A second call for the same service replaces its error text.
void DeviceControls::refuseService(const QString &service, const QString &error)
{
    std::lock_guard lock(mutex_);
    refusedServices_[service] = error;
}

void DeviceControls::allowService(const QString &service)
{
    std::lock_guard lock(mutex_);
    refusedServices_.erase(service);
}

void DeviceControls::refusePath(const QString &devicePath)
{
    std::lock_guard lock(mutex_);
    const QString path = normalizePath(devicePath);
    if (!refusedPaths_.contains(path))
        refusedPaths_ << path;
}

// Removes only an entry for this very path. After refusePath("/DCIM"), allowing "/DCIM/100APPLE"
// changes nothing, because the entry for the parent still covers it.
void DeviceControls::allowPath(const QString &devicePath)
{
    std::lock_guard lock(mutex_);
    refusedPaths_.removeAll(normalizePath(devicePath));
}

void DeviceControls::refuseRemoval(const QString &devicePath)
{
    std::lock_guard lock(mutex_);
    refusedRemovals_ << normalizePath(devicePath);
}

// An empty path means every file. It is tested before normalizing, since normalizePath() turns an
// empty string into "/", which would match the root alone. There is one read limit at a time, and
// a negative byte count switches it off.
void DeviceControls::failReadAfter(qint64 bytes, const QString &devicePath)
{
    std::lock_guard lock(mutex_);
    readLimit_ = {bytes, devicePath.isEmpty() ? QString() : normalizePath(devicePath)};
}

void DeviceControls::failWriteAfter(qint64 bytes, const QString &devicePath)
{
    std::lock_guard lock(mutex_);
    writeLimit_ = {bytes, devicePath.isEmpty() ? QString() : normalizePath(devicePath)};
}

// endlessPath_ has three states: unset for no file, empty for every file, otherwise one path. An
// empty argument therefore widens the fault; clearFaults() is what unsets it.
void DeviceControls::makeFileEndless(const QString &devicePath)
{
    std::lock_guard lock(mutex_);
    endlessPath_ = devicePath.isEmpty() ? QString() : normalizePath(devicePath);
}

void DeviceControls::setFrozen(bool frozen)
{
    std::lock_guard lock(mutex_);
    frozen_ = frozen;
}

bool DeviceControls::isFrozen() const
{
    std::lock_guard lock(mutex_);
    return frozen_;
}

// Arms a freeze that happens once, when takeFreezeAfter() is asked about the same request. A later
// call replaces the request, and an empty one disarms it.
void DeviceControls::freezeAfterAnswering(const QString &lockdownRequest)
{
    std::lock_guard lock(mutex_);
    freezeAfter_ = lockdownRequest;
}

void DeviceControls::dropConnectionAt(const QString &lockdownRequest)
{
    std::lock_guard lock(mutex_);
    dropAt_ = lockdownRequest;
}

bool DeviceControls::takeDropAt(const QString &lockdownRequest)
{
    std::lock_guard lock(mutex_);
    // The test for empty keeps an empty request from matching when nothing is armed.
    if (dropAt_.isEmpty() || dropAt_ != lockdownRequest)
        return false;
    dropAt_.clear();
    return true;
}

bool DeviceControls::takeFreezeAfter(const QString &lockdownRequest)
{
    std::lock_guard lock(mutex_);
    if (freezeAfter_.isEmpty() || freezeAfter_ != lockdownRequest)
        return false;
    freezeAfter_.clear();
    // Set under the same lock that uses up the trigger, so isFrozen() is already true when the
    // caller learns of it. The freeze then lasts until setFrozen(false) or clearFaults().
    frozen_ = true;
    return true;
}

void DeviceControls::setSessionTls(bool on)
{
    std::lock_guard lock(mutex_);
    sessionTls_ = on;
}

void DeviceControls::setServiceTls(const QString &service, bool on)
{
    std::lock_guard lock(mutex_);
    if (on)
        tlsServices_.insert(service);
    else
        tlsServices_.remove(service);
}

bool DeviceControls::serviceTls(const QString &service) const
{
    std::lock_guard lock(mutex_);
    return tlsServices_.contains(service);
}

bool DeviceControls::sessionTls() const
{
    std::lock_guard lock(mutex_);
    return sessionTls_;
}

void DeviceControls::sendMalformedReplies(MalformedReply kind)
{
    std::lock_guard lock(mutex_);
    malformed_ = kind;
}

MalformedReply DeviceControls::malformedReplies() const
{
    std::lock_guard lock(mutex_);
    return malformed_;
}

void DeviceControls::setFileLocksUnsupported(bool unsupported)
{
    std::lock_guard lock(mutex_);
    fileLocksUnsupported_ = unsupported;
}

bool DeviceControls::fileLocksUnsupported() const
{
    std::lock_guard lock(mutex_);
    return fileLocksUnsupported_;
}

void DeviceControls::setHardLinksUnsupported(bool unsupported)
{
    std::lock_guard lock(mutex_);
    hardLinksUnsupported_ = unsupported;
}

bool DeviceControls::hardLinksUnsupported() const
{
    std::lock_guard lock(mutex_);
    return hardLinksUnsupported_;
}

void DeviceControls::dropAfcConnectionAfter(int requests)
{
    std::lock_guard lock(mutex_);
    // -1 means off, and every negative number is stored as that. With 0, the next call of
    // takeAfcDrop() already reports a drop.
    afcDropAfter_ = requests < 0 ? -1 : requests;
}

void DeviceControls::dropConnections()
{
    std::function<void()> handler;
    {
        // Only the copy is made under the lock, so the handler can call back into this object
        // without waiting on a lock its own thread holds.
        std::lock_guard lock(mutex_);
        handler = dropHandler_;
    }
    if (handler)
        handler();
}

void DeviceControls::setThrottle(qint64 bytesPerSecond, std::chrono::microseconds latencyPerRequest, ThrottleScope scope)
{
    std::lock_guard lock(mutex_);
    throttle_ = {bytesPerSecond < 0 ? 0 : bytesPerSecond, latencyPerRequest, scope};
    // Starts the record afresh, so answers noted under the new throttle are not mixed with those
    // of the last one.
    throttledAnswers_.clear();
}

// Resets the faults but not the rest: trusted hosts, the TLS settings, the drop handler, the count
// of delayed requests, the record of throttled answers and the report of the last hold all stay. A
// new fault needs its own line here, or it outlives the reset.
void DeviceControls::clearFaults()
{
    std::lock_guard lock(mutex_);
    pairingOutcome_ = PairingOutcome::Trusted;
    pairingAttempts_ = 0;
    refusedServices_.clear();
    refusedPaths_.clear();
    refusedRemovals_.clear();
    readLimit_ = {};
    writeLimit_ = {};
    endlessPath_.reset();
    fileLocksUnsupported_ = false;
    hardLinksUnsupported_ = false;
    frozen_ = false;
    freezeAfter_.clear();
    malformed_ = MalformedReply::None;
    afcDropAfter_ = -1;
    dropAt_.clear();
    throttle_ = {};
    holdRequest_.clear();
    holdKey_.clear();
    refusalKey_.clear();
    refusalsLeft_ = 0;
    fates_ = nullptr;
}

void DeviceControls::setRequestFates(RequestFates fates)
{
    std::lock_guard lock(mutex_);
    fates_ = std::move(fates);
}

// With no schedule set, a request gets a default RequestFate. Working on a copy also lets
// setRequestFates() replace the schedule while a call to the old one is still running.
RequestFate DeviceControls::fateOf(const QString &service, const QString &request) const
{
    RequestFates fates;
    {
        std::lock_guard lock(mutex_);
        fates = fates_;
    }
    // Called outside the lock: a schedule may turn other knobs (a freeze) while it decides.
    return fates ? fates(service, request) : RequestFate{};
}

std::optional<QString> DeviceControls::takePairingError()
{
    std::lock_guard lock(mutex_);
    if (pairingOutcome_ == PairingOutcome::Trusted || pairingAttempts_ == 0)
        return std::nullopt;
    // Only a positive count goes down, so a negative one keeps failing for good.
    if (pairingAttempts_ > 0)
        --pairingAttempts_;
    switch (pairingOutcome_) {
    case PairingOutcome::PasscodeSet:
        return QStringLiteral("PasswordProtected");
    case PairingOutcome::TrustPending:
        return QStringLiteral("PairingDialogResponsePending");
    case PairingOutcome::Denied:
        return QStringLiteral("UserDeniedPairing");
    case PairingOutcome::Trusted:
        break;
    }
    return std::nullopt;
}

bool DeviceControls::isHostTrusted(const QString &hostId) const
{
    std::lock_guard lock(mutex_);
    return trustedHosts_.contains(hostId);
}

void DeviceControls::trustHost(const QString &hostId)
{
    std::lock_guard lock(mutex_);
    trustedHosts_.insert(hostId);
}

void DeviceControls::forgetHost(const QString &hostId)
{
    std::lock_guard lock(mutex_);
    trustedHosts_.remove(hostId);
}

// No value means the service is allowed, which keeps that case apart from a refusal with an empty
// error text.
std::optional<QString> DeviceControls::serviceRefusal(const QString &service) const
{
    std::lock_guard lock(mutex_);
    auto it = refusedServices_.find(service);
    if (it == refusedServices_.end())
        return std::nullopt;
    return it->second;
}

// Needs the exact path, unlike isPathRefused(): an entry for "/DCIM" says nothing about the files
// inside it.
bool DeviceControls::isRemovalRefused(const QString &devicePath) const
{
    const QString path = normalizePath(devicePath);
    std::lock_guard lock(mutex_);
    return refusedRemovals_.contains(path);
}

bool DeviceControls::isPathRefused(const QString &devicePath) const
{
    const QString path = normalizePath(devicePath);
    std::lock_guard lock(mutex_);
    for (const QString &refused : refusedPaths_) {
        // A refused folder covers everything below it. The added slash makes "/DCIM" match
        // "/DCIM/100APPLE" but not "/DCIM2". The root needs its own test, because no normalized
        // path begins with "//".
        if (path == refused || refused == QLatin1String("/") || path.startsWith(refused + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Takes no lock, so callers must hold the mutex, and path must already be normalized. A limit of 0
// bytes is in force; only a negative one is off.
bool DeviceControls::matches(const Limit &limit, const QString &path)
{
    return limit.bytes >= 0 && (limit.path.isEmpty() || limit.path == path);
}

// Returns the limit as it was set. Nothing here counts it down, so keeping track of the bytes
// already read is up to the caller.
std::optional<qint64> DeviceControls::readLimit(const QString &devicePath) const
{
    const QString path = normalizePath(devicePath);
    std::lock_guard lock(mutex_);
    if (!matches(readLimit_, path))
        return std::nullopt;
    return readLimit_.bytes;
}

std::optional<qint64> DeviceControls::writeLimit(const QString &devicePath) const
{
    const QString path = normalizePath(devicePath);
    std::lock_guard lock(mutex_);
    if (!matches(writeLimit_, path))
        return std::nullopt;
    return writeLimit_.bytes;
}

bool DeviceControls::isFileEndless(const QString &devicePath) const
{
    const QString path = normalizePath(devicePath);
    std::lock_guard lock(mutex_);
    return endlessPath_ && (endlessPath_->isEmpty() || *endlessPath_ == path);
}

// Each call stands for one request. After dropAfcConnectionAfter(2), two calls return false and
// the third returns true and switches the fault off, so the next connection is not dropped as
// well.
bool DeviceControls::takeAfcDrop()
{
    std::lock_guard lock(mutex_);
    if (afcDropAfter_ < 0)
        return false;
    if (afcDropAfter_ == 0) {
        afcDropAfter_ = -1;
        return true;
    }
    --afcDropAfter_;
    return false;
}

Throttle DeviceControls::throttle() const
{
    std::lock_guard lock(mutex_);
    return throttle_;
}

void DeviceControls::noteDelayedRequest()
{
    std::lock_guard lock(mutex_);
    ++delayedRequests_;
}

int DeviceControls::delayedRequests() const
{
    std::lock_guard lock(mutex_);
    return delayedRequests_;
}

void DeviceControls::noteThrottledAnswer(const ThrottledAnswer &answer)
{
    std::lock_guard lock(mutex_);
    // Caps the record at 100000 answers by letting the oldest go.
    if (throttledAnswers_.size() >= 100000)
        throttledAnswers_.erase(throttledAnswers_.begin());
    throttledAnswers_.push_back(answer);
}

std::vector<ThrottledAnswer> DeviceControls::throttledAnswers() const
{
    std::lock_guard lock(mutex_);
    return throttledAnswers_;
}

// Builds the form in which requests are compared. "READ_DIR /DCIM/" and "READ_DIR DCIM" both
// become "READ_DIR DCIM". Only the first space divides verb from path, so a path may hold spaces;
// a request of one word is returned trimmed. It takes no lock, as its callers already hold the
// mutex.
QString DeviceControls::holdKey(const QString &request)
{
    const QString trimmed = request.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    if (space < 0)
        return trimmed;
    return trimmed.left(space) + QLatin1Char(' ') + normalizePath(trimmed.mid(space + 1).trimmed()).mid(1);
}

// Replaces a hold that is still armed and clears the last report, so holdReport() speaks of the
// new one. holdRequest_ keeps the text as given for that report, while holdKey_ is what requests
// are compared with.
void DeviceControls::holdAnswer(const QString &request, std::chrono::milliseconds hold)
{
    std::lock_guard lock(mutex_);
    holdRequest_ = request.trimmed();
    holdKey_ = holdKey(request);
    hold_ = hold;
    lastHold_.clear();
}

std::optional<std::chrono::milliseconds> DeviceControls::takeHold(const QString &request)
{
    std::lock_guard lock(mutex_);
    // A key ending in "*" takes every request that begins as it does (a name the program makes up).
    const QString key = holdKey(request);
    if (holdKey_.isEmpty() || (holdKey_.endsWith(QLatin1Char('*')) ? !key.startsWith(holdKey_.chopped(1)) : holdKey_ != key))
        return std::nullopt;
    lastHold_ = QStringLiteral("held %1 for %2 ms").arg(request).arg(hold_.count());
    // Disarmed before returning, so only one request is held. The waiting itself is left to the
    // caller, which keeps the mutex free meanwhile.
    holdRequest_.clear();
    holdKey_.clear();
    ++delayedRequests_;
    return hold_;
}

// times works like the pairing attempts: a positive number is used up, a negative one lasts until
// replaced or cleared, and 0 refuses nothing. A "*" has no special meaning here, since
// takeRefusal() compares whole keys.
void DeviceControls::refuseRequest(const QString &request, AfcRefusal refusal, int times)
{
    std::lock_guard lock(mutex_);
    refusalKey_ = holdKey(request);
    refusal_ = refusal;
    refusalsLeft_ = times;
}

std::optional<AfcRefusal> DeviceControls::takeRefusal(const QString &request)
{
    std::lock_guard lock(mutex_);
    if (refusalsLeft_ == 0 || refusalKey_.isEmpty() || holdKey(request) != refusalKey_)
        return std::nullopt;
    if (refusalsLeft_ > 0)
        --refusalsLeft_;
    return refusal_;
}

QString DeviceControls::holdReport() const
{
    std::lock_guard lock(mutex_);
    // An armed hold is reported first, then the last one that fired. holdAnswer() clears the
    // latter, so a hold disarmed before it fired leaves "no hold armed".
    if (!holdKey_.isEmpty())
        return holdRequest_ + QStringLiteral(" not fired yet");
    return lastHold_.isEmpty() ? QStringLiteral("no hold armed") : lastHold_;
}

// Leaves lastHold_ alone, so a hold that has already fired can still be reported.
void DeviceControls::disarmHold()
{
    std::lock_guard lock(mutex_);
    holdRequest_.clear();
    holdKey_.clear();
}

void DeviceControls::setDropHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    dropHandler_ = std::move(handler);
}

// Gives each path one spelling: "DCIM//./100APPLE/" becomes "/DCIM/100APPLE", and both an empty
// string and "/" become "/". The result starts with a slash and, except for the root, does not end
// with one; the prefix test in isPathRefused() and the mid(1) in holdKey() rely on that.
QString DeviceControls::normalizePath(const QString &devicePath)
{
    QStringList parts;
    for (const QString &part : devicePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts << part;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace devicesim
