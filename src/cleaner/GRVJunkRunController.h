#pragma once

#include "GRVCleanResult.h"
#include "GRVJunkDevice.h"
#include "GRVPageState.h"
#include "GRVPhotoClean.h"
#include "GRVScanControl.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class GRVAbstractScanClean;
class NotificationCenter;

// What the photo-junk run needs of the cleaner engine: the three scanners and the two cleans.
// GRVDeviceJunkEngine is the device's; tests hand in scripted scanners.
class GRVJunkRunEngine {
public:
    virtual ~GRVJunkRunEngine() = default;
    // A scanner of type 44, 46 or 4 that posts on center and honours control.
    virtual std::unique_ptr<GRVAbstractScanClean> makeScanner(int type, GRVScanControlPtr control,
                                                              NotificationCenter *center) = 0;
    // The photo clean, run by the edited-photo scanner of the run.
    virtual GRVCleanResultPtr cleanPhoto(GRVAbstractScanClean &edited, const GRVPhotoCleanRequest &request) = 0;
    // Deletes the checked files of the cache scanner.
    virtual GRVCleanResultPtr cleanCaches(GRVAbstractScanClean &caches) = 0;
    // A whole device file of at most maxBytes (the chooser's thumbnails); none when unreadable.
    // Called on worker threads.
    virtual std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes)
    {
        Q_UNUSED(path) Q_UNUSED(maxBytes) return std::nullopt;
    }
    // The folder on this computer where the photo clean keeps its copies of the device's photo
    // database; empty when none is known.
    virtual QString backupFolder() const { return {}; }
    // Whether the device is still there and answering (see DeviceReach). Called on the worker
    // and, for a press of Clean, on the GUI thread.
    virtual DeviceReach reach() { return DeviceReach::Answering; }
};

class GRVDeviceJunkEngine : public GRVJunkRunEngine {
public:
    explicit GRVDeviceJunkEngine(GRVJunkDevice device) : device_(std::move(device)) {}
    std::unique_ptr<GRVAbstractScanClean> makeScanner(int type, GRVScanControlPtr control,
                                                      NotificationCenter *center) override;
    GRVCleanResultPtr cleanPhoto(GRVAbstractScanClean &edited, const GRVPhotoCleanRequest &request) override;
    GRVCleanResultPtr cleanCaches(GRVAbstractScanClean &caches) override;
    std::optional<QByteArray> readFile(const QString &path, qint64 maxBytes) override;
    QString backupFolder() const override;
    DeviceReach reach() override;

private:
    GRVJunkDevice device_;
};

// The three junk categories of the page, in the order they are scanned.
enum class GRVJunkCategory : int { Edited = 0, Trash = 1, Cache = 2 };
constexpr int kJunkCategoryCount = 3;

// What a clean will do, counted before the user confirms it.
struct GRVJunkCleanPlan {
    int cacheFiles = 0;            // cache files deleted
    int editsDropped = 0;          // edited renderings deleted, the original kept
    int originalsReplaced = 0;     // originals replaced by their edited version
    int wholeEdited = 0;           // edited photos removed with both files
    int trashedPhotos = 0;         // photos in the recently-deleted state removed
    qint64 checkedBytes = 0;
    // Where the database copy is kept on this computer, when the clean changes the database.
    QString backupFolder;

    int filesDeleted() const { return cacheFiles + editsDropped; }
    int wholePhotosRemoved() const { return wholeEdited + trashedPhotos; }
    bool isEmpty() const { return filesDeleted() + wholePhotosRemoved() + originalsReplaced == 0; }
    friend bool operator==(const GRVJunkCleanPlan &, const GRVJunkCleanPlan &) = default;
};

// What a clean really did, from the engine's results.
struct GRVJunkCleanReport {
    struct Failure {
        QString path;
        QString reason;
    };
    bool photoCleanRan = false;
    bool photoCleanSucceeded = true;
    QString photoCleanError;
    // The same in the user's words, a text id (empty where there are none).
    QString photoCleanErrorId;
    // On a failure: what taking the clean back did, in the user's words (for example that the
    // phone's last changes may no longer be on the device); empty when there is nothing to add.
    QString photoCleanRepair;
    // What the clean's own first step did with an earlier clean the device was left in the
    // middle of, as after a connect; empty when there was none.
    QString earlierClean;
    // On a failure: the engine checked that the device's library is as it was before.
    bool photoLibraryUnchanged = false;
    // On a failure: the device went away mid-change; its next connect finishes or undoes it.
    bool photoCleanInterrupted = false;
    // A clean that went through: the photos whose file work the device left unknown or undone,
    // which its next connect finishes.
    int photoCleanWaiting = 0;
    bool cacheCleanRan = false;
    // Cache files were ticked, and the clean stopped before their turn (its page went).
    bool cacheCleanSkipped = false;
    qint64 bytesFreed = 0;             // measured by the engine
    qint64 bytesTicked = 0;            // what the page showed ticked when the clean began
    int itemsCleaned = 0;
    QList<Failure> failures;           // items not cleaned, with why
    // Items left because the device's photo library changed since the scan (not in failures):
    // told as one, with a new scan offered.
    int changedSinceScan = 0;
    bool succeeded() const { return photoCleanSucceeded && failures.isEmpty(); }
};

