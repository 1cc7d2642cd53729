// Device files against the simulated device: information, listings, changes,
// copies both ways with their notifications, injected faults, the zip export.
#include "HostFiles.h"
#include "MediaDirectoryFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <mutex>

namespace {

QByteArray pattern(qint64 size, char seed = 0)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + seed) & 0xff);
    return data;
}

// The copy notifications, in order.
struct CopyLog {
    std::mutex mutex;
    QList<Notification> seen;
    void attach(NotificationCenter &center)
    {
        for (const char *name : {"AFCFileCopyBegin", "AFCFileCopyProgress", "AFCFileCopyDone"})
            center.addObserver(QLatin1String(name), [this](const Notification &n) {
                std::lock_guard lock(mutex);
                seen.append(n);
            });
    }
    QStringList names()
    {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const auto &n : seen)
            out << n.name;
        return out;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        seen.clear();
    }
};

// What a copy of `size` bytes posts: Begin, one Progress per piece, Done.
QStringList expectedSequence(qint64 size)
{
    QStringList out{QStringLiteral("AFCFileCopyBegin")};
    for (qint64 done = 0; done < size; done += AFCDirectoryAccess::kCopyChunkSize)
        out << QStringLiteral("AFCFileCopyProgress");
    out << QStringLiteral("AFCFileCopyDone");
    return out;
}

class DeviceFilesTest : public MediaDirectoryFixture {
protected:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        if (HasFatalFailure())
            return;
        media->setNotificationCenter(&center);
        log.attach(center);
    }
    void put(const QString &devicePath, const QByteArray &bytes) { writeMediaFile(*dev, devicePath, bytes); }
    QByteArray get(const QString &devicePath) { return readMediaFile(*dev, devicePath); }
    bool onDevice(const QString &devicePath) { return QFileInfo::exists(mediaFile(*dev, devicePath)); }
    // Names in a device folder that are leftovers of a copy in transit.
    QStringList partials(const QString &deviceFolder)
    {
        return QDir(mediaFile(*dev, deviceFolder))
            .entryList({QStringLiteral("*.partial")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    CopyLog log;
    QTemporaryDir host;
};

TEST_F(DeviceFilesTest, FilesAndFoldersAreTestedAndListed)
{
    put(QStringLiteral("DCIM/100APPLE/IMG_0001.JPG"), pattern(25000));
    put(QStringLiteral("DCIM/100APPLE/IMG_0002.JPG"), pattern(10));
    QDir().mkpath(mediaFile(*dev, QStringLiteral("DCIM/empty")));

    const struct {
        const char *path;
        bool exists;
    } existence[] = {{"/DCIM/100APPLE/IMG_0001.JPG", true}, {"/DCIM", true}, {"/missing", false}, {"", false}};
    for (const auto &c : existence) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(media->fileExistsAtPath(QLatin1String(c.path)), c.exists);
    }
    EXPECT_EQ(media->lasterror(), QStringLiteral("Input path is nil"));

    const auto info = media->getFileInfo(QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(QStringLiteral("st_size")).toLongLong(), 25000);
    EXPECT_EQ(info->value(QStringLiteral("st_ifmt")).toString(), QStringLiteral("S_IFREG"));
    EXPECT_EQ(info->value(QStringLiteral("st_mtime")).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(info->value(QStringLiteral("path")).toString(), QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"));
    EXPECT_FALSE(media->getFileInfo(QStringLiteral("/missing")));
    EXPECT_TRUE(media->lasterror().startsWith(QStringLiteral("AFCFileInfoOpen failed: Return code = 0x")));

    auto listing = media->getItemInDirectory(QStringLiteral("/DCIM/100APPLE"));
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 2);
    std::sort(listing->begin(), listing->end(), [](auto &a, auto &b) { return a.Name < b.Name; });
    EXPECT_EQ(listing->at(0).FilePath, QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"));
    EXPECT_EQ(listing->at(0).Name, QStringLiteral("IMG_0001.JPG"));
    EXPECT_EQ(listing->at(0).FileSize, 25000);
    EXPECT_EQ(listing->at(0).FileType, AMFileEntity::File);

    const auto one = media->getItemInDirectory(QStringLiteral("/DCIM/100APPLE/IMG_0002.JPG"));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1);
    EXPECT_EQ(one->at(0).FileSize, 10);
    EXPECT_FALSE(media->getItemInDirectory(QStringLiteral("/DCIM/empty")));

    const auto root = media->getItemInDirectory(QStringLiteral("/"));
    ASSERT_TRUE(root);
    for (const AMFileEntity &e : *root)
        EXPECT_TRUE(e.FilePath.startsWith(QStringLiteral("//"))) << e.FilePath.toStdString();

    const auto withoutRoot = media->getItemInDirWithoutRootDir(QStringLiteral("/DCIM"));
    ASSERT_TRUE(withoutRoot);
    EXPECT_EQ(withoutRoot->size(), 2);

    const auto tree = media->recursiveDirectoryContents(QStringLiteral("/DCIM"));
    ASSERT_TRUE(tree);
    QStringList paths;
    for (const AMFileEntity &e : *tree)
        paths << e.FilePath;
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/DCIM/100APPLE/"), QStringLiteral("/DCIM/100APPLE/IMG_0001.JPG"),
                                  QStringLiteral("/DCIM/100APPLE/IMG_0002.JPG"), QStringLiteral("/DCIM/empty/")}));
    EXPECT_EQ(media->getFolderSize(QStringLiteral("/DCIM")), 25010);
    EXPECT_EQ(media->getFolderSize(QStringLiteral("/DCIM/100APPLE/IMG_0002.JPG")), 10);
}

