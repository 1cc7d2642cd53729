// The device-facing helpers that need no device.
#include "MyHelperDevice.h"
#include "NotificationCenter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the helpers that work without a device: sums, maximum and sorting over lists of records,
// and a local file copy that announces its progress. The record type offers just the fields the
// list helpers read, plus an id that makes the sorted order visible. In the copy test an observer
// collects the notification names, so success and failure are judged by what was posted as well as
// by the result.
struct Record {
    qint64 albumZpk = 0;
    qint64 photoSize = 0;
    qint64 photoDateData = 0;
    int id = 0;
};

std::shared_ptr<Record> rec(qint64 zpk, qint64 size, qint64 date, int id)
{
    return std::make_shared<Record>(Record{zpk, size, date, id});
}

TEST(MyHelperDeviceTest, RecordListHelpers)
{
    const QList<std::shared_ptr<Record>> none;
    EXPECT_EQ(MyHelperDevice::getMaxAlbumZpk(none), 0);
    EXPECT_EQ(MyHelperDevice::getPhotosTotalSize(none), 0);
    EXPECT_TRUE(MyHelperDevice::sortPicturesByTime1(none).isEmpty());

    const QList<std::shared_ptr<Record>> records{rec(-5, 10, 100, 1), rec(-2, 20, 300, 2), rec(-9, 30, 100, 3),
                                                 rec(-7, 40, 200, 4)};
    // With keys that are all below zero the maximum is -2; a search starting from 0 would wrongly
    // give 0, which is the answer for an empty list.
    EXPECT_EQ(MyHelperDevice::getMaxAlbumZpk(records), -2);
    EXPECT_EQ(MyHelperDevice::getPhotosTotalSize(records), 100);
    QList<int> order;
    for (const auto &r : MyHelperDevice::sortPicturesByTime1(records))
        order << r->id;
    // Dates 100, 300, 100, 200 for ids 1 to 4: 300 is id 2, 200 is id 4, and the two at 100 stay
    // as 1, 3.
    EXPECT_EQ(order, (QList<int>{2, 4, 1, 3}));   // newest first, equal dates in their order
}

TEST(MyHelperDeviceTest, LocalCopyIsCheckedAndAnnounced)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.bin"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two MiB and 3 bytes, so the last piece is a short one; the copy below posts its progress
    // three times between begin and done.
    f.write(QByteArray(2 * 1024 * 1024 + 3, 'z'));
    f.close();
    NotificationCenter center;
    QStringList names;
    center.addObserver(QString(), [&](const Notification &n) { names << n.name; });

    const QString target = dir.filePath(QStringLiteral("b.bin"));
    ASSERT_TRUE(MyHelperDevice::copyLocalFile(source, target, &center));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray(2 * 1024 * 1024 + 3, 'z'));
    EXPECT_EQ(names, (QStringList{QStringLiteral("AFCFileCopyBegin"), QStringLiteral("AFCFileCopyProgress"),
                                  QStringLiteral("AFCFileCopyProgress"), QStringLiteral("AFCFileCopyProgress"),
                                  QStringLiteral("AFCFileCopyDone")}));

    names.clear();
    EXPECT_FALSE(MyHelperDevice::copyLocalFile(source, target, &center));            // exists
    EXPECT_FALSE(MyHelperDevice::copyLocalFile(dir.filePath("none"), dir.filePath("c"), &center));   // no source
    // Both calls fail before the copy begins, so not even a begin notification goes out.
    EXPECT_TRUE(names.isEmpty());

    QVariantMap info;
    center.addObserver(QStringLiteral("Trans_CounterProgress"), [&](const Notification &n) { info = n.userInfo; });
    MyHelperDevice::beginCopyFileToDevice(3, 9, &center);
    EXPECT_EQ(info.value(QStringLiteral("CurItemIndex")).toInt(), 3);
    EXPECT_EQ(info.value(QStringLiteral("TotalItemCount")).toInt(), 9);
}

} // namespace
