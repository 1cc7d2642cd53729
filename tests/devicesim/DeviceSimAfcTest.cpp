// AFC of the simulated device, through libimobiledevice's afc_* calls.
#include "AfcTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace devicesim;
using namespace devicesim::test;

class DeviceSimAfcTest : public AfcFixture {};

class DeviceSimAfcCopyTest : public AfcFixture, public ::testing::WithParamInterface<int> {};

// Each direction is checked against the host folder behind the device, not by sending the bytes
// back the same way: a mistake that writing and reading had in common would otherwise cancel out.
TEST_P(DeviceSimAfcCopyTest, CopiesBothWaysByteIdentical)
{
    const QByteArray bytes = patternBytes(GetParam());
    ASSERT_EQ(afcWrite(afc(), "/upload.bin", bytes, AFC_FOPEN_WRONLY, 65536), AFC_E_SUCCESS);
    EXPECT_EQ(readMediaFile(dev(), "upload.bin"), bytes);
    EXPECT_TRUE(QFile::exists(mediaFile(dev(), "upload.bin")));

    // Another seed gives other bytes than the upload, so a mix-up of the two files would show.
    const QByteArray other = patternBytes(GetParam(), 7);
    writeMediaFile(dev(), "DCIM/100APPLE/download.bin", other);
    QByteArray read;
    ASSERT_EQ(afcRead(afc(), "/DCIM/100APPLE/download.bin", read, 65536), AFC_E_SUCCESS);
    EXPECT_EQ(read, other);
}

// The sizes sit around the 65536-byte chunk: no data at all, a single byte, exactly one chunk, and
// 196611 bytes, which are three full chunks and a remainder of 3.
INSTANTIATE_TEST_SUITE_P(Sizes, DeviceSimAfcCopyTest, ::testing::Values(0, 1, 65536, 65537 * 3));

TEST_F(DeviceSimAfcTest, CopiesOneHundredMegabytesBothWays)
{
    constexpr int kChunk = 1 << 20;
    constexpr int kChunks = 100;
    QCryptographicHash sent(QCryptographicHash::Sha256);
    uint64_t handle = 0;
    ASSERT_EQ(afc_file_open(afc(), "/big.bin", AFC_FOPEN_WRONLY, &handle), AFC_E_SUCCESS);
    // The chunk number is the seed, so a chunk that was lost, repeated or swapped changes the
    // checksum. Hashing along the way spares the test from holding the whole file in memory.
    for (int i = 0; i < kChunks; ++i) {
        const QByteArray chunk = patternBytes(kChunk, quint32(i));
        sent.addData(chunk);
        uint32_t written = 0;
        ASSERT_EQ(afc_file_write(afc(), handle, chunk.constData(), kChunk, &written), AFC_E_SUCCESS);
        ASSERT_EQ(written, uint32_t(kChunk));
    }
    ASSERT_EQ(afc_file_close(afc(), handle), AFC_E_SUCCESS);
    // 100 chunks of 1048576 bytes are 104857600.
    EXPECT_EQ(QFileInfo(mediaFile(dev(), "big.bin")).size(), qint64(kChunk) * kChunks);

    QCryptographicHash received(QCryptographicHash::Sha256);
    ASSERT_EQ(afc_file_open(afc(), "/big.bin", AFC_FOPEN_RDONLY, &handle), AFC_E_SUCCESS);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        uint32_t got = 0;
        ASSERT_EQ(afc_file_read(afc(), handle, buffer.data(), kChunk, &got), AFC_E_SUCCESS);
        // A read may return less than was asked for, so got is what counts, and a successful read
        // of 0 bytes is the end of the file.
        if (got == 0)
            break;
        received.addData(QByteArrayView(buffer.constData(), got));
        total += got;
    }
    afc_file_close(afc(), handle);
    EXPECT_EQ(total, qint64(kChunk) * kChunks);
    EXPECT_EQ(received.result(), sent.result());
}

