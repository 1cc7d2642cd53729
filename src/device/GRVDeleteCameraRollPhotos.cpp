/*
 * Removes chosen photos from a device's camera in one background run, recording an outcome for
 * every photo. startDeviceBrowser() queues run(), which finds the camera, opens a session, lists
 * the media, matches photos to files and deletes them, leaving early through complete() when a
 * step fails. Results start as Pending, and setResult() or finishAll() settles them under m_mutex,
 * which also covers the completion flag that waiters sleep on. stop() only sets a flag, which
 * run() reads itself and hands to the camera calls along with each step's deadline.
 */
#include "GRVDeleteCameraRollPhotos.h"

#include "CameraErrorMapping.h"
#include "DeviceLog.h"
#include "DeviceNotifications.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <map>
#include <optional>



namespace {

QString stateMessage(const CameraResult &result)
{
    return result.errorText();
}

} // namespace

GRVDeleteCameraRollPhotos::GRVDeleteCameraRollPhotos(std::vector<CameraRollPhoto> deleteArray,
                                                     QString serialNumberForHashing, CameraDeviceBrowser browser,
                                                     NotificationCenter &center, Limits limits)
    : m_deleteArray(std::move(deleteArray)),
      m_serialNumberForHashing(std::move(serialNumberForHashing)),
      m_browser(std::move(browser)),
      m_center(center),
      m_limits(limits)
{
    // The parameter has been moved from, so the member is read. Each photo gets a Pending entry at
    // its own index, which setResult() relies on.
    m_results.reserve(m_deleteArray.size());
    for (const CameraRollPhoto &photo : m_deleteArray)
        m_results.push_back(CameraRollDeleteResult{photo, CameraRollDeleteState::Pending, {}});
}

GRVDeleteCameraRollPhotos::GRVDeleteCameraRollPhotos(std::vector<CameraRollPhoto> deleteArray,
                                                     QString serialNumberForHashing, CameraDeviceBrowser browser,
                                                     NotificationCenter &center)
    : GRVDeleteCameraRollPhotos(std::move(deleteArray), std::move(serialNumberForHashing), std::move(browser), center,
                                Limits{})
{
}

GRVDeleteCameraRollPhotos::~GRVDeleteCameraRollPhotos()
{
    // The queued operation holds a bare this, so the members must outlive it. Stopping first keeps
    // the wait from lasting until the steps' time limits run out.
    stop();
    m_processQueue.waitUntilAllOperationsAreFinished();
}

std::unique_ptr<GRVDeleteCameraRollPhotos>
GRVDeleteCameraRollPhotos::initWithArray(const std::vector<CameraRollPhoto> &deleteArray,
                                         const std::shared_ptr<GRVIPod> &iPod)
{
    // Without a device the serial number is empty, which indexOfDeviceCamera() matches to no
    // camera; only a forced port can then find one.
    const QString serial = iPod ? iPod->deviceInfo().serialNumberForHashing() : QString();
    return std::make_unique<GRVDeleteCameraRollPhotos>(
        deleteArray, serial, CameraDeviceBrowser::fromDefaults(UserDefaults::standardUserDefaults()),
        NotificationCenter::defaultCenter());
}

void GRVDeleteCameraRollPhotos::startDeviceBrowser()
{
    // exchange() returns the old value, so of several threads calling at once just one sees false
    // and queues the run.
    if (m_started.exchange(true))
        return;
    m_processQueue.addOperation([this] { run(); });
}

void GRVDeleteCameraRollPhotos::stop()
{
    m_stop.store(true);
}

void GRVDeleteCameraRollPhotos::setIsDeleteComplete(bool complete)
{
    {
        // The flag is atomic, yet it is set under the mutex: otherwise a waiter could read false,
        // miss the notification and then sleep until its timeout.
        std::lock_guard lock(m_mutex);
        m_isDeleteComplete.store(complete);
    }
    m_completed.notify_all();
}

bool GRVDeleteCameraRollPhotos::waitForDeleteComplete(int timeoutMs) const
{
    // The predicate is checked before sleeping and after each wake-up, so a run that has already
    // ended returns true at once, and a spurious wake-up doesn't count as the end.
    std::unique_lock lock(m_mutex);
    return m_completed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_isDeleteComplete.load(); });
}

std::vector<CameraRollDeleteResult> GRVDeleteCameraRollPhotos::results() const
{
    // Returns a copy, so a caller may read it while the run goes on; photos not settled yet show
    // as Pending.
    std::lock_guard lock(m_mutex);
    return m_results;
}

int GRVDeleteCameraRollPhotos::deletedCount() const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_results.begin(), m_results.end(),
                             [](const auto &r) { return r.state == CameraRollDeleteState::Deleted; }));
}

