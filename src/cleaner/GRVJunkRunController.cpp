/*
 * Runs a junk scan and, after a confirmed question, a clean on a single worker thread, and keeps
 * the page's state on the GUI thread. Each scan makes a Run holding the scanners, stop controls
 * and results; the worker keeps its own reference to it. Scanners post to the Run's notification
 * center, and what they post is queued to the GUI thread, where it is dropped if the run is no
 * longer current. The page goes from Idle to Running, then to Listed or Finished; a clean takes it
 * from Listed to Finished. Teardown asks the worker to stop, and the destructor waits for it.
 */
#include "GRVJunkRunController.h"

#include "CleanerLog.h"
#include "DeviceNotifications.h"
#include "GRVAbstractScanClean.h"
#include "GRVEditerPhotoScan.h"
#include "GRVPhotoCacheScan.h"
#include "GRVPhotoTrashScan.h"
#include "GRVScanType.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "PhotoTransNotifications.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cmath>
#include <mutex>

using namespace GRVCleanerNotifications;

namespace {

constexpr double kEmptyAngle = 89.99;
constexpr double kFullAngle = -270.0;

// The value indexes the per-category arrays, and code below also writes 0, 1 and 2 for Edited,
// Trash and Cache, so the enum's values must stay in that order.
int index(GRVJunkCategory category)
{
    return static_cast<int>(category);
}

} // namespace

// --- the device's engine ------------------------------------------------------------------

std::unique_ptr<GRVAbstractScanClean> GRVDeviceJunkEngine::makeScanner(int type, GRVScanControlPtr control,
                                                                       NotificationCenter *center)
{
    switch (type) {
    case GRVScanTypeEditerPhoto:
        return std::make_unique<GRVEditerPhotoScan>(device_, type, std::move(control), center);
    case GRVScanTypePhotoTrash:
        return std::make_unique<GRVPhotoTrashScan>(device_, std::move(control), center);
    default:
        return std::make_unique<GRVPhotoCacheScan>(device_, type, std::move(control), center);
    }
}

GRVCleanResultPtr GRVDeviceJunkEngine::cleanPhoto(GRVAbstractScanClean &edited, const GRVPhotoCleanRequest &request)
{
    // Edited and trashed photos both go through the edited-photo scanner in one request, so
    // another kind of scanner here gives a failed result instead of a clean.
    auto *scanner = dynamic_cast<GRVEditerPhotoScan *>(&edited);
    if (!scanner) {
        auto failed = std::make_shared<GRVCleanResult>();
        failed->error = QStringLiteral("no photo scanner");
        return failed;
    }
    return scanner->cleanPhoto(request);
}

GRVCleanResultPtr GRVDeviceJunkEngine::cleanCaches(GRVAbstractScanClean &caches)
{
    caches.cleanScanItem();
    auto *scanner = dynamic_cast<GRVPhotoCacheScan *>(&caches);
    return scanner ? scanner->lastCleanResult() : nullptr;
}

std::optional<QByteArray> GRVDeviceJunkEngine::readFile(const QString &path, qint64 maxBytes)
{
    return device_.files ? device_.files->readWhole(path, maxBytes) : std::nullopt;
}

DeviceReach GRVDeviceJunkEngine::reach()
{
    return device_.files ? device_.files->reach() : DeviceReach::Answering;
}

QString GRVDeviceJunkEngine::backupFolder() const
{
    if (device_.backupRoot.isEmpty())
        return {};
    // An empty string stands for no backup folder, both when no root is set and when safeChildPath
    // gives no path for the serial number.
    return MyHelper::safeChildPath(device_.backupRoot, device_.serialNumber).value_or(QString());
}

// --- the run ------------------------------------------------------------------------------

struct GRVJunkRunController::Run {
    int id = 0;
    GRVScanControlPtr control = GRVScanControl::create();
    // The clean's own stop: the scan's stop or a pause its question left never reaches the clean.
    GRVScanControlPtr cleanControl = GRVScanControl::create();
    NotificationCenter center;   // this run's scanners post here only
    // Declared after center so that they are destroyed before it: makeScanner is given a raw
    // pointer to it.
    std::array<std::unique_ptr<GRVAbstractScanClean>, kJunkCategoryCount> scanners;
    std::atomic<bool> isStop{false};       // the user confirmed a stop
    std::atomic<bool> scanning{false};     // the worker may write the scanners' results
    std::atomic<bool> cleaning{false};
    std::atomic<bool> closed{false};       // the page went: end at the next safe point
    // GUI thread only.
    std::array<Ended, kJunkCategoryCount> ended;
    std::array<bool, kJunkCategoryCount> done{};
    // confirmClean fills this before the worker starts, so runClean may read it on the worker
    // without a lock.
    std::array<qint64, kJunkCategoryCount> cleanChecked{};
    QString lostWhyId;   // the device went or stopped answering (DeviceReachRule::whyId)