TEST_F(DeviceSimAfcTest, ListsFoldersAndDescribesFiles)
{
    writeMediaFile(dev(), "DCIM/100APPLE/IMG_0001.JPG", patternBytes(10240));
    // An empty file whose name has a space and a non-ASCII letter: both must come through the
    // listing unharmed.
    writeMediaFile(dev(), "DCIM/100APPLE/IMG 0002 é.JPG", QByteArray());
    QDir().mkpath(mediaFile(dev(), "DCIM/100APPLE/sub"));

    afc_error_t error{};
    // The comparison includes the order. A space sorts before an underscore, so "IMG 0002" stands
    // ahead of "IMG_0001", and the two dot entries come first.
    EXPECT_EQ(afcList(afc(), "/DCIM/100APPLE", &error),
              (QStringList{".", "..", "IMG 0002 é.JPG", "IMG_0001.JPG", "sub"}));
    EXPECT_EQ(error, AFC_E_SUCCESS);
    EXPECT_TRUE(afcList(afc(), "/", &error).contains("DCIM"));
    // Listing a file is a read error, while listing a missing path is "not found"; callers can
    // tell the two apart.
    afcList(afc(), "/DCIM/100APPLE/IMG_0001.JPG", &error);
    EXPECT_EQ(error, AFC_E_READ_ERROR);
    afcList(afc(), "/Nope", &error);
    EXPECT_EQ(error, AFC_E_OBJECT_NOT_FOUND);

    QMap<QString, QString> info = afcInfo(afc(), "/DCIM/100APPLE/IMG_0001.JPG", &error);
    EXPECT_EQ(error, AFC_E_SUCCESS);
    EXPECT_EQ(info.value("st_size"), "10240");
    EXPECT_EQ(info.value("st_ifmt"), "S_IFREG");
    // The time is in nanoseconds. The bound is 10^18, a date in 2001; a present-day time given in
    // seconds or microseconds would be far below it.
    EXPECT_GT(info.value("st_mtime").toULongLong(), 1000000000ull * 1000000000ull);
    EXPECT_TRUE(info.contains("st_birthtime"));
    // A path without a leading slash is taken from the media root as well.
    EXPECT_EQ(afcInfo(afc(), "DCIM").value("st_ifmt"), "S_IFDIR");
    afcInfo(afc(), "/DCIM/none.jpg", &error);
    EXPECT_EQ(error, AFC_E_OBJECT_NOT_FOUND);

    char **deviceInfo = nullptr;
    ASSERT_EQ(afc_get_device_info(afc(), &deviceInfo), AFC_E_SUCCESS);
    QMap<QString, QString> devInfo;
    for (char **p = deviceInfo; p && p[0] && p[1]; p += 2)
        devInfo.insert(p[0], p[1]);
    afc_dictionary_free(deviceInfo);
    EXPECT_EQ(devInfo.value("Model"), "iPhone7,2");
    // Compared with the value the same device gives for its disk usage, so the two services have
    // to agree whatever the capacity is.
    EXPECT_EQ(devInfo.value("FSTotalBytes"), dev().value("com.apple.disk_usage", "TotalDataCapacity")->toString());
    EXPECT_EQ(devInfo.value("FSBlockSize"), "4096");
}

// One way of opening a file with what it is expected to do, both to an existing file and to a
// missing one.
struct ModeCase {
    afc_file_mode_t mode;
    const char *name;
    bool writes;            // a write of "XY" succeeds
    const char *afterWrite; // the file after writing "XY" to "hello"
    // Whether opening a name that does not exist makes the file; if not, the open must fail with
    // "not found".
    bool createsMissing;
};