bool GRVDeleteCameraRollPhotos::folderMatches(const QString &cameraFolder, const QString &photoPath)
{
    // Empty parts are dropped, so leading, trailing or doubled slashes don't matter. For
    // "/store_00010001/DCIM/100APPLE" against "DCIM/100APPLE", three parts face two, the store
    // name is removed and the rest is equal. A folder nested any deeper doesn't fit.
    const QStringList want = photoPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList have = cameraFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A camera that has storages names each first ("/store_00010001/DCIM/100APPLE").
    if (have.size() == want.size() + 1 && have.first().startsWith(QLatin1String("store_")))
        have.removeFirst();
    return !want.isEmpty() && have == want;
}

int GRVDeleteCameraRollPhotos::indexOfDeviceCamera(const QStringList &cameraSerialNumbers,
                                                   const QString &serialNumberForHashing, bool portForced)
{
    // List order decides. For serial numbers "" and "ABC" with "ABC" wanted, a forced port gives
    // 0, because the camera without a number comes first; without a forced port the answer is 1.
    for (int i = 0; i < cameraSerialNumbers.size(); ++i) {
        const QString &serial = cameraSerialNumbers[i];
        if (!serial.isEmpty() && serial == serialNumberForHashing)
            return i;
        // A forced port names the camera itself; the folder driver has no serial number.
        if (serial.isEmpty() && portForced)
            return i;
    }
    return -1;
}

void GRVDeleteCameraRollPhotos::setResult(size_t index, CameraRollDeleteState state, const QString &message)
{
    // The index must be a position in m_deleteArray; it is not checked.
    std::lock_guard lock(m_mutex);
    m_results[index].state = state;
    m_results[index].message = message;
}

void GRVDeleteCameraRollPhotos::finishAll(CameraRollDeleteState state, const QString &message)
{
    // Only Pending entries change, so the first outcome recorded for a photo stays. That lets
    // run() call this with a specific reason and then call complete(), which calls it again.
    std::lock_guard lock(m_mutex);
    for (CameraRollDeleteResult &result : m_results)
        if (result.state == CameraRollDeleteState::Pending)
            result = CameraRollDeleteResult{result.photo, state, message};
}

