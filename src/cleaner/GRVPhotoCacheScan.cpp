/*
 * Lists the files below a set of device folders and later deletes the checked ones. The scan
 * normalises each given path, keeps it in roots_ once the device confirms a folder there, and
 * passes its entries to walk and addFile, which build the result list. The clean goes over that
 * list, asks refuseDelete about each checked file just before the unlink, and records one outcome
 * per file. roots_ ties the two halves together: only paths below the roots of the last scan are
 * accepted, so a clean needs a scan by the same object first.
 */
#include "GRVPhotoCacheScan.h"

#include "CleanerLog.h"
#include "GRVJunkPaths.h"
#include "GRVScanType.h"

namespace {

// Deeper than any cache folder a device keeps; a cycle the device reports as folders ends here.
constexpr int kMaxDepth = 64;

} // namespace

GRVPhotoCacheScan::GRVPhotoCacheScan(GRVJunkDevice device, int scanType, GRVScanControlPtr control,
                                     NotificationCenter *center)
    : GRVAbstractScanClean(std::move(device), std::move(control), center)
    , scanType_(scanType)
{
}

void GRVPhotoCacheScan::startScanWithPathArray(const QStringList &paths)
{
    postStartScan(scanType_);
    roots_.clear();
    float share = 0;
    for (const QString &given : paths) {
        if (checkpoint())
            break;
        // The share is added before the folder is checked, so a refused or missing one still
        // counts: with 4 paths it goes 0.25, 0.5, 0.75, 1.0.
        share = float(double(share) + 1.0 / double(paths.size()));
        const std::optional<QString> root = GRVJunkPaths::normalized(given);
        if (!root) {
            qCWarning(lcCleaner) << "refusing cache folder" << given;
            continue;
        }
        const std::optional<GRVJunkFileInfo> info = device().files->fileInfo(*root);
        if (!info || !info->isFolder())
            continue;   // missing, or a link or file where a folder belongs
        roots_ << *root;
        // A folder that cannot be listed counts as empty, yet stays among the roots.
        const QList<AMFileEntity> entries = device().files->items(*root).value_or(QList<AMFileEntity>());
        const qsizetype m = entries.size();
        // Counting from 1 lets the last entry report the folder's full share: entry 10 of 10 in
        // the second of 4 folders gives 1.0 * 0.5.
        for (qsizetype k = 1; k <= m && !control()->isStopped(); ++k) {
            if (checkpoint())
                break;
            const AMFileEntity &entry = entries.at(k - 1);
            const float rate = float(k) / float(m) * share;
            if (entry.FileType == AMFileEntity::Folder)
                walk(entry.FilePath, rate, 1);
            else if (entry.FileType == AMFileEntity::File)
                addFile(entry, false, rate);
        }
        if (control()->isStopped())
            break;
    }
    postCompleteScan(scanType_);
}

void GRVPhotoCacheScan::walk(const QString &folder, double rate, int depth)
{
    // Folders directly in a root come in with depth 1, so 64 levels are listed; what lies deeper
    // is left out without an error.
    if (depth > kMaxDepth)
        return;
    const QList<AMFileEntity> entries = device().files->items(folder).value_or(QList<AMFileEntity>());
    for (const AMFileEntity &entry : entries) {
        if (checkpoint())
            return;
        if (entry.FileType == AMFileEntity::Folder)
            walk(entry.FilePath, rate, depth + 1);
        else if (entry.FileType == AMFileEntity::File)
            addFile(entry, true, rate);
        else if (entry.FileType == AMFileEntity::SymbolicLink)
            qCInfo(lcCleaner) << "not following the link" << entry.FilePath;
    }
}

void GRVPhotoCacheScan::addFile(const AMFileEntity &entry, bool withName, double rate)
{
    auto item = std::make_shared<GRVFileData>();
    // cleanScanItem deletes only files in state 1, so the files of this one scan type are skipped
    // unless they are checked later.
    item->checkState = scanType_ == GRVScanTypeAllFilesUnchecked ? 0 : 1;
    item->fileSize = entry.FileSize;
    item->filePath = entry.FilePath;
    // Files directly in a root get their name too: the cache table sorts by it.
    item->fileName = withName || !entry.Name.isEmpty() ? entry.Name : entry.FilePath.section(u'/', -1);
    addFileItem(item);
    postProgressScan(scanType_, rate);
}

// The path rules come first and need no device call. size is written only when no reason is
// returned, so the caller may use it only then.
std::optional<QString> GRVPhotoCacheScan::refuseDelete(const QString &path, qint64 *size, QSet<QString> *knownFolders)
{
    if (!GRVJunkPaths::isSafe(path))
        return QStringLiteral("unsafe path");
    if (std::none_of(roots_.begin(), roots_.end(), [&](const QString &r) { return GRVJunkPaths::isStrictlyBelow(path, r); }))
        return QStringLiteral("outside the scanned folders");
    // From the media root down, every folder must still be a folder, not a link put there since
    // the scan: the device would follow it.
    const GRVJunkPathCheck check = device().files->checkPath(path, AMFileEntity::File, knownFolders);
    if (check.kept())
        return check.reason;
    if (!check.present())
        return QStringLiteral("gone from the device");
    *size = check.info.size;
    return std::nullopt;
}

void GRVPhotoCacheScan::cleanScanItem()
{
    auto result = std::make_shared<GRVCleanResult>();
    GRVResultList &r = getScanResult();
    if (r.checkFileCount > 0) {
        postStartClean(notificationCenter(), scanType_);
        int i = 0;
        QSet<QString> knownFolders;
        for (const GRVFileDataPtr &file : r.scanItems) {
            if (file->checkState != 1)
                continue;
            // Refused and failed files count too, so progress moves with each checked file: the
            // third of 12 gives 0.25.
            ++i;
            GRVCleanItemResult item;
            item.action = GRVCleanItemResult::Action::CacheFile;
            item.path = file->filePath;
            item.file = file;
            qint64 size = 0;
            if (const auto refusal = refuseDelete(file->filePath, &size, &knownFolders)) {
                item.outcome = GRVCleanItemResult::Outcome::Dropped;
                item.reason = *refusal;
                qCWarning(lcCleaner) << "not deleting" << file->filePath << "-" << *refusal;
            } else if (const DeviceFileResult removed = device().files->unlink(file->filePath); !removed) {
                item.outcome = GRVCleanItemResult::Outcome::Failed;
                item.reason = QStringLiteral("the device kept %1: %2").arg(file->filePath, removed.error);
            } else {
                item.outcome = GRVCleanItemResult::Outcome::Cleaned;
                // This is the size the device reported in the check just before the unlink, not
                // the one the scan stored.
                item.bytesFreed = size;
                r.cleanFileCount += 1;
                r.cleanFileSize += size;
                result->bytesFreed += size;
            }
            result->items.push_back(item);
            postProgressClean(notificationCenter(), scanType_, i, r.cleanFileSize,
                              r.allCheckedFileCount > 0 ? double(i) / double(r.allCheckedFileCount) : 1.0);
        }
    }
    // Dropped files do not spoil the success, only those the device would not delete; with nothing
    // checked the clean succeeds with no items.
    result->success = result->count(GRVCleanItemResult::Outcome::Failed) == 0;
    if (!result->success)
        result->error = QStringLiteral("some files could not be deleted");
    lastClean_ = result;
    postCompleteClean(notificationCenter(), scanType_, result);
}