// GoogleTest finds this by argument-dependent lookup and prints the mode's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeviceSimAfcModeTest : public AfcFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DeviceSimAfcModeTest, OpensWithTheRightTruncateSemantics)
{
    const ModeCase &c = GetParam();
    writeMediaFile(dev(), "file.txt", "hello");
    uint64_t handle = 0;
    // Opening succeeds in every mode here, RDONLY included. What a mode forbids shows at the
    // write, and the handle must still close properly after a refused one.
    ASSERT_EQ(afc_file_open(afc(), "/file.txt", c.mode, &handle), AFC_E_SUCCESS);
    uint32_t written = 0;
    const afc_error_t writeResult = afc_file_write(afc(), handle, "XY", 2, &written);
    EXPECT_EQ(writeResult == AFC_E_SUCCESS, c.writes) << writeResult;
    EXPECT_EQ(afc_file_close(afc(), handle), AFC_E_SUCCESS);
    // RW starts at the front without cutting the file, so "hello" becomes "XYllo". WRONLY and WR
    // empty it first and leave "XY", and the append modes give "helloXY". RDONLY leaves it as it
    // was.
    EXPECT_EQ(readMediaFile(dev(), "file.txt"), QByteArray(c.afterWrite));

    const afc_error_t missing = afc_file_open(afc(), "/missing.txt", c.mode, &handle);
    EXPECT_EQ(missing == AFC_E_SUCCESS, c.createsMissing) << missing;
    if (missing == AFC_E_SUCCESS)
        afc_file_close(afc(), handle);
    else
        EXPECT_EQ(missing, AFC_E_OBJECT_NOT_FOUND);
}

