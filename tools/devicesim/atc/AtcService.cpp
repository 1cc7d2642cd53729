/*
 * Plays the device's side of a photo sync, following a scenario, and records what the host did.
 * serve() gives a connection its own thread and serveHere() uses the caller's; both register it in
 * connections_ and run runConnection(), which greets the host, checks its commands, asks for
 * assets in a manifest and ends the sync once they are answered. Connections share scenario_,
 * record_ and active_ under mutex_, and changed_ wakes those waiting for active_ to reach zero.
 * stop() is final: it shuts the transports down and waits for the connections to end.
 */
#include "AtcService.h"

#include "AthMessageCodec.h"
#include "AtcSyncLibrary.h"
#include "AtcThumbnailFile.h"
#include "PropertyList.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QUuid>

#include <atomic>

Q_LOGGING_CATEGORY(lcDevicesimAtc, "corvo.devicesim.atc")

namespace {
// Longest wait in one receive. It also bounds how late a delayed end of sync can come, since that
// deadline is looked at only between receives.
constexpr int kPollMs = 200;
const QStringList kOtherCategories{QStringLiteral("Media"), QStringLiteral("Ringtone"), QStringLiteral("Book"),
                                   QStringLiteral("VoiceMemo")};
} // namespace

// One accepted connection. It owns the transport that runConnection() uses by reference, so it has
// to outlive that call. thread stays empty for serveHere(), and done is atomic because it is set
// without the mutex.
struct AtcService::Connection {
    std::unique_ptr<AthTransport> transport;
    std::thread thread;
    std::atomic_bool done{false};
};

AtcService::AtcService(const QString &mediaRoot, const QString &productVersion)
    : mediaRoot_(mediaRoot), productVersion_(productVersion)
{
}

AtcService::~AtcService()
{
    stop();
}

// runConnection() copies the scenario at its start, so a change reaches later connections and not
// those under way.
void AtcService::setScenario(const AtcScenario &scenario)
{
    std::lock_guard lock(mutex_);
    scenario_ = scenario;
}

AtcSessionRecord AtcService::record() const
{
    std::lock_guard lock(mutex_);
    return record_;
}

// Also sets the connection count back to zero, so connectionInvalidTimes counts afresh from the
// next connection.
void AtcService::resetRecord()
{
    std::lock_guard lock(mutex_);
    record_ = {};
}

// change runs with mutex_ held, so it must not call back into methods that lock it.
void AtcService::note(const std::function<void(AtcSessionRecord &)> &change)
{
    std::lock_guard lock(mutex_);
    change(record_);
    changed_.notify_all();
}

void AtcService::serve(std::unique_ptr<AthTransport> transport)
{
    // Threads of ended connections are collected here rather than left to pile up. They are
    // joined outside the lock: a connection's thread takes it once more on its way out.
    std::vector<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !transport)
            return;
        for (auto it = connections_.begin(); it != connections_.end();) {
            // Connections of serveHere() have no joinable thread and are left alone: joining one
            // would throw, and their caller removes them itself.
            if ((*it)->done && (*it)->thread.joinable()) {
                ended.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        auto connection = std::make_unique<Connection>();
        connection->transport = std::move(transport);
        Connection *raw = connection.get();
        const int number = ++record_.connections;
        // Counted here rather than in the new thread, so waitUntilIdle() can't see zero while this
        // connection is about to run.
        ++active_;
        // The new thread first needs mutex_ to copy the scenario, so it gets no further until the
        // connection is in the list. raw stays valid when the vector grows, as its elements are
        // pointers.
        connection->thread = std::thread([this, raw, number] { runConnection(raw, number); });
        connections_.push_back(std::move(connection));
    }
    for (const auto &c : ended)
        c->thread.join();
}