TEST_F(DeviceFilesTest, FoldersAreMadeRenamedAndRemoved)
{
    ASSERT_TRUE(media->mkdir(QStringLiteral("/New")));
    EXPECT_TRUE(QFileInfo(mediaFile(*dev, QStringLiteral("New"))).isDir());
    ASSERT_TRUE(media->rename(QStringLiteral("/New"), QStringLiteral("/Renamed")));
    EXPECT_FALSE(onDevice(QStringLiteral("New")));
    EXPECT_TRUE(onDevice(QStringLiteral("Renamed")));
    EXPECT_EQ(media->rename(QString(), QStringLiteral("/x")).error, QStringLiteral("Old path is nil"));

    put(QStringLiteral("Renamed/a/b/file.bin"), pattern(100));
    put(QStringLiteral("Renamed/top.bin"), pattern(5));
    const DeviceFileResult notEmpty = media->unlink(QStringLiteral("/Renamed"));
    EXPECT_FALSE(notEmpty);
    EXPECT_EQ(notEmpty.status, AFCStatus::DirectoryNotEmpty);

    // A folder whose content cannot all go says so, and removes what it can.
    dev->controls().refusePath(QStringLiteral("/Renamed/a/b/file.bin"));
    const DeviceFileResult refused = media->unlinkFolder(QStringLiteral("/Renamed"));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_FALSE(onDevice(QStringLiteral("Renamed/top.bin")));
    EXPECT_TRUE(onDevice(QStringLiteral("Renamed/a/b/file.bin")));

    dev->controls().allowPath(QStringLiteral("/Renamed/a/b/file.bin"));
    EXPECT_TRUE(media->unlinkFolder(QStringLiteral("/Renamed")));
    EXPECT_FALSE(onDevice(QStringLiteral("Renamed")));
    EXPECT_FALSE(media->unlinkFolder(QStringLiteral("/Renamed")));
}

TEST_F(DeviceFilesTest, AFolderRemovalRemovesALinkAsALink)
{
    put(QStringLiteral("Photos/IMG_0001.JPG"), pattern(10));
    put(QStringLiteral("Junk/sub/file.bin"), pattern(5));
    // Links made through the file service: inside the folder that goes, and as the folder itself.
    ASSERT_TRUE(media->symlink(QStringLiteral("/Junk/sub/photos"), QStringLiteral("../../Photos")));
    ASSERT_TRUE(media->symlink(QStringLiteral("/Junk/photo.jpg"), QStringLiteral("../Photos/IMG_0001.JPG")));
    ASSERT_TRUE(media->symlink(QStringLiteral("/Link"), QStringLiteral("Photos")));

    EXPECT_TRUE(media->unlinkFolder(QStringLiteral("/Junk")));
    EXPECT_FALSE(QFileInfo(mediaFile(*dev, QStringLiteral("Junk"))).exists());
    EXPECT_TRUE(media->unlinkFolder(QStringLiteral("/Link"), true));   // its content is not its own
    EXPECT_TRUE(QFileInfo(mediaFile(*dev, QStringLiteral("Link"))).isSymLink());
    EXPECT_TRUE(media->unlinkFolder(QStringLiteral("/Link")));
    EXPECT_FALSE(QFileInfo(mediaFile(*dev, QStringLiteral("Link"))).isSymLink());
    EXPECT_EQ(readMediaFile(*dev, QStringLiteral("Photos/IMG_0001.JPG")), pattern(10));
}