// The run of the photo-junk page, headless: the scan of edited photos, trashed photos and
// photo caches one after another on a worker thread, the stop with its question, the clean and
// the page states 0-3. The page widget binds to its signals and answers its questions.
//
// Each run gets its own control object and its own notification centre, made on the GUI thread
// when the scan starts: a stop right after Scan is never lost, and the observers of a run see
// only that run. Everything the worker reports comes back queued and is dropped once the page
// was torn down or a newer run began; only a clean's report, which the page never showed, goes
// to the unshown-report handler instead.
class GRVJunkRunController : public QObject {
    Q_OBJECT
public:
    struct Options {
        int restMs = 2000;   // the pause after each scanner and clean step (lets the ring finish)
        QStringList cacheFolders{QStringLiteral("/DCIM/.THMB"), QStringLiteral("/PhotoData/Backup"),
                                 QStringLiteral("/Books/Backup")};
        NotificationCenter *statisticsCenter = nullptr;   // where "Statistics_Size" goes (default centre)
    };

    GRVJunkRunController(std::shared_ptr<GRVJunkRunEngine> engine, Options options, QObject *parent = nullptr);
    explicit GRVJunkRunController(std::shared_ptr<GRVJunkRunEngine> engine, QObject *parent = nullptr)
        : GRVJunkRunController(std::move(engine), Options{}, parent) {}
    ~GRVJunkRunController() override;

    static int scanType(GRVJunkCategory category);
    // The category of a scan or clean type, or -1.
    static int categoryOf(int type);
    // The ring angle of a progress rate: 90 - 360 r for 0 < r <= 1, else (0, missing, NaN, above 1) -270.
    static double angleForRate(const QVariant &rate);

    // The main window's action button, by its title.
    void scanPhotoTrash();
    void stopScanPhotoTrash();
    void confirmStopScan();
    void cancelStopScan();
    // Asks cleanQuestion when something is checked; the clean starts only with confirmClean().
    void cleanPhotoTrash();
    void confirmClean();
    void cancelClean();
    // Back to Scan: from the finished state, and from the found state while nothing is ticked.
    void backView();
    bool canGoBack() const;
    // A new scan over the result shown (found, stopped or finished, whatever is ticked): the
    // result is dropped as Back drops it, and the scan starts at once.
    void scanAgain();
    bool canScanAgain() const;
    // Why nothing of the last run can be cleaned, in the user's words: a text id when the device
    // went or stopped answering during the scan or before a press of Clean; empty otherwise.
    // Clean is not offered then, and Back leads to Scan.
    QString deviceLostWhyId() const;

    // Where the report of a clean goes when its page went before showing it (torn down while the
    // clean ran): called once per such clean, on the worker's thread or in teardown(). Set it
    // before the first clean.
    using UnshownReportHandler = std::function<void(const GRVJunkCleanReport &)>;
    void setUnshownReportHandler(UnshownReportHandler handler) { unshownReport_ = std::move(handler); }

    GRVPageState pageState() const { return pageState_; }
    QString actionTitleKey() const { return actionKey_; }
    bool actionEnabled() const { return actionEnabled_; }
    bool isBusy() const { return busy_; }
    bool isStopQuestionOpen() const { return stopQuestion_; }

    // Found bytes of a category in the last run (0 when it failed, was stopped or not scanned).
    qint64 categorySize(GRVJunkCategory category) const;
    bool categoryScanned(GRVJunkCategory category) const;
    QString categoryError(GRVJunkCategory category) const;
    // Why a category of the last run could not be scanned, in the user's words: a text id (empty
    // when the scanner had none, or the category was scanned or stopped).
    QString categoryErrorId(GRVJunkCategory category) const;
    // The checked bytes of a category the last run scanned (0 otherwise).
    qint64 checkedSize(GRVJunkCategory category) const;
    // The checked bytes over the categories the last run scanned.
    qint64 getCheckSize() const;
    GRVJunkCleanPlan cleanPlan() const;

