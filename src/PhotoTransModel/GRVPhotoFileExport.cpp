#include "GRVPhotoFileExport.h"

#include "GRVProgressCounter.h"
#include "GRVResultSingleton.h"
#include "GRVRunNotices.h"
#include "GRVTransResultState.h"
#include "GRVTransferFiles.h"
#include "PhotoTransModelLog.h"
#include "MyHelper.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString kSuccess = QStringLiteral("MSG_Transfer_Success");
const QString kNotExisted = QStringLiteral("MSG_TranResult_Failed_Not_Existed");
const QString kCopyFailed = QStringLiteral("MSG_TranResult_Failed_Copy");
const QString kInvalidName = QStringLiteral("MSG_TranResult_Failed_Invalid_Name");
const QString kNoFolder = QStringLiteral("MSG_TranResult_Failed_Create_Folder");
const QString kCameraFolder = QStringLiteral("DCIM/100APPLE");

QString withoutSlashes(QString path)
{
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

GRVPhotoFileExport::GRVPhotoFileExport(const QString &iPodKey, const GRVExportTracks &tracks,
                                       const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVAbstractProgress(iPodKey, std::move(files))
    , m_exportDic(tracks)
    , m_exportPath(exportFolder)
{
    m_successCount = 0;
    initialProgressCounter();
}

GRVPhotoFileExport::GRVPhotoFileExport(const QString &iPodKey, const QList<GRVTransferItem> &photos,
                                       const QString &exportFolder, bool sendcomplete,
                                       std::shared_ptr<GRVTransferFiles> files)
    : GRVAbstractProgress(iPodKey, std::move(files))
    , m_exportArray(photos)
    , m_exportPath(exportFolder)
{
    m_successCount = 0;
    m_sendcomplete = sendcomplete;
    initialProgressCounter();
}

GRVPhotoFileExport::GRVPhotoFileExport(Lost, const QString &iPodKey, const GRVExportTracks &tracks,
                                       const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVAbstractProgress(iPodKey, std::move(files))
    , m_exportDic(tracks)
    , m_exportPath(exportFolder)
    , m_progressCounter(&GRVProgressCounter::singleton())
    , m_rescue(true)
{
    // The rescue copy runs inside another run: it keeps that run's counters and result log.
}

GRVPhotoFileExport::GRVPhotoFileExport(const QString &iPodKey, const GRVPhotoTracks &tracks,
                                       const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVPhotoFileExport(iPodKey, tracksOf(tracks), exportFolder, std::move(files))
{
}

GRVPhotoFileExport::GRVPhotoFileExport(const QString &iPodKey, const GRVPhotoList &photos, const QString &exportFolder,
                                       bool sendcomplete, std::shared_ptr<GRVTransferFiles> files)
    : GRVPhotoFileExport(iPodKey, itemsOf(photos), exportFolder, sendcomplete, std::move(files))
{
}

GRVPhotoFileExport::GRVPhotoFileExport(Lost lost, const QString &iPodKey, const GRVPhotoTracks &tracks,
                                       const QString &exportFolder, std::shared_ptr<GRVTransferFiles> files)
    : GRVPhotoFileExport(lost, iPodKey, tracksOf(tracks), exportFolder, std::move(files))
{
}

GRVTransferItem GRVPhotoFileExport::itemOf(const GRVPhotoEntity &photo)
{
    return GRVTransferItem{photo.photoName(), photo.photoPath(), photo.icloudPath()};
}

QList<GRVTransferItem> GRVPhotoFileExport::itemsOf(const GRVPhotoList &photos)
{
    QList<GRVTransferItem> items;
    items.reserve(qsizetype(photos.size()));
    for (const GRVPhotoEntityPtr &photo : photos) {
        if (photo)
            items.append(itemOf(*photo));
    }
    return items;
}

GRVExportTracks GRVPhotoFileExport::tracksOf(const GRVPhotoTracks &tracks)
{
    GRVExportTracks out;
    for (auto it = tracks.cbegin(); it != tracks.cend(); ++it)
        out.insert(it.key(), itemsOf(it.value()));
    return out;
}

GRVPhotoFileExport::~GRVPhotoFileExport()
{
    waitForQueue();
}

void GRVPhotoFileExport::initialProgressCounter()
{
    m_progressCounter = &GRVProgressCounter::singleton();
    m_progressCounter->reInit();
    // The result log belongs to the run about to start: every item of it is recorded there.
    transResult().reInit();
}

QString GRVPhotoFileExport::openingMessage() const
{
    return StringTable::localizedString(QStringLiteral("Export_Transfer_Txt_1"));
}

QString GRVPhotoFileExport::albumFolderName(const QString &albumTitle)
{
    if (const auto safe = MyHelper::safePathComponent(albumTitle))
        return *safe;
    QString name;
    for (const QChar c : albumTitle) {
        const bool bad = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
        name.append(bad ? QLatin1Char('_') : c);
    }
    name = name.trimmed();
    bool onlyDots = true;
    for (const QChar c : name)
        onlyDots = onlyDots && c == QLatin1Char('.');
    if (name.isEmpty() || onlyDots)
        name = QStringLiteral("Album");
    return name;
}

QString GRVPhotoFileExport::devicePathOf(const QString &folder, const QString &name)
{
    const QString dir = withoutSlashes(folder);
    return dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
}

void GRVPhotoFileExport::recordSuccess(const QString &name, bool countsAsItem)
{
    if (countsAsItem)
        ++m_successCount;
    else
        ++m_renderingCount;
    transResult().addMediaSuccessCount();
    transResult().recordMediaResult(name, GRVTransResultStateSuccess, kSuccess);
    if (m_progressCounter)
        m_progressCounter->addPrepareAnalysisSuccess();
}

void GRVPhotoFileExport::recordFailure(const QString &name, const QString &messageID, const QString &detail,
                                       bool countsAsItem)
{
    if (countsAsItem)
        ++m_faildCount;
    QString reason = StringTable::localizedString(messageID);
    if (!detail.isEmpty())
        reason += QStringLiteral(" (") + detail + QLatin1Char(')');
    qCWarning(lcPhotoModel).noquote() << "item" << name << "failed:" << reason;
    transResult().addMediaFaildCount();
    transResult().recordMediaReult(name, GRVTransResultStateError, messageID, reason);
}

std::optional<QString> GRVPhotoFileExport::localNameFor(const GRVTransferItem &item)
{
    const auto name = MyHelper::safePathComponent(item.photoName);
    if (!name)
        recordFailure(item.photoName, kInvalidName, QString(), true);
    return name;
}

bool GRVPhotoFileExport::copyToHost(const QString &name, const QString &devicePath, const QString &localPath,
                                    bool countsAsItem)
{
    QString error;
    if (!m_files) {
        recordFailure(name, kCopyFailed, QStringLiteral("the device is not connected"), countsAsItem);
        return false;
    }
    // The copy lands in a private folder beside the target first: whatever a failed copy left
    // goes with that folder, and nothing at the target (another run's finished photo) is ever
    // removed or replaced. When the free name was taken meanwhile, the next free one is ours.
    const QFileInfo target(localPath);
    QTemporaryDir staging(target.dir().filePath(QStringLiteral(".corvo-export-XXXXXX")));
    if (!staging.isValid()) {
        recordFailure(name, kCopyFailed, staging.errorString(), countsAsItem);
        return false;
    }
    const QString partial = staging.filePath(target.fileName());
    bool copied = m_files->copyFileToHost(devicePath, partial, &error);
    // A busy moment of a device that still answers (an open or a read answered too late) is not
    // the file's failure: the copy is made once more.
    if (!copied && !m_files->hasLeft() && !m_files->hasStoppedAnswering()) {
        qCInfo(lcPhotoModel).noquote() << "copying" << devicePath << "failed:" << error << "- copying it again";
        copied = m_files->copyFileToHost(devicePath, partial, &error);
    }
    if (!copied) {
        recordFailure(name, kCopyFailed, error, countsAsItem);
        return false;
    }
    constexpr int kNameClashes = 64;
    QString placed = localPath;
    for (int clash = 0;; ++clash) {
        bool exists = false;
        if (MyHelper::moveIntoPlace(partial, placed, &error, &exists))
            return true;
        if (!exists || clash == kNameClashes)
            break;
        placed = MyHelper::getFilePathAlias(placed);
    }
    recordFailure(name, kCopyFailed, error, countsAsItem);
    return false;
}

DeviceFileAnswer GRVPhotoFileExport::askWhetherThere(const QString &devicePath)
{
    const DeviceFileAnswer answer = m_files->fileAnswer(devicePath);
    if (answer != DeviceFileAnswer::NoAnswer || m_files->hasStoppedAnswering() || m_files->hasLeft())
        return answer;
    qCInfo(lcPhotoModel).noquote() << "the device did not answer about" << devicePath << "- asked again";
    return m_files->fileAnswer(devicePath);
}

void GRVPhotoFileExport::recordNotThere(const QString &name, DeviceFileAnswer answer)
{
    if (m_files && m_files->hasLeft())
        // Not a missing file: the device is gone.
        recordFailure(name, kCopyFailed, QStringLiteral("the device was disconnected"), true);
    else if (answer == DeviceFileAnswer::NotThere)
        recordFailure(name, kNotExisted, QString(), true);
    else
        recordFailure(name, kCopyFailed, QStringLiteral("the device did not answer"), true);
}

void GRVPhotoFileExport::exportPhoto(const GRVTransferItem &photo, const QString &photoExportPath)
{
    ++m_currItemIndex;
    const auto name = localNameFor(photo);
    if (!name)
        return;
    const QString plainPath = photoExportPath + QLatin1Char('/') + *name;
    const bool hasFiles = m_files != nullptr;

    // The photo itself takes its own name (a free one when the folder already holds it).
    QString source = devicePathOf(photo.photoPath, *name);
    DeviceFileAnswer answer = hasFiles ? askWhetherThere(source) : DeviceFileAnswer::NoAnswer;
    if (hasFiles && answer == DeviceFileAnswer::NotThere && !photo.icloudPath.isEmpty()) {
        source = photo.icloudPath;
        answer = askWhetherThere(source);
    }
    if (answer == DeviceFileAnswer::There) {
        postCounterProgress();
        if (copyToHost(*name, source, MyHelper::getFilePathAlias(plainPath), true))
            recordSuccess(*name, true);
    } else {
        recordNotThere(*name, hasFiles ? answer : DeviceFileAnswer::NotThere);
    }

    // A camera photo may have a side file of the same name in the metadata area (a smaller
    // rendering): it is copied too, but never under the photo's own name.
    if (hasFiles && withoutSlashes(photo.photoPath) == kCameraFolder && !deviceStoppedAnswering()) {
        const QString sidePath = QStringLiteral("PhotoData/Metadata/") + devicePathOf(photo.photoPath, *name);
        if (askWhetherThere(sidePath) == DeviceFileAnswer::There) {
            postCounterProgress();
            if (copyToHost(*name, sidePath, MyHelper::getNumberedFilePathAlias(plainPath), false))
                recordSuccess(*name, false);
        }
    }
}

QString GRVPhotoFileExport::exportAlbums()
{
    const QString exportFolder = MyHelper::createExportPath(m_exportPath);
    const bool folderReady = QFileInfo(exportFolder).isDir();
    m_exportFolderPath = exportFolder;
    for (auto album = m_exportDic.cbegin(); album != m_exportDic.cend(); ++album) {
        if (m_threadBreak)
            break;
        std::optional<QString> subfolder;
        if (folderReady)
            subfolder = MyHelper::createCategoryPath(exportFolder, albumFolderName(album.key()));
        const bool subfolderReady = subfolder && QFileInfo(*subfolder).isDir();
        for (const GRVTransferItem &photo : album.value()) {
            if (m_threadBreak)
                break;
            if (!subfolderReady) {
                ++m_currItemIndex;
                recordFailure(photo.photoName, kNoFolder, subfolder.value_or(exportFolder), true);
                continue;
            }
            exportItem(photo, *subfolder);
            if (deviceStoppedAnswering())
                break;
        }
        if (m_deviceStoppedAnswering)
            break;
    }
    return exportFolder;
}

bool GRVPhotoFileExport::deviceStoppedAnswering()
{
    if (m_deviceStoppedAnswering)
        return true;
    if (!m_files)
        return false;
    // Whether the device is still attached is asked only after an item failed.
    const bool itemFailed = m_faildCount != m_failuresSeen;
    m_failuresSeen = m_faildCount;
    const bool left = itemFailed && m_files->hasLeft();
    if (!left && !m_files->hasStoppedAnswering())
        return false;
    reportDeviceGone(left);
    return true;
}

void GRVPhotoFileExport::noticeIfStoppedByUnplug()
{
    // The window stops the run when it lets the page of an unplugged device go, which on a busy
    // machine can come before any copy failed: the unplug cut the run short all the same.
    if (m_threadBreak && !m_deviceStoppedAnswering && m_files && m_currItemIndex < m_totalItemCount
        && m_files->hasLeft())
        reportDeviceGone(true);
}

void GRVPhotoFileExport::reportDeviceGone(bool left)
{
    m_deviceStoppedAnswering = true;
    // Only the items copied whole count: the one under way when the device went left nothing.
    const int copied = m_successCount;
    const QString folder = m_exportFolderPath.isEmpty() ? m_exportPath : m_exportFolderPath;
    const auto text = [](const char *key) { return StringTable::localizedString(QString::fromLatin1(key)); };
    QStringList reason{
        text(left ? "Export_Cut_Disconnected_Txt" : "Export_Cut_Unanswered_Txt").arg(copied).arg(m_totalItemCount)};
    if (copied > 0 && !folder.isEmpty())
        reason << text("Export_Cut_Folder_Txt").arg(QDir::toNativeSeparators(folder));
    // What to do now, where the user reads it: an unplugged device's next page is shown once it
    // is back, so it only needs the run started again; a device that stopped answering is still
    // there, and may need plugging in again first. A rescue copy is part of another run, whose
    // own notice says what to do.
    if (!m_rescue) {
        const bool isExport = runType() == QLatin1String("export");
        reason << (left ? text(isExport ? "Export_Cut_Again_Txt" : "Convert_Cut_Again_Txt")
                        : text(isExport ? "Export_Cut_Replug_Txt" : "Convert_Cut_Replug_Txt"));
    }
    const QString said = reason.join(QLatin1Char(' '));
    qCWarning(lcPhotoModel).noquote() << logName() << said;
    // The page that shows this run goes with its device: the next page of that device says it.
    if (left)
        GRVRunNotices::singleton().leave(iPodKey(), {said, copied > 0 ? folder : QString(), {}});
    using namespace GRVTransferNotification;
    QVariantMap info{{CurItemIndex, copied}, {TotalItemCount, int(m_totalItemCount)}};
    if (copied > 0 && !folder.isEmpty())
        info.insert(ExportPath, folder);
    post(Error, said, info);
}

QVariantMap GRVPhotoFileExport::completeInfo(const QString &exportPath, bool flat) const
{
    using namespace GRVTransferNotification;
    QVariantMap info{{SuccessNum, int(m_successCount)}, {Type, runType()}, {ExportPath, exportPath}};
    // The failures of the run: what the result log holds as failed or ignored.
    info.insert(TransFailed, transResult().mediaFaildCount() + transResult().mediaIgnoreCount());
    if (const QStringList leftOut = leftOutNotes(); !leftOut.isEmpty())
        info.insert(LeftOut, leftOut);
    if (m_threadBreak && m_currItemIndex < m_totalItemCount)
        info.insert(Stopped, true);
    if (m_renderingCount > 0)
        info.insert(Renderings, m_renderingCount);
    if (flat)
        info.insert(TransferType, 3);
    return info;
}

void GRVPhotoFileExport::doProgress()
{
    qCInfo(lcPhotoModel).noquote() << logName() << "DoProgress enter";
    post(GRVTransferNotification::CurrentMessage, openingMessage());

    QString exportFolder;
    if (!m_exportDic.isEmpty() && !m_exportPath.isEmpty()) {
        m_currItemIndex = 0;
        int total = 0;
        for (auto album = m_exportDic.cbegin(); album != m_exportDic.cend() && !m_threadBreak; ++album)
            total += album.value().size();
        m_totalItemCount = total;
        exportFolder = exportAlbums();
        noticeIfStoppedByUnplug();
    }

    post(GRVTransferNotification::Complete,
         StringTable::localizedString(QStringLiteral("MSG_COM_Transfer_Completed")),
         completeInfo(exportFolder, false));
    qCInfo(lcPhotoModel).noquote() << logName() << "DoProgress End";
}

void GRVPhotoFileExport::CarmerdoProgress()
{
    qCInfo(lcPhotoModel).noquote() << flatLogName() << "DoProgress enter:" << m_exportArray.size()
                                 << "; export Path:" << m_exportPath;
    if (!m_exportArray.isEmpty() && !m_exportPath.isEmpty()) {
        m_currItemIndex = 0;
        m_totalItemCount = int(m_exportArray.size());
        post(GRVTransferNotification::CurrentMessage,
             StringTable::localizedString(QStringLiteral("MSG_COM_Detect_Data")));
        for (const GRVTransferItem &photo : std::as_const(m_exportArray)) {
            if (m_threadBreak)
                break;
            exportItem(photo, m_exportPath);
            if (deviceStoppedAnswering())
                break;
        }
        noticeIfStoppedByUnplug();
    }
    if (m_sendcomplete) {
        post(GRVTransferNotification::Complete,
             StringTable::localizedString(QStringLiteral("MSG_COM_Transfer_Completed")),
             completeInfo(m_exportPath, true));
    }
    qCInfo(lcPhotoModel).noquote() << flatLogName() << "DoProgress End";
}

void GRVPhotoFileExport::doBackUpDoProgress()
{
    if (m_exportDic.isEmpty() || m_exportPath.isEmpty())
        return;
    exportAlbums();
}