TEST_F(DeviceFilesTest, CopiesBothWaysAreByteIdenticalWithTheirNotifications)
{
    for (const qint64 size : {qint64(0), qint64(25000), 3 * AFCDirectoryAccess::kCopyChunkSize + 17}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = pattern(size, char(size));
        const QString name = QStringLiteral("f%1.bin").arg(size);
        put(QStringLiteral("DCIM/") + name, bytes);

        // Device to computer.
        log.clear();
        const QString local = host.filePath(name);
        const DeviceFileResult down = media->copyRemoteFile(QStringLiteral("/DCIM/") + name, local);
        ASSERT_TRUE(down) << down.error.toStdString();
        EXPECT_EQ(readHost(local), bytes);
        EXPECT_EQ(log.names(), expectedSequence(size));
        const Notification done = log.seen.last();
        EXPECT_EQ(done.userInfo.value(QStringLiteral("TotalCopiedSize")).toLongLong(), size);
        EXPECT_EQ(done.userInfo.value(QStringLiteral("FileSize")).toLongLong(), size);
        EXPECT_EQ(done.userInfo.value(QStringLiteral("Source")).toString(), QStringLiteral("/DCIM/") + name);
        EXPECT_EQ(done.userInfo.value(QStringLiteral("Target")).toString(), local);
        EXPECT_EQ(done.userInfo.value(QStringLiteral("CurState")).toString(), QStringLiteral("AFCFileCopyDone"));

        // Computer to device.
        log.clear();
        const DeviceFileResult up = media->copyLocalFile(local, QStringLiteral("/Up-") + name);
        ASSERT_TRUE(up) << up.error.toStdString();
        EXPECT_EQ(get(QStringLiteral("Up-") + name), bytes);
        EXPECT_EQ(log.names(), expectedSequence(size));
        EXPECT_TRUE(partials(QStringLiteral("/")).isEmpty());

        // Device to device.
        log.clear();
        ASSERT_TRUE(media->copyFile(QStringLiteral("/DCIM/") + name, QStringLiteral("/Copy-") + name));
        EXPECT_EQ(get(QStringLiteral("Copy-") + name), bytes);
        EXPECT_EQ(log.names(), expectedSequence(size));
    }
}