    // The scanners of the last run; null before the first scan and while a scan runs.
    GRVAbstractScanClean *getFilterPhotoScan() const { return readableScanner(GRVJunkCategory::Edited); }
    GRVAbstractScanClean *getPhotoTrashScan() const { return readableScanner(GRVJunkCategory::Trash); }
    GRVAbstractScanClean *getPhotoCachesScan() const { return readableScanner(GRVJunkCategory::Cache); }

    // The edited category's checked size from its photos' two check states.
    void recountEdited();
    // The trashed category's checked size from its photos' check states.
    void recountTrash();
    // The cache category's checked size from its files' check states.
    void recountCaches();
    // Posts "Statistics_Size" with the checked total.
    void postStatisticsSize() const;
    // The user ticked or unticked something: the three checked sizes are counted again, the
    // total posted, and followChecks().
    void checksChanged();
    // In the found state, Clean can be pressed exactly while something is ticked.
    void followChecks();

    // The page goes: stop the run at its next safe point, drop everything it reports later.
    void teardown();
    bool isClosed() const { return closed_; }
    // Waits for the worker; true when it ended within timeoutMs.
    bool waitUntilSafe(int timeoutMs);

Q_SIGNALS:
    void pageStateChanged(int state);
    void actionChanged();
    void busyChanged(bool busy);
    void scanStarted();
    void ringStarted(int category);
    void ringProgress(int category, double angle, qint64 size);
    void ringComplete(int category);
    // A category's outcome: found bytes, nothing found, or not scanned (the scan was stopped
    // before it or in it, or failed: what it holds is not known).
    void categoryFound(int category, qint64 size);
    void categoryEmpty(int category);
    void categoryNotScanned(int category);
    void scanFinished(qint64 total, qint64 checked);
    void stopQuestion();
    // The scan ended while the stop question was open: the question has nothing left to stop.
    void stopQuestionWithdrawn();
    void cleanQuestion(const GRVJunkCleanPlan &plan);
    // Clean was pressed on a device that went or stopped answering: nothing is asked or cleaned;
    // whyId says why in the user's words.
    void cleanRefused(const QString &whyId);
    void cleanStarted();
    // A category's change is in place (its items cleaned, not merely its step left).
    void cleanCategoryDone(int category);
    void cleanFinished(const GRVJunkCleanReport &report);
    void wentBack();

private:
    struct Run;
    struct Ended {
        qint64 size = 0;
        bool stopped = false;
        bool skipped = false;
        QString error;
        QString errorId;
    };

    GRVAbstractScanClean *readableScanner(GRVJunkCategory category) const;
    void setPageState(GRVPageState state);
    // Back to Scan: the last run's result goes.
    void dropResult();
    void setAction(const QString &key, bool enabled);
    void setBusy(bool busy);
    void observeRun(const std::shared_ptr<Run> &run);
    void onNotification(int runId, const QString &name, const QVariantMap &info);
    // Whether a category's "complete" of a clean says its change is in place: the step went
    // through and some of the category's items were cleaned.
    static bool cleanedInPlace(int category, const QVariantMap &info);
    void scannerEnded(int runId, int category, const Ended &ended);
    void doAllScanComplete(int runId, const QString &lostWhyId);
    void doAllCleanComplete(int runId, const GRVJunkCleanReport &report);
    void runScan(const std::shared_ptr<Run> &run);
    GRVJunkCleanReport runClean(const std::shared_ptr<Run> &run, const GRVJunkCleanPlan &plan);
    void rest(const Run &run) const;
    // Queues fn on the GUI thread for the given run; dropped when stale.
    template <typename Fn> void toGui(int runId, Fn fn);

    std::shared_ptr<GRVJunkRunEngine> engine_;
    Options options_;
    std::shared_ptr<Run> run_;
    int nextRunId_ = 1;
    GRVPageState pageState_ = GRVPageState::Idle;
    QString actionKey_ = QStringLiteral("MainButton_Scan");
    bool actionEnabled_ = true;
    bool busy_ = false;
    bool stopQuestion_ = false;
    bool cleanQuestion_ = false;
    GRVJunkCleanPlan askedPlan_;
    UnshownReportHandler unshownReport_;
    std::atomic<bool> closed_{false};
    QThreadPool pool_;
};

Q_DECLARE_METATYPE(GRVJunkCleanPlan)
Q_DECLARE_METATYPE(GRVJunkCleanReport)