    // The clean's report on its way to the page. Whichever comes last, the clean's end or the
    // page's, hands it to the unshown-report handler when the page never showed it.
    GRVJunkRunController::UnshownReportHandler unshownReport;   // set before the clean starts
    // The worker's: false when the page went first (the caller hands the report on).
    bool leaveReport(const GRVJunkCleanReport &report)
    {
        // The lock makes "page gone" and "report left" one decision: either the report is stored
        // before the page goes and takeReport finds it, or this returns false and the worker keeps
        // it.
        std::lock_guard lock(reportMutex);
        if (pageGone)
            return false;
        report_ = report;
        return true;
    }
    // The report left for the page, once; pageGoes: the page goes now (later reports are not left).
    std::optional<GRVJunkCleanReport> takeReport(bool pageGoes)
    {
        std::lock_guard lock(reportMutex);
        pageGone = pageGone || pageGoes;
        // The exchange empties the slot, so the queued delivery and teardown cannot both get the
        // same report.
        return std::exchange(report_, std::nullopt);
    }
    void handOn(const GRVJunkCleanReport &report) const
    {
        if (unshownReport)
            unshownReport(report);
    }

private:
    std::mutex reportMutex;
    std::optional<GRVJunkCleanReport> report_;
    bool pageGone = false;
};

// Queues fn onto the controller's thread. The run is checked when the call arrives, not when it is
// posted, so a call still in the queue after dropResult or a new scan is discarded, and inside fn
// run_ is set and current. Calls arrive in the order the worker posted them, so the scannerEnded
// calls run before doAllScanComplete.
template <typename Fn> void GRVJunkRunController::toGui(int runId, Fn fn)
{
    QMetaObject::invokeMethod(
        this,
        [this, runId, fn = std::move(fn)]() mutable {
            if (closed_ || !run_ || run_->id != runId)
                return;
            fn();
        },
        Qt::QueuedConnection);
}

GRVJunkRunController::GRVJunkRunController(std::shared_ptr<GRVJunkRunEngine> engine, Options options, QObject *parent)
    : QObject(parent)
    , engine_(std::move(engine))
    , options_(std::move(options))
{
    qRegisterMetaType<GRVJunkCleanPlan>();
    qRegisterMetaType<GRVJunkCleanReport>();
    // With one thread a scan and a clean cannot overlap, and waitForDone waits for that one job.
    pool_.setMaxThreadCount(1);
}

GRVJunkRunController::~GRVJunkRunController()
{
    // The worker's jobs capture this, so the members must outlive them: teardown asks them to end,
    // and the wait has no time limit.
    teardown();
    pool_.waitForDone();
}

int GRVJunkRunController::scanType(GRVJunkCategory category)
{
    switch (category) {
    case GRVJunkCategory::Edited:
        return GRVScanTypeEditerPhoto;
    case GRVJunkCategory::Trash:
        return GRVScanTypePhotoTrash;
    case GRVJunkCategory::Cache:
        break;
    }
    return GRVScanTypePhotoCache;
}

int GRVJunkRunController::categoryOf(int type)
{
    switch (type) {
    case GRVScanTypeEditerPhoto:
        return index(GRVJunkCategory::Edited);
    case GRVScanTypePhotoTrash:
        return index(GRVJunkCategory::Trash);
    case GRVScanTypePhotoCache:
        return index(GRVJunkCategory::Cache);
    default:
        return -1;
    }
}

double GRVJunkRunController::angleForRate(const QVariant &rate)
{
    bool ok = false;
    const double r = rate.isValid() ? rate.toDouble(&ok) : 0.0;
    if (!ok || std::isnan(r) || r <= 0.0 || r > 1.0)
        return kFullAngle;
    return 90.0 - 360.0 * r;
}

void GRVJunkRunController::setPageState(GRVPageState state)
{
    if (pageState_ == state)
        return;
    pageState_ = state;
    Q_EMIT pageStateChanged(static_cast<int>(state));
}