TEST_F(DeviceFilesTest, ExistingTargetsAreRefusedOrReplacedAsAsked)
{
    put(QStringLiteral("long.bin"), pattern(50000, 1));
    const QString local = host.filePath(QStringLiteral("short.bin"));
    writeHost(local, pattern(1000, 2));

    const DeviceFileResult refused = media->copyLocalFile(local, QStringLiteral("/long.bin"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, QStringLiteral("Won't overwrite existing file"));
    EXPECT_FALSE(media->copyRemoteFile(QStringLiteral("/long.bin"), local));
    EXPECT_EQ(media->lasterror(), QStringLiteral("Won't overwrite existing file"));
    EXPECT_FALSE(media->copyDataToFile(QByteArray("x"), QStringLiteral("/long.bin")));
    EXPECT_TRUE(log.names().isEmpty());
    EXPECT_EQ(get(QStringLiteral("long.bin")), pattern(50000, 1));
    EXPECT_EQ(readHost(local), pattern(1000, 2));

    // Replacing a longer file leaves exactly the new content.
    ASSERT_TRUE(media->copyLocalFileWithCoverWrite(local, QStringLiteral("/long.bin")));
    EXPECT_EQ(get(QStringLiteral("long.bin")), pattern(1000, 2));
    put(QStringLiteral("other.bin"), pattern(300, 3));
    ASSERT_TRUE(media->copyDeviceFileWithCoverWrite(QStringLiteral("/other.bin"), QStringLiteral("/long.bin")));
    EXPECT_EQ(get(QStringLiteral("long.bin")), pattern(300, 3));
    ASSERT_TRUE(media->copyDataToFile(QByteArray("hello"), QStringLiteral("/data.bin")));
    EXPECT_EQ(get(QStringLiteral("data.bin")), QByteArray("hello"));
    EXPECT_TRUE(partials(QStringLiteral("/")).isEmpty());
}

TEST_F(DeviceFilesTest, InjectedFaultsEndInFailureWithNothingLeftBehind)
{
    const qint64 size = 3 * AFCDirectoryAccess::kCopyChunkSize;
    const QByteArray original = pattern(size, 7);
    const QByteArray replacement = pattern(size, 9);
    const qint64 limit = AFCDirectoryAccess::kCopyChunkSize + AFCDirectoryAccess::kCopyChunkSize / 2;
    enum class Kind { Down, Up, Cover };
    const struct {
        const char *name;
        Kind kind;
        std::function<void(devicesim::DeviceControls &)> fault;
    } cases[] = {
        {"refused source path", Kind::Down, [](auto &c) { c.refusePath(QStringLiteral("/src.bin")); }},
        {"read fails after N bytes", Kind::Down, [&](auto &c) { c.failReadAfter(limit); }},
        {"connection dropped mid-read", Kind::Down, [](auto &c) { c.dropAfcConnectionAfter(4); }},
        {"refused target folder", Kind::Up, [](auto &c) { c.refusePath(QStringLiteral("/Up")); }},
        {"write fails after N bytes", Kind::Up, [&](auto &c) { c.failWriteAfter(limit); }},
        {"write fails while replacing", Kind::Cover, [&](auto &c) { c.failWriteAfter(limit); }},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        dev->controls().clearFaults();
        put(QStringLiteral("src.bin"), original);
        QDir().mkpath(mediaFile(*dev, QStringLiteral("Up")));
        put(QStringLiteral("Up/existing.bin"), original);
        const QString local = host.filePath(QStringLiteral("out%1.bin").arg(round));
        const QString input = host.filePath(QStringLiteral("in%1.bin").arg(round));
        writeHost(input, replacement);
        if (!media->ensureConnectionIsOpen() || !media->fileExistsAtPath(QStringLiteral("/src.bin")))
            media = AFCMediaDirectory::initWithAMDevice(*device);   // after a dropped connection
        ASSERT_TRUE(media);
        media->setNotificationCenter(&center);
        c.fault(dev->controls());
        log.clear();

        DeviceFileResult r;
        switch (c.kind) {
        case Kind::Down:
            r = media->copyRemoteFile(QStringLiteral("/src.bin"), local);
            EXPECT_FALSE(QFileInfo::exists(local));
            EXPECT_TRUE(QDir(host.path()).entryList({QStringLiteral("out*")}, QDir::Files | QDir::Hidden).isEmpty());
            break;
        case Kind::Up:
            r = media->copyLocalFile(input, QStringLiteral("/Up/new.bin"));
            dev->controls().clearFaults();
            EXPECT_FALSE(onDevice(QStringLiteral("Up/new.bin")));
            EXPECT_TRUE(partials(QStringLiteral("Up")).isEmpty());
            break;
        case Kind::Cover:
            r = media->copyLocalFileWithCoverWrite(input, QStringLiteral("/Up/existing.bin"));
            dev->controls().clearFaults();
            EXPECT_EQ(get(QStringLiteral("Up/existing.bin")), original);
            EXPECT_TRUE(partials(QStringLiteral("Up")).isEmpty());
            break;
        }
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(log.names().contains(QStringLiteral("AFCFileCopyDone")));
    }
}

TEST_F(DeviceFilesTest, UnplugMidCopyFailsAndRemovesThePartialTarget)
{
    const qint64 size = 4 * AFCDirectoryAccess::kCopyChunkSize;
    put(QStringLiteral("big.bin"), pattern(size));
    center.addObserver(QStringLiteral("AFCFileCopyProgress"), [&](const Notification &) { dev->detach(); });
    const QString local = host.filePath(QStringLiteral("big.bin"));
    const DeviceFileResult r = media->copyRemoteFile(QStringLiteral("/big.bin"), local);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.status, AFCStatus::ConnectionLost) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_TRUE(QDir(host.path()).isEmpty());
    EXPECT_FALSE(log.names().contains(QStringLiteral("AFCFileCopyDone")));
}

TEST_F(DeviceFilesTest, UnplugMidUploadNeverLeavesTheTarget)
{
    const QString input = host.filePath(QStringLiteral("in.bin"));
    writeHost(input, pattern(4 * AFCDirectoryAccess::kCopyChunkSize));
    center.addObserver(QStringLiteral("AFCFileCopyProgress"), [&](const Notification &) { dev->detach(); });
    const DeviceFileResult r = media->copyLocalFile(input, QStringLiteral("/target.bin"));
    EXPECT_FALSE(r);
    EXPECT_FALSE(onDevice(QStringLiteral("target.bin")));
}

