#pragma once

#include "AirTrafficHost.h"
#include "ATHCopyFileToDeviceListener.h"
#include "GRVSyncPhotoData.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class GRVSyncDevice;

// One photo-sync session with a device: present the host, ask to sync "Keybag" and "Photo",
// upload the sync list, receive the asset manifest, deliver each asset's thumbnail file into
// "/Airlock/Photo" and wait for the device to finish. Every wait is bounded and honours the
// stop flag; the connection is closed exactly once, whoever ends the session.
class GRVATHSync {
public:
    enum CtrType { Import = 0, Delete = 1, MetadataOnly = 3 };

    struct Timeouts {
        int messageMs = 30000;    // each wait for the device's next step
        int finishMs = 5000;   // after delivery, at least, for "SyncFinished" or "SyncFailed" (messageMs when longer)
        int pollMs = 100;         // how often a wait looks at the stop flag
        int silenceMs = 2000;     // a wait that heard nothing this long asks whether the device still answers
        int maxRestarts = 3;      // "ConnectionInvalid" answers taken during the start
    };

    using HostGrappaLoader = std::function<std::optional<QByteArray>(QString *error)>;
    static inline const QString HostGrappaPathKey = QStringLiteral("HostGrappaPath");
    // The host token comes from the file named by the user default "HostGrappaPath"; tests
    // and the demo may install another source.
    static void setHostGrappaLoader(HostGrappaLoader loader);
    static std::optional<QByteArray> loadHostGrappa(QString *error);
    static QString libraryIdentifier();

    // initWithiPod:syncCtrType: / initWithiPod:SyncPhoto:syncCtrType:
    GRVATHSync(std::shared_ptr<GRVSyncDevice> device, int ctrType, bool isSyncPhoto = true);
    ~GRVATHSync();
    GRVATHSync(const GRVATHSync &) = delete;
    GRVATHSync &operator=(const GRVATHSync &) = delete;

    void setListener(ATHCopyFileToDeviceListener *listener) { listener_ = listener; }
    void setThreadBreak(bool stop) { threadBreak_ = stop; }
    bool threadBreak() const { return threadBreak_; }
    void setIsRelese(bool released) { isRelese_ = released; }
    bool isRelese() const { return isRelese_; }
    int getPhotoCategory() const { return 29; }
    void setTimeouts(const Timeouts &timeouts) { timeouts_ = timeouts; }

    // The "ReadyForSync" message, or nothing (refused, "SyncFailed", silence, stop); lastError says why.
    std::optional<QVariantMap> startSync();
    // Non-zero when the device was told the metadata is complete.
    [[nodiscard]] int sendMetaDataSync(const QVariantMap &ready, const std::optional<QString> &plistPath);
    // The manifest (data class -> assets), {"finished": true} when the device ended the
    // session instead, or nothing.
    std::optional<QVariantMap> waitAssetManifestDictionary();
    // The connection's one reader feeds every wait; these only say whether the device's end
    // messages are being watched for.
    void startMessageQueue();
    bool startReadMessageQueue();
    void stopReadMessageQueue();
    bool addTracks(const QList<GRVSyncPhotoData> &tracks, const QVariantMap &manifest);
    // True when the session ended well: "SyncFinished", or no word from a device that goes on
    // answering within the finishing time after delivery (the host then ends it).
    bool waitSyncFinished();
    void stopAirSync();
    void sendFileErrorWithAssetID(const QString &assetID, const QString &type);
    void sendFileCompletedByAssetID(const QString &assetID, const QString &type, const QString &path);

    bool syncFinished() const { return syncFinished_; }
    bool syncFailed() const { return syncfailed_; }
    bool hasConnection() const;
    QString lastError() const;

private:
    enum class Wait { Got, Restart, Failed };
    ATHostConnectionRef connection() const;
    bool openConnection();
    void closeConnection();
    void fail(const QString &message);
    // Reads until one of `wanted` arrives; restarts on "ConnectionInvalid" when allowed.
    Wait waitFor(const QStringList &wanted, QVariantMap *message, const QString &step, bool restartOnInvalid);
    // Once `heard` expired (nothing came from the device for a while): false, with the session
    // failed, when the device no longer answers a quick question; one that answers starts the
    // count again.
    bool stillAnswers(QDeadlineTimer &heard, const QString &step);
    bool copyLocalTempFileToDevice(const QString &localPath, const QString &devicePath);

    std::shared_ptr<GRVSyncDevice> device_;
    int ctrType_;
    bool isSyncPhoto_;
    ATHCopyFileToDeviceListener *listener_ = nullptr;
    Timeouts timeouts_;

    mutable std::mutex mutex_;
    ATHostConnectionRef connection_;
    QString lastError_;

    std::atomic_bool threadBreak_{false};
    std::atomic_bool isRelese_{false};
    std::atomic_bool canReadMessageQueue_{false};
    std::atomic_bool syncFinished_{false};
    std::atomic_bool syncfailed_{false};
};
