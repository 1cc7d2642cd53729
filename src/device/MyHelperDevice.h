#pragma once

#include "DeviceFileResult.h"
#include "GRVDeviceData.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>

class GRVIPod;
class NotificationCenter;

// The helper operations that work on a connected device (kept beside the device
// layer, which the general helpers must not depend on).
class MyHelperDevice {
public:
    MyHelperDevice() = delete;

    // The whole device file. Nothing when the file does not exist, cannot be
    // opened or a read failed part-way (never a truncated file as if complete);
    // an empty buffer for an empty file.
    static std::optional<QByteArray> readFileData(const QString &devicePath, GRVIPod &ipod);

    // True when the photo database and its "-shm" and "-wal" files are all on the device.
    static bool isExistDatabase(GRVIPod &ipod);
    // One record with the device's name, "TotalDiskCapacity" and "TotalDataAvailable".
    static QList<GRVDeviceData> getConDeviceBaseInfo(GRVIPod &ipod);
    // Picture index of the device kind: 0 iPhone, 3 iPod, 4 iPad, 0 otherwise.
    static int getDeviceImageByIpod(GRVIPod &ipod);
    // A copy between two computer paths with the file-copy notifications; refuses
    // an existing target; no partial target is left on failure.
    static DeviceFileResult copyLocalFile(const QString &source, const QString &target,
                                          NotificationCenter *center = nullptr);
    // Posts "Trans_CounterProgress" with "CurItemIndex" and "TotalItemCount".
    static void beginCopyFileToDevice(int index, int totalCount, NotificationCenter *center = nullptr);

    // Over photo records (std::shared_ptr to a record with albumZpk, photoSize and
    // photoDateData): the largest album key (0 for none), the summed size, and the
    // records newest first (equal dates keep their order).
    template <typename Record>
    static qint64 getMaxAlbumZpk(const QList<std::shared_ptr<Record>> &records)
    {
        if (records.isEmpty())
            return 0;
        qint64 best = records.first()->albumZpk;
        for (const auto &r : records)
            best = std::max<qint64>(best, r->albumZpk);
        return best;
    }
    template <typename Record>
    static qint64 getPhotosTotalSize(const QList<std::shared_ptr<Record>> &records)
    {
        qint64 total = 0;
        for (const auto &r : records)
            total += r->photoSize;
        return total;
    }
    template <typename Record>
    static QList<std::shared_ptr<Record>> sortPicturesByTime1(const QList<std::shared_ptr<Record>> &records)
    {
        QList<std::shared_ptr<Record>> sorted = records;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return qint64(a->photoDateData) > qint64(b->photoDateData); });
        return sorted;
    }
};