void GRVDeleteCameraRollPhotos::run()
{
    // A stop can itself make a step fail, so once the flag is set the photos are reported as
    // Stopped rather than with that step's failure.
    const auto stoppedOr = [this](CameraRollDeleteState state) {
        return m_stop.load() ? CameraRollDeleteState::Stopped : state;
    };
    // Every way out of run() goes through here. The order matters: the session is closed and the
    // remaining results are settled before the flag is set, so a woken waiter finds final results.
    const auto complete = [this] {
        if (m_device) {
            m_device->requestCloseSession();
            m_device.reset();
        }
        finishAll(CameraRollDeleteState::Stopped, QStringLiteral("stopped"));
        setIsDeleteComplete(true);
    };

    if (m_deleteArray.empty() || m_stop.load()) {
        complete();
        return;
    }

    // Looking for the device.
    const CameraCancel findCancel(&m_stop, QDeadlineTimer(m_limits.findCameraMs));
    std::vector<std::shared_ptr<CameraDevice>> cameras;
    const CameraResult browsed = m_browser.browse(cameras, findCancel);
    if (!browsed.ok()) {
        finishAll(stoppedOr(CameraRollDeleteState::CameraNotFound), stateMessage(browsed));
        complete();
        return;
    }
    QStringList serialNumbers;
    for (const std::shared_ptr<CameraDevice> &camera : cameras)
        serialNumbers << camera->serialNumber();
    // serialNumbers was filled in the order of cameras, so the returned index fits both lists.
    const int chosen = indexOfDeviceCamera(serialNumbers, m_serialNumberForHashing, !m_browser.portOverride().isEmpty());
    if (chosen >= 0) {
        m_device = cameras[size_t(chosen)];
        if (m_device->serialNumber().isEmpty())
            qCInfo(lcDevice).noquote() << "using the camera at the forced port" << m_device->port();
        else
            qCInfo(lcDevice).noquote()
                << QStringLiteral("Add device, device serialNumberForHashing: %1").arg(m_device->serialNumber());
    }
    if (!m_device) {
        finishAll(stoppedOr(CameraRollDeleteState::CameraNotFound),
                  QStringLiteral("no camera with the serial number %1").arg(m_serialNumberForHashing));
        complete();
        return;
    }

    // Session requested, waiting for the camera to be ready (its media files listed).
    const CameraCancel readyCancel(&m_stop, QDeadlineTimer(m_limits.readyMs));
    const CameraResult opened = m_device->requestOpenSession(readyCancel);
    qCInfo(lcDevice).noquote() << QStringLiteral("is open session:%1").arg(m_device->hasOpenSession() ? 1 : 0);
    if (!opened.ok()) {
        qCWarning(lcDevice).noquote() << "Camera open session error is" << opened.errorText();
        finishAll(stoppedOr(CameraRollDeleteState::CameraNotReady), stateMessage(opened));
        complete();
        return;
    }
    std::vector<CameraMediaFile> mediaFiles;
    // Uses the same deadline as opening the session: with the default 60 seconds, an opening that
    // took 50 leaves 10 for the listing.
    const CameraResult listed = m_device->mediaFiles(mediaFiles, readyCancel);
    if (!listed.ok()) {
        finishAll(stoppedOr(CameraRollDeleteState::CameraNotReady), stateMessage(listed));
        complete();
        return;
    }
    qCInfo(lcDevice).noquote()
        << QStringLiteral("delete array count:%1; media files count:%2").arg(m_deleteArray.size()).arg(mediaFiles.size());

    // Matching: folder and name, exact. A name alone is not enough: every DCIM folder starts
    // again at IMG_0001.
    m_allCount.store(int(m_deleteArray.size()));
    // Two photos may lead to one file. For photos A, A, B the removal list becomes A, B and
    // fileOfPhoto holds 0, 0, 1; a photo without a usable match keeps an empty optional.
    std::map<QString, size_t> fileIndexByPath;              // camera path -> index in m_removePhotosArray
    std::vector<std::optional<size_t>> fileOfPhoto(m_deleteArray.size());
    for (size_t i = 0; i < m_deleteArray.size(); ++i) {
        const CameraRollPhoto &photo = m_deleteArray[i];
        if (photo.photoName.isEmpty() || photo.photoName.contains(QLatin1Char('/'))
            || photo.photoPath.split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty()) {
            setResult(i, CameraRollDeleteState::NotOnCamera, QStringLiteral("the photo record names no folder or file"));
            continue;
        }
        // Holds pointers into mediaFiles, which must not change while they are in use.
        std::vector<const CameraMediaFile *> fits;
        for (const CameraMediaFile &file : mediaFiles)
            if (file.name == photo.photoName && folderMatches(file.folder, photo.photoPath))
                fits.push_back(&file);
        if (fits.empty()) {
            setResult(i, CameraRollDeleteState::NotOnCamera,
                      QStringLiteral("%1/%2 is not on the camera").arg(photo.photoPath, photo.photoName));
            continue;
        }
        // Two stores can each hold the same folder and file name, and folderMatches() ignores the
        // store. Nothing tells which file was meant, so neither is deleted.
        if (fits.size() > 1) {
            setResult(i, CameraRollDeleteState::Ambiguous,
                      QStringLiteral("%1 camera files fit %2/%3").arg(fits.size()).arg(photo.photoPath, photo.photoName));
            continue;
        }
        qCInfo(lcDevice).noquote()
            << QStringLiteral("entity name:%1  ; item name:%2").arg(photo.photoName, fits.front()->path());
        const QString path = fits.front()->path();
        auto [it, inserted] = fileIndexByPath.emplace(path, m_removePhotosArray.size());
        if (inserted)
            m_removePhotosArray.push_back(*fits.front());   // the same photo chosen twice is deleted once
        fileOfPhoto[i] = it->second;
    }
    m_successCount.fetch_add(1);

    // Each photo has already been given its reason by setResult(), so complete() has no Pending
    // entry left to mark as Stopped.
    if (m_removePhotosArray.empty()) {
        complete();
        return;
    }
    m_center.postNotification(GRVTransferNotification::FileProgress, QVariant(),
                              {{GRVTransferNotification::CurProgress, double(m_successCount.load())},
                               {GRVTransferNotification::TotalProgress, double(m_allCount.load())}});
    if (m_beforeDelete)
        m_beforeDelete();

    // Deletion requested: one call per file (the library has no list deletion).
    const CameraCancel deleteCancel(&m_stop, QDeadlineTimer(m_limits.deleteMs));
    // One deadline covers all the files. A failed deletion doesn't end the loop, so outcome gets
    // an entry for every file, in the order of m_removePhotosArray.
    std::vector<CameraResult> outcome;
    outcome.reserve(m_removePhotosArray.size());
    for (const CameraMediaFile &file : m_removePhotosArray) {
        outcome.push_back(m_device->deleteFile(file, deleteCancel));
        if (outcome.back().ok())
            m_counts.fetch_sub(1);
    }
    qCInfo(lcDevice).noquote()
        << QStringLiteral("Request Delete Files, Remove files count: %1").arg(m_removePhotosArray.size());
    // Carries the outcome per file back to the photos; records that share a file get the same
    // result. Photos without a file were settled during matching and are skipped.
    for (size_t i = 0; i < m_deleteArray.size(); ++i) {
        if (!fileOfPhoto[i])
            continue;
        const CameraResult &result = outcome[*fileOfPhoto[i]];
        // Running out of time counts as Stopped, like a cancel; DeleteFailed is kept for the other
        // errors.
        if (result.ok())
            setResult(i, CameraRollDeleteState::Deleted);
        else if (result.status == CameraStatus::Cancelled || result.status == CameraStatus::Timeout)
            setResult(i, CameraRollDeleteState::Stopped, result.errorText());
        else
            setResult(i, CameraRollDeleteState::DeleteFailed, result.errorText());
    }
    complete();
}
