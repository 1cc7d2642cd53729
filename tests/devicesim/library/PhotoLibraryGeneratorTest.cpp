/*
 * Runs the generator into temporary folders and checks the manifest it returns against what it
 * wrote. Databases are read back directly through SQLite: dumpDatabase compares whole contents,
 * scalar fetches single counts. Most tests start from options(), which turns ffmpeg off, and then
 * change the fields they are about; the demo test goes through writeDemoLibrary instead. The tests
 * that need large pictures share the cache folder named by demoPictureCache().
 */
#include "PhotoLibraryGenerator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace photolibgen;

namespace {

// Every row of every table, as text: compares databases whatever their log salts.
QString dumpDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and that handle still has to
        // be closed. Closing null does nothing.
        sqlite3_close(db);
        return QStringLiteral("<cannot open>");
    }
    QStringList tables;
    sqlite3_stmt *s = nullptr;
    // Sorting by name keeps the dump independent of the order in which the tables were created.
    sqlite3_prepare_v2(db, "select name from sqlite_master where type='table' order by name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const QString &table : tables) {
        out += table + u'\n';
        // Without an explicit order SQLite promises no row order, and two equal databases could
        // then give different dumps.
        sqlite3_prepare_v2(db, QStringLiteral("select * from %1 order by rowid").arg(table).toUtf8().constData(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                // Asking for a blob turns numbers into their text first, so 90 is dumped as 3930.
                // The length must be read after this call, because the conversion can change it.
                // NULL and an empty value both come out as nothing before the separator.
                const auto *blob = static_cast<const char *>(sqlite3_column_blob(s, i));
                out += QString::fromLatin1(QByteArray(blob, sqlite3_column_bytes(s, i)).toHex()) + u'|';
            }
            out += u'\n';
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Gives the first column of the first row, or -1 when opening, preparing or stepping fails or
// there is no row. A count of 0 can therefore be told apart from a query that did not run.
qint64 scalar(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    // Both calls accept null, so the same two lines serve success and every kind of failure above.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return value;
}

// Base settings for a test. Leaving ffmpeg off makes the result independent of whether the host
// has it installed.
PhotoLibraryOptions options(const QString &media, const QString &version, quint32 seed, int assets)
{
    PhotoLibraryOptions o;
    o.mediaDir = media;
    o.iosVersion = version;
    o.seed = seed;
    o.assets = assets;
    o.useFfmpeg = false;
    return o;
}

TEST(PhotoLibraryGenerator, SameSeedSameLibrary)
{
    // Runs a and b share seed 42 and must match; c differs only in its seed, 43, and must not.
    // Without c, a generator that ignored the seed would pass.
    QTemporaryDir dir;
    const auto a = PhotoLibraryGenerator::generate(options(dir.filePath("a"), "8.4", 42, 150));
    const auto b = PhotoLibraryGenerator::generate(options(dir.filePath("b"), "8.4", 42, 150));
    const auto c = PhotoLibraryGenerator::generate(options(dir.filePath("c"), "8.4", 43, 150));
    ASSERT_TRUE(a && b && c);
    // The two runs write to different folders, so equal manifests also mean that no absolute media
    // path gets into them.
    EXPECT_EQ(QJsonDocument(a->toJson()).toJson(), QJsonDocument(b->toJson()).toJson());
    EXPECT_EQ(dumpDatabase(dir.filePath("a/PhotoData/Photos.sqlite")), dumpDatabase(dir.filePath("b/PhotoData/Photos.sqlite")));
    EXPECT_NE(dumpDatabase(dir.filePath("a/PhotoData/Photos.sqlite")), dumpDatabase(dir.filePath("c/PhotoData/Photos.sqlite")));
    for (const QString &file : a->files) {
        SCOPED_TRACE(file.toStdString());
        if (file.startsWith(QLatin1String("PhotoData/Photos.sqlite")))
            continue;   // log salts differ from run to run
        QFile fa(dir.filePath("a/" + file)), fb(dir.filePath("b/" + file));
        ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        EXPECT_EQ(fa.readAll(), fb.readAll());
    }
}

TEST(PhotoLibraryGenerator, SchemaFollowsTheSystemVersion)
{
    // Each case lists a version, its join table, and whether it has the subtype column, the
    // sidecar table and UUIDs stored as text.
    const struct { const char *version; const char *joinTable; bool subtype; bool sidecar; bool textUuid; } cases[] = {
        {"4.3", "Z_6ASSETS", false, false, false}, {"6.1", "Z_8ASSETS", false, false, false},
        {"7.1", "Z_11ASSETS", true, false, false},  {"8.1", "Z_16ASSETS", true, true, true},
        {"8.4", "Z_17ASSETS", true, true, true},   {"9.3", "Z_15ASSETS", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        QTemporaryDir dir;
        ASSERT_TRUE(PhotoLibraryGenerator::generate(options(dir.path(), c.version, 1, 90)));
        const QString db = dir.filePath("PhotoData/Photos.sqlite");
        const QByteArray join = QByteArray("select count(*) from sqlite_master where name='") + c.joinTable + "'";
        EXPECT_EQ(scalar(db, join.constData()), 1);
        // A bare underscore in LIKE matches any character, so it is escaped here. The count of one
        // shows that no join table of another schema was created next to the expected one.
        EXPECT_EQ(scalar(db, "select count(*) from sqlite_master where name like 'Z\\_%ASSETS' escape '\\'"), 1);
        EXPECT_EQ(scalar(db, "select count(*) from pragma_table_info('ZGENERICASSET') where name='ZKINDSUBTYPE'"), c.subtype);
        EXPECT_EQ(scalar(db, "select count(*) from sqlite_master where name='ZSIDECARFILE'"), c.sidecar);
        // typeof looks at the stored values, not at the declared column type, so it tells real
        // text UUIDs from blobs.
        EXPECT_EQ(scalar(db, "select count(*) from ZGENERICASSET where typeof(ZUUID)='text'") > 0, c.textUuid);
        EXPECT_EQ(scalar(db, "select count(*) from ZGENERICASSET"), 90);
    }
    // An unsupported version has to fail, with an error that names the version asked for.
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(PhotoLibraryGenerator::generate(options(dir.path(), "10.3", 1, 10), &error));
    EXPECT_TRUE(error.contains(QLatin1String("10.3")));
}

TEST(PhotoLibraryGenerator, DemoLibraryFillsEveryCategory)
{
    QTemporaryDir dir;
    QString error;
    const auto m = writeDemoLibrary(dir.path(), &error);
    ASSERT_TRUE(m) << error.toStdString();
    for (const QStringList *list : {&m->cameraRoll, &m->photoStream, &m->photoLibrary, &m->photoVideo, &m->timeLapse,
                                    &m->slowMotion, &m->panoramas, &m->livePhotos, &m->damaged})
        EXPECT_FALSE(list->isEmpty());
    EXPECT_FALSE(m->bursts.isEmpty());
    EXPECT_GE(m->shareAlbums.size(), 3);
    for (const ExpectedAlbum &album : m->myAlbums) {
        EXPECT_FALSE(album.title.contains(u'/')) << "the demo shows ordinary titles: " << album.title.toStdString();
        EXPECT_FALSE(album.title.contains(QLatin1String("..")));
    }
    for (const QString &path : m->cameraRoll)
        EXPECT_TRUE(QFile::exists(dir.filePath(path))) << path.toStdString();

    // Pictures like a phone's: thousands of pixels a side, megabytes each, each one different,
    // with small thumbnails of their own.
    QList<QImage> thumbnails;
    // At most six JPGs are examined. The assertion after the loop requires exactly six, so the
    // checks inside cannot pass by never running.
    int checked = 0;
    for (const QString &path : m->cameraRoll) {
        if (!path.endsWith(QLatin1String(".JPG")) || checked == 6)
            continue;
        ++checked;
        SCOPED_TRACE(path.toStdString());
        const QSize size = QImageReader(dir.filePath(path)).size();
        EXPECT_GE(std::max(size.width(), size.height()), 3000);
        EXPECT_GE(QFileInfo(dir.filePath(path)).size(), 1 << 20);
        const QString folder = QFileInfo(path).path();
        // The picture's file name becomes a folder: DCIM/100APPLE/IMG_0001.JPG has its thumbnail
        // at PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG.
        const QImage thumbnail(dir.filePath(QStringLiteral("PhotoData/Thumbnails/V2/%1/%2/5005.JPG").arg(folder, QFileInfo(path).fileName())));
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 320);
        // The tolerance allows for sides rounded to whole pixels when the picture was scaled down.
        EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), double(size.width()) / size.height(), 0.02);
        // All thumbnails are forced to 32 by 24, whatever their shape, so that portrait and
        // landscape pictures can be compared pixel by pixel.
        thumbnails << thumbnail.scaled(32, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    }
    ASSERT_EQ(checked, 6);
    for (int i = 1; i < thumbnails.size(); ++i) {
        qint64 difference = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb a = thumbnails[i].pixel(x, y), b = thumbnails[i - 1].pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        // The sum covers 32 * 24 * 3 = 2304 channel values. The division is whole-number, so the
        // mean must reach 13, a total of at least 29952. Only neighbours in the list are compared.
        EXPECT_GT(difference / (32 * 24 * 3), 12) << "picture " << i << " looks like the one before";
    }
    // What was drawn is kept for the next run.
    EXPECT_GE(QDir(demoPictureCache()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 2 * checked);
    // SQLite normally deletes this log when the last connection closes, so the generator has to
    // arrange for it to remain.
    EXPECT_TRUE(QFile::exists(dir.filePath("PhotoData/Photos.sqlite-wal")));
    // Movies: real ones from ffmpeg when it is installed, else placeholders the manifest admits.
    QFile movie(dir.filePath(m->photoVideo.first()));
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray head = movie.read(12);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        EXPECT_TRUE(m->videosArePlaceholders);
    } else {
        EXPECT_FALSE(m->videosArePlaceholders);
        // An MP4 or QuickTime file starts with a four-byte box size followed by the box type,
        // hence the offset of 4.
        EXPECT_EQ(head.mid(4, 4), QByteArrayLiteral("ftyp"));
    }
}

// Asked for phone renderings, an edited photo's rendering is as large as a phone keeps one: a
// picture of the photo's size, megabytes, not a small flat one.
TEST(PhotoLibraryGenerator, PhoneRenderingsAreAsLargeAsThePhotos)
{
    QTemporaryDir dir;
    PhotoLibraryOptions o = options(dir.path(), "9.3", 7, 12);
    o.junk = true;
    o.phonePictures = true;
    o.phoneRenderings = true;
    o.pictureCache = demoPictureCache();
    QString error;
    const auto m = PhotoLibraryGenerator::generate(o, &error);
    ASSERT_TRUE(m) << error.toStdString();
    // Guards the loop below, which would pass without checking anything if no photo had been
    // edited.
    ASSERT_FALSE(m->editedPhotos.isEmpty());
    for (const QString &photo : m->editedPhotos) {
        SCOPED_TRACE(photo.toStdString());
        // The rendering's folder is the photo's path without its extension:
        // DCIM/100APPLE/IMG_0001.JPG leads to
        // PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/FullSizeRender.jpg.
        const QString rendering = dir.filePath(
            QStringLiteral("PhotoData/Mutations/%1/Adjustments/FullSizeRender.jpg").arg(photo.left(photo.lastIndexOf(u'.'))));
        EXPECT_GE(QFileInfo(rendering).size(), 1 << 20);
        EXPECT_EQ(QImageReader(rendering).size(), QImageReader(dir.filePath(photo)).size());
    }
}

TEST(PhotoLibraryGenerator, FixtureLibrariesCarryAHostileAlbumTitle)
{
    QTemporaryDir dir;
    // Used unchanged as a folder name, this title would lead out of the target folder, so
    // libraries made with these options exercise that case. The demo library must not contain such
    // a title.
    const auto m = PhotoLibraryGenerator::generate(options(dir.path(), "9.3", 5, 60));
    ASSERT_TRUE(m);
    EXPECT_TRUE(std::any_of(m->myAlbums.cbegin(), m->myAlbums.cend(),
                            [](const ExpectedAlbum &a) { return a.title == QLatin1String("../../Escape/x"); }));
}

TEST(PhotoLibraryGenerator, WithoutFfmpegVideosArePlaceholders)
{
    QTemporaryDir dir;
    const auto m = PhotoLibraryGenerator::generate(options(dir.path(), "9.1", 3, 80));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->videosArePlaceholders);
    EXPECT_FALSE(m->notes.isEmpty());
}

TEST(PhotoLibraryGenerator, FiftyThousandAssetsAsRowsOnly)
{
    QTemporaryDir dir;
    PhotoLibraryOptions o = options(dir.path(), "9.3", 9, 50000);
    // Only the database is written. The manifest must then list exactly its three files, in this
    // order, and no DCIM folder may appear.
    o.writeFiles = false;
    const auto m = PhotoLibraryGenerator::generate(o);
    ASSERT_TRUE(m);
    EXPECT_EQ(scalar(dir.filePath("PhotoData/Photos.sqlite"), "select count(*) from ZGENERICASSET"), 50000);
    EXPECT_EQ(m->files, (QStringList{"PhotoData/Photos.sqlite", "PhotoData/Photos.sqlite-wal", "PhotoData/Photos.sqlite-shm"}));
    EXPECT_GT(m->cameraRoll.size(), 35000);
    EXPECT_GT(m->bursts.size(), 500);
    EXPECT_FALSE(QDir(dir.filePath("DCIM")).exists());
}

} // namespace