// The last argument names the tests after their mode. Such names may hold letters, digits and
// underscores, which the strings in the table keep to.
INSTANTIATE_TEST_SUITE_P(Modes, DeviceSimAfcModeTest,
                         ::testing::Values(ModeCase{AFC_FOPEN_RDONLY, "RDONLY", false, "hello", false},
                                           ModeCase{AFC_FOPEN_RW, "RW", true, "XYllo", true},
                                           ModeCase{AFC_FOPEN_WRONLY, "WRONLY", true, "XY", true},
                                           ModeCase{AFC_FOPEN_WR, "WR", true, "XY", true},
                                           ModeCase{AFC_FOPEN_APPEND, "APPEND", true, "helloXY", true},
                                           ModeCase{AFC_FOPEN_RDAPPEND, "RDAPPEND", true, "helloXY", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DeviceSimAfcTest, AnswersErrorsAsADeviceDoes)
{
    writeMediaFile(dev(), "Full/a.txt", "a");
    writeMediaFile(dev(), "plain.txt", "p");
    uint64_t handle = 0;

    // The plain removal refuses a folder with something in it. The last two lines of this test
    // show it working once the file is gone.
    EXPECT_EQ(afc_remove_path(afc(), "/Full"), AFC_E_DIR_NOT_EMPTY);
    EXPECT_EQ(afc_remove_path(afc(), "/Nothing"), AFC_E_OBJECT_NOT_FOUND);
    // A file in the way is an error, whereas asking again for a folder that exists succeeds, as
    // checked further down.
    EXPECT_EQ(afc_make_directory(afc(), "/plain.txt"), AFC_E_OBJECT_EXISTS);
    EXPECT_EQ(afc_file_open(afc(), "/Full", AFC_FOPEN_RDONLY, &handle), AFC_E_OBJECT_IS_DIR);
    EXPECT_EQ(afc_rename_path(afc(), "/Nothing", "/Other"), AFC_E_OBJECT_NOT_FOUND);
    // WRONLY makes a missing file but not the folders above it.
    EXPECT_EQ(afc_file_open(afc(), "/No/Such/Folder/x.txt", AFC_FOPEN_WRONLY, &handle), AFC_E_OBJECT_NOT_FOUND);
    // 9 is none of the modes in the table above, and a bad mode is reported as an argument error
    // although the file exists.
    EXPECT_EQ(afc_file_open(afc(), "/plain.txt", afc_file_mode_t(9), &handle), AFC_E_INVALID_ARG);
    EXPECT_EQ(afc_remove_path(afc(), "/"), AFC_E_PERM_DENIED);

    EXPECT_EQ(afc_make_directory(afc(), "/PhotoData/Metadata/DCIM"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_make_directory(afc(), "/PhotoData/Metadata/DCIM"), AFC_E_SUCCESS) << "existing folder is fine";
    EXPECT_TRUE(QFileInfo(mediaFile(dev(), "PhotoData/Metadata/DCIM")).isDir());
    EXPECT_EQ(afc_rename_path(afc(), "/plain.txt", "/PhotoData/renamed.txt"), AFC_E_SUCCESS);
    EXPECT_EQ(readMediaFile(dev(), "PhotoData/renamed.txt"), "p");
    // Unlike the plain removal, this takes the folder with everything in it, the renamed file
    // included.
    EXPECT_EQ(afc_remove_path_and_contents(afc(), "/PhotoData"), AFC_E_SUCCESS);
    EXPECT_FALSE(QFileInfo::exists(mediaFile(dev(), "PhotoData")));
    EXPECT_EQ(afc_remove_path(afc(), "/Full/a.txt"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_remove_path(afc(), "/Full"), AFC_E_SUCCESS);
}

TEST_F(DeviceSimAfcTest, SeeksTruncatesLocksLinksAndSetsTimes)
{
    writeMediaFile(dev(), "data.bin", "0123456789");
    uint64_t handle = 0;
    ASSERT_EQ(afc_file_open(afc(), "/data.bin", AFC_FOPEN_RW, &handle), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_seek(afc(), handle, 4, SEEK_SET), AFC_E_SUCCESS);
    uint64_t position = 0;
    EXPECT_EQ(afc_file_tell(afc(), handle, &position), AFC_E_SUCCESS);
    EXPECT_EQ(position, 4u);
    char two[2];
    uint32_t got = 0;
    // Reading starts at the sought position: offset 4 of "0123456789" gives "45".
    EXPECT_EQ(afc_file_read(afc(), handle, two, 2, &got), AFC_E_SUCCESS);
    EXPECT_EQ(QByteArray(two, int(got)), "45");
    // Counted from the end, -1 in a file of 10 bytes is position 9.
    EXPECT_EQ(afc_file_seek(afc(), handle, -1, SEEK_END), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_tell(afc(), handle, &position), AFC_E_SUCCESS);
    EXPECT_EQ(position, 9u);
    // Truncating works through the open handle, and the host file shows it at once, before the
    // close.
    EXPECT_EQ(afc_file_truncate(afc(), handle, 3), AFC_E_SUCCESS);
    EXPECT_EQ(readMediaFile(dev(), "data.bin"), "012");

    // Locks: exclusive and non-blocking; a second connection finds the lock busy.
    AfcPtr second = connectAfc();
    ASSERT_TRUE(second);
    uint64_t otherHandle = 0;
    ASSERT_EQ(afc_file_open(second.get(), "/data.bin", AFC_FOPEN_RDONLY, &otherHandle), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_lock(afc(), handle, AFC_LOCK_EX), AFC_E_SUCCESS);
    // The other connection gets an immediate answer instead of waiting. After the unlock the very
    // same request succeeds, so the first lock was the sole obstacle.
    EXPECT_EQ(afc_file_lock(second.get(), otherHandle, AFC_LOCK_EX), AFC_E_OP_WOULD_BLOCK);
    EXPECT_EQ(afc_file_lock(afc(), handle, AFC_LOCK_UN), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_lock(second.get(), otherHandle, AFC_LOCK_EX), AFC_E_SUCCESS);
    afc_file_close(second.get(), otherHandle);
    EXPECT_EQ(afc_file_close(afc(), handle), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_close(afc(), handle), AFC_E_INVALID_ARG) << "a closed handle is gone";

    // An absolute target is a path of the device's own: those of the media folder lead into it.
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "data.bin", "/soft"), AFC_E_SUCCESS);
    // The media folder is known under two absolute names, with and without "/private", and both
    // have to lead to the same file. The "." in the next target must not disturb that.
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "/private/var/mobile/Media/data.bin", "/soft-absolute"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "/var/mobile/Media/./data.bin", "/soft-var"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_make_link(afc(), AFC_HARDLINK, "/data.bin", "/hard"), AFC_E_SUCCESS);
    for (const char *link : {"/soft", "/soft-absolute", "/soft-var", "/hard"}) {
        SCOPED_TRACE(link);
        QByteArray bytes;
        // Reading follows the links, so all four names give the three bytes that the truncation
        // left.
        EXPECT_EQ(afcRead(afc(), link, bytes), AFC_E_SUCCESS);
        EXPECT_EQ(bytes, "012");
    }
    // A link hands out its target as it was given.
    QMap<QString, QString> info = afcInfo(afc(), "/soft-absolute");
    EXPECT_EQ(info.value("st_ifmt"), "S_IFLNK");
    EXPECT_EQ(info.value("LinkTarget"), "/private/var/mobile/Media/data.bin");
    EXPECT_EQ(afcInfo(afc(), "/soft-var").value("LinkTarget"), "/var/mobile/Media/./data.bin");
    EXPECT_EQ(afcInfo(afc(), "/soft").value("LinkTarget"), "data.bin");
    // ".." in a target is taken from the way as followed: after "hop", the parent of where it led.
    writeMediaFile(dev(), "sub/deep/.keep", "");
    // The content differs from the "012" of the data.bin in the root, which tells the two ways of
    // resolving "hop/../data.bin" apart. Shortened as text it would be "data.bin" and give "012";
    // followed, "hop" leads to sub/deep, whose parent is sub, and gives "followed".
    writeMediaFile(dev(), "sub/data.bin", "followed");
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "sub/deep", "/hop"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "hop/../data.bin", "/back"), AFC_E_SUCCESS);
    QByteArray followed;
    EXPECT_EQ(afcRead(afc(), "/back", followed), AFC_E_SUCCESS);
    EXPECT_EQ(followed, "followed");
    // A new name in a linked folder is made where the link leads.
    EXPECT_EQ(afcWrite(afc(), "/hop/new.bin", "new"), AFC_E_SUCCESS);
    EXPECT_EQ(readMediaFile(dev(), "sub/deep/new.bin"), "new");
    // The file has two names, /data.bin and /hard. The symbolic links do not count.
    EXPECT_EQ(afcInfo(afc(), "/hard").value("st_nlink"), "2");

    // 1500000000 seconds and 123 milliseconds, as nanoseconds. The fraction has to survive the way
    // into the file system and back, so rounding to whole seconds would fail the comparison.
    const uint64_t mtime = 1500000000ull * 1000000000ull + 123000000ull;
    EXPECT_EQ(afc_set_file_time(afc(), "/data.bin", mtime), AFC_E_SUCCESS);
    EXPECT_EQ(afcInfo(afc(), "/data.bin").value("st_mtime").toULongLong(), mtime);
}

