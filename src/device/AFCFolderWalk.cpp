/*
 * Walks a device path recursively and adds the files it finds to a scan result, posting progress
 * as it goes. walk() checks the path and the connection and picks the status object; step() then
 * handles one path and calls itself for children. The same options object goes through the
 * recursion, so its counters, lists and totals accumulate across folders. Pause and stop requests
 * are looked at between steps through checkpoint().
 */
#include "AFCFolderWalk.h"

#include "AFCFileVerbs.h"
#include "DeviceNotifications.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "ScanCondition.h"
#include "ScanStatus.h"

#include <QThread>

using namespace afcaccess;

namespace {
// Waits while paused (a stop ends the wait); true when the walk should stop.
bool checkpoint(ScanCondition &condition, ScanStatus &status)
{
    std::unique_lock lock(condition.mutex);
    // The mutex is released while waiting and the flags are tested again on wake-up, so code that
    // clears the pause or requests a stop has to notify this condition.
    condition.condition.wait(lock, [&] { return !status.isPause() || status.stopScan(); });
    return status.stopScan();
}
} // namespace

DeviceFileResult AFCFolderWalk::walk(const QString &path, const FolderWalkOptions &options)
{
    if (path.isEmpty())
        return pathIsNil();
    if (!verbs_.isOpen())
        return notOpen();
    return step(path, options, options.status ? *options.status : ScanStatus::shareInstance());
}

DeviceFileResult AFCFolderWalk::step(const QString &path, const FolderWalkOptions &options, ScanStatus &status)
{
    ScanCondition &condition = options.condition;
    GRVResultList &scanResult = options.scanResult;
    const int scanType = options.scanType;
    // A stop is reported as success, so callers must ask the status object whether the walk was
    // complete.
    if (checkpoint(condition, status))
        return DeviceFileResult::success();
    const auto c = session_.usableConnection();
    if (!c)
        return notOpen();
    const AFCResult<QStringList> r = c->AFCDirectoryOpen(path);
    if (r.status == AFCStatus::NotADirectory) {
        auto data = std::make_shared<GRVFileData>();
        // Files of scan type 6 start unchecked. They add to the allChecked totals but not to
        // checkFileCount or checkFileSize.
        data->checkState = scanType == 6 ? 0 : 1;
        data->fileSize = sizeOf(verbs_.getFileInfo(path).value);
        data->filePath = path;
        data->fileName = lastComponent(path);
        if (data->checkState != 0) {
            scanResult.checkFileCount += 1;
            scanResult.checkFileSize = MyHelper::saturatingAdd(scanResult.checkFileSize, data->fileSize);
        }
        scanResult.allCheckedFileCount += 1;
        scanResult.allCheckedFileSize = MyHelper::saturatingAdd(scanResult.allCheckedFileSize, data->fileSize);
        // The same object goes into both lists, so a later change to its check state shows in
        // both.
        scanResult.scanItems.append(data);
        options.subFileCount += 1;
        options.subFileSize = MyHelper::saturatingAdd(options.subFileSize, data->fileSize);
        options.subFileList.append(data);
        // Posted after the totals are updated, so the figures include this file.
        options.nc.postNotification(GRVCleanerNotifications::kProgressScan, QVariant(),
                                    {{GRVCleanerNotifications::kScanCount, scanResult.allCheckedFileCount},
                                     {GRVCleanerNotifications::kScanSize, scanResult.allCheckedFileSize},
                                     {GRVCleanerNotifications::kScanRate, options.rate},
                                     {GRVCleanerNotifications::kScanType, scanType}});
        QThread::usleep(100);
        return DeviceFileResult::success();
    }
    if (!r)
        return checkStatus(*c, r, "AFCDirectoryOpen", path);
    QStringList children;
    for (const QString &name : r.value) {
        if (checkpoint(condition, status))
            return DeviceFileResult::success();
        if (listed(name, path))
            children.append(QStringLiteral("%1/%2").arg(path, name));
    }
    for (const QString &child : children) {
        if (checkpoint(condition, status))
            return DeviceFileResult::success();
        // The first failing child ends the whole walk; files already added stay in the results.
        if (DeviceFileResult below = step(child, options, status); !below)
            return below;
    }
    return DeviceFileResult::success();
}