TEST_F(DeviceFilesTest, FolderCopiesLinksAndTimes)
{
    put(QStringLiteral("Tree/a.bin"), pattern(5000, 1));
    put(QStringLiteral("Tree/sub/b.bin"), pattern(7000, 2));

    // Device to computer, then back to another device folder.
    const QString local = host.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(media->recursiveCopyRemoteFile(QStringLiteral("/Tree"), local));
    EXPECT_EQ(readHost(local + QStringLiteral("/a.bin")), pattern(5000, 1));
    EXPECT_EQ(readHost(local + QStringLiteral("/sub/b.bin")), pattern(7000, 2));
    ASSERT_TRUE(media->mkdir(QStringLiteral("/Back")));
    ASSERT_TRUE(media->recursiveCopyLocalFile(local, QStringLiteral("/Back")));
    EXPECT_EQ(get(QStringLiteral("Back/sub/b.bin")), pattern(7000, 2));

    // Within the device; a second plain copy refuses the existing files and says so.
    ASSERT_TRUE(media->recursiveCopyFile(QStringLiteral("/Tree"), QStringLiteral("/Copy")));
    EXPECT_EQ(get(QStringLiteral("Copy/a.bin")), pattern(5000, 1));
    EXPECT_FALSE(media->recursiveCopyFile(QStringLiteral("/Tree"), QStringLiteral("/Copy")));
    put(QStringLiteral("Tree/a.bin"), pattern(10, 3));
    ASSERT_TRUE(media->copyDeviceFolderWithCoverWrite(QStringLiteral("/Tree"), QStringLiteral("/Copy")));
    EXPECT_EQ(get(QStringLiteral("Copy/a.bin")), pattern(10, 3));

    // From a second connection to this one.
    auto other = AFCMediaDirectory::initWithAMDevice(*device);
    ASSERT_TRUE(other);
    ASSERT_TRUE(media->copyFile(QStringLiteral("/Tree/sub/b.bin"), *other, QStringLiteral("/b-copy.bin")));
    EXPECT_EQ(get(QStringLiteral("b-copy.bin")), pattern(7000, 2));

    ASSERT_TRUE(media->symlink(QStringLiteral("/link.bin"), QStringLiteral("/b-copy.bin")));
    EXPECT_TRUE(QFileInfo(mediaFile(*dev, QStringLiteral("link.bin"))).isSymLink());
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
    ASSERT_TRUE(media->setmodtime(QStringLiteral("/b-copy.bin"), when));
    EXPECT_EQ(media->getFileInfo(QStringLiteral("/b-copy.bin"))->value(QStringLiteral("st_mtime")).toDateTime(), when);
    const auto fsInfo = media->deviceInfo();
    ASSERT_TRUE(fsInfo);
    EXPECT_TRUE(fsInfo->contains(QStringLiteral("FSTotalBytes")));
}

QMap<QString, QByteArray> readZip(const QString &path)
{
    QMap<QString, QByteArray> entries;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return entries;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        QByteArray data(static_cast<qsizetype>(info.uncompressed_size), Qt::Uninitialized);
        unzOpenCurrentFile(zip);
        const int got = unzReadCurrentFile(zip, data.data(), static_cast<unsigned>(data.size()));
        unzCloseCurrentFile(zip);
        data.resize(std::max(got, 0));
        entries.insert(QString::fromUtf8(name), data);
    }
    unzClose(zip);
    return entries;
}

TEST_F(DeviceFilesTest, ZipExportHoldsTheFolderTree)
{
    put(QStringLiteral("Export/a.txt"), pattern(3000, 1));
    put(QStringLiteral("Export/sub/b.txt"), pattern(2 * AFCDirectoryAccess::kCopyChunkSize + 5, 2));
    const QString zip = host.filePath(QStringLiteral("out.zip"));
    ASSERT_TRUE(media->exportZipFile(zip, QStringLiteral("/Export")));
    const auto entries = readZip(zip);
    EXPECT_EQ(entries.keys(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
    EXPECT_EQ(entries.value(QStringLiteral("a.txt")), pattern(3000, 1));
    EXPECT_EQ(entries.value(QStringLiteral("sub/b.txt")), pattern(2 * AFCDirectoryAccess::kCopyChunkSize + 5, 2));
    EXPECT_EQ(log.names().first(), QStringLiteral("AFCFileCopyBegin"));
    EXPECT_EQ(log.names().last(), QStringLiteral("AFCFileCopyDone"));

    // A file that cannot be read fails the export and leaves no archive.
    const QString failed = host.filePath(QStringLiteral("failed.zip"));
    dev->controls().failReadAfter(100);
    EXPECT_FALSE(media->exportZipFile(failed, QStringLiteral("/Export")));
    EXPECT_FALSE(QFileInfo::exists(failed));
    EXPECT_FALSE(QFileInfo::exists(failed + QStringLiteral(".partial")));
}

} // namespace