void AtcService::serveHere(std::unique_ptr<AthTransport> transport)
{
    Connection *raw = nullptr;
    int number = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !transport)
            return;
        auto connection = std::make_unique<Connection>();
        connection->transport = std::move(transport);
        raw = connection.get();
        number = ++record_.connections;
        ++active_;
        connections_.push_back(std::move(connection));
    }
    runConnection(raw, number);
    std::lock_guard lock(mutex_);
    // stop() may have taken the list over in the meantime; then the entry is not found here and
    // stop() frees it.
    const auto it = std::find_if(connections_.begin(), connections_.end(), [raw](const auto &c) { return c.get() == raw; });
    if (it != connections_.end())
        connections_.erase(it);
}

// stopping_ stays set, so later connections are turned away. A second call finds an empty list and
// returns once active_ is zero. Not to be called on a connection's own thread, which would then
// wait for itself.
void AtcService::stop()
{
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        connections.swap(connections_);
    }
    // All transports are shut down before the first join, so that no connection is still waiting
    // for its host while another is joined.
    for (auto &c : connections)
        c->transport->shutdown();
    for (auto &c : connections)
        if (c->thread.joinable())
            c->thread.join();
    // Connections served on their callers' threads end there.
    {
        std::unique_lock lock(mutex_);
        // The local vector still owns the connections of serveHere(), whose callers may be inside
        // runConnection(); leaving before active_ is zero would destroy a transport in use.
        changed_.wait(lock, [this] { return active_ == 0; });
    }
}

// True at once when no connection is active, even if none has come yet; false when the timeout
// passes first.
bool AtcService::waitUntilIdle(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return active_ == 0; });
}

