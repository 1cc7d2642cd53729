#pragma once
#include "CameraDeviceBrowser.h"
#include "CameraRollDeleteResult.h"
#include "CameraRollPhoto.h"
#include "OperationQueue.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GRVIPod;
class NotificationCenter;

// One deletion of camera-roll photos through the device's camera interface: finds the
// device's camera (serial number equal to the device's serialNumberForHashing), opens a
// session, waits until the camera has listed its media files, matches each photo by folder
// and name, deletes the matches and closes the session. Every step has a time limit; each
// photo ends with a result, and isDeleteComplete() becomes true in every case.
//
// The camera calls block, so the run works on its own queue; start it from any thread and
// wait with waitForDeleteComplete() off the GUI thread.
class GRVDeleteCameraRollPhotos {
public:
    // Time limits of the steps, in milliseconds.
    struct Limits {
        int findCameraMs = 15000;    // autodetect and read the cameras' serial numbers
        int readyMs = 60000;         // open the session and list the media files
        int deleteMs = 120000;       // all deletions together
    };

    GRVDeleteCameraRollPhotos(std::vector<CameraRollPhoto> deleteArray, QString serialNumberForHashing,
                              CameraDeviceBrowser browser, NotificationCenter &center, Limits limits);
    GRVDeleteCameraRollPhotos(std::vector<CameraRollPhoto> deleteArray, QString serialNumberForHashing,
                              CameraDeviceBrowser browser, NotificationCenter &center);
    // Stops the run and waits for it.
    ~GRVDeleteCameraRollPhotos();
    GRVDeleteCameraRollPhotos(const GRVDeleteCameraRollPhotos &) = delete;
    GRVDeleteCameraRollPhotos &operator=(const GRVDeleteCameraRollPhotos &) = delete;

    // The photo page's entry: the chosen records and the device. The camera port may be forced
    // with the "CameraPortOverride" user default; progress goes to the default centre.
    static std::unique_ptr<GRVDeleteCameraRollPhotos> initWithArray(const std::vector<CameraRollPhoto> &deleteArray,
                                                                    const std::shared_ptr<GRVIPod> &iPod);
    // The same from photo records (anything with photoPath() and photoName(), such as the
    // shared GRVPhotoEntity records of the photo page).
    template <class RecordList>
    static std::unique_ptr<GRVDeleteCameraRollPhotos> initWithArray(const RecordList &records,
                                                                    const std::shared_ptr<GRVIPod> &iPod)
    {
        std::vector<CameraRollPhoto> photos;
        for (const auto &record : records)
            if (record)
                photos.push_back(CameraRollPhoto{record->photoPath(), record->photoName()});
        return initWithArray(photos, iPod);
    }

    // Starts the run on the run's queue and returns at once. Only the first call starts it.
    void startDeviceBrowser();
    // Asks the run to stop; photos not yet deleted end as Stopped.
    void stop();

    bool isDeleteComplete() const { return m_isDeleteComplete.load(); }
    void setIsDeleteComplete(bool complete);
    // Waits for the end of the run, at most timeoutMs; true when it has ended. The run's own
    // time limits end it within their sum, so a caller can wait for totalLimitMs() and more.
    bool waitForDeleteComplete(int timeoutMs) const;
    int totalLimitMs() const { return m_limits.findCameraMs + m_limits.readyMs + m_limits.deleteMs; }

    // One result per photo, in the order given.
    std::vector<CameraRollDeleteResult> results() const;
    int allCount() const { return m_allCount.load(); }
    int successCount() const { return m_successCount.load(); }
    int deletedCount() const;

    // Test seam: called on the run's queue after the matching, before the first deletion.
    void setBeforeDeleteHook(std::function<void()> hook) { m_beforeDelete = std::move(hook); }

    // Whether a camera folder is the record's folder ("DCIM/100APPLE") at the root of the camera
    // or of one of its stores ("/DCIM/100APPLE", "/store_00010001/DCIM/100APPLE"); an empty
    // record folder fits nothing.
    static bool folderMatches(const QString &cameraFolder, const QString &photoPath);

    // Which camera is the device's: the first whose serial number equals the device's; with a
    // forced port, also a camera that reports no serial number. -1 when none.
    static int indexOfDeviceCamera(const QStringList &cameraSerialNumbers, const QString &serialNumberForHashing,
                                   bool portForced);

private:
    void run();
    void finishAll(CameraRollDeleteState state, const QString &message);
    void setResult(size_t index, CameraRollDeleteState state, const QString &message = {});

    const std::vector<CameraRollPhoto> m_deleteArray;
    const QString m_serialNumberForHashing;
    CameraDeviceBrowser m_browser;
    NotificationCenter &m_center;
    const Limits m_limits;
    std::function<void()> m_beforeDelete;

    std::shared_ptr<CameraDevice> m_device;         // the camera found for the device, while in use
    std::vector<CameraMediaFile> m_removePhotosArray;
    std::atomic<int> m_counts{0};
    std::atomic<int> m_allCount{0};
    std::atomic<int> m_successCount{0};

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_isDeleteComplete{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_completed;
    std::vector<CameraRollDeleteResult> m_results;

    OperationQueue m_processQueue{3, QStringLiteral("GRVDeleteCameraRollPhotos")};
};
