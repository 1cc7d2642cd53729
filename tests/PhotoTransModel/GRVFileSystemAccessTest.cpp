/*
 * Checks how the photo model reaches files on a device, with a local folder playing the device.
 * FolderFileSystem answers the file system calls from that folder and can break a copy half-way.
 * The first test puts GRVFileSystemAccess directly on it; the second hands it to a GRVIPod, builds
 * a GRVInformation on that and loads a generated photo library. Both end by dropping the device
 * while its users are still alive, since neither the access object nor the records may keep it
 * alive or fail without it.
 */
#include "GRVFileSystemAccess.h"
#include "GRVInformation.h"

#include <GRVDeviceBaseInfo.h>
#include <GRVIPod.h>
#include <GRVSession.h>
#include <PhotoLibraryGenerator.h>

#include <GRVFileSystem.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A device file system over a local folder, with a copy that can be made to fail half-way.
class FolderFileSystem : public GRVFileSystem
{
public:
    explicit FolderFileSystem(QString root) : m_root(std::move(root)) {}
    bool failCopies = false;

    bool fileExistsAtPath(const QString &path) override { return QFile::exists(local(path)); }
    qint64 getFileLength(const QString &path) override { return QFileInfo(local(path)).size(); }
    std::optional<QList<AMFileEntity>> getItemInDirWithoutRootDir(const QString &path) override
    {
        // A path that is no folder gives nullopt, which is distinct from the empty list of an
        // empty folder. GRVFileSystemAccess is expected to turn both into an empty list.
        if (!QFileInfo(local(path)).isDir())
            return std::nullopt;
        QList<AMFileEntity> items;
        for (const QString &name : QDir(local(path)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
            AMFileEntity e;
            e.Name = name;
            // FilePath stays a path on the device, without m_root, so that it can be passed back
            // into the other calls.
            e.FilePath = path + u'/' + name;
            items << e;
        }
        return items;
    }
    DeviceFileResult copyRemoteFile(const QString &devicePath, const QString &localPath) override
    {
        QFile in(local(devicePath));
        QFile out(localPath);
        // The source is opened first: if it is missing, the condition ends there and no empty
        // local file is created.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return DeviceFileResult::failure(AFCStatus::NotFound, QStringLiteral("AFCFileRefOpen failed"));
        const QByteArray bytes = in.readAll();
        out.write(failCopies ? bytes.left(bytes.size() / 2) : bytes);   // a broken copy leaves a partial file
        if (failCopies)
            return DeviceFileResult::failure(AFCStatus::ReadFailed, QStringLiteral("AFCFileRefRead failed"));
        return DeviceFileResult::success();
    }

private:
    QString local(const QString &path) const { return m_root + u'/' + path; }
    QString m_root;
};

TEST(GRVFileSystemAccess, AnswersFromTheDeviceFileSystem)
{
    QTemporaryDir device, host;
    // The folder carries the photo's full file name, extension included, and the thumbnails are
    // files inside it.
    QDir().mkpath(device.filePath("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG"));
    QFile thumb(device.filePath("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG"));
    ASSERT_TRUE(thumb.open(QIODevice::WriteOnly));
    thumb.write("thumb");
    thumb.close();
    QFile db(device.filePath("PhotoData/Photos.sqlite"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(QByteArray(4096, 'd'));
    // Lengths are read from the disk, so buffered bytes must be written out before the access
    // object asks for them.
    db.close();

    // The test keeps the only lasting reference. Resetting it below stands for unplugging the
    // device, which works only because the access object does not own the file system.
    auto fs = std::make_shared<FolderFileSystem>(device.path());
    GRVFileSystemAccess access(fs);
    EXPECT_TRUE(access.fileExists("PhotoData/Photos.sqlite"));
    EXPECT_FALSE(access.fileExists("PhotoData/Photos.sqlite-wal"));
    EXPECT_EQ(access.fileLength("PhotoData/Photos.sqlite"), 4096);
    EXPECT_EQ(access.itemsInFolder("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG"), QStringList{"5005.JPG"});
    EXPECT_TRUE(access.itemsInFolder("PhotoData/none").isEmpty());

    const QString target = host.filePath("Photos.sqlite");
    QString error;
    // This good copy must come first: the failing one below needs an existing target to show that
    // it is left alone.
    ASSERT_TRUE(access.copyFileToHost("PhotoData/Photos.sqlite", target, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(target).size(), 4096);

    // A failed copy leaves neither a partial file nor the earlier copy pretending to be current.
    fs->failCopies = true;
    EXPECT_FALSE(access.copyFileToHost("PhotoData/Photos.sqlite", target, &error));
    EXPECT_TRUE(error.contains("AFCFileRefRead"));
    // The failed copy wrote 2048 of 4096 bytes somewhere. A second name here would be a leftover
    // partial file, and a size of 2048 below would mean that the partial file had replaced the
    // target.
    EXPECT_EQ(QDir(host.path()).entryList(QDir::Files), QStringList{"Photos.sqlite"});
    EXPECT_EQ(QFileInfo(target).size(), 4096);   // untouched: the caller removed it first if it wanted

    // The device went away: no answers, no crash.
    fs.reset();
    // The database is still in the folder, so a false answer can only come from the lost file
    // system.
    EXPECT_FALSE(access.fileExists("PhotoData/Photos.sqlite"));
    EXPECT_FALSE(access.fileLength("PhotoData/Photos.sqlite"));
    EXPECT_FALSE(access.copyFileToHost("PhotoData/Photos.sqlite", target, &error));
}

TEST(GRVFileSystemAccess, ModelOfAConnectedDeviceReadsItsLibrary)
{
    QTemporaryDir dir;
    photolibgen::PhotoLibraryOptions o;
    o.mediaDir = dir.filePath("media");
    // Keep this equal to the ProductVersion given to the device below, so that the device
    // describes the library it holds.
    o.iosVersion = "8.4.1";
    o.assets = 90;
    o.useFfmpeg = false;
    const auto manifest = photolibgen::PhotoLibraryGenerator::generate(o);
    ASSERT_TRUE(manifest);

    // The device takes ownership of its information, session and file system, so resetting ipod
    // later takes the file system away as well.
    auto ipod = std::make_shared<GRVIPod>(
        nullptr,
        std::make_unique<GRVDeviceBaseInfo>(QVariantMap{{"ProductVersion", "8.4.1"}, {"SerialNumber", "SIMSERIAL02"}}),
        std::make_unique<GRVSession>(QStringLiteral("SIMSERIAL02"), dir.filePath("support")),
        std::make_unique<FolderFileSystem>(o.mediaDir));
    ipod->setUniqueKey(QStringLiteral("SIMSERIAL02"));
    const auto info = GRVInformation::initWith(ipod, dir.filePath("config"));
    EXPECT_EQ(info->source().productVersion, QStringLiteral("8.4.1"));
    // The camera roll is read only after this call has succeeded. Loading also leaves a copy of
    // the database in the session folder, which is checked last.
    const auto result = info->loadphotoData();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    QStringList roll;
    for (const auto &p : *info->camerarollArray())
        roll << p->allPath();
    // Comparing lists checks the order of the photos as well as their paths.
    EXPECT_EQ(roll, manifest->cameraRoll);
    EXPECT_TRUE(QFile::exists(info->source().sessionFolderPath + "/Photos.sqlite"));

    // Records outlive the device: their lazy lookups then find nothing.
    const auto first = info->camerarollArray()->front();
    ipod.reset();
    EXPECT_TRUE(first->thumbPath().isEmpty());
}

} // namespace
