#pragma once
#include "PhotoDelete.h"

#include <GRVPhotoSource.h>
#include <GRVRunNotices.h>

#include <memory>
#include <mutex>

class GRVAirSyncGeneralImport;
class GRVDeleteCameraRollPhotos;
class GRVIPod;

// The connected device behind the photo page's delete: the camera interface for camera files,
// the photo sync for synced photos, the device's file area and a private database read for
// the check afterwards.
class GRVPhotoDeleteDevice final : public PhotoDelete::Device
{
public:
    // rescueFolder: where the photo-sync run copies damaged photos before it deletes.
    GRVPhotoDeleteDevice(std::shared_ptr<GRVIPod> ipod, GRVPhotoSource source, QString rescueFolder);
    ~GRVPhotoDeleteDevice() override;

    std::vector<PhotoDelete::Attempt> deleteCameraPhotos(const GRVPhotoList &records) override;
    std::vector<PhotoDelete::Attempt> deleteSyncedPhotos(const GRVPhotoList &records, QObject *dialogHost) override;
    void stop() override;
    std::optional<bool> fileExists(const QString &devicePath) override;
    std::optional<QSet<int>> syncedPhotoKeys() override;
    bool hasLeft() override;
    GRVPhotoList replacedPhotos() const override { return m_replaced; }

    // What a delete whose page went before it ended tells the device's next page: its report;
    // when the device went before the check, the records are checked again on that page's
    // device first.
    static GRVRunNotice runNotice(const PhotoDelete::Attempts &attempts, const PhotoDelete::Report &report);

    QString rescueNote() const override;
    QString unchosenNote() const override;

private:
    std::shared_ptr<GRVIPod> m_iPod;
    GRVPhotoSource m_source;
    QString m_rescueFolder;
    mutable std::mutex m_mutex;
    bool m_stopped = false;
    QString m_rescueNote;
    QString m_unchosenNote;
    GRVDeleteCameraRollPhotos *m_camera = nullptr;
    GRVAirSyncGeneralImport *m_sync = nullptr;
    GRVPhotoList m_replaced;
};