void GRVJunkRunController::setAction(const QString &key, bool enabled)
{
    if (actionKey_ == key && actionEnabled_ == enabled)
        return;
    actionKey_ = key;
    actionEnabled_ = enabled;
    Q_EMIT actionChanged();
}

void GRVJunkRunController::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    Q_EMIT busyChanged(busy);
}

// --- scan ---------------------------------------------------------------------------------

void GRVJunkRunController::scanPhotoTrash()
{
    if (closed_ || pageState_ != GRVPageState::Idle)
        return;
    qCInfo(lcCleaner) << "Photo Junks scanPhoto start";
    // The previous run's worker has posted its end and is only returning.
    if (!pool_.waitForDone(2000)) {
        qCWarning(lcCleaner) << "the previous run has not ended yet";
        return;
    }
    auto run = std::make_shared<Run>();
    run->id = nextRunId_++;
    for (int i = 0; i < kJunkCategoryCount; ++i)
        run->scanners[i] = engine_->makeScanner(scanType(GRVJunkCategory(i)), run->control, &run->center);
    // Set before run_ is assigned and before the worker starts, so that readableScanner treats the
    // scanners as taken from the beginning.
    run->scanning = true;
    run_ = run;
    observeRun(run);
    stopQuestion_ = false;
    setPageState(GRVPageState::Running);
    setAction(QStringLiteral("MainButton_Stop"), true);
    Q_EMIT scanStarted();
    pool_.start([this, run] { runScan(run); });
}

void GRVJunkRunController::observeRun(const std::shared_ptr<Run> &run)
{
    // The observers capture the id, not the run: the run owns the center, and a shared pointer
    // held inside it would keep the run alive for good.
    const int id = run->id;
    for (const QString &name : {kStartScan, kProgressScan, kCompleteScan, kStartClean, kProgressClean, kCompleteClean}) {
        run->center.addObserver(name, [this, id, name](const Notification &note) {
            if (note.userInfo.isEmpty())
                return;
            const QVariantMap info = note.userInfo;
            toGui(id, [this, id, name, info] { onNotification(id, name, info); });
        });
    }
}

// Turns a scanner's notification into a ring signal. It is reached through toGui, so run_ is the
// run that posted it.
void GRVJunkRunController::onNotification(int runId, const QString &name, const QVariantMap &info)
{
    const bool clean = name == kStartClean || name == kProgressClean || name == kCompleteClean;
    const QVariant typeValue = info.value(clean ? kCleanType : kScanType);
    const bool isStart = name == kStartScan || name == kStartClean;
    // A start without a type starts the first ring.
    const int category = !typeValue.isValid() && isStart ? 0 : categoryOf(typeValue.toInt());
    if (category < 0)
        return;
    if (isStart) {
        Q_EMIT ringStarted(category);
    } else if (name == kProgressScan) {
        Q_EMIT ringProgress(category, angleForRate(info.value(kScanRate)), info.value(kScanSize).toLongLong());
    } else if (name == kProgressClean) {
        // With 500 bytes ticked and 200 cleaned, 300 remain; the floor of 0 covers a clean that
        // reports more than was ticked.
        const qint64 remaining = std::max<qint64>(0, run_->cleanChecked[category] - info.value(kCleanSize).toLongLong());
        Q_EMIT ringProgress(category, angleForRate(info.value(kCleanRate)), remaining);
    } else {
        Q_EMIT ringComplete(category);
        if (clean && cleanedInPlace(category, info))
            Q_EMIT cleanCategoryDone(category);
    }
    Q_UNUSED(runId)
}

bool GRVJunkRunController::cleanedInPlace(int category, const QVariantMap &info)
{
    // The engine ends a category's step when it leaves it, whether its change went in or not
    // (a refusal, a failure before the commit, a stop): only its result tells.
    if (!info.value(kCleanSuccess).toBool())
        return false;
    const GRVCleanResultPtr result = info.value(kCleanResult).value<GRVCleanResultPtr>();
    if (!result)
        return false;
    using Action = GRVCleanItemResult::Action;
    // One photo clean handles edited and trashed photos together, so its result can hold both
    // kinds; filtering by action keeps a cleaned trashed photo from marking Edited as done. An
    // action added later counts as Edited unless it is named here.
    const auto ofCategory = [category](Action action) {
        switch (GRVJunkCategory(category)) {
        case GRVJunkCategory::Edited: return action != Action::RemoveTrashed && action != Action::CacheFile;
        case GRVJunkCategory::Trash: return action == Action::RemoveTrashed;
        case GRVJunkCategory::Cache: return action == Action::CacheFile;
        }
        return false;
    };
    // One cleaned item is enough, even if others in the category failed.
    bool any = false;
    for (const GRVCleanItemResult &item : result->items) {
        if (ofCategory(item.action) && item.outcome == GRVCleanItemResult::Outcome::Cleaned)
            any = true;
    }
    // A cache clean that lists no items tells what it removed by its freed bytes.
    return any || (GRVJunkCategory(category) == GRVJunkCategory::Cache && result->items.empty() && result->bytesFreed > 0);
}

