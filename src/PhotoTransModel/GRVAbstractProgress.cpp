/*
 * Runs the body of a transfer and turns its counters into notifications. startProgress puts the
 * body on the run's own queue, while startProgressInCurrentThread runs it on the caller's thread;
 * both go through runBody, which asks beforeProgress, calls doProgress and reports an escaping
 * exception as an error. The size methods build up the byte total, fileCopyProgress adds the
 * copied bytes and myTimerAction derives the rate from them, so the sizes have to be added before
 * the percentages mean anything. Notifications go out through post, which adds the device key.
 */
#include "GRVAbstractProgress.h"

#include "GRVDeviceTransferFiles.h"
#include "GRVResultSingleton.h"
#include "GRVTransferFiles.h"
#include "PhotoTransModelLog.h"
#include "NotificationCenter.h"
#include "StringTable.h"

#include <QDirIterator>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <mutex>

namespace {

std::mutex g_resolverMutex;
GRVAbstractProgress::DeviceResolver g_resolver;

std::shared_ptr<GRVTransferFiles> resolveDevice(const QString &key)
{
    // Copied under the lock but called after its release, so a resolver that itself calls
    // setDeviceResolver does not deadlock on g_resolverMutex.
    GRVAbstractProgress::DeviceResolver resolver;
    {
        std::lock_guard lock(g_resolverMutex);
        resolver = g_resolver;
    }
    return resolver ? resolver(key) : GRVDeviceTransferFiles::forIPodKey(key);
}

qint64 filesSizeBelow(const QString &folder)
{
    qint64 total = 0;
    // Hidden and system files count; links do not, so a link to something outside the folder adds
    // nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

GRVAbstractProgress::GRVAbstractProgress()
    : m_nc(&NotificationCenter::defaultCenter())
    , m_ownResult(std::make_unique<GRVResultSingleton>())
    , m_transResult(m_ownResult.get())
{
}

GRVAbstractProgress::GRVAbstractProgress(const QString &iPodKey, std::shared_ptr<GRVTransferFiles> files)
    : GRVAbstractProgress()
{
    m_sendcomplete = true;
    m_iPodKey = iPodKey;
    m_files = files ? std::move(files) : resolveDevice(iPodKey);
    if (m_files)
        m_files->refreshFreeSpace();
    else
        qCWarning(lcPhotoModel) << "no connected device for key" << iPodKey;
}

GRVAbstractProgress::~GRVAbstractProgress()
{
    // The subclass part is already destroyed here. A body still running would call virtual methods
    // of a half-destroyed object, which is why each subclass has to wait in its own destructor
    // first.
    waitForQueue();
}

void GRVAbstractProgress::setDeviceResolver(DeviceResolver resolver)
{
    std::lock_guard lock(g_resolverMutex);
    g_resolver = std::move(resolver);
}

void GRVAbstractProgress::setNotificationCenter(NotificationCenter *center)
{
    m_nc = center ? center : &NotificationCenter::defaultCenter();
}

void GRVAbstractProgress::setTransResult(GRVResultSingleton *log)
{
    // The given log is not owned and has to outlive its use by this run; null goes back to the
    // run's own log.
    m_transResult = log ? log : m_ownResult.get();
}

QStringList GRVAbstractProgress::leftOutNotes() const
{
    QStringList notes;
    for (const GRVTransResultEntry &entry : transResult().mediaTransSkippedArray().value_or(QList<GRVTransResultEntry>{}))
        notes << QStringLiteral("%1: %2").arg(entry.itemName(), entry.reason());
    return notes;
}

void GRVAbstractProgress::post(const QString &name, const QVariant &object, const QVariantMap &userInfo) const
{
    // Every observer hears every run: the device key lets a view drop what another device's run
    // (or a stale run of its own device's page) posts.
    if (m_iPodKey.isEmpty()) {
        m_nc->postNotification(name, object, userInfo);
        return;
    }
    QVariantMap tagged = userInfo;
    // insert replaces, so a value the caller put under the same key gives way to the run's own
    // device key.
    tagged.insert(GRVTransferNotification::IPodUniqueKey, m_iPodKey);
    m_nc->postNotification(name, object, tagged);
}

void GRVAbstractProgress::postCounterProgress() const
{
    post(GRVTransferNotification::CounterProgress, {},
         {{GRVTransferNotification::CurItemIndex, int(m_currItemIndex)},
          {GRVTransferNotification::TotalItemCount, int(m_totalItemCount)}});
}

void GRVAbstractProgress::runBody(bool localizedErrorText)
{
    const QString key = QStringLiteral("MSG_SystemError_Unknown_Error");
    try {
        // A false return ends the run without a notification from here.
        if (!beforeProgress())
            return;
        doProgress();
        return;
    } catch (const std::exception &e) {
        qCCritical(lcPhotoModel) << "transfer ended by an exception:" << e.what();
    } catch (...) {
        qCCritical(lcPhotoModel) << "transfer ended by an unknown exception";
    }
    // An exception must never leave the worker thread: the run ends with an error instead.
    post(GRVTransferNotification::Error, localizedErrorText ? StringTable::localizedString(key) : key);
}

void GRVAbstractProgress::startProgress()
{
    // The operation holds a plain this, so the object must stay alive until the queue has
    // finished.
    m_processingQueue.addOperation([this] {
        qCInfo(lcPhotoModel) << "before Progress";
        runBody(true);
    });
}

bool GRVAbstractProgress::startProgressInCurrentThread()
{
    // Unlike the queued start, this one posts Start, sends an error as the bare message key
    // instead of the localized text, and returns true even when the body ended with an error.
    post(GRVTransferNotification::Start);
    runBody(false);
    return true;
}

bool GRVAbstractProgress::waitUntilFinished(int timeoutMs)
{
    return m_processingQueue.waitUntilAllOperationsAreFinished(timeoutMs);
}

void GRVAbstractProgress::endSync()
{
    if (m_files)
        m_files->endSync();
}

void GRVAbstractProgress::postMessage(const QString &message)
{
    if (m_isCloseView || message.isEmpty())
        return;
    post(GRVTransferNotification::CurrentMessage, message);
}

void GRVAbstractProgress::fileCopyProgress(const QVariantMap &userInfo)
{
    const qint64 piece = userInfo.value(DeviceNotification::CurCopiedSize).toInt();
    m_currentFileSize = userInfo.value(DeviceNotification::FileSize).toInt();
    m_currentFileCopidSize = userInfo.value(DeviceNotification::TotalCopiedSize).toInt();
    // 50 of 200 bytes give 25.0; an unknown size of 0 gives 0 instead of a division by zero.
    const double curProgress = m_currentFileSize > 0 ? double(m_currentFileCopidSize) / double(m_currentFileSize) * 100.0 : 0.0;
    m_transCopidByte += piece;

    qint64 totalTime = 0;
    if (m_transferRate > 0) {
        // An estimate for the whole run, not for what is left: 1000 bytes at a rate of 300 give 3.
        m_totalTime = std::floor(double(m_transTotalSize) / m_transferRate);
        totalTime = qint64(m_totalTime);
    } else {
        m_totalTime = 0;
    }

    double totalProgress = m_transTotalSize > 0 ? double(m_transCopidByte) / double(m_transTotalSize) * 100.0 : 0.0;
    // More bytes than planned would show over 100 percent, so the item counter takes over within
    // the last four percent: item 5 of 10 gives 98.
    if (totalProgress > 100.0 && m_totalItemCount != 0)
        totalProgress = 96.0 + 4.0 * double(m_currItemIndex) / double(m_totalItemCount);

    post(GRVTransferNotification::FileProgress, {},
         {{GRVTransferNotification::TotalTime, totalTime},
          {GRVTransferNotification::SpendTime, m_takeTime},
          {GRVTransferNotification::CurProgress, curProgress},
          {GRVTransferNotification::TotalProgress, totalProgress}});
}

void GRVAbstractProgress::calculateFileSize(quint32 size)
{
    m_currentFileSize = size;
    m_transTotalSize += size;
}

void GRVAbstractProgress::calculateItemSize(const QString &localPath)
{
    const QFileInfo info(localPath);
    if (!info.exists())
        return;
    if (info.isDir()) {
        m_transTotalSize += info.size();
        calculateFolderSize(localPath);
    } else {
        m_currentFileSize = info.size();
        m_transTotalSize += info.size();
    }
}

void GRVAbstractProgress::calculateFolderSize(const QString &localFolder)
{
    m_transTotalSize += filesSizeBelow(localFolder);
}

void GRVAbstractProgress::minusFolderSizeFormTotalSize(const QString &localFolder)
{
    m_transTotalSize -= filesSizeBelow(localFolder);
}

void GRVAbstractProgress::myTimerAction()
{
    // The rate uses the time before this tick. The first tick, at time 0, gives 0; the second
    // divides by 0.5, so 3000 bytes give 6000.
    m_transferRate = m_takeTime > 0 ? double(m_transCopidByte) / m_takeTime : 0.0;
    m_takeTime += m_timeInterval;
}
