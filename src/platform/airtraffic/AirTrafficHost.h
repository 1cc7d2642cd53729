#pragma once

#include "ATHostConnection.h"
#include "AthTransport.h"

#include <QString>
#include <QVariantMap>

#include <memory>

// The photo-sync host calls the sync session is written against. A connection is shared;
// ATHostConnectionRelease drops the caller's reference and the last one closes it.
// Results follow the device service's convention, 0 meaning success, except
// ATHostConnectionSendMetadataSyncFinished, which gives a non-zero value on success.
using ATHostConnectionRef = std::shared_ptr<ATHostConnection>;
using ATCFMessageRef = QVariantMap;

// Wraps an open transport to the device's "com.apple.atc" service. Null without a transport.
ATHostConnectionRef ATHostConnectionCreateWithLibrary(const QString &libraryID, const QString &serialForHashing,
                                                      int options, std::unique_ptr<AthTransport> transport);
[[nodiscard]] int ATHostConnectionRetain(const ATHostConnectionRef &connection);
void ATHostConnectionInvalidate(const ATHostConnectionRef &connection);
void ATHostConnectionRelease(ATHostConnectionRef &connection);

[[nodiscard]] int ATHostConnectionSendPowerAssertion(const ATHostConnectionRef &connection, bool enabled);
[[nodiscard]] int ATHostConnectionSendHostInfo(const ATHostConnectionRef &connection, const QVariantMap &hostInfo);
[[nodiscard]] int ATHostConnectionSendMessage(const ATHostConnectionRef &connection, const ATCFMessageRef &message);
// The device's next message within timeoutMs; Closed without a connection.
AthReadResult ATHostConnectionReadMessage(const ATHostConnectionRef &connection, int timeoutMs);
int ATHostConnectionGetCurrentSessionNumber(const ATHostConnectionRef &connection);

ATCFMessageRef ATCFMessageCreate(int session, const QString &command, const QVariantMap &params);
// The command name; empty for a message without "Command".
QString ATCFMessageGetName(const ATCFMessageRef &message);

// Non-zero (1) when the device was told; 0 on failure.
[[nodiscard]] int ATHostConnectionSendMetadataSyncFinished(const ATHostConnectionRef &connection,
                                                           const QVariantMap &syncTypes,
                                                           const QVariantMap &anchors);
int ATHostConnectionSendAssetCompleted(const ATHostConnectionRef &connection, const QString &assetID,
                                       const QString &dataclass, const QString &assetPath);
int ATHostConnectionSendFileError(const ATHostConnectionRef &connection, const QString &assetID,
                                  const QString &dataclass, int errorCode);
int ATHostConnectionSendFileProgress(const ATHostConnectionRef &connection, const QString &assetID,
                                     const QString &dataclass, double progress);
int ATHostConnectionSendPing(const ATHostConnectionRef &connection);