// Pauses the worker between steps for restMs, in slices of at most 20 ms so that a stop or a
// closed page is noticed soon: 45 ms sleeps about 20, 20 and 5. The lower bound of 1 covers the
// time running out between the test and the sleep.
void GRVJunkRunController::rest(const Run &run) const
{
    QDeadlineTimer deadline(options_.restMs);
    while (!deadline.hasExpired() && !run.closed && !run.control->isStopped())
        QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime())));
}

// Worker side of the scan: goes through the categories in order and posts one Ended for each,
// skipped ones included, so that the page hears about all of them. isStop and closed are checked
// between scanners; the control handed to makeScanner is what carries a stop into a running one.
void GRVJunkRunController::runScan(const std::shared_ptr<Run> &run)
{
    for (int i = 0; i < kJunkCategoryCount; ++i) {
        Ended ended;
        GRVAbstractScanClean &scanner = *run->scanners[i];
        if (run->isStop || run->closed) {
            ended.skipped = true;
        } else {
            const QStringList paths = GRVJunkCategory(i) == GRVJunkCategory::Cache ? options_.cacheFolders : QStringList();
            scanner.startScanWithPathArray(paths);
            ended.size = scanner.getScanResult().allCheckedFileSize;
            ended.error = scanner.scanError();
            ended.errorId = scanner.scanErrorId();
            // A device that went or stopped answering cut this scanner short, whatever it found
            // or made of the failures (an empty folder, a missing library).
            if (const DeviceReach reach = engine_->reach(); reach != DeviceReach::Answering) {
                ended.error = DeviceReachRule::why(reach);
                ended.errorId = DeviceReachRule::whyId(reach);
            }
            // A stop that reached this scanner leaves its result partial.
            ended.stopped = run->control->isStopped();
            rest(*run);
        }
        toGui(run->id, [this, id = run->id, i, ended] { scannerEnded(id, i, ended); });
    }
    // Cleared before the final call is queued: checkedSize returns 0 while it is set, so
    // doAllScanComplete could otherwise find nothing ticked and leave Clean disabled.
    run->scanning = false;
    // The device is asked once more because it may have gone during the last rest, or after a stop
    // that skipped the remaining scanners.
    const QString lostWhyId = DeviceReachRule::whyId(engine_->reach());
    toGui(run->id, [this, id = run->id, lostWhyId] { doAllScanComplete(id, lostWhyId); });
    qCInfo(lcCleaner) << "Photo Junks scanPhoto end";
}

// Files one scanner's outcome. A skipped, stopped or failed scan counts as not done and its size
// is set to 0, so a partial listing is not offered for cleaning, while its error stays readable
// through categoryError. A stop during Trash thus keeps a completed Edited result and leaves Trash
// and Cache as not scanned.
void GRVJunkRunController::scannerEnded(int runId, int category, const Ended &ended)
{
    Q_UNUSED(runId)
    run_->ended[category] = ended;
    const bool usable = !ended.skipped && !ended.stopped && ended.error.isEmpty();
    run_->done[category] = usable;
    if (!usable)
        run_->ended[category].size = 0;
    if (!usable)
        Q_EMIT categoryNotScanned(category);
    else if (ended.size > 0)
        Q_EMIT categoryFound(category, ended.size);
    else
        Q_EMIT categoryEmpty(category);
}

