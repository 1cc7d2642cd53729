// The per-device record of device paths kept on the computer: what it keeps across instances (a
// restart), the counts its holders keep beside a path, and device keys that are no file name.
#include "DevicePathRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class DevicePathRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("CORVO_HOME", home.path().toUtf8());
    }
    void TearDown() override { qputenv("CORVO_HOME", oldHome); }

    QString recordFile(const QString &key) const { return home.filePath(QStringLiteral("Leftovers/") + key); }
    QByteArray recordText(const QString &key) const
    {
        QFile f(recordFile(key));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    static QStringList described(const QList<DevicePathRecord::Entry> &entries)
    {
        QStringList out;
        for (const DevicePathRecord::Entry &e : entries)
            out << QStringLiteral("%1=%2").arg(e.path).arg(e.count);
        return out;
    }

    const QByteArray oldHome = qgetenv("CORVO_HOME");
    QTemporaryDir home;
    const QString key = QStringLiteral("00008030-001A2B3C4D5E6F70");
};

TEST_F(DevicePathRecordTest, KeepsPathsAndTheirCountsForTheNextConnect)
{
    DevicePathRecord(QStringLiteral("Leftovers"), key).note(QStringLiteral("/Up/.a.JPG.1.partial"));
    DevicePathRecord(QStringLiteral("Leftovers"), key).note(QStringLiteral("/Up/.b.JPG.2.partial"), 3);
    // Noted again: a path is listed once and keeps the larger count.
    DevicePathRecord(QStringLiteral("Leftovers"), key).note(QStringLiteral("/Up/.b.JPG.2.partial"), 1);
    DevicePathRecord(QStringLiteral("Leftovers"), key).note(QStringLiteral("/Up/.a.JPG.1.partial"), 2);
    EXPECT_EQ(recordText(key), QByteArray("/Up/.a.JPG.1.partial\t2\n/Up/.b.JPG.2.partial\t3"));

    DevicePathRecord record(QStringLiteral("Leftovers"), key);
    EXPECT_EQ(record.paths(), (QStringList{QStringLiteral("/Up/.a.JPG.1.partial"), QStringLiteral("/Up/.b.JPG.2.partial")}));
    record.forget(QStringLiteral("/Up/.a.JPG.1.partial"));
    EXPECT_EQ(described(record.entries()), QStringList{QStringLiteral("/Up/.b.JPG.2.partial=3")});
    // Another device's record and another holder's folder are their own.
    EXPECT_TRUE(DevicePathRecord(QStringLiteral("Leftovers"), QStringLiteral("other")).paths().isEmpty());
    EXPECT_TRUE(DevicePathRecord(QStringLiteral("Elsewhere"), key).paths().isEmpty());

    // Taken: handed out once, and the record is gone.
    EXPECT_EQ(described(record.take()), QStringList{QStringLiteral("/Up/.b.JPG.2.partial=3")});
    EXPECT_FALSE(QFileInfo::exists(recordFile(key)));
    EXPECT_TRUE(record.take().isEmpty());

    // The last path forgotten leaves no empty file behind.
    record.note(QStringLiteral("/Airlock/Photo/x"));
    record.forget(QStringLiteral("/Airlock/Photo/x"));
    EXPECT_FALSE(QFileInfo::exists(recordFile(key)));
}

TEST_F(DevicePathRecordTest, AKeyThatIsNoFileNameKeepsNothing)
{
    for (const QString &bad : {QString(), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("../../x")}) {
        SCOPED_TRACE(bad.toStdString());
        DevicePathRecord record(QStringLiteral("Leftovers"), bad);
        record.note(QStringLiteral("/Up/.a.JPG.1.partial"));
        EXPECT_TRUE(record.paths().isEmpty());
        EXPECT_TRUE(record.take().isEmpty());
        EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST_F(DevicePathRecordTest, NotesFromSeveralThreadsAreAllKept)
{
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                DevicePathRecord(QStringLiteral("Leftovers"), key).note(QStringLiteral("/p/%1-%2").arg(t).arg(i));
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(DevicePathRecord(QStringLiteral("Leftovers"), key).paths().size(), kThreads * 10);
}

} // namespace
