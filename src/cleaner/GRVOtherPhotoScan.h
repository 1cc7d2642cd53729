#pragma once

#include "GRVAbstractScanClean.h"

// Lists saved photos (pictures saved to the device rather than taken with an Apple device's
// camera, told by the maker name in the file head) and screenshots, all unchecked. Scan type 43.
// The photo-junk page does not run it.
class GRVOtherPhotoScan : public GRVAbstractScanClean {
public:
    GRVOtherPhotoScan(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter *center = nullptr);

    void startScanWithPathArray(const QStringList &paths = {}) override;

    // -1 no such file, 1 taken by an Apple device, 2 not.
    int checkisApplePhoto(const QString &devicePath);
    // The 8 bytes at offset as ASCII text; empty when they cannot be read whole.
    QString readPhotoHead(const QString &devicePath, qint64 offset);
    // 1 when the text names an Apple device, else 2.
    static int isContainsApple(const QString &text);

private:
    int count(const QString &sql);
    void list(const QString &sql, bool savedPhotos);

    int iOSVersion_;
    int totalCount_ = 0;
    int curIndex_ = 0;
};