void GRVJunkRunController::doAllScanComplete(int runId, const QString &lostWhyId)
{
    Q_UNUSED(runId)
    run_->lostWhyId = lostWhyId;
    if (std::exchange(stopQuestion_, false)) {
        // Stop was pressed as the last scanner ended: its pause is lifted and the question goes,
        // so a late answer finds a finished run and nothing waits on the pause.
        run_->control->resumeScan();
        Q_EMIT stopQuestionWithdrawn();
    }
    qint64 total = 0;
    for (int i = 0; i < kJunkCategoryCount; ++i)
        total += categorySize(GRVJunkCategory(i));
    // Anything found lists the page, ticked or not; a total of 0, also after a stop or failures,
    // goes straight to Finished.
    const qint64 checked = getCheckSize();
    if (total > 0) {
        setPageState(GRVPageState::Listed);
        // Clean waits for a tick (and a device that answers); till then the page offers Back to Scan.
        setAction(QStringLiteral("MainButton_Clean"), checked > 0 && lostWhyId.isEmpty());
    } else {
        setPageState(GRVPageState::Finished);
        setAction(QStringLiteral("MainButton_Back"), true);
    }
    Q_EMIT scanFinished(total, checked);
}

// --- stop ---------------------------------------------------------------------------------

void GRVJunkRunController::stopScanPhotoTrash()
{
    // Once scanning is false the scan's end is queued or already handled, so there is nothing left
    // to stop.
    if (closed_ || !run_ || !run_->scanning || stopQuestion_)
        return;
    run_->control->pauseScan();
    stopQuestion_ = true;
    setAction(actionKey_, false);
    Q_EMIT stopQuestion();
}

void GRVJunkRunController::cancelStopScan()
{
    if (!stopQuestion_)
        return;
    qCInfo(lcCleaner) << "cancel Stop Scan";
    stopQuestion_ = false;
    setAction(actionKey_, true);
    if (run_)
        run_->control->resumeScan();
}

void GRVJunkRunController::confirmStopScan()
{
    if (!stopQuestion_)
        return;
    qCInfo(lcCleaner) << "confirm Stop Scan";
    stopQuestion_ = false;
    if (run_) {
        // isStop makes runScan skip the scanners still to come, and the control's stop is meant
        // for the current one. The pause is lifted last, so a scanner it held goes on with the
        // stop already set.
        run_->isStop = true;
        run_->control->stopScan();
        run_->control->resumeScan();
    }
    setAction(actionKey_, true);
}

// --- results ------------------------------------------------------------------------------

qint64 GRVJunkRunController::categorySize(GRVJunkCategory category) const
{
    return run_ && run_->done[index(category)] ? run_->ended[index(category)].size : 0;
}

bool GRVJunkRunController::categoryScanned(GRVJunkCategory category) const
{
    return run_ && run_->done[index(category)];
}

QString GRVJunkRunController::categoryError(GRVJunkCategory category) const
{
    return run_ ? run_->ended[index(category)].error : QString();
}

QString GRVJunkRunController::categoryErrorId(GRVJunkCategory category) const
{
    return run_ ? run_->ended[index(category)].errorId : QString();
}

GRVAbstractScanClean *GRVJunkRunController::readableScanner(GRVJunkCategory category) const
{
    // Null while the worker may be using the scanners, so callers must test for it.
    if (!run_ || run_->scanning || run_->cleaning)
        return nullptr;
    return run_->scanners[index(category)].get();
}

qint64 GRVJunkRunController::checkedSize(GRVJunkCategory category) const
{
    if (!categoryScanned(category) || run_->scanning)
        return 0;
    return run_->scanners[index(category)]->getScanResult().checkFileSize;
}

qint64 GRVJunkRunController::getCheckSize() const
{
    qint64 sum = 0;
    for (int i = 0; i < kJunkCategoryCount; ++i)
        sum += checkedSize(GRVJunkCategory(i));
    return sum;
}

void GRVJunkRunController::recountEdited()
{
    GRVAbstractScanClean *scanner = getFilterPhotoScan();
    if (!scanner)
        return;
    // The original and the edited version are ticked separately: with 3 MB and 2 MB, both ticked
    // give 5 MB and the edit alone gives 2 MB. A state other than 1 adds nothing.
    qint64 size = 0;
    for (const auto &photo : scanner->photoItems()) {
        if (photo->oriCheckState() == 1)
            size += photo->originalFileSize();
        if (photo->editCheckState() == 1)
            size += photo->editerFileSize();
    }
    scanner->getScanResult().checkFileSize = size;
}

void GRVJunkRunController::recountTrash()
{
    GRVAbstractScanClean *scanner = getPhotoTrashScan();
    if (!scanner)
        return;
    qint64 size = 0;
    for (const auto &photo : scanner->photoItems()) {
        if (photo->checkState() == 1)
            size += photo->originalFileSize();
    }
    scanner->getScanResult().checkFileSize = size;
}