// A hard link is a second name of the same file: a rename over another name and a removal of
// its folder leave the bytes under the name that stays. A device without hard links answers so.
TEST_F(DeviceSimAfcTest, AHardLinkIsASecondNameOfTheFile)
{
    writeMediaFile(dev(), "Edits/render.jpg", "rendered");
    writeMediaFile(dev(), "photo.jpg", "original");
    ASSERT_EQ(afc_make_link(afc(), AFC_HARDLINK, "/Edits/render.jpg", "/photo.jpg.staged"), AFC_E_SUCCESS);
    struct stat first{}, second{};
    ASSERT_EQ(::stat(QFile::encodeName(mediaFile(dev(), "Edits/render.jpg")).constData(), &first), 0);
    ASSERT_EQ(::stat(QFile::encodeName(mediaFile(dev(), "photo.jpg.staged")).constData(), &second), 0);
    // The same inode on the host proves one file with two names; a copy would have passed a
    // comparison of the contents.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(afcInfo(afc(), "/photo.jpg.staged").value("st_nlink"), "2");
    EXPECT_EQ(afcInfo(afc(), "/photo.jpg.staged").value("st_ifmt"), "S_IFREG");
    // Making a link does not replace a name that is taken. Replacing is left to the rename that
    // follows.
    EXPECT_EQ(afc_make_link(afc(), AFC_HARDLINK, "/Edits/render.jpg", "/photo.jpg.staged"), AFC_E_OBJECT_EXISTS);

    // The rename puts the staged name over the old photo, whose "original" bytes are gone after
    // it. Removing /Edits then takes away the other name, and the count falls from 2 to 1.
    EXPECT_EQ(afc_rename_path(afc(), "/photo.jpg.staged", "/photo.jpg"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_remove_path_and_contents(afc(), "/Edits"), AFC_E_SUCCESS);
    EXPECT_EQ(readMediaFile(dev(), "photo.jpg"), "rendered");
    EXPECT_EQ(afcInfo(afc(), "/photo.jpg").value("st_nlink"), "1");

    // The switch concerns hard links alone: the refused call leaves no file behind, and a symbolic
    // link can still be made. After clearFaults() the refused call goes through.
    dev().controls().setHardLinksUnsupported(true);
    EXPECT_EQ(afc_make_link(afc(), AFC_HARDLINK, "/photo.jpg", "/again.jpg"), AFC_E_OP_NOT_SUPPORTED);
    EXPECT_FALSE(QFileInfo::exists(mediaFile(dev(), "again.jpg")));
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "photo.jpg", "/soft.jpg"), AFC_E_SUCCESS);
    dev().controls().clearFaults();
    EXPECT_EQ(afc_make_link(afc(), AFC_HARDLINK, "/photo.jpg", "/again.jpg"), AFC_E_SUCCESS);
}

