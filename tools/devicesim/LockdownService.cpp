/*
 * Answers one host's plist requests in a loop: each turn reads a request, lets a handler fill a
 * reply dictionary and sends that reply. The device's controls can hold, drop or delay a request
 * before its handler runs, and drop, delay or freeze around the answer afterwards. The session id
 * lives in the loop, so it ends with the connection, while trust in a host is kept by the device's
 * controls. A change between TLS and plain text is only noted by the handler and made once the
 * reply has left, because the reply still travels in the mode the request came in.
 */
#include "LockdownService.h"

#include "DeviceKey.h"
#include "PairingCertificates.h"
#include "PlistValue.h"
#include "ServiceConnection.h"
#include "ServiceRegistry.h"
#include "SimulatedDevice.h"
#include "Simulator.h"

#include <QRandomGenerator>
#include <QUuid>

namespace devicesim {

namespace {

// An empty id means that no session is active. StartSession fills it, StopSession clears it, and
// StartService is refused while it is empty.
struct Session
{
    QString id;
};

// For Pair, Unpair and ValidatePair, which carry the id inside the nested pair record;
// StartSession has it at the top level and reads it there. Without a HostID the result is empty,
// which handlePair refuses.
QString hostIdOfPairRecord(plist_t request)
{
    plist_t record = plist_dict_get_item(request, "PairRecord");
    return PlistValue::string(record, "HostID").value_or(QString());
}

// Only marks the reply: the caller still has to return, and the loop in serve() sends what was
// filled in so far, echoed fields included.
void fail(plist_t reply, const QString &error)
{
    PlistValue::setString(reply, "Error", error);
}

// With a Key one value is answered, without one the whole domain. A missing Domain and an empty
// one are the same thing here, but a missing Key and an empty one are not: an empty Key is still
// looked up as a single value.
void handleGetValue(ServiceConnection &c, plist_t request, plist_t reply)
{
    const QString domain = PlistValue::string(request, "Domain").value_or(QString());
    const std::optional<QString> key = PlistValue::string(request, "Key");
    if (!domain.isEmpty())
        PlistValue::setString(reply, "Domain", domain);
    if (key)
        PlistValue::setString(reply, "Key", *key);
    c.log(QStringLiteral("GetValue %1 %2").arg(domain.isEmpty() ? QStringLiteral("-") : domain,
                                                key.value_or(QStringLiteral("(all)"))));
    if (key) {
        if (const std::optional<QVariant> value = c.device().value(domain, *key))
            plist_dict_set_item(reply, "Value", PlistValue::fromVariant(*value));
        else
            fail(reply, QStringLiteral("MissingValue"));
        // A key that was asked for must not fall through, or the whole domain would be answered in
        // its place.
        return;
    }
    if (const std::optional<QVariantMap> values = c.device().domainValues(domain))
        plist_dict_set_item(reply, "Value", PlistValue::fromVariant(*values));
    else
        fail(reply, QStringLiteral("MissingValue"));
}

// Success is a reply without an "Error"; the new value is not echoed.
void handleSetValue(ServiceConnection &c, plist_t request, plist_t reply)
{
    const QString domain = PlistValue::string(request, "Domain").value_or(QString());
    const QString key = PlistValue::string(request, "Key").value_or(QString());
    plist_t value = plist_dict_get_item(request, "Value");
    c.log(QStringLiteral("SetValue %1 %2").arg(domain.isEmpty() ? QStringLiteral("-") : domain, key));
    // Tested before the permission, so a request without a value gets MissingValue even for a key
    // that could not be set anyway.
    if (!value) {
        fail(reply, QStringLiteral("MissingValue"));
        return;
    }
    // What a host may change on a device: its name, and the wireless-sync switch.
    const bool allowed = (domain.isEmpty() && key == QLatin1String("DeviceName")
                          && plist_get_node_type(value) == PLIST_STRING)
                         || (domain == QLatin1String("com.apple.mobile.wireless_lockdown") && !key.isEmpty());
    // DeviceName sent as a number ends here as well, since only a string passes. In the wireless
    // domain any named key passes, whatever the type of its value.
    if (!allowed) {
        fail(reply, QStringLiteral("SetProhibited"));
        return;
    }
    c.device().setValue(domain, key, PlistValue::toVariant(value));
}

void handlePair(ServiceConnection &c, plist_t request, plist_t reply)
{
    const QString hostId = hostIdOfPairRecord(request);
    // An error set on the controls wins over the HostID check, and the host is not trusted then.
    if (const std::optional<QString> error = c.device().controls().takePairingError()) {
        c.log(QStringLiteral("Pair -> ") + *error);
        fail(reply, *error);
        return;
    }
    if (hostId.isEmpty()) {
        c.log(QStringLiteral("Pair without a HostID"));
        fail(reply, QStringLiteral("InvalidPairRecord"));
        return;
    }
    // This is what ValidatePair and StartSession ask for later, on this connection or another one
    // to the device.
    c.device().controls().trustHost(hostId);
    // fillRange counts in quint32, so 8 numbers of 4 bytes cover exactly these 32 uninitialised
    // bytes. Change both figures together.
    QByteArray escrowBag(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(escrowBag.data()), 8);
    PlistValue::setData(reply, "EscrowBag", escrowBag);
    c.log(QStringLiteral("Pair host ") + hostId);
}

// The checks run from the session to the port, and the first that fails names the error. Service
// is echoed in each case, but Port and EnableServiceSSL appear only on success.
void handleStartService(ServiceConnection &c, const Session &session, plist_t request, plist_t reply)
{
    const QString service = PlistValue::string(request, "Service").value_or(QString());
    PlistValue::setString(reply, "Service", service);
    if (session.id.isEmpty()) {
        c.log(QStringLiteral("StartService %1 without a session").arg(service));
        fail(reply, QStringLiteral("SessionInactive"));
        return;
    }
    if (service.isEmpty()) {
        fail(reply, QStringLiteral("MissingService"));
        return;
    }
    // Asked before the registry, so a refusal set for a service is answered with its own error
    // even when the registry does not know that name.
    if (const std::optional<QString> refusal = c.device().controls().serviceRefusal(service)) {
        c.log(QStringLiteral("StartService %1 -> %2").arg(service, *refusal));
        fail(reply, *refusal);
        return;
    }
    if (!c.simulator().services().contains(service)) {
        c.log(QStringLiteral("StartService %1 -> InvalidService").arg(service));
        fail(reply, QStringLiteral("InvalidService"));
        return;
    }
    // The port is opened last, so a request refused above opens none.
    const quint16 port = c.device().openServicePort(service);
    if (port == 0) {
        fail(reply, QStringLiteral("ServiceLimit"));
        return;
    }
    PlistValue::setUInt(reply, "Port", port);
    const bool tls = c.device().controls().serviceTls(service);
    PlistValue::setBool(reply, "EnableServiceSSL", tls);
    c.log(QStringLiteral("StartService %1 -> port %2%3").arg(service).arg(port).arg(tls ? QStringLiteral(" (TLS)") : QString()));
}

} // namespace

// The key and the pair record are fetched anew on each call, so the certificate fits the record as
// it is now. On false nothing has been closed here: the caller has to leave its serving loop.
bool LockdownService::startTls(ServiceConnection &c, const QString &what)
{
    const std::shared_ptr<const DeviceKey> key = c.device().deviceKey();
    const std::optional<QByteArray> record = c.simulator().pairRecord(c.device().udid());
    const PlistPtr recordPlist = record ? PlistValue::parse(*record) : PlistPtr();
    const SslContextPtr context =
        key && recordPlist ? PairingCertificates::sessionContext(recordPlist.get(), *key) : SslContextPtr();
    if (!context) {
        c.log(QStringLiteral("no pair record with certificates for the %1, closing").arg(what));
        return false;
    }
    if (!c.startTls(context.get())) {
        c.log(QStringLiteral("%1 TLS handshake failed, closing").arg(what));
        return false;
    }
    return true;
}

void LockdownService::serve(ServiceConnection &c)
{
    Session session;
    for (;;) {
        PlistPtr request;
        if (!c.receivePlist(request))
            return;
        if (!c.applyThrottle(0, true))
            return;
        PlistPtr reply(plist_new_dict());
        const std::optional<QString> name = PlistValue::string(request.get(), "Request");
        // A nameless request is answered with an error, and the connection stays up for the next
        // one.
        if (!name) {
            c.log(QStringLiteral("request without a name"));
            fail(reply.get(), QStringLiteral("InvalidRequest"));
            if (!c.sendPlist(reply.get()))
                return;
            continue;
        }
        PlistValue::setString(reply.get(), "Request", *name);
        // The text that holds, drops and the fault schedule are matched against, such as
        // "StartService com.apple.afc" or "GetValue DeviceName". A GetValue for a whole domain
        // leaves a trailing space, hence the trimming at each use.
        QString described = *name;
        if (*name == QLatin1String("GetValue") || *name == QLatin1String("SetValue"))
            described += QLatin1Char(' ') + PlistValue::string(request.get(), "Key").value_or(QString());
        else if (*name == QLatin1String("StartService"))
            described += QLatin1Char(' ') + PlistValue::string(request.get(), "Service").value_or(QString());
        if (!c.holdIfAsked(described.trimmed()))
            return;
        // Dropped before a handler runs, so the request has changed nothing on the device.
        if (c.device().controls().takeDropAt(described.trimmed())) {
            c.log(QStringLiteral("closing the connection at ") + described.trimmed());
            return;
        }
        // The fault schedule's word on this request: before it is carried out, or on its answer.
        using Fate = RequestFate::Kind;
        const RequestFate fate = c.device().controls().fateOf(QStringLiteral("lockdown"), described.trimmed());
        if (fate.kind == Fate::DropBefore) {
            c.close();
            return;
        }
        // Both kinds wait first and are then carried out below like any other request. A pause
        // that fails ends the connection with the request not done.
        if ((fate.kind == Fate::HoldThenDo || fate.kind == Fate::Freeze) && !c.pause(fate.hold))
            return;
        // What is left to do once the reply is out. The branches below only set these, as acting
        // at once would cut off or wrongly encrypt the reply.
        bool goodbye = false;
        bool tlsAfterReply = false;
        bool plainAfterReply = false;

        if (*name == QLatin1String("QueryType")) {
            c.log(QStringLiteral("QueryType"));
            PlistValue::setString(reply.get(), "Type", QStringLiteral("com.apple.mobile.lockdown"));
        } else if (*name == QLatin1String("GetValue")) {
            handleGetValue(c, request.get(), reply.get());
        } else if (*name == QLatin1String("SetValue")) {
            handleSetValue(c, request.get(), reply.get());
        } else if (*name == QLatin1String("Pair")) {
            handlePair(c, request.get(), reply.get());
        } else if (*name == QLatin1String("Unpair")) {
            const QString hostId = hostIdOfPairRecord(request.get());
            c.log(QStringLiteral("Unpair host ") + hostId);
            // The answer carries no error even when the host was not trusted before.
            c.device().controls().forgetHost(hostId);
        } else if (*name == QLatin1String("ValidatePair")) {
            const QString hostId = hostIdOfPairRecord(request.get());
            const bool trusted = c.device().controls().isHostTrusted(hostId);
            c.log(QStringLiteral("ValidatePair host %1 -> %2").arg(hostId, trusted ? "ok" : "InvalidHostID"));
            if (!trusted)
                fail(reply.get(), QStringLiteral("InvalidHostID"));
        } else if (*name == QLatin1String("StartSession")) {
            const QString hostId = PlistValue::string(request.get(), "HostID").value_or(QString());
            if (hostId.isEmpty()) {
                fail(reply.get(), QStringLiteral("MissingHostID"));
            } else if (!c.device().controls().isHostTrusted(hostId)) {
                c.log(QStringLiteral("StartSession host %1 -> InvalidHostID").arg(hostId));
                fail(reply.get(), QStringLiteral("InvalidHostID"));
            } else {
                // Set only after the trust check, so a refused StartSession leaves the earlier
                // state of the session as it was.
                session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                PlistValue::setString(reply.get(), "SessionID", session.id);
                tlsAfterReply = c.device().controls().sessionTls();
                PlistValue::setBool(reply.get(), "EnableSessionSSL", tlsAfterReply);
                c.log(QStringLiteral("StartSession host %1 -> session %2%3")
                          .arg(hostId, session.id, tlsAfterReply ? QStringLiteral(" (TLS)") : QString()));
            }
        } else if (*name == QLatin1String("StopSession")) {
            c.log(QStringLiteral("StopSession"));
            session.id.clear();
            // A session that ran in plain text has no TLS to end.
            plainAfterReply = c.isTlsOn();
        } else if (*name == QLatin1String("StartService")) {
            handleStartService(c, session, request.get(), reply.get());
        } else if (*name == QLatin1String("Goodbye")) {
            c.log(QStringLiteral("Goodbye"));
            goodbye = true;
        } else {
            c.log(QStringLiteral("unknown request ") + *name);
            fail(reply.get(), QStringLiteral("InvalidRequest"));
        }
        // The work is done but the host never hears of it: a Pair that ends here has already made
        // the host trusted.
        if (fate.kind == Fate::DoThenDrop) {
            c.close();
            return;
        }
        if (fate.kind == Fate::DoThenAnswerLate && !c.pause(fate.hold))
            return;
        // Read before takeFreezeAfter, so that a freeze set off by this very request is told apart
        // from an older one. The first still answers, and the TLS step below depends on the
        // difference.
        const bool frozen = c.device().controls().isFrozen();
        // Frozen before the answer leaves: the host may be on the service it asked for at once.
        const bool freezesNow = !frozen && !goodbye && c.device().controls().takeFreezeAfter(*name);
        // The sending stands first in the condition, so the answer to Goodbye goes out before the
        // loop ends.
        if (!(freezesNow ? c.sendPlistThroughFreeze(reply.get()) : c.sendPlist(reply.get())) || goodbye)
            return;
        if (tlsAfterReply && freezesNow) {
            // Answered, then frozen: the host's handshake records go unanswered.
            c.log(QStringLiteral("frozen at the session's TLS handshake"));
            c.takeInUntilClosed();
            return;
        }
        // A frozen device answered nothing, so the host starts no TLS either.
        if (tlsAfterReply && !frozen && !startTls(c, QStringLiteral("session")))
            return;
        // The StopSession reply itself was still sent inside TLS.
        if (plainAfterReply)
            c.endTls();
    }
}

} // namespace devicesim