void GRVJunkRunController::recountCaches()
{
    GRVAbstractScanClean *scanner = getPhotoCachesScan();
    if (!scanner)
        return;
    qint64 size = 0;
    for (const auto &file : scanner->getScanResult().scanItems) {
        if (file->checkState == 1)
            size += file->fileSize;
    }
    scanner->getScanResult().checkFileSize = size;
}

void GRVJunkRunController::postStatisticsSize() const
{
    if (closed_)
        return;
    NotificationCenter &center = options_.statisticsCenter ? *options_.statisticsCenter : NotificationCenter::defaultCenter();
    center.postNotification(GRVStatisticsNotification::Size, {},
                            {{GRVStatisticsNotification::TotalSize, QVariant::fromValue<qint64>(getCheckSize())}});
}

// Brings everything that depends on the ticks up to date. The recounts come first because both the
// posted sum and the Clean action read the stored sizes, not the ticks.
void GRVJunkRunController::checksChanged()
{
    recountEdited();
    recountTrash();
    recountCaches();
    postStatisticsSize();
    followChecks();
}

void GRVJunkRunController::followChecks()
{
    if (!closed_ && pageState_ == GRVPageState::Listed && !cleanQuestion_)
        setAction(QStringLiteral("MainButton_Clean"), getCheckSize() > 0 && deviceLostWhyId().isEmpty());
}

// Counts what the present ticks would do. cleanPhotoTrash shows the plan and confirmClean builds
// it again to compare, so the same ticks must give the same plan.
GRVJunkCleanPlan GRVJunkRunController::cleanPlan() const
{
    GRVJunkCleanPlan plan;
    if (!run_ || run_->scanning)
        return plan;
    plan.checkedBytes = getCheckSize();
    if (categoryScanned(GRVJunkCategory::Edited) && run_->scanners[0]->getScanResult().checkFileSize > 0) {
        for (const auto &photo : run_->scanners[0]->photoItems()) {
            // Both ticked removes the whole photo, the original alone is replaced, and the edit
            // alone is dropped. A photo adds to at most one of the three counts.
            const bool ori = photo->oriCheckState() == 1;
            const bool edit = photo->editCheckState() == 1;
            plan.wholeEdited += ori && edit ? 1 : 0;
            plan.originalsReplaced += ori && !edit ? 1 : 0;
            plan.editsDropped += !ori && edit ? 1 : 0;
        }
    }
    if (categoryScanned(GRVJunkCategory::Trash)) {
        for (const auto &photo : run_->scanners[1]->photoItems())
            plan.trashedPhotos += photo->checkState() == 1 ? 1 : 0;
    }
    if (categoryScanned(GRVJunkCategory::Cache)) {
        for (const auto &file : run_->scanners[2]->getScanResult().scanItems)
            plan.cacheFiles += file->checkState == 1 ? 1 : 0;
    }
    if (plan.editsDropped + plan.originalsReplaced + plan.wholePhotosRemoved() > 0)
        plan.backupFolder = engine_->backupFolder();
    return plan;
}

// --- clean --------------------------------------------------------------------------------

void GRVJunkRunController::cleanPhotoTrash()
{
    if (closed_ || pageState_ != GRVPageState::Listed || !run_ || cleanQuestion_)
        return;
    qCInfo(lcCleaner) << "PhotoJunks cleanPhotoTrash start";
    const GRVJunkCleanPlan plan = cleanPlan();
    if (plan.isEmpty())
        return;
    // A device that went or stopped answering since the scan is never asked to clean.
    if (const DeviceReach reach = engine_->reach(); reach != DeviceReach::Answering)
        run_->lostWhyId = DeviceReachRule::whyId(reach);
    if (!run_->lostWhyId.isEmpty()) {
        qCInfo(lcCleaner).noquote() << "PhotoJunks clean refused:" << run_->lostWhyId;
        // lostWhyId stays set for this run, so followChecks keeps Clean disabled and canGoBack
        // lets the user leave despite the ticks.
        setAction(QStringLiteral("MainButton_Clean"), false);
        Q_EMIT cleanRefused(run_->lostWhyId);
        return;
    }
    cleanQuestion_ = true;
    askedPlan_ = plan;
    Q_EMIT cleanQuestion(plan);
}

void GRVJunkRunController::cancelClean()
{
    cleanQuestion_ = false;
}