TEST_F(DeviceSimAfcTest, RefusesEveryPathThatLeavesTheMediaFolder)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(outside.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // The media folder's parent is the test's temporary folder: put a file there too.
    QFile sibling(QDir(dev().mediaPath()).filePath("../sibling.txt"));
    ASSERT_TRUE(sibling.open(QIODevice::WriteOnly));
    sibling.write("sibling");
    sibling.close();
    // The links are planted straight in the host folder, since the test is about following links
    // that are already there, however they came about.
    ASSERT_EQ(::symlink(outside.path().toLocal8Bit().constData(), mediaFile(dev(), "escape-dir").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(secret.fileName().toLocal8Bit().constData(), mediaFile(dev(), "escape-file").toLocal8Bit().constData()), 0);

    // The first four climb out with "..", with and without a leading slash or a folder in front.
    // The rest go through the planted links, the last one leaving and coming back before it leaves
    // again.
    const char *paths[] = {"../sibling.txt", "/../sibling.txt", "DCIM/../../sibling.txt", "./../sibling.txt",
                           "escape-dir/secret.txt", "/escape-file", "escape-dir/../escape-dir/secret.txt"};
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        uint64_t handle = 0;
        EXPECT_EQ(afc_file_open(afc(), path, AFC_FOPEN_RDONLY, &handle), AFC_E_PERM_DENIED);
        EXPECT_EQ(afc_file_open(afc(), path, AFC_FOPEN_WRONLY, &handle), AFC_E_PERM_DENIED);
        // Removing a link takes away the name inside the media folder and does not touch its
        // target, so "/escape-file" may go. The opens come before this because they need the link
        // to be there.
        EXPECT_EQ(afc_remove_path(afc(), path), QByteArray(path).endsWith("escape-file") ? AFC_E_SUCCESS
                                                                                         : AFC_E_PERM_DENIED);
        // The source does not exist in any case, so a denial shows that the destination is judged
        // first. "/escape-file" was removed one step earlier and is by now an ordinary free name,
        // which leaves the missing source as the error.
        EXPECT_EQ(afc_rename_path(afc(), "/nothing", path), QByteArray(path).endsWith("escape-file")
                                                                ? AFC_E_OBJECT_NOT_FOUND
                                                                : AFC_E_PERM_DENIED);
    }
    afc_error_t error{};
    afcList(afc(), "/escape-dir", &error);
    EXPECT_EQ(error, AFC_E_PERM_DENIED);
    afcInfo(afc(), "/escape-dir/secret.txt", &error);
    EXPECT_EQ(error, AFC_E_PERM_DENIED);
    EXPECT_EQ(afc_make_directory(afc(), "/escape-dir/new"), AFC_E_PERM_DENIED);
    // A relative target that climbs out is refused when the link is made. The absolute ones below
    // are accepted, and it is opening them that is denied.
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "../../sibling.txt", "/up"), AFC_E_PERM_DENIED);
    EXPECT_EQ(afc_make_link(afc(), AFC_HARDLINK, "/escape-dir/secret.txt", "/hard"), AFC_E_PERM_DENIED);

    // An absolute path means the media root, never the host's; a link's absolute target that
    // is not in the media folder leads out of it.
    uint64_t handle = 0;
    // This means etc/passwd below the media root, where there is no such file, hence "not found"
    // and not a denial.
    EXPECT_EQ(afc_file_open(afc(), "/etc/passwd", AFC_FOPEN_RDONLY, &handle), AFC_E_OBJECT_NOT_FOUND);
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "/etc/passwd", "/passwd"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_open(afc(), "/passwd", AFC_FOPEN_RDONLY, &handle), AFC_E_PERM_DENIED);
    // The target begins with the media folder's own path but steps out of it with "..", so
    // comparing the beginning of the path is not enough.
    EXPECT_EQ(afc_make_link(afc(), AFC_SYMLINK, "/private/var/mobile/Media/../x", "/above"), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_open(afc(), "/above", AFC_FOPEN_WRONLY, &handle), AFC_E_PERM_DENIED);

    // Nothing outside was touched.
    QFile check(secret.fileName());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "secret");
    EXPECT_TRUE(QFile::exists(sibling.fileName()));
    // The folder outside holds just its one file: neither the denied "new" folder nor anything
    // else was made in it.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"secret.txt"});
}

