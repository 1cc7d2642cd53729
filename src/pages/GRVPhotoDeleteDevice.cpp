/*
 * Runs the two kinds of photo delete against a connected device and answers questions about what
 * is still on it. Each delete blocks its caller, and the run in progress is published under
 * m_mutex so that stop() can reach it meanwhile. The attempts returned carry only what the run
 * reported; comparing them with the device is left to PhotoDelete::verify. When some records
 * stayed unchecked, runNotice prepares that comparison for a later device object.
 */
#include "GRVPhotoDeleteDevice.h"

#include <GRVAirSyncGeneralImport.h>
#include <GRVDeleteCameraRollPhotos.h>
#include <GRVDeviceFileAccess.h>
#include <GRVIPodSyncDevice.h>
#include <GRVInformation.h>
#include <StringTable.h>

namespace {

// How long past the camera run's own limits the page waits for it to report.
constexpr int kCameraGraceMs = 5000;

QString cameraReason(CameraRollDeleteState state, const QString &message)
{
    if (!message.isEmpty())
        return message;
    switch (state) {
    case CameraRollDeleteState::NotOnCamera: return QStringLiteral("the camera does not list the file");
    case CameraRollDeleteState::Ambiguous: return QStringLiteral("more than one camera file has that name");
    case CameraRollDeleteState::DeleteFailed: return QStringLiteral("the camera refused the delete");
    case CameraRollDeleteState::CameraNotFound: return QStringLiteral("the device's camera was not found");
    case CameraRollDeleteState::CameraNotReady: return QStringLiteral("the device's camera was not ready in time");
    case CameraRollDeleteState::Stopped: return QStringLiteral("stopped");
    default: return QStringLiteral("not done");
    }
}

} // namespace

GRVPhotoDeleteDevice::GRVPhotoDeleteDevice(std::shared_ptr<GRVIPod> ipod, GRVPhotoSource source, QString rescueFolder)
    : m_iPod(std::move(ipod))
    , m_source(std::move(source))
    , m_rescueFolder(std::move(rescueFolder))
{
}

GRVPhotoDeleteDevice::~GRVPhotoDeleteDevice() = default;

std::vector<PhotoDelete::Attempt> GRVPhotoDeleteDevice::deleteCameraPhotos(const GRVPhotoList &records)
{
    std::vector<PhotoDelete::Attempt> attempts;
    // Every record starts as "not done", in the order of records, so an early return or a short
    // result list still leaves one attempt per record.
    for (const GRVPhotoEntityPtr &record : records)
        attempts.push_back({record, false, QStringLiteral("not done")});
    if (records.empty())
        return attempts;
    // The camera reports no progress of its own: the bar shows the one request as a whole.
    progressTo(100);
    std::unique_ptr<GRVDeleteCameraRollPhotos> run = GRVDeleteCameraRollPhotos::initWithArray(records, m_iPod);
    {
        // m_stopped is tested and the run published under one lock, so a stop() either comes first
        // and the run never starts, or finds m_camera set and passes the stop on.
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return attempts;
        m_camera = run.get();
    }
    run->startDeviceBrowser();
    if (!run->waitForDeleteComplete(run->totalLimitMs() + kCameraGraceMs))
        run->stop();
    {
        // stop() uses this raw pointer under the same lock, so it must be cleared before run is
        // destroyed at the end of the method.
        std::lock_guard lock(m_mutex);
        m_camera = nullptr;
    }
    const std::vector<CameraRollDeleteResult> results = run->results();
    // Results are matched to records by position; with 3 records and 2 results the third attempt
    // stays "not done".
    for (size_t i = 0; i < attempts.size() && i < results.size(); ++i) {
        attempts[i].reportedDeleted = results[i].state == CameraRollDeleteState::Deleted;
        attempts[i].reason = attempts[i].reportedDeleted ? QString() : cameraReason(results[i].state, results[i].message);
    }
    return attempts;
}