void GRVJunkRunController::confirmClean()
{
    if (!cleanQuestion_ || closed_ || !run_)
        return;
    // Lowered before the plans are compared, because cleanPhotoTrash returns at once while a
    // question is open and so could not ask again.
    cleanQuestion_ = false;
    const GRVJunkCleanPlan plan = cleanPlan();
    // Choices changed while the question was open: what was confirmed is not what would run.
    if (plan != askedPlan_) {
        cleanPhotoTrash();
        return;
    }
    // The worker gets its own reference, so the run lasts until the clean ends even if run_ is
    // reset.
    auto run = run_;
    // The sizes are fixed here: runClean decides from them which categories to clean, and the ring
    // counts down from them.
    for (int i = 0; i < kJunkCategoryCount; ++i)
        run->cleanChecked[i] = checkedSize(GRVJunkCategory(i));
    run->unshownReport = unshownReport_;
    run->cleaning = true;
    setPageState(GRVPageState::Running);
    setAction(QStringLiteral("MainButton_Clean"), false);
    setBusy(true);
    Q_EMIT cleanStarted();
    pool_.start([this, run, plan] {
        const GRVJunkCleanReport report = runClean(run, plan);
        run->cleaning = false;
        if (!run->leaveReport(report)) {
            // The page went first, so the handler runs here, on the worker thread, and must be
            // able to cope with that.
            run->handOn(report);
        } else {
            // Not sent through toGui, which would silently drop the report if the run were no
            // longer current; here it is handed on instead.
            QMetaObject::invokeMethod(
                this,
                [this, run] {
                    const std::optional<GRVJunkCleanReport> left = run->takeReport(false);
                    if (!left)
                        return;   // the page's teardown handed it on
                    if (closed_ || run_ != run)
                        run->handOn(*left);
                    else
                        doAllCleanComplete(run->id, *left);
                },
                Qt::QueuedConnection);
        }
        // A page that went while its clean ran still lowers the busy flag it raised.
        QMetaObject::invokeMethod(this, [this] { setBusy(false); }, Qt::QueuedConnection);
        qCInfo(lcCleaner) << "PhotoJunks cleanPhotoTrash end";
    });
}

namespace {

// Adds one engine result to the report; it adds rather than assigns because the photo and the
// cache step both come here. An item lands in the first group that fits: cleaned, changed since
// the scan, then failed. One left untouched without having changed is not counted, and a null
// result adds nothing.
void collect(GRVJunkCleanReport &report, const GRVCleanResultPtr &result)
{
    if (!result)
        return;
    report.bytesFreed += result->bytesFreed;
    for (const auto &item : result->items) {
        using Outcome = GRVCleanItemResult::Outcome;
        if (item.outcome == Outcome::Cleaned)
            ++report.itemsCleaned;
        else if (item.changedSinceScan)
            ++report.changedSinceScan;
        else if (item.outcome != Outcome::Untouched)
            report.failures << GRVJunkCleanReport::Failure{item.path, item.reason.isEmpty() ? QStringLiteral("not cleaned")
                                                                                            : item.reason};
    }
}

} // namespace