TEST_F(DeviceSimAfcTest, TheCrashLogAreaIsAnEmptyFolderApartFromTheMedia)
{
    // Gives the media area a DCIM folder, so that the "not found" below really shows two separate
    // areas.
    writeMediaFile(dev(), "DCIM/100APPLE/IMG_0001.JPG", patternBytes(16));
    LockdownPtr lockdown = handshake(device_.get());
    ASSERT_TRUE(lockdown);
    lockdownd_service_descriptor_t descriptor = nullptr;
    ASSERT_EQ(lockdownd_start_service(lockdown.get(), "com.apple.crashreportcopymobile", &descriptor), LOCKDOWN_E_SUCCESS);
    // The descriptor is needed until the AFC client has been made from it; the owner frees it when
    // the test ends, also if an assertion leaves early.
    ServiceDescriptorPtr owner(descriptor);
    afc_client_t client = nullptr;
    ASSERT_EQ(afc_client_new(device_.get(), descriptor, &client), AFC_E_SUCCESS);
    AfcPtr crashLogs(client);

    afc_error_t error{};
    EXPECT_EQ(afcList(crashLogs.get(), "/", &error), (QStringList{".", ".."}));
    EXPECT_EQ(error, AFC_E_SUCCESS);
    afcList(crashLogs.get(), "/DCIM", &error);
    EXPECT_EQ(error, AFC_E_OBJECT_NOT_FOUND) << "the media area is not in it";
}

TEST_F(DeviceSimAfcTest, SeveralDevicesServeTheirOwnFolders)
{
    SimulatedDevice &pad = addDevice("ipad-8.1.2");
    sim().presetPairing(pad.udid());
    DevicePtr padDevice = openDevice(pad.udid());
    ASSERT_TRUE(padDevice);
    afc_client_t padAfc = nullptr;
    ASSERT_EQ(afc_client_start_service(padDevice.get(), &padAfc, "devicesim-test"), AFC_E_SUCCESS);
    // Declared after padDevice and therefore released before it, as a client has to go ahead of
    // its device handle. padAfc remains usable as a plain pointer until then.
    AfcPtr padOwner(padAfc);

    ASSERT_EQ(afcWrite(afc(), "/who.txt", "phone"), AFC_E_SUCCESS);
    // The same path with other bytes: if the devices shared a folder, this write would replace
    // "phone".
    ASSERT_EQ(afcWrite(padAfc, "/who.txt", "pad"), AFC_E_SUCCESS);
    EXPECT_EQ(readMediaFile(dev(), "who.txt"), "phone");
    EXPECT_EQ(readMediaFile(pad, "who.txt"), "pad");
    EXPECT_NE(dev().mediaPath(), pad.mediaPath());

    // The phone's connection dates from SetUp and is used again after this, so it has to outlast
    // the other device's departure.
    pad.detach();
    QByteArray bytes;
    EXPECT_EQ(afcRead(afc(), "/who.txt", bytes), AFC_E_SUCCESS) << "the other device is not affected";
    EXPECT_EQ(bytes, "phone");
}
