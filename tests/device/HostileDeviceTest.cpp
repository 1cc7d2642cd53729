// A device that lies or breaks, and runs that share a folder: every fault ends in a clear
// error, nothing unbounded reaches the disk and no file the run did not write is touched.
#include "HostFiles.h"
#include "MediaDirectoryFixture.h"
#include "../support/ShortDeviceLimits.h"

#include "DeviceControls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HostileDeviceTest : public MediaDirectoryFixture {
protected:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        if (HasFatalFailure())
            return;
        media->setNotificationCenter(&center);
    }
    void put(const QString &devicePath, const QByteArray &bytes) { writeMediaFile(*dev, devicePath, bytes); }
    QStringList hostEntries() const
    {
        return QDir(host.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir host;
};

// The same device given short limits from its first attach: a freeze costs a fraction of a second.
class FrozenHostileDeviceTest : public HostileDeviceTest
{
    const ShortDeviceLimits shortLimits;   // set before SetUp plugs the device in
};

TEST_F(HostileDeviceTest, AFileThatDoesNotEndStopsAtItsAnnouncedSize)
{
    struct Case {
        const char *name;
        QByteArray content;   // what the file really holds; the device then sends zeros forever
    };
    const Case cases[] = {
        {"announced as 0 bytes", QByteArray()},
        {"announced as 3000 bytes", QByteArray(3000, 'x')},
        {"announced as two pieces", QByteArray(2 * AFCDirectoryAccess::kCopyChunkSize, 'y')},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(QStringLiteral("DCIM/endless%1.JPG").arg(round), c.content);
        dev->controls().makeFileEndless(QStringLiteral("/DCIM/endless%1.JPG").arg(round));
        const QString local = host.filePath(QStringLiteral("endless%1.JPG").arg(round));
        const DeviceFileResult r = media->copyRemoteFile(QStringLiteral("/DCIM/endless%1.JPG").arg(round), local);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.status, AFCStatus::ReadFailed);
        EXPECT_TRUE(r.error.contains(QStringLiteral("more than its %1 bytes").arg(c.content.size())))
            << r.error.toStdString();
        EXPECT_TRUE(hostEntries().isEmpty()) << hostEntries().join(QLatin1Char(' ')).toStdString();
        ++round;
    }

    // The zip export reads the same way.
    dev->controls().makeFileEndless(QStringLiteral("/Export/endless.JPG"));
    put(QStringLiteral("Export/endless.JPG"), QByteArray());
    const QString zip = host.filePath(QStringLiteral("export.zip"));
    EXPECT_FALSE(media->exportZipFile(zip, QStringLiteral("/Export")));
    EXPECT_TRUE(media->lasterror().contains(QStringLiteral("more than its 0 bytes"))) << media->lasterror().toStdString();
    EXPECT_TRUE(hostEntries().isEmpty()) << hostEntries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(HostileDeviceTest, AFinishedCopyNeverReplacesAFileThatAppearedMeanwhile)
{
    // Another run finishes a file of the same name while this copy is under way.
    const QByteArray theirs("their finished photo");
    const QString local = host.filePath(QStringLiteral("IMG_0001.JPG"));
    bool written = false;
    center.addObserver(QStringLiteral("AFCFileCopyProgress"), [&](const Notification &) {
        if (!std::exchange(written, true))
            writeHost(local, theirs);
    });
    struct Case {
        const char *name;
        bool failRead;
    };
    for (const Case c : {Case{"the copy succeeds", false}, Case{"the copy fails", true}}) {
        SCOPED_TRACE(c.name);
        written = false;
        QFile::remove(local);
        put(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG"), QByteArray(2 * AFCDirectoryAccess::kCopyChunkSize, 'm'));
        if (c.failRead)
            dev->controls().failReadAfter(AFCDirectoryAccess::kCopyChunkSize + 10);
        const DeviceFileResult r = media->copyRemoteFile(QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"), local);
        dev->controls().clearFaults();
        EXPECT_FALSE(r);
        if (!c.failRead) {
            EXPECT_EQ(r.status, AFCStatus::Exists);
            EXPECT_EQ(r.error, QStringLiteral("Won't overwrite existing file"));
        }
        EXPECT_EQ(readHost(local), theirs);
        EXPECT_EQ(hostEntries(), QStringList{QStringLiteral("IMG_0001.JPG")});
    }
}

TEST_F(HostileDeviceTest, TheZipExportBuildsUnderARandomNameOfItsOwn)
{
    // A file that happens to have the old fixed temporary name is not the export's to touch.
    put(QStringLiteral("Export/a.txt"), QByteArray(3000, 'a'));
    const QString zip = host.filePath(QStringLiteral("out.zip"));
    const QString bystander = zip + QStringLiteral(".partial");
    writeHost(bystander, "someone else's file");
    QStringList seen;
    center.addObserver(QStringLiteral("AFCFileCopyProgress"), [&](const Notification &) { seen = hostEntries(); });
    ASSERT_TRUE(media->exportZipFile(zip, QStringLiteral("/Export")));
    EXPECT_EQ(readHost(bystander), QByteArray("someone else's file"));
    EXPECT_EQ(hostEntries(), (QStringList{QStringLiteral("out.zip"), QStringLiteral("out.zip.partial")}));
    // While it was written: one more, hidden, randomly named file beside the target.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.first().startsWith(QStringLiteral(".out.zip.")) && seen.first().endsWith(QStringLiteral(".partial")))
        << seen.join(QLatin1Char(' ')).toStdString();
}

TEST_F(FrozenHostileDeviceTest, ADeviceThatStopsAnsweringFailsOnceThenAtOnceUntilConnectedAgain)
{
    put(QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    dev->controls().setFrozen(true);
    // The first call waits a short while, then fails and marks the device.
    EXPECT_FALSE(media->getFileInfo(QStringLiteral("/DCIM/a.JPG")));
    EXPECT_EQ(media->lastStatus(), AFCStatus::TimedOut);
    EXPECT_TRUE(media->lasterror().contains(QStringLiteral("stopped answering"))) << media->lasterror().toStdString();

    // Later calls, on the file service and on lockdown, fail without asking the device.
    sim().requestLog().setEnabled(true);
    const DeviceFileResult copy = media->copyRemoteFile(QStringLiteral("/DCIM/a.JPG"), host.filePath(QStringLiteral("a.JPG")));
    EXPECT_EQ(copy.status, AFCStatus::NotFound);
    EXPECT_TRUE(copy.error.contains(QStringLiteral("stopped answering"))) << copy.error.toStdString();
    EXPECT_FALSE(media->fileExistsAtPath(QStringLiteral("/DCIM/a.JPG")));
    EXPECT_FALSE(device->deviceValueForKey(QStringLiteral("ProductVersion")).has_value());
    EXPECT_TRUE(sim().requestLog().lines().isEmpty()) << sim().requestLog().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hostEntries().isEmpty());

    // Connected again, it is asked again.
    dev->controls().setFrozen(false);
    plugAgain();
    ASSERT_TRUE(media);
    EXPECT_TRUE(media->copyRemoteFile(QStringLiteral("/DCIM/a.JPG"), host.filePath(QStringLiteral("a.JPG"))));
}

// A call the device gave no answer to says which the device is: a busy phone (held past the limit,
// answering the quick question) "did not answer", a frozen one "stopped answering". The same
// words whichever way the failure reaches its caller: an operation's result, the last error kept,
// an open file's own error, or a copy that carries the read's failure inside its own.
TEST_F(FrozenHostileDeviceTest, ACallWithoutAnAnswerSaysWhetherTheDeviceStoppedAnswering)
{
    using namespace std::chrono_literals;
    const QString path = QStringLiteral("/DCIM/a.JPG");
    put(QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    // Each way makes the device busy or frozen (`arm`) just before the call meant, and gives the
    // failure it saw (empty when the call did not fail).
    using Arm = std::function<void()>;
    const struct Way {
        const char *name;
        const char *request;   // what the busy phone holds
        std::function<QString(AFCMediaDirectory &, const Arm &)> failure;
    } ways[] = {
        {"file information", "FILE_INFO",
         [&](AFCMediaDirectory &m, const Arm &arm) {
             arm();
             return m.getFileInfo(path) ? QString() : m.lasterror();
         }},
        {"a read of an open file", "READ",
         [&](AFCMediaDirectory &m, const Arm &arm) -> QString {
             std::optional<AFCFileReference> file = m.openForRead(path);
             if (!file)
                 return QStringLiteral("not opened: ") + m.lasterror();
             arm();
             char bytes[100];
             return file->readN(sizeof bytes, bytes) < 0 ? file->lasterror() : QString();
         }},
        {"a copy whose read went unanswered", "READ",
         [&](AFCMediaDirectory &m, const Arm &arm) {
             // Frozen once the copy has its file open: the read is the call that goes unanswered.
             const auto armed = center.addObserver(QStringLiteral("AFCFileCopyBegin"), [&](const Notification &) { arm(); });
             const DeviceFileResult r = m.copyRemoteFile(path, host.filePath(QStringLiteral("a.JPG")));
             center.removeObserver(armed);
             return r ? QString() : r.error;
         }},
    };
    for (const Way &way : ways) {
        for (const bool frozen : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (frozen ? ", frozen" : ", busy"));
            const QString failure = way.failure(*media, [&] {
                if (frozen)
                    dev->controls().setFrozen(true);
                else
                    dev->controls().holdAnswer(QLatin1String(way.request) + QLatin1Char(' ') + path,
                                               ShortDeviceLimits::kNoAnswer * 4);
            });
            dev->controls().clearFaults();
            EXPECT_FALSE(failure.isEmpty());
            EXPECT_EQ(failure.contains(QStringLiteral("The device stopped answering")), frozen) << failure.toStdString();
            EXPECT_EQ(failure.contains(QStringLiteral("The device did not answer")), !frozen) << failure.toStdString();
            EXPECT_TRUE(hostEntries().isEmpty()) << hostEntries().join(QLatin1Char(' ')).toStdString();
            plugAgain();
            ASSERT_TRUE(media);
            media->setNotificationCenter(&center);
        }
    }
}

TEST_F(HostileDeviceTest, MalformedRepliesGiveAClearErrorAndTheHostKeepsRunning)
{
    using devicesim::MalformedReply;
    put(QStringLiteral("DCIM/a.JPG"), QByteArray(5000, 'a'));
    const struct {
        const char *name;
        MalformedReply kind;
        bool lockdown;
    } cases[] = {
        {"AFC header with a wrong length", MalformedReply::AfcWrongLength, false},
        {"AFC garbage", MalformedReply::AfcGarbage, false},
        {"lockdown values of the wrong type", MalformedReply::LockdownWrongTypes, true},
        {"lockdown garbage", MalformedReply::LockdownGarbage, true},
        {"lockdown reply nested 200000 levels", MalformedReply::LockdownDeepNesting, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dev->controls().sendMalformedReplies(c.kind);
        if (c.lockdown) {
            QString error;
            const std::shared_ptr<AMDevice> other = AMDevice::deviceFrom(AMDeviceRef(dev->udid()), &error);
            if (other) {
                // Values of the wrong type are not taken for the ones asked.
                const std::optional<QVariant> version = other->deviceValueForKey(QStringLiteral("ProductVersion"));
                EXPECT_TRUE(!version || version->typeId() != QMetaType::QString);
            } else {
                EXPECT_FALSE(error.isEmpty());
            }
        } else {
            EXPECT_FALSE(media->getFileInfo(QStringLiteral("/DCIM/a.JPG")));
            EXPECT_FALSE(media->lasterror().isEmpty());
            EXPECT_FALSE(media->copyRemoteFile(QStringLiteral("/DCIM/a.JPG"), host.filePath(QStringLiteral("a.JPG"))));
            EXPECT_TRUE(hostEntries().isEmpty());
        }
        // The host goes on: a well-behaved device is served as before.
        dev->controls().clearFaults();
        device = connectedDevice(*dev);
        ASSERT_TRUE(device);
        media = AFCMediaDirectory::initWithAMDevice(*device);
        ASSERT_TRUE(media);
        EXPECT_TRUE(media->getFileInfo(QStringLiteral("/DCIM/a.JPG")));
    }
}

// A busy device that takes the upload's open of its temporary file but answers only after the
// program gave up: the file it then makes is removed when the device is connected again, like
// that of an upload cut by an unplug.
TEST_F(HostileDeviceTest, AnUploadWhoseOpenWentUnansweredLeavesNothingOnReconnect)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("CORVO_HOME");
    qputenv("CORVO_HOME", home.path().toUtf8());
    const auto restoreHome = qScopeGuard([&] { qputenv("CORVO_HOME", oldHome); });
    put(QStringLiteral("Up/kept.JPG"), QByteArray(100, 'k'));
    dev->controls().holdAnswer(QStringLiteral("OPEN Up/.target.JPG.*"), std::chrono::seconds(7));
    EXPECT_FALSE(media->copyDataToFile(QByteArray(1000, 'u'), QStringLiteral("/Up/target.JPG")));
    const auto leftovers = [&] {
        return QDir(mediaFile(*dev, QStringLiteral("Up")))
            .entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden);
    };
    // The device makes the file once its held answer goes out.
    QDeadlineTimer made(15000);
    while (leftovers().isEmpty() && !made.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(leftovers().size(), 1) << dev->controls().holdReport().toStdString();

    media.reset();
    device.reset();
    device = connectedDevice(*dev);
    ASSERT_TRUE(device);
    media = AFCMediaDirectory::initWithAMDevice(*device);
    ASSERT_TRUE(media);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(readMediaFile(*dev, QStringLiteral("Up/kept.JPG")), QByteArray(100, 'k'));
}

TEST_F(HostileDeviceTest, AnUploadCutByAnUnplugLeavesNothingVisibleAndIsRemovedOnReconnect)
{
    // The record of cut uploads lives in the application folder: this test's own.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("CORVO_HOME");
    qputenv("CORVO_HOME", home.path().toUtf8());
    const auto restoreHome = qScopeGuard([&] { qputenv("CORVO_HOME", oldHome); });
    const QString input = host.filePath(QStringLiteral("in.bin"));
    writeHost(input, QByteArray(4 * AFCDirectoryAccess::kCopyChunkSize, 'u'));
    put(QStringLiteral("Up/kept.JPG"), QByteArray(100, 'k'));
    bool unplugged = false;
    center.addObserver(QStringLiteral("AFCFileCopyProgress"), [&](const Notification &) {
        if (!std::exchange(unplugged, true))
            dev->detach();
    });
    EXPECT_FALSE(media->copyLocalFile(input, QStringLiteral("/Up/target.JPG")));
    const auto leftovers = [&] {
        return QDir(mediaFile(*dev, QStringLiteral("Up")))
            .entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden);
    };
    ASSERT_EQ(leftovers().size(), 1);   // the device went before it could be removed
    // Noted on the host, so that a restart of the program still removes it.
    const QString record = home.filePath(QStringLiteral("CutUploads/") + dev->udid());
    EXPECT_TRUE(QFileInfo::exists(record));

    // Connected again: listings, sizes and the walk never show it, and it goes.
    media.reset();
    device.reset();
    dev->attach();
    device = connectedDevice(*dev);
    ASSERT_TRUE(device);
    const QString stale = QStringLiteral("Up/") + leftovers().first();
    const QByteArray partial = readMediaFile(*dev, stale);
    media = AFCMediaDirectory::initWithAMDevice(*device);
    ASSERT_TRUE(media);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(record));

    // A record names only what may go: a path of the device's own that is not one of our
    // temporary names stays, whatever the record says.
    QDir().mkpath(QFileInfo(record).absolutePath());
    QFile forged(record);
    ASSERT_TRUE(forged.open(QIODevice::WriteOnly));
    forged.write("/Up/kept.JPG\n");
    forged.close();
    media = AFCMediaDirectory::initWithAMDevice(*device);
    ASSERT_TRUE(media);
    EXPECT_EQ(readMediaFile(*dev, QStringLiteral("Up/kept.JPG")), QByteArray(100, 'k'));

    // One of our names that no cut upload of this run left (an earlier run's) is hidden too.
    put(stale, partial);
    const auto listing = media->getItemInDirectory(QStringLiteral("/Up"));
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 1);
    EXPECT_EQ(listing->first().Name, QStringLiteral("kept.JPG"));
    EXPECT_EQ(media->directoryContents(QStringLiteral("/Up")), QStringList{QStringLiteral("kept.JPG")});
    EXPECT_EQ(media->getFolderSize(QStringLiteral("/Up")), 100);
}

} // namespace
