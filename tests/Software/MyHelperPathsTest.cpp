/*
 * Checks the path, folder, size and naming functions of MyHelper against a real file system. The
 * fixture gives each of its tests a fresh temporary folder and points CORVO_HOME into it, so
 * created folders stay out of the user's data. Tests lay out files with touch, call one function
 * and compare the path or size it returns, often also looking at the disk for side effects.
 * Environment, Qt test mode and message handler belong to the whole process, so whoever changes
 * them puts them back.
 */
#include "MyHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Growing the file with resize writes no data, which keeps even a file of several GiB cheap on
// file systems with sparse files. A failed ASSERT leaves only this helper; the calling test goes
// on.
void touch(const QString &path, qint64 size = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    if (size > 0) {
        ASSERT_TRUE(f.resize(size));
    }
}

// Owns the scratch folder, which is deleted along with the fixture object after each test.
class MyHelperPaths : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the name is set here. The folder is not created, so a test can see that MyHelper
        // does it.
        home = dir.path() + QStringLiteral("/home");
        qputenv("CORVO_HOME", home.toUtf8());
    }
    void TearDown() override { qunsetenv("CORVO_HOME"); }

    QTemporaryDir dir;
    QString home;
};

TEST_F(MyHelperPaths, FoldersLiveUnderTheOverriddenRootAndAreCreated)
{
    EXPECT_EQ(MyHelper::getAppSupportPath(), home);
    EXPECT_EQ(MyHelper::getAppTempPath(), home + "/tmp");
    EXPECT_EQ(MyHelper::getVelnorConfigPath(), home + "/CorvoSyncConfig");
    for (const QString &p : QStringList{home, home + "/tmp", home + "/CorvoSyncConfig"})
        EXPECT_TRUE(QFileInfo(p).isDir()) << p.toStdString();
}