std::vector<PhotoDelete::Attempt> GRVPhotoDeleteDevice::deleteSyncedPhotos(const GRVPhotoList &records,
                                                                           QObject *dialogHost)
{
    std::vector<PhotoDelete::Attempt> attempts;
    for (const GRVPhotoEntityPtr &record : records)
        attempts.push_back({record, false, QStringLiteral("not done")});
    if (records.empty())
        return attempts;
    GRVAirSyncGeneralImport run(GRVIPodSyncDevice::fromIPod(m_iPod),
                                QList<std::shared_ptr<GRVPhotoEntity>>(records.begin(), records.end()));
    run.setDelegate(dialogHost);
    if (!m_rescueFolder.isEmpty())
        run.setRescueFolder(m_rescueFolder);
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return attempts;
        m_sync = &run;
    }
    const bool confirmed = run.deletePhotoProgress(progress());
    {
        std::lock_guard lock(m_mutex);
        m_sync = nullptr;
    }
    const bool heldBack = run.heldBackForDamagedPhotos();
    // Replaced photos are taken over only from a confirmed run; otherwise m_replaced keeps what it
    // had.
    if (confirmed)
        m_replaced = run.lostPhotoAry();
    {
        std::lock_guard lock(m_mutex);
        m_rescueNote = run.rescueNote();
        m_unchosenNote = run.unchosenChanges();
    }
    QString reason = run.failureReason();
    if (reason.isEmpty() && !confirmed)
        reason = heldBack ? QStringLiteral("the delete was cancelled") : QStringLiteral("the device did not confirm the sync");
    // One sync covers all the records, so each gets the same verdict and the same reason.
    for (PhotoDelete::Attempt &attempt : attempts) {
        attempt.reportedDeleted = confirmed;
        attempt.reason = confirmed ? QString() : reason;
        attempt.heldBack = heldBack;
    }
    return attempts;
}

void GRVPhotoDeleteDevice::stop()
{
    std::lock_guard lock(m_mutex);
    // The flag is not reset anywhere in this class, so a delete begun on this object after a stop
    // returns without starting its run.
    m_stopped = true;
    if (m_sync)
        m_sync->setThreadBreak(true);
    if (m_camera)
        m_camera->stop();
}

// Gives three answers: true or false when the device could tell, nullopt when it could not. If
// both the photo and DCIM are missing, the result is nullopt, not false.
std::optional<bool> GRVPhotoDeleteDevice::fileExists(const QString &devicePath)
{
    if (!m_source.files)
        return std::nullopt;
    const bool exists = m_source.files->fileExists(devicePath);
    if (exists)
        return true;
    // A missing file only counts when the device still answers for its camera folder.
    if (!m_source.files->fileExists(QStringLiteral("DCIM")))
        return std::nullopt;
    return false;
}

bool GRVPhotoDeleteDevice::hasLeft()
{
    return m_source.files && m_source.files->hasLeft();
}

QString GRVPhotoDeleteDevice::rescueNote() const
{
    std::lock_guard lock(m_mutex);
    return m_rescueNote;
}

QString GRVPhotoDeleteDevice::unchosenNote() const
{
    std::lock_guard lock(m_mutex);
    return m_unchosenNote;
}

std::optional<QSet<int>> GRVPhotoDeleteDevice::syncedPhotoKeys()
{
    // A private copy of the database: the page's model is reloaded from its own afterwards.
    const GRVPhotoListPtr photos = GRVInformation::readPhotoLibraryApart(m_source, QStringLiteral("delete-check"));
    // No list must stay apart from an empty set, which says that the library was read and holds no
    // photos.
    if (!photos)
        return std::nullopt;
    QSet<int> keys;
    for (const GRVPhotoEntityPtr &photo : *photos) {
        if (photo)
            keys.insert(photo->photoZpk());
    }
    return keys;
}

GRVRunNotice GRVPhotoDeleteDevice::runNotice(const PhotoDelete::Attempts &attempts, const PhotoDelete::Report &report)
{
    GRVRunNotice notice{PhotoDelete::summary(report), {}, {}};
    if (report.count(PhotoDelete::Outcome::NotChecked) == 0)
        return notice;
    const QString cut = StringTable::localizedString(QStringLiteral("Delete_Cut_Txt"));
    notice.text = cut + QLatin1Char(' ') + notice.text;
    // The callback can outlive this call, so it holds copies. The text is copied after the prefix
    // was added, and is what comes back when there is no device.
    notice.settle = [attempts, cut, unchecked = notice.text](const std::shared_ptr<GRVIPod> &ipod) -> GRVRunNotice {
        if (!ipod)
            return {unchecked, {}, {}};
        // The rescue folder can be empty because this object is only handed to verify, and no
        // delete is started on it here.
        GRVPhotoDeleteDevice device(ipod, GRVInformation::photoSourceOf(ipod), QString());
        return {cut + QLatin1Char(' ') + PhotoDelete::summary(PhotoDelete::verify(attempts, device)), {}, {}};
    };
    return notice;
}