// Worker side of the clean. Edited and trashed photos go to the engine in one request and the
// caches follow as a second step, which runs even if the photo step failed. The photoClean fields
// describe the first step alone, while freed bytes, cleaned items and failures are summed over
// both.
GRVJunkCleanReport GRVJunkRunController::runClean(const std::shared_ptr<Run> &run, const GRVJunkCleanPlan &plan)
{
    GRVJunkCleanReport report;
    report.bytesTicked = plan.checkedBytes;
    const bool cleanEdited = run->cleanChecked[0] > 0;
    const bool cleanTrash = run->cleanChecked[1] > 0;
    if (cleanEdited || cleanTrash) {
        GRVPhotoCleanRequest request;
        request.control = run->cleanControl;
        request.cleanEdited = cleanEdited;
        request.cleanTrash = false;
        if (cleanEdited) {
            for (const auto &photo : run->scanners[0]->photoItems()) {
                // Edited photos all go in, ticked or not, while the trash loop below passes only
                // the ticked ones.
                request.edited.push_back(photo);
                // The user confirmed the whole-photo removals the question counted.
                if (plan.wholeEdited > 0 && photo->oriCheckState() == 1 && photo->editCheckState() == 1)
                    request.confirmedWholeRemovals.push_back(photo);
            }
        }
        if (cleanTrash) {
            for (const auto &photo : run->scanners[1]->photoItems()) {
                if (photo->checkState() == 1)
                    request.trashed.push_back(photo);
            }
            request.cleanTrash = !request.trashed.empty();
        }
        if (request.cleanEdited || request.cleanTrash) {
            const GRVCleanResultPtr result = engine_->cleanPhoto(*run->scanners[0], request);
            report.photoCleanRan = true;
            report.photoCleanSucceeded = result && result->success;
            // A null result counts as a failure with a text of its own; the error id and the
            // repair text come only from a result that reports failure.
            report.photoCleanError = !result ? QStringLiteral("the clean did not run")
                                     : result->success ? QString()
                                                       : result->error;
            report.photoCleanErrorId = result && !result->success ? result->errorId : QString();
            report.photoCleanRepair = result && !result->success ? result->repairMessage : QString();
            report.earlierClean = result ? result->earlierClean : QString();
            report.photoLibraryUnchanged = result && result->libraryUnchanged;
            report.photoCleanInterrupted = result && result->interrupted;
            report.photoCleanWaiting = result && result->success ? result->waitingItems : 0;
            collect(report, result);
        }
        rest(*run);
    }
    // The page may have gone during the photo step. The caches are then left alone and reported as
    // skipped.
    if (run->cleanChecked[2] > 0 && !run->closed) {
        report.cacheCleanRan = true;
        collect(report, engine_->cleanCaches(*run->scanners[2]));
        rest(*run);
    } else if (run->cleanChecked[2] > 0) {
        report.cacheCleanSkipped = true;
    }
    return report;
}

void GRVJunkRunController::doAllCleanComplete(int runId, const GRVJunkCleanReport &report)
{
    Q_UNUSED(runId)
    setPageState(GRVPageState::Finished);
    setAction(QStringLiteral("MainButton_Back"), true);
    Q_EMIT cleanFinished(report);
}

// --- back and teardown --------------------------------------------------------------------

bool GRVJunkRunController::canGoBack() const
{
    if (closed_)
        return false;
    // A listed page with ticks cannot be left this way unless the device is lost, since those
    // ticks can then no longer be cleaned.
    return pageState_ == GRVPageState::Finished
           || (pageState_ == GRVPageState::Listed && !cleanQuestion_
               && (getCheckSize() == 0 || !deviceLostWhyId().isEmpty()));
}

bool GRVJunkRunController::canScanAgain() const
{
    return !closed_ && !cleanQuestion_ && (pageState_ == GRVPageState::Listed || pageState_ == GRVPageState::Finished);
}

void GRVJunkRunController::scanAgain()
{
    if (!canScanAgain())
        return;
    qCInfo(lcCleaner) << "PhotoJunks scanAgain";
    // Brings the page to Idle, without which scanPhotoTrash would return at once. wentBack is
    // therefore sent before scanStarted.
    dropResult();
    scanPhotoTrash();
}

QString GRVJunkRunController::deviceLostWhyId() const
{
    return run_ && !run_->scanning ? run_->lostWhyId : QString();
}

void GRVJunkRunController::backView()
{
    if (!canGoBack())
        return;
    qCInfo(lcCleaner) << "PhotoJunks backView";
    dropResult();
}

void GRVJunkRunController::dropResult()
{
    // The worker may still hold its own reference; scan results and ring updates it queued for
    // this run are dropped in toGui.
    run_.reset();
    setPageState(GRVPageState::Idle);
    setAction(QStringLiteral("MainButton_Scan"), true);
    Q_EMIT wentBack();
}

void GRVJunkRunController::teardown()
{
    if (closed_.exchange(true))
        return;
    if (run_) {
        // On this flag runScan skips the remaining scanners, runClean skips the caches, and rest
        // ends early.
        run_->closed = true;
        // A scan ends at its next item; a clean only at the steps that change nothing yet.
        run_->control->stopScan();
        // A scan paused by an open stop question has to be released, or the wait for the worker
        // might not end.
        run_->control->resumeScan();
        run_->cleanControl->stopScan();
        // A clean that ended while its report was on its way here: nobody shows it now.
        if (const std::optional<GRVJunkCleanReport> left = run_->takeReport(true))
            run_->handOn(*left);
    }
}

bool GRVJunkRunController::waitUntilSafe(int timeoutMs)
{
    // This does not ask the worker to stop, so teardown has to come first for a quick end. False
    // means it was still running after timeoutMs; -1 waits without limit.
    return pool_.waitForDone(timeoutMs);
}
