#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// How the simulated photo-sync service behaves in one test or demo run.
struct AtcScenario {
    enum class Start { Allow, Silent, Close };
    enum class Ready { ReadyForSync, SyncFailed, Silent, Close };
    enum class End { SyncFinished, SyncFailed, Close, Silent };

    int connectionInvalidTimes = 0;   // the first N connections get "ConnectionInvalid" instead of "SyncAllowed"
    Start start = Start::Allow;
    Ready ready = Ready::ReadyForSync;  // the answer to "RequestingSync"
    End end = End::SyncFinished;        // once every asset of the manifest is answered
    QByteArray grappa;                // the host token the device accepts; empty accepts any
    QString anchor = QStringLiteral("1");
    bool unknownAsset = false;        // the manifest also asks for an asset the host never listed
    bool withoutPhotoList = false;    // the manifest has no "Photo" list
    bool otherCategories = false;     // then a manifest of "Media", "Ringtone", "Book" and "VoiceMemo" assets
    bool pings = false;               // a "Ping" right after the metadata step
    int endDelayMs = 0;   // how long a busy device takes, once every asset is answered, to say how the sync ended
};

// What the simulated service saw, for tests.
struct AtcSessionRecord {
    int connections = 0;
    QStringList commands;               // host commands in arrival order, over all connections
    QVariantMap hostInfo;               // "Params" / "HostInfo" of the first "HostInfo"
    QVariantMap requestParams;          // "Params" of "RequestingSync"
    QVariantMap metadataParams;         // "Params" of "FinishedSyncingMetadata"
    QStringList manifestAssets;         // every AssetID asked for, all categories
    QStringList completed;              // AssetIDs whose "FileComplete" checked out
    QList<QVariantMap> fileErrors;      // "Params" of each "FileError"
    QStringList violations;             // what the host got wrong
    QString outcome;                    // "SyncFinished", "SyncFailed", "Closed", "HostClosed"
    bool libraryUpdated = false;
    bool pongSeen = false;
};