TEST(MyHelperPathsDefault, AppSupportIsTheApplicationDataFolderOfOurNames)
{
    // The variable may be inherited from the shell that runs the tests, and it would override the
    // default looked at here.
    qunsetenv("CORVO_HOME");
    // Must come before the expected path is computed: test mode moves the writable locations away
    // from the user's real ones, and both sides have to see the same setting.
    QStandardPaths::setTestModeEnabled(true);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/org.corvophoto/CorvoPhoto";
    EXPECT_EQ(MyHelper::getAppSupportPath(), expected);
    EXPECT_EQ(MyHelper::getAppTempPath(), expected + "/tmp");
    // The temporary folder belongs to the application's own data folder, not to the system's
    // temporary folder.
    EXPECT_FALSE(MyHelper::getAppTempPath().startsWith(QDir::tempPath() + "/tmp"));
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(MyHelperPaths, ResourcePathIsReturnedEvenWithoutABundledResource)
{
    const QString path = MyHelper::resourcePathOfAppDir("NoSuchResource", "plist");
    // The path points into the application folder although nothing is there, so a caller has to
    // check for the file itself.
    EXPECT_EQ(path, home + "/NoSuchResource.plist");
    EXPECT_FALSE(QFile::exists(path));
}

// Global because a Qt message handler is a plain function pointer, so the lambda installed below
// cannot capture anything.
QStringList g_messages;

TEST(MyHelperSafePath, AcceptsOnlySingleSafeComponents)
{
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { g_messages.append(message); });
    // Five names pass and eleven are refused. Three dots are an ordinary name, unlike one or two.
    // The zero character is added as a QChar because a C string literal would end there.
    struct Case { QString name; bool ok; };
    const Case cases[] = {
        {"IMG_0001.JPG", true},
        {"Summer 2016", true},
        {"...", true},
        {".hidden", true},
        {"Été à Paris", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc", false},
        {"..\\x", false},
        {QString("a") + QChar(0) + "b", false},
        {"line\nbreak", false},
        {"tab\there", false},
        {QString("del") + QChar(0x7f), false},
        {QString("c1") + QChar(0x85), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto got = MyHelper::safePathComponent(c.name);
        EXPECT_EQ(got.has_value(), c.ok);
        if (got) {
            EXPECT_EQ(*got, c.name);
        }
        // The joined path goes through the same check and logs its own message, so a refused name
        // leaves two messages per round.
        const auto child = MyHelper::safeChildPath("/base", c.name);
        EXPECT_EQ(child.has_value(), c.ok);
        if (child) {
            EXPECT_EQ(*child, QString("/base/" + c.name));
        }
    }
    // Put back before the first ASSERT, which could leave the test with the handler still
    // installed.
    qInstallMessageHandler(previous);
    // Every rejection says which name and why, with control characters made visible.
    ASSERT_EQ(g_messages.size(), 2 * 11);
    EXPECT_TRUE(g_messages[0].contains("rejected path name") && g_messages[0].contains("empty"));
    // With two messages per refused name, index 6 is the first one for the fourth refused name,
    // "a/b".
    EXPECT_TRUE(g_messages[6].contains("\"a/b\"") && g_messages[6].contains("separator"));
    for (const QString &m : g_messages)
        EXPECT_FALSE(m.contains(QChar(0)) || m.contains('\n')) << m.toStdString();
}

TEST_F(MyHelperPaths, ExportFolderTakesTheNextFreeNameOnTheSameDay)
{
    // Passing the date in keeps the test independent of the clock.
    const QDate day(2016, 3, 24);
    const QString base = dir.path() + "/CorvoPhoto-Export-2016-03-24";
    // The same call three times gives three names, because each call also creates the folder it
    // returns.
    EXPECT_EQ(MyHelper::createExportPath(dir.path(), day), base);
    EXPECT_EQ(MyHelper::createExportPath(dir.path(), day), base + "-1");
    EXPECT_EQ(MyHelper::createExportPath(dir.path(), day), base + "-2");
    EXPECT_TRUE(QFileInfo(base + "-2").isDir());
}

TEST_F(MyHelperPaths, FreeNamesForFilesAndFolders)
{
    const QString x = dir.path();
    touch(x + "/IMG_0001.JPG");
    touch(x + "/IMG_0001(1).JPG");
    touch(x + "/photo");
    touch(x + "/a.tar.gz");
    // The folder name is taken by a folder and its first alternative by a file; either kind of
    // entry blocks a name, so "Album-2" comes next.
    QDir().mkpath(x + "/Album");
    touch(x + "/Album-1");

    // Files get a number in brackets before the last dot, folders a number after a hyphen.
    // "a.tar.gz" becomes "a.tar(1).gz", and a name without a suffix ends in a dot, as in
    // "photo(1).". A free name comes back unchanged.
    struct Case { QString wanted; QString expected; bool file; };
    const Case cases[] = {
        {x + "/IMG_0001.JPG", x + "/IMG_0001(2).JPG", true},
        {x + "/free.JPG", x + "/free.JPG", true},
        {x + "/photo", x + "/photo(1).", true},
        {x + "/a.tar.gz", x + "/a.tar(1).gz", true},
        {x + "/Album", x + "/Album-2", false},
        {x + "/Other", x + "/Other", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        EXPECT_EQ(c.file ? MyHelper::getFilePathAlias(c.wanted) : MyHelper::getFolderPathAlias(c.wanted), c.expected);
    }
}

TEST_F(MyHelperPaths, CategoryFolderIsCreatedNeverEscapesAndNeverDeletes)
{
    const QString x = dir.path();
    EXPECT_EQ(MyHelper::createCategoryPath(x, "Holidays"), QString(x + "/Holidays"));
    EXPECT_TRUE(QFileInfo(x + "/Holidays").isDir());
    // An existing folder is not reused: the second call makes a new one beside it.
    EXPECT_EQ(MyHelper::createCategoryPath(x, "Holidays"), QString(x + "/Holidays-1"));

    touch(x + "/Notes");
    EXPECT_EQ(MyHelper::createCategoryPath(x, "Notes"), QString(x + "/Notes-1"));
    // The file that held the wanted name must still be a file, neither replaced nor removed.
    EXPECT_TRUE(QFileInfo(x + "/Notes").isFile());

    for (const QString &bad : QStringList{"..", "../escape", "a/b", ""}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(MyHelper::createCategoryPath(x, bad).has_value());
    }
    // Looks beside the scratch folder, where "../escape" would have landed.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../escape"));
}

TEST_F(MyHelperPaths, SizesOfFilesFoldersAndMissingEntries)
{
    const QString x = dir.path();
    QDir().mkpath(x + "/tree/sub/deeper");
    touch(x + "/tree/a", 100);
    touch(x + "/tree/.hidden", 20);
    touch(x + "/tree/sub/deeper/b", 3);
    // A cycle of links must not make the walk loop; links count as themselves.
    ASSERT_EQ(::symlink("..", QFile::encodeName(x + "/tree/sub/up").constData()), 0);
    // The size of a link is up to the file system, so it is measured rather than written down.
    const qint64 linkSize = MyHelper::fileSizeAtPath(x + "/tree/sub/up");
    EXPECT_GT(linkSize, 0);

    // 100 + 20 + 3 bytes, hidden file included, plus the link itself. Following the link to its
    // parent would count files again.
    EXPECT_EQ(MyHelper::getFolderSize(x + "/tree"), 123 + linkSize);
    EXPECT_EQ(MyHelper::getFolderSize(x + "/tree/a"), 100);
    EXPECT_EQ(MyHelper::getFolderSize(x + "/missing"), 0);
    EXPECT_EQ(MyHelper::fileSizeAtPath(x + "/missing"), 0);
    EXPECT_EQ(MyHelper::getFileLength(x + "/missing"), 0);

    // A sparse file past 4 GiB keeps its full size in both readers.
    const qint64 big = 3LL * 1024 * 1024 * 1024 + 5;
    // 3221225477 bytes, more than the 2147483647 a signed 32-bit number can hold.
    touch(x + "/big", big);
    EXPECT_EQ(MyHelper::fileSizeAtPath(x + "/big"), big);
    EXPECT_EQ(MyHelper::getFileLength(x + "/big"), big);
}

TEST_F(MyHelperPaths, PictureTests)
{
    const QString x = dir.path();
    touch(x + "/a.JPEG");
    touch(x + "/b.png");
    touch(x + "/c.gif");
    QDir().mkpath(x + "/sub");
    touch(x + "/sub/d.Jpg");

    struct PathCase { QString path; bool picture; };
    // The suffix alone decides, in any mix of cases: the files are empty, and "missing.jpg" counts
    // though it does not exist.
    const PathCase paths[] = {
        {x + "/a.JPEG", true}, {x + "/b.png", true}, {x + "/c.gif", false},
        {x + "/sub/d.Jpg", true}, {x + "/missing.jpg", true}, {"", false}, {x + "/sub", false},
    };
    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(MyHelper::checkFileIsPicture(c.path), c.picture);
    }

    struct ExtCase { QString ext; bool photo; };
    // Stricter about case than the check above: all lower or all upper passes, while "Jpg" and
    // "Jpeg" do not.
    const ExtCase exts[] = {
        {"jpg", true}, {"JPG", true}, {"jpeg", true}, {"JPEG", true}, {"png", true}, {"BMP", true},
        {"Jpeg", false}, {"Jpg", false}, {"gif", false}, {"", false},
    };
    for (const ExtCase &c : exts) {
        SCOPED_TRACE(c.ext.toStdString());
        EXPECT_EQ(MyHelper::checkFileIsPhoto(c.ext), c.photo);
    }

    QStringList found = MyHelper::getPictureFile(x);
    // Sorted so that the test does not depend on the order in which the folders are walked.
    found.sort();
    EXPECT_EQ(found, QStringList({x + "/a.JPEG", x + "/b.png", x + "/sub/d.Jpg"}));
    EXPECT_TRUE(MyHelper::getPictureFile(x + "/missing").isEmpty());
}

TEST(MyHelperNames, RandomNamesAreLettersOfTheAskedLength)
{
    for (int length : {0, 1, 8, 40}) {
        SCOPED_TRACE(length);
        const QString name = MyHelper::getRandomFileName(length);
        ASSERT_EQ(name.size(), length);
        for (QChar c : name)
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    }
    // With 52 letters and 16 places, two evenly drawn names practically never agree.
    EXPECT_NE(MyHelper::getRandomFileName(16), MyHelper::getRandomFileName(16));
}

TEST(MyHelperNames, StandardPathsAndFileFilters)
{
    EXPECT_EQ(MyHelper::getiPodPathToStandardPath("a\\b:c"), "a/b/c");
    // The video flag is tried both ways for kind 19, where it adds two patterns to "*.mp3". An
    // unknown kind such as 7 gives no filter at all, not an empty string.
    struct Case { int kind; bool video; std::optional<QString> filter; };
    const Case cases[] = {
        {1, false, "*.mp3;*.m4a;*.mp4;*.m4v"},
        {42, false, "*.mp4;*.m4v;*.mov"},
        {19, true, "*.mp3;*.m4a;*.m4v"},
        {19, false, "*.mp3"},
        {32, false, "*.png;*.jpg;*.gif;*.bmp;*.jpeg"},
        {7, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(MyHelper::getSupportFile(c.kind, c.video), c.filter);
    }
}

} // namespace
