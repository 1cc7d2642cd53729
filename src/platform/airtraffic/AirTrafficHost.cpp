/*
 * Free functions through which sync code drives a shared ATHostConnection. Those for a fixed
 * command pack their arguments into a parameter map for sendCommand(), which adds the command name
 * and session number; a message built with ATCFMessageCreate() goes out through
 * ATHostConnectionSendMessage() as it stands. A null connection is accepted and yields a failure
 * or neutral value. No state is kept here: closing, locking and queueing lie in the connection.
 */
#include "AirTrafficHost.h"

#include "AirTrafficLogging.h"

namespace {
// The same keys sendCommand() writes, so messages built by either route have the same shape.
const QString kCommand = QStringLiteral("Command");
const QString kSession = QStringLiteral("Session");
const QString kParams = QStringLiteral("Params");
} // namespace

ATHostConnectionRef ATHostConnectionCreateWithLibrary(const QString &libraryID, const QString &serialForHashing,
                                                      int options, std::unique_ptr<AthTransport> transport)
{
    Q_UNUSED(options);
    // Refused here because the connection's reader thread uses the transport without a null check
    // as soon as it runs.
    if (!transport) {
        qCWarning(lcAirTraffic) << "no transport to the photo-sync service";
        return nullptr;
    }
    return std::make_shared<ATHostConnection>(libraryID, serialForHashing, std::move(transport));
}

// Adds no reference: the caller keeps the connection alive by holding its own copy of the shared
// pointer. A connection the device has ended still gives 0 until it is invalidated.
int ATHostConnectionRetain(const ATHostConnectionRef &connection)
{
    // Shared ownership does the counting; retaining a live connection always succeeds.
    return connection && !connection->isInvalidated() ? 0 : -1;
}

void ATHostConnectionInvalidate(const ATHostConnectionRef &connection)
{
    if (connection)
        connection->invalidate();
}

// Dropping the last reference runs the destructor, which joins the reader thread, so this can
// block briefly. With other holders left the connection stays open; ATHostConnectionInvalidate()
// closes it for them too.
void ATHostConnectionRelease(ATHostConnectionRef &connection)
{
    connection.reset();
}

int ATHostConnectionSendPowerAssertion(const ATHostConnectionRef &connection, bool enabled)
{
    if (!connection)
        return -1;
    return connection->sendCommand(QStringLiteral("PowerAssertion"), {{QStringLiteral("Enabled"), enabled}});
}

int ATHostConnectionSendHostInfo(const ATHostConnectionRef &connection, const QVariantMap &hostInfo)
{
    if (!connection)
        return -1;
    // hostInfo stays a map of its own inside the parameters, beside "LocalCloudSupport", which is
    // false whatever the caller passes.
    return connection->sendCommand(QStringLiteral("HostInfo"), {{QStringLiteral("HostInfo"), hostInfo},
                                                                {QStringLiteral("LocalCloudSupport"), false}});
}

// The message's own "Session" value is sent; the connection's number isn't filled in.
int ATHostConnectionSendMessage(const ATHostConnectionRef &connection, const ATCFMessageRef &message)
{
    if (!connection)
        return -1;
    return connection->sendMessage(message);
}

AthReadResult ATHostConnectionReadMessage(const ATHostConnectionRef &connection, int timeoutMs)
{
    if (!connection)
        return {AthReadResult::Status::Closed, {}};
    return connection->readMessage(timeoutMs);
}

int ATHostConnectionGetCurrentSessionNumber(const ATHostConnectionRef &connection)
{
    // 0 can't be mistaken for an existing connection, whose number is 1.
    return connection ? connection->currentSessionNumber() : 0;
}

ATCFMessageRef ATCFMessageCreate(int session, const QString &command, const QVariantMap &params)
{
    QVariantMap message{{kCommand, command}, {kSession, session}};
    // Empty params leave the key out rather than sending an empty dictionary.
    if (!params.isEmpty())
        message.insert(kParams, params);
    return message;
}

QString ATCFMessageGetName(const ATCFMessageRef &message)
{
    return message.value(kCommand).toString();
}

int ATHostConnectionSendMetadataSyncFinished(const ATHostConnectionRef &connection, const QVariantMap &syncTypes,
                                             const QVariantMap &anchors)
{
    if (!connection)
        return 0;
    const int r = connection->sendCommand(QStringLiteral("FinishedSyncingMetadata"),
                                          {{QStringLiteral("SyncTypes"), syncTypes},
                                           {QStringLiteral("DataclassAnchors"), anchors}});
    // Turns the connection's result round: 0 becomes 1, and -1 becomes 0, the same as for a null
    // connection.
    return r == 0 ? 1 : 0;
}

int ATHostConnectionSendAssetCompleted(const ATHostConnectionRef &connection, const QString &assetID,
                                       const QString &dataclass, const QString &assetPath)
{
    if (!connection)
        return -1;
    return connection->sendCommand(QStringLiteral("FileComplete"), {{QStringLiteral("AssetID"), assetID},
                                                                    {QStringLiteral("Dataclass"), dataclass},
                                                                    {QStringLiteral("AssetPath"), assetPath}});
}

int ATHostConnectionSendFileError(const ATHostConnectionRef &connection, const QString &assetID,
                                  const QString &dataclass, int errorCode)
{
    if (!connection)
        return -1;
    // errorCode goes out unchanged, and the error is marked as not visible whatever its code.
    return connection->sendCommand(QStringLiteral("FileError"), {{QStringLiteral("AssetID"), assetID},
                                                                 {QStringLiteral("Dataclass"), dataclass},
                                                                 {QStringLiteral("ErrorCode"), errorCode},
                                                                 {QStringLiteral("ErrorIsVisible"), false}});
}

int ATHostConnectionSendFileProgress(const ATHostConnectionRef &connection, const QString &assetID,
                                     const QString &dataclass, double progress)
{
    if (!connection)
        return -1;
    // The one figure fills both fields: 0.5 is sent as the asset's and as the overall progress.
    return connection->sendCommand(QStringLiteral("FileProgress"), {{QStringLiteral("AssetID"), assetID},
                                                                    {QStringLiteral("Dataclass"), dataclass},
                                                                    {QStringLiteral("AssetProgress"), progress},
                                                                    {QStringLiteral("OverallProgress"), progress}});
}

// A "Pong" coming back isn't taken out by the reader thread; it is queued for readMessage() like
// other messages.
int ATHostConnectionSendPing(const ATHostConnectionRef &connection)
{
    if (!connection)
        return -1;
    return connection->sendCommand(QStringLiteral("Ping"));
}