// Runs one connection to its end. open turns false when the device closes or a send fails, and
// that stops the loops. number is the connection's place since the last reset, counted from 1.
void AtcService::runConnection(Connection *connection, int number)
{
    AthTransport &transport = *connection->transport;
    AtcScenario scenario;
    {
        std::lock_guard lock(mutex_);
        scenario = scenario_;
    }
    AthMessageCodec codec;
    bool open = true;
    const auto send = [&](const QString &command, const QVariantMap &params = {}) {
        QVariantMap message{{QStringLiteral("Command"), command}, {QStringLiteral("Session"), 1},
                            {QStringLiteral("Type"), 0}, {QStringLiteral("Id"), 0}};
        if (!params.isEmpty())
            message.insert(QStringLiteral("Params"), params);
        if (!transport.sendAll(AthMessageCodec::encode(message)))
            open = false;
    };
    const auto violation = [&](const QString &text) {
        qCWarning(lcDevicesimAtc).noquote() << "photo-sync host error:" << text;
        note([&](AtcSessionRecord &r) { r.violations << text; });
    };
    const auto finish = [&](const QString &outcome) {
        note([&](AtcSessionRecord &r) {
            // The first outcome stays, except that HostClosed gives way to a later one: a host
            // that drops a refused connection and then syncs on a new one ends with SyncFinished,
            // and its closing after that changes nothing.
            if (r.outcome.isEmpty() || r.outcome == QLatin1String("HostClosed"))
                r.outcome = outcome;
        });
    };

    // The greeting.
    if (number <= scenario.connectionInvalidTimes) {
        // With connectionInvalidTimes at 2, connections 1 and 2 come here and 3 gets the normal
        // start. A refused connection is still read until the host closes it.
        send(QStringLiteral("ConnectionInvalid"));
    } else if (scenario.start == AtcScenario::Start::Close) {
        open = false;
    } else if (scenario.start == AtcScenario::Start::Allow) {
        send(QStringLiteral("Capabilities"), {{QStringLiteral("GrappaSupportInfo"), QVariantMap{}}});
        send(QStringLiteral("SyncAllowed"));
    }

    QVariantMap syncList;
    // Assets asked for and not yet answered. Photo IDs are in upper case and compared exactly, so
    // the host has to send them back as they were in the manifest.
    QSet<QString> pending;
    // Pictures by upper-case asset ID, for the library update. An asset answered with an error or
    // a bad file gets no entry.
    QHash<QString, QByteArray> delivered;
    bool othersSent = false;
    bool ended = false;     // the device said its last word; only the host's close is awaited

    const auto endSync = [&] {
        ended = true;
        switch (scenario.end) {
        case AtcScenario::End::SyncFinished: {
            QString error;
            AtcSyncLibrary library(mediaRoot_, productVersion_);
            // Applied before SyncFinished is sent, so a host that gets the message finds the
            // update already done. A failed update is noted as a violation, and SyncFinished still
            // goes out.
            if (library.apply(syncList, delivered, &error))
                note([](AtcSessionRecord &r) { r.libraryUpdated = true; });
            else
                violation(QStringLiteral("library update failed: ") + error);
            send(QStringLiteral("SyncFinished"));
            finish(QStringLiteral("SyncFinished"));
            break;
        }
        case AtcScenario::End::SyncFailed:
            send(QStringLiteral("SyncFailed"), {{QStringLiteral("ErrorCode"), 12}});
            finish(QStringLiteral("SyncFailed"));
            break;
        case AtcScenario::End::Close:
            finish(QStringLiteral("Closed"));
            open = false;
            break;
        case AtcScenario::End::Silent:
            break;
        }
    };
    // A busy device says how the sync ended a while after the last asset (endDelayMs).
    QDeadlineTimer endAt(QDeadlineTimer::Forever);
    // Takes one asset as answered and moves the sync on when none is left: first to the manifest
    // of other categories if the scenario has one, then to the end. An empty ID removes nothing
    // and just runs this check.
    const auto answered = [&](const QString &assetID) {
        pending.remove(assetID);
        if (!pending.isEmpty() || ended)
            return;
        if (scenario.otherCategories && !othersSent) {
            othersSent = true;
            QVariantMap manifest;
            QStringList ids;
            for (const QString &category : kOtherCategories) {
                const QString id = category + QStringLiteral("-1");
                manifest.insert(category, QVariantList{QVariantMap{{QStringLiteral("AssetID"), id}}});
                pending.insert(id);
                ids << id;
            }
            note([&](AtcSessionRecord &r) { r.manifestAssets << ids; });
            send(QStringLiteral("AssetManifest"), {{QStringLiteral("AssetManifest"), manifest}});
            return;
        }
        if (scenario.endDelayMs > 0)
            endAt.setRemainingTime(scenario.endDelayMs);
        else
            endSync();
    };

    char buffer[16384];
    while (open) {
        const AthTransport::ReadResult r = transport.receive(buffer, sizeof buffer, kPollMs);
        // Checked after each receive, timeouts included, and before a closed connection is
        // handled, so a due end is still carried out. With endDelayMs at 250 and a quiet host,
        // receives time out at about 200 and 400 ms, and the end comes at the second.
        if (!ended && endAt.hasExpired()) {
            endAt = QDeadlineTimer(QDeadlineTimer::Forever);
            endSync();
        }
        if (r.status == AthTransport::ReadStatus::Timeout)
            continue;
        if (r.status != AthTransport::ReadStatus::Data) {
            // A device that never said how the sync ended takes the delivery in when the host
            // hangs up after every asset was answered.
            if (ended && scenario.end == AtcScenario::End::Silent && pending.isEmpty()) {
                QString error;
                if (AtcSyncLibrary(mediaRoot_, productVersion_).apply(syncList, delivered, &error))
                    note([](AtcSessionRecord &r) { r.libraryUpdated = true; });
                else
                    violation(QStringLiteral("library update failed: ") + error);
            }
            finish(QStringLiteral("HostClosed"));
            break;
        }
        codec.append(buffer, r.bytes);
        QVariantMap message;
        QString codecError;
        AthMessageCodec::Next next = AthMessageCodec::Next::NeedMore;
        // One receive may bring several messages or part of one, so messages are taken until no
        // whole one is left. open is checked each time because a handler can close the connection.
        while (open && (next = codec.takeMessage(&message, &codecError)) == AthMessageCodec::Next::Message) {
            const QString command = message.value(QStringLiteral("Command")).toString();
            const QVariantMap params = message.value(QStringLiteral("Params")).toMap();
            note([&](AtcSessionRecord &r) { r.commands << command; });

            if (command == QLatin1String("HostInfo")) {
                const QVariantMap info = params.value(QStringLiteral("HostInfo")).toMap();
                for (const char *key : {"LibraryID", "SyncHostName", "SyncedDataclasses", "Version"})
                    if (!info.contains(QLatin1String(key)))
                        violation(QStringLiteral("HostInfo without ") + QLatin1String(key));
                note([&](AtcSessionRecord &r) {
                    if (r.hostInfo.isEmpty())
                        r.hostInfo = info;
                });
            } else if (command == QLatin1String("RequestingSync")) {
                note([&](AtcSessionRecord &r) { r.requestParams = params; });
                const QVariantMap info = params.value(QStringLiteral("HostInfo")).toMap();
                const QStringList classes = params.value(QStringLiteral("Dataclasses")).toStringList();
                if (classes.isEmpty() || classes.first() != QLatin1String("Keybag"))
                    violation(QStringLiteral("RequestingSync without the Keybag data class"));
                if (info.value(QStringLiteral("SyncedDataclasses")).toStringList() != QStringList{QStringLiteral("Data")})
                    violation(QStringLiteral("RequestingSync with unexpected synced data classes"));
                const bool tokenOk = scenario.grappa.isEmpty()
                    || info.value(QStringLiteral("Grappa")).toByteArray() == scenario.grappa;
                if (!tokenOk) {
                    violation(QStringLiteral("RequestingSync with a host token the device doesn't accept"));
                    send(QStringLiteral("SyncFailed"), {{QStringLiteral("ErrorCode"), 23}});
                    finish(QStringLiteral("SyncFailed"));
                    ended = true;
                    continue;
                }
                switch (scenario.ready) {
                case AtcScenario::Ready::ReadyForSync:
                    send(QStringLiteral("ReadyForSync"),
                         {{QStringLiteral("DataclassAnchors"), QVariantMap{{QStringLiteral("Photo"), scenario.anchor}}},
                          {QStringLiteral("DeviceInfo"), QVariantMap{{QStringLiteral("Grappa"), QByteArray(84, '\x5a')}}}});
                    break;
                case AtcScenario::Ready::SyncFailed:
                    send(QStringLiteral("SyncFailed"), {{QStringLiteral("ErrorCode"), 12}});
                    finish(QStringLiteral("SyncFailed"));
                    ended = true;
                    break;
                case AtcScenario::Ready::Close:
                    finish(QStringLiteral("Closed"));
                    open = false;
                    break;
                case AtcScenario::Ready::Silent:
                    break;
                }
            } else if (command == QLatin1String("FinishedSyncingMetadata")) {
                note([&](AtcSessionRecord &r) { r.metadataParams = params; });
                const QVariantMap anchors = params.value(QStringLiteral("DataclassAnchors")).toMap();
                const QVariantMap types = params.value(QStringLiteral("SyncTypes")).toMap();
                if (types.value(QStringLiteral("Photo")).toInt() != 1 || types.value(QStringLiteral("Keybag")).toInt() != 1
                    || anchors.value(QStringLiteral("Photo")).toString() != scenario.anchor)
                    violation(QStringLiteral("FinishedSyncingMetadata without the photo sync types and anchor"));
                QString plistError;
                const std::optional<QVariant> list =
                    PropertyList::readFile(mediaRoot_ + QStringLiteral("/Photos/Sync/PhotoLibrary.plist"), &plistError);
                if (!list || list->typeId() != QMetaType::QVariantMap) {
                    violation(QStringLiteral("no readable /Photos/Sync/PhotoLibrary.plist: ") + plistError);
                    send(QStringLiteral("SyncFailed"), {{QStringLiteral("ErrorCode"), 7}});
                    finish(QStringLiteral("SyncFailed"));
                    ended = true;
                    continue;
                }
                syncList = list->toMap();
                if (scenario.pings)
                    send(QStringLiteral("Ping"));
                QString libraryError;
                const QSet<QString> have = AtcSyncLibrary(mediaRoot_, productVersion_).syncedAssetUUIDs(&libraryError);
                if (!libraryError.isEmpty())
                    violation(QStringLiteral("library unreadable: ") + libraryError);
                QStringList wanted;
                for (const QVariant &u : syncList.value(QStringLiteral("updates")).toList()) {
                    const QVariantMap e = u.toMap();
                    const QString uuid = e.value(QStringLiteral("uuid")).toString().toUpper();
                    // Asset entries are wanted once each and only when the library lacks them.
                    // Updates a1, A1 and b2, with B2 already synced, give just A1.
                    if (e.value(QStringLiteral("itemType")).toString() == QLatin1String("Asset") && !have.contains(uuid)
                        && !wanted.contains(uuid))
                        wanted << uuid;
                }
                // Unless the photo list is left out, this ID goes into pending like the others, so
                // the sync waits for the host to answer it.
                if (scenario.unknownAsset)
                    wanted << QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                // With nothing to ask for, the sync ends here without a manifest and without
                // endDelayMs.
                if (wanted.isEmpty() && !scenario.otherCategories) {
                    endSync();
                    continue;
                }
                QVariantList photos;
                for (const QString &id : std::as_const(wanted))
                    photos << QVariantMap{{QStringLiteral("AssetID"), id}};
                QVariantMap manifest;
                // With the list left out no photo is asked for, so wanted is cleared and pending
                // stays empty.
                if (!scenario.withoutPhotoList)
                    manifest.insert(QStringLiteral("Photo"), photos);
                else
                    wanted.clear();
                pending = QSet<QString>(wanted.begin(), wanted.end());
                note([&](AtcSessionRecord &r) { r.manifestAssets << wanted; });
                send(QStringLiteral("AssetManifest"), {{QStringLiteral("AssetManifest"), manifest}});
                // No answer will come for a manifest that asks for nothing, so the next step is
                // taken here.
                if (pending.isEmpty())
                    answered(QString());
            } else if (command == QLatin1String("FileComplete")) {
                const QString assetID = params.value(QStringLiteral("AssetID")).toString();
                const QString path = params.value(QStringLiteral("AssetPath")).toString();
                // None of these checks stops the command: whatever is wrong with the file, a
                // pending asset counts as answered below, or the sync would wait for it forever.
                if (!pending.contains(assetID))
                    violation(QStringLiteral("FileComplete for an asset not asked for: ") + assetID);
                if (path != QStringLiteral("Photos/Thumbs/%1.mthmb").arg(assetID))
                    violation(QStringLiteral("FileComplete with the path ") + path);
                QFile file(mediaRoot_ + QStringLiteral("/Airlock/Photo/") + assetID);
                QString parseError;
                std::optional<AtcThumbnailFile> parsed;
                if (!file.open(QIODevice::ReadOnly))
                    parseError = QStringLiteral("missing");
                else
                    parsed = AtcThumbnailFile::parse(file.readAll(), &parseError);
                if (!parsed) {
                    violation(QStringLiteral("Airlock file of %1: %2").arg(assetID, parseError));
                } else if (parsed->uuid != assetID.toUpper()) {
                    violation(QStringLiteral("Airlock file of %1 names %2").arg(assetID, parsed->uuid));
                } else {
                    delivered.insert(assetID.toUpper(), parsed->picture);
                    note([&](AtcSessionRecord &r) { r.completed << assetID; });
                }
                file.close();
                QFile::remove(file.fileName());   // the device takes the file in
                answered(assetID);
            } else if (command == QLatin1String("FileError")) {
                note([&](AtcSessionRecord &r) { r.fileErrors << params; });
                // An error is an answer too: the asset leaves pending, and the library update gets
                // no picture for it.
                answered(params.value(QStringLiteral("AssetID")).toString());
            } else if (command == QLatin1String("Pong")) {
                note([](AtcSessionRecord &r) { r.pongSeen = true; });
            }
        }
        if (open && next == AthMessageCodec::Next::Malformed) {
            violation(QStringLiteral("malformed frame: ") + codecError);
            break;
        }
    }
    transport.shutdown();
    connection->done = true;
    std::lock_guard lock(mutex_);
    // Comes after the last use of connection, as stop() may free the connections of serveHere()
    // once this reaches zero.
    --active_;
    changed_.notify_all();
}
