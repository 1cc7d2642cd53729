/*
 * Writes an invented photo library into a folder (pictures, movies, thumbnails, junk and an SQLite
 * database) and returns a manifest of what a reader of that library should list. Builder::run()
 * plans assets, albums and junk in memory, writes the files, then the database, and finally
 * derives the expected lists from the same plan. The files come before the database because
 * writing them replaces planned sizes with real ones. One seeded generator serves planning and
 * writing, so an added or moved draw changes what a seed produces. The schema branch taken from
 * the system version decides which categories, columns and listing rules apply.
 */
#include "PhotoLibraryGenerator.h"
#include "PhonePicture.h"

#include <SqliteDatabase.h>
#include <SqliteStatement.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVersionNumber>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <tuple>

Q_LOGGING_CATEGORY(lcPhotoLibGen, "corvo.devicesim.library")

namespace photolibgen {
namespace {

// The database layouts this generator can write, chosen by branchOf(). None means there is no
// layout for the version, and run() then stops before it touches the disk.
enum class Branch { None, B4, B5, B6, B7, B8, B83, B92 };

// Reads the first three characters as a number with one decimal: "9.2.1" gives 9.2. Anything
// shorter, such as "9", gives 5.0, which places a bare "9" on the B8 branch.
double floatVersion(const QString &v)
{
    if (v.size() < 3)
        return 5.0;
    return std::round(v.left(3).toDouble() * 10.0) * 0.1;
}

// Works on the leading characters, so "10.1" starts with neither of the accepted digits and yields
// None. The caller has to pass the plain version text, without a prefix.
Branch branchOf(const QString &v)
{
    if (v.startsWith(u'4')) return Branch::B4;
    if (v.startsWith(u'5')) return Branch::B5;
    if (v.startsWith(u'6')) return Branch::B6;
    if (v.startsWith(u'7')) return Branch::B7;
    if (v.startsWith(u'8') || v.startsWith(u'9')) {
        // 8.3 and 8.4 are picked out before the numeric test, which would put them with B8. Of the
        // rest, 8.1, 9.0 and 9.1 give B8, while 9.2 and 9.3 give B92. The limit 9.18 lies between
        // 9.1 and 9.2, so a rounding error in the double cannot decide the case.
        if (v.startsWith(QLatin1String("8.3")) || v.startsWith(QLatin1String("8.4")))
            return Branch::B83;
        return floatVersion(v) >= 9.18 ? Branch::B92 : Branch::B8;
    }
    return Branch::None;
}

QString branchName(Branch b)
{
    switch (b) {
    case Branch::B4: return QStringLiteral("4");
    case Branch::B5: return QStringLiteral("5");
    case Branch::B6: return QStringLiteral("6");
    case Branch::B7: return QStringLiteral("7");
    case Branch::B8: return QStringLiteral("8");
    case Branch::B83: return QStringLiteral("8.3");
    case Branch::B92: return QStringLiteral("9.2");
    case Branch::None: break;
    }
    return {};
}

// Names of the table that links albums to assets and of its two columns. They differ between
// branches by their numbers, and SQL identifiers cannot be bound as parameters, so writeDatabase()
// inserts them into the statement text.
struct JoinTable
{
    const char *table, *albums, *assets;
};

JoinTable joinOf(Branch b)
{
    switch (b) {
    case Branch::B4: return {"Z_6ASSETS", "Z_5ALBUMS", "Z_5ASSETS"};
    case Branch::B5: return {"Z_6ASSETS", "Z_6ALBUMS", "Z_11ASSETS"};
    case Branch::B6: return {"Z_8ASSETS", "Z_8ALBUMS", "Z_14ASSETS"};
    case Branch::B7: return {"Z_11ASSETS", "Z_11ALBUMS", "Z_17ASSETS"};
    case Branch::B8: return {"Z_16ASSETS", "Z_16ALBUMS", "Z_23ASSETS"};
    case Branch::B83: return {"Z_17ASSETS", "Z_17ALBUMS", "Z_24ASSETS"};   // 8.3 and 8.4
    case Branch::B92: return {"Z_15ASSETS", "Z_15ALBUMS", "Z_22ASSETS"};
    case Branch::None: break;
    }
    return {"", "", ""};
}

bool eightOrNine(Branch b) { return b == Branch::B8 || b == Branch::B83 || b == Branch::B92; }
// Tells whether the schema has the columns for subtype, burst and trash state. eightOrNine()
// implies it, which the parameter numbering in writeDatabase() relies on.
bool hasSubtype(Branch b) { return b == Branch::B7 || eightOrNine(b); }

// A planning label that is not stored in the database. It reaches a reader through what
// planAssets() derives from it: kind, subtype, saved type, pick, trash state and folder.
enum class Category { Photo, Panorama, Video, TimeLapse, SlowMotion, Burst, Live, Trashed, Stream, Shared, Synced };

// One planned photo or movie. Its pk is its position in assets plus one, and planJunk() and
// writeJunkFiles() index with pk - 1, so the list must not be reordered or thinned out after
// planning.
struct Asset
{
    int pk = 0;
    Category category = Category::Photo;
    // 0 for a picture, 1 for a movie. writeFiles() chooses the content by it, and the listing
    // rules use it to tell movies from photos.
    int kind = 0;
    int subtype = 0;
    int savedType = 0;
    int trashed = 0;
    // 2 on the first shot of a burst, 20 on its other shots and 0 elsewhere.
    int pick = 0;
    QString burstId;
    QString dir, name, sidecar;
    // Seconds since the start of 2001, as is modified.
    double created = 0;
    double modified = 0;
    int width = 0, height = 0;
    // A made-up number until writeFiles() puts in the real length; with file writing switched off
    // the made-up number goes into the database. -1 is kept as it is and marks a size the database
    // does not know.
    qint64 size = 0;
    QByteArray uuid;   // 16 bytes
    int sharedAlbum = 0;
    quint32 scene = 0;   // phone pictures: the scene its picture shows
    QString path() const { return dir + u'/' + name; }
};

// One album row together with its members. The member list must not hold a key twice, because
// album and asset together form the primary key of the join table.
struct Album
{
    int pk = 0;
    int kind = 0;
    QString title;        // null: NULL in the database
    int trashed = 0;
    // Set for an album that is written in the last transaction, the one that stays in the
    // write-ahead log.
    bool inWalTail = false;
    QByteArray uuid;
    std::vector<int> assets;   // asset pks
};

// Albums of the model (codes as the photo model uses them).
constexpr int kTypeCameraRoll = 1, kTypeStream = 2, kTypeLibrary = 3, kTypeShared = 4, kTypeSynced = 7, kTypeUser = 8,
              kTypeVirtual = 9, kTypePanoEntry = 10;

// Builds one library and is then spent: the plan, the caches and the manifest pile up in its
// members and run() does not clear them. It holds the options by reference, so they have to
// outlive it.
class Builder
{
public:
    Builder(const PhotoLibraryOptions &options)
        : o(options)
        , branch(branchOf(options.iosVersion))
        , rng(options.seed)
    {
        const QString v = options.iosVersion;
        // The ZMASTER column is on by default for 9.0, 9.1 and 9.2. An explicit option overrides
        // that, but on branches before 8 the column stays out whatever the option says.
        const bool defaultMaster = v.startsWith(QLatin1String("9.0")) || v.startsWith(QLatin1String("9.1"))
                                   || v.startsWith(QLatin1String("9.2"));
        cloudMaster = eightOrNine(branch) && options.cloudMaster.value_or(defaultMaster);
        // Compares number by number, so 7.1.2 is below the limit and 7.1.3 and 8.0 are not.
        // computeExpectations() uses it to decide whether a trashed album is still listed.
        albumQueryHasTrashTest = QVersionNumber::fromString(v) >= QVersionNumber(7, 1, 3);
    }

    std::optional<PhotoLibraryManifest> run(QString *error);

private:
    // Gives 0 to n - 1. For n = 0 it returns 0 and draws nothing from the generator.
    quint32 next(quint32 n) { return n ? rng() % n : 0; }
    // Sixteen random bytes with the version and variant bits of a random UUID put in: a byte 6 of
    // 0xAB becomes 0x4B, and a byte 8 of 0x12 becomes 0x92.
    QByteArray randomUuid()
    {
        QByteArray b(16, '\0');
        for (int i = 0; i < 16; ++i)
            b[i] = char(rng() & 0xff);
        b[6] = char((b[6] & 0x0f) | 0x40);
        b[8] = char((b[8] & 0x3f) | 0x80);
        return b;
    }
    static QString uuidText(const QByteArray &b) { return QUuid::fromRfc4122(b).toString(QUuid::WithoutBraces).toUpper(); }

    void planAssets();
    void planAlbums();
    void planJunk();
    bool writeFiles(QString *error);
    bool writeJunkFiles(QString *error);
    bool writeJunkRows(SqliteDatabase &db, QString *error);
    bool writeDatabase(QString *error);
    void computeExpectations();

    bool writeFile(const QString &relative, const QByteArray &bytes, QString *error);
    // Drawn once per size and colour: the junk's renderings repeat them at phone sizes.
    QByteArray jpeg(int width, int height, quint32 colour) const;
    QByteArray videoClip();
    // A smaller rendering of a JPEG picture (a quarter of each side), as JPEG.
    static QByteArray preview(const QByteArray &picture);
    // The preview of a phone picture, made once per size and scene (the pictures repeat, and
    // decoding and encoding them again took most of a demo library's time).
    QByteArray phonePreview(const Asset &a, quint32 scene, const QByteArray &picture);
    // Phone pictures come from a set of scenes, each with its own date stamp, so that every
    // library (any version, any seed) reuses the same cached drawings; the scene of an asset
    // follows from its number and is never the one of the asset before. The scenes a library
    // needs are drawn ahead, on every core.
    static constexpr quint32 kPhoneScenes = 48;
    static QDateTime sceneTakenAt(quint32 scene);
    std::optional<PhonePictureFiles> phonePictureOf(const Asset &a, quint32 scene) const;
    void drawPhonePictures(const std::vector<quint32> &scenes) const;

    // The photo model's expectations.
    std::vector<const Asset *> select(const std::function<bool(const Asset &)> &pred, bool newestFirst = true) const;
    QStringList photosOf(int key, int type, int sub) const;
    int countOf(int key, int type) const;

    const PhotoLibraryOptions &o;
    Branch branch;
    std::mt19937 rng;
    bool cloudMaster = false;
    bool albumQueryHasTrashTest = false;
    std::vector<Asset> assets;
    std::vector<Album> albums;
    // Points into albums, so no album may be added once planAlbums() has filled this map.
    std::map<int, const Album *> albumByPk;
    PhotoLibraryManifest m;
    // Mutable because jpeg() is const. It has no lock: jpeg() is called from the writing loops
    // alone, and the parallel drawing goes through phonePictureOf(), which does not touch it.
    mutable std::map<std::tuple<int, int, quint32>, QByteArray> jpegs;
    std::map<std::tuple<int, int, quint32>, QByteArray> previews;
    std::vector<int> editedPks;   // photo junk: edited photos (the first with a lesser rendering only)
    QByteArray clip;
    bool clipMade = false;
};

// Fixes how many assets of which category there are, shuffles them, puts the bursts in between as
// whole groups, and then walks the result once to give out keys, times, names and sizes. With 300
// assets on version 9 that makes 18 burst shots, 102 assets of the other special categories and
// 180 plain photos.
void Builder::planAssets()
{
    const int n = std::max(0, o.assets);
    const int floor1 = n >= 60 ? 1 : 0;
    // Integer division rounds down, so in a small library a category can drop out: 2 percent of 40
    // assets is 0.
    const auto share = [&](int percent) { return std::max(floor1, n * percent / 100); };
    const bool sub = hasSubtype(branch);
    const bool eight = eightOrNine(branch);

    std::vector<Category> plan;
    const auto add = [&](Category c, int count) { plan.insert(plan.end(), size_t(std::max(0, count)), c); };
    // Burst shots are counted here but kept out of plan, because shuffling them one by one would
    // tear the groups apart.
    const int burstPhotos = sub ? share(6) : 0;
    add(Category::Panorama, sub ? share(4) : 0);
    add(Category::Video, share(6));
    add(Category::TimeLapse, sub ? share(2) : 0);
    add(Category::SlowMotion, sub ? share(2) : 0);
    add(Category::Live, eight ? share(4) : 0);
    add(Category::Trashed, eight ? share(2) : 0);
    add(Category::Stream, share(5));
    add(Category::Shared, share(3));
    add(Category::Synced, share(6));
    const int planned = int(plan.size()) + burstPhotos;
    add(Category::Photo, std::max(0, n - planned));
    if (int(plan.size()) + burstPhotos > n)   // tiny libraries: keep the count exact
        plan.resize(size_t(std::max(0, n - burstPhotos)));
    std::shuffle(plan.begin(), plan.end(), rng);

    // Burst groups of three or four consecutive shots, spread over the timeline.
    std::vector<std::vector<Category>> slots;
    for (Category c : plan)
        slots.push_back({c});
    // The last group takes what is left, so it may be smaller: 4 remaining shots can become a
    // group of 3 and one of 1. A group goes in front of a random slot or after the last one, and
    // so never inside another group.
    for (int left = std::min(burstPhotos, n); left > 0;) {
        const int size = std::min(left, 3 + int(next(2)));
        slots.insert(slots.begin() + next(quint32(slots.size() + 1)), std::vector<Category>(size_t(size), Category::Burst));
        left -= size;
    }

    // Numbering runs separately for the camera, stream, shared and synced folders, since they name
    // their files independently.
    int dcimCounter = 0, streamCounter = 0, sharedCounter = 0, syncCounter = 0, burstGroup = 0;
    double time = 441763200.0;   // 2015-01-01 in seconds since 2001-01-01
    for (const auto &slot : slots) {
        QString burstId;
        if (slot.front() == Category::Burst)
            burstId = uuidText(randomUuid());
        for (size_t i = 0; i < slot.size(); ++i) {
            Asset a;
            a.pk = int(assets.size()) + 1;
            a.category = slot[i];
            // Shots of a burst are one second apart, other assets 600 to 899 seconds. Time
            // therefore grows with the key, and no two assets share a creation time.
            time += slot.front() == Category::Burst && i > 0 ? 1.0 : 600.0 + next(300);
            a.created = time + (next(4) == 0 ? 0.25 : 0.0);
            // Dropping the quarter second keeps this a whole number. A fractional modification
            // time is what computeExpectations() takes as the sign of a damaged synced photo.
            a.modified = std::floor(a.created) + 60.0;
            a.uuid = randomUuid();
            const bool landscape = next(3) != 0;
            const int longSide = o.phonePictures ? 4032 : 64;
            const int shortSide = o.phonePictures ? 3024 : 48;
            a.width = landscape ? longSide : shortSide;
            a.height = landscape ? shortSide : longSide;
            QString ext = QStringLiteral("JPG");
            switch (a.category) {
            // Panoramas are four times as wide as high, whatever orientation was drawn above.
            case Category::Panorama:
                a.subtype = 1;
                a.width = o.phonePictures ? 6048 : 128;
                a.height = o.phonePictures ? 1512 : 32;
                break;
            case Category::Video: a.kind = 1; ext = QStringLiteral("MOV"); break;
            case Category::TimeLapse: a.kind = 1; a.subtype = 102; ext = QStringLiteral("MOV"); break;
            case Category::SlowMotion: a.kind = 1; a.subtype = 101; ext = QStringLiteral("MOV"); break;
            // The pick value has two readers: photosOf() hides the shots marked 20 from the camera
            // roll, and computeExpectations() finds burst rows by 2 and 20.
            case Category::Burst:
                a.burstId = burstId;
                a.pick = i == 0 ? 2 : 20;
                break;
            case Category::Trashed: a.trashed = 1; break;
            case Category::Synced:
                a.savedType = 256;
                // One in eight was rewritten with a fractional modification time: a new sync replaces it.
                a.modified = std::floor(a.created) + (next(8) == 0 ? 90.5 : 60.0);
                break;
            case Category::Stream: a.savedType = 3; break;
            case Category::Shared: a.savedType = 5; a.sharedAlbum = int(next(2)); break;
            default: break;
            }
            switch (a.category) {
            case Category::Stream:
                ++streamCounter;
                // A folder holds a thousand files: number 1000 is IMG_1000 in folder 100, and
                // number 1001 is IMG_0001 in folder 101.
                a.dir = QStringLiteral("PhotoData/PhotoStreamsData/1/%1APPLE").arg(100 + (streamCounter - 1) / 1000);
                a.name = QStringLiteral("IMG_%1.JPG").arg((streamCounter - 1) % 1000 + 1, 4, 10, QLatin1Char('0'));
                break;
            case Category::Shared:
                // Both shared albums draw from one counter, so a file name does not occur in both.
                ++sharedCounter;
                a.dir = QStringLiteral("PhotoData/PhotoCloudSharingData/%1/100CLOUD").arg(a.sharedAlbum + 1);
                a.name = QStringLiteral("IMG_%1.JPG").arg(sharedCounter, 4, 10, QLatin1Char('0'));
                break;
            case Category::Synced:
                ++syncCounter;
                a.dir = QStringLiteral("PhotoData/Sync/%1SYNCD").arg(100 + (syncCounter - 1) / 1000);
                a.name = QStringLiteral("IMG_%1.JPG").arg((syncCounter - 1) % 1000 + 1, 4, 10, QLatin1Char('0'));
                break;
            default:
                // Photos and movies share this counter, so a name without its extension is unique
                // within its folder. The .THM files and the edit folders are named by that stem
                // and would collide otherwise.
                ++dcimCounter;
                a.dir = QStringLiteral("DCIM/%1APPLE").arg(100 + (dcimCounter - 1) / 1000);
                a.name = QStringLiteral("IMG_%1.%2").arg((dcimCounter - 1) % 1000 + 1, 4, 10, QLatin1Char('0')).arg(ext);
                if (a.category == Category::Live)
                    a.sidecar = QStringLiteral("IMG_%1.MOV").arg((dcimCounter - 1) % 1000 + 1, 4, 10, QLatin1Char('0'));
                break;
            }
            // Drawn for movies and photos alike, which keeps the number of draws per asset
            // independent of whether files are written later.
            a.size = 500000 + qint64(next(4000000));
            assets.push_back(a);
        }
        if (slot.front() == Category::Burst)
            ++burstGroup;
    }
    // The first trashed photo was a live photo: its movie stays beside it on the device.
    for (auto &a : assets) {
        if (a.category == Category::Trashed) {
            a.sidecar = QFileInfo(a.name).completeBaseName() + QStringLiteral(".MOV");
            break;
        }
    }
    // One photo whose size the database does not know.
    for (auto &a : assets) {
        // The mark is set before planJunk() runs, which leaves this photo out of the edited ones.
        if (a.category == Category::Photo) {
            a.size = -1;
            m.negativeSizePath = a.path();
            break;
        }
    }
}

// Creates the album rows with their members. The calls below fix the keys, from 1 upwards, and
// with them the order of the expected album list.
void Builder::planAlbums()
{
    // The returned reference points into the vector and holds only until the next call, which may
    // move the albums. That is why holidays is filled completely before another album is made.
    const auto album = [&](int kind, const QString &title, int trashed = 0) -> Album & {
        Album al;
        al.pk = int(albums.size()) + 1;
        al.kind = kind;
        al.title = title;
        al.trashed = trashed;
        al.uuid = randomUuid();
        albums.push_back(al);
        return albums.back();
    };
    const auto ofCategory = [&](std::initializer_list<Category> cats) {
        std::vector<int> pks;
        for (const auto &a : assets)
            if (std::find(cats.begin(), cats.end(), a.category) != cats.end())
                pks.push_back(a.pk);
        return pks;
    };
    // Takes a key with the given chance in percent until atMost is reached. The random number is
    // drawn before the limit is tested, so the number of draws depends on the length of from and
    // not on the limit.
    const auto sample = [&](const std::vector<int> &from, int percent, int atMost) {
        std::vector<int> pks;
        for (int pk : from)
            if (int(next(100)) < percent && int(pks.size()) < atMost)
                pks.push_back(pk);
        return pks;
    };
    const std::vector<int> cameraRoll = ofCategory({Category::Photo, Category::Panorama, Category::Video, Category::TimeLapse,
                                                    Category::SlowMotion, Category::Burst, Category::Live, Category::Trashed});
    // Unlike the camera roll, this pool has no burst shots and no trashed photos, so the user
    // albums sampled from it hold neither.
    const std::vector<int> kept = ofCategory({Category::Photo, Category::Panorama, Category::Video, Category::TimeLapse,
                                              Category::SlowMotion, Category::Live});
    const std::vector<int> synced = ofCategory({Category::Synced});

    album(1000, QStringLiteral("Camera Roll")).assets = cameraRoll;
    album(1500, QStringLiteral("My Photo Stream")).assets = ofCategory({Category::Stream});
    std::vector<int> share1, share2;
    for (const auto &a : assets)
        if (a.category == Category::Shared)
            (a.sharedAlbum == 0 ? share1 : share2).push_back(a.pk);
    album(1505, QStringLiteral("Family Share")).assets = share1;
    album(1505, QStringLiteral("Trip \u2708 Share")).assets = share2;
    // This album has a NULL title and holds all the synced photos; the two named ones that follow
    // are random samples of it and may overlap.
    album(1552, QString()).assets = synced;
    album(1550, QStringLiteral("Synced A")).assets = sample(synced, 50, 1 << 30);
    album(1550, QStringLiteral("Synced B")).assets = sample(synced, 30, 1 << 30);
    Album &holidays = album(2, QStringLiteral("Holidays"));
    holidays.assets = sample(kept, 10, 1 << 30);
    // A photo deleted on the device stays in its album's join table until the trash is emptied.
    for (int pk : ofCategory({Category::Trashed}))
        holidays.assets.push_back(pk);
    // Titles are the user's text: they must never reach a host path unchecked.
    album(2, o.hostileNames ? QStringLiteral("../../Escape/x") : QStringLiteral("Weekend")).assets = sample(kept, 3, 20);
    album(2, QString()).assets = sample(kept, 2, 10);   // NULL title
    album(2, QStringLiteral("Empty"));
    // Without a trash-state column a deleted album would look like an ordinary one, so earlier
    // branches do not get it.
    if (hasSubtype(branch))
        album(2, QStringLiteral("Deleted Album"), 1).assets = sample(kept, 2, 10);
    Album &late = album(2, QStringLiteral("Late Album"));
    late.assets = sample(kept, 4, 30);
    // Without companions the flag stays off, and the album goes in with the others in the first
    // transaction.
    late.inWalTail = o.walCompanions;
    // Done last, when the vector no longer grows and the addresses stay valid.
    for (const auto &al : albums)
        albumByPk[al.pk] = &al;
}

QByteArray Builder::jpeg(int width, int height, quint32 colour) const
{
    QByteArray &made = jpegs[std::tuple(width, height, colour)];
    if (!made.isEmpty())
        return made;
    QImage image(width, height, QImage::Format_RGB32);
    const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The colour brightens towards the lower right, most in red and least in blue. In a 64
            // x 48 picture the last pixel gets 94 + 62 = 156, so red rises by 156, green by 78 and
            // blue by 52, capped at 255.
            const int lift = (x * 96) / std::max(1, width) + (y * 64) / std::max(1, height);
            line[x] = qRgb(std::min(255, r + lift), std::min(255, g + lift / 2), std::min(255, b + lift / 3));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    made = bytes;
    return bytes;
}

// A 64 x 48 picture becomes 16 x 12 and a 6048 x 1512 panorama 1512 x 378; no side is asked for
// below 8 pixels. A picture that cannot be decoded gives a small grey one, so the caller still has
// something to write.
QByteArray Builder::preview(const QByteArray &picture)
{
    QBuffer in;
    in.setData(picture);
    QImageReader reader(&in, "JPEG");
    const QSize size = reader.size();
    // The decoder scales while it reads: the full picture is never made.
    if (size.isValid())
        reader.setScaledSize(QSize(std::max(8, size.width() / 4), std::max(8, size.height() / 4)));
    QImage image = reader.read();
    if (image.isNull()) {
        image = QImage(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 70);
    return bytes;
}

QByteArray Builder::phonePreview(const Asset &a, quint32 scene, const QByteArray &picture)
{
    // The key does not cover the bytes of picture, so the caller has to pass the picture that
    // belongs to this size and scene; otherwise a wrong preview would be handed out from then on.
    QByteArray &made = previews[std::tuple(a.width, a.height, scene)];
    if (made.isEmpty())
        made = preview(picture);
    return made;
}

// Makes a one-second test movie with ffmpeg, or a line of text in its place, and returns the same
// bytes for all movies and sidecars of the library. A missing or failing ffmpeg is not an error;
// it is recorded in the manifest.
QByteArray Builder::videoClip()
{
    if (clipMade)
        return clip;
    // Set before the attempt, so the program is started at most once and the placeholder note is
    // added at most once.
    clipMade = true;
    const QString ffmpeg = o.useFfmpeg ? QStandardPaths::findExecutable(QStringLiteral("ffmpeg")) : QString();
    QTemporaryDir dir;
    if (!ffmpeg.isEmpty() && dir.isValid()) {
        const QString out = dir.filePath(QStringLiteral("clip.mov"));
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=duration=1:size=160x120:rate=10"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"), QStringLiteral("-f"), QStringLiteral("mov"), QStringLiteral("-y"), out});
        // False also when the program could not start or ran longer than 30 seconds. The process
        // is then ended and waited for, so that it is not still running when p is destroyed.
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            QFile f(out);
            // The movie is read into memory because the temporary folder is deleted at the end of
            // this function.
            if (f.open(QIODevice::ReadOnly))
                clip = f.readAll();
        } else {
            p.kill();
            p.waitForFinished(2000);
        }
    }
    if (clip.isEmpty()) {
        clip = QByteArrayLiteral("CORVO PLACEHOLDER MOVIE: ffmpeg was not available\n");
        m.videosArePlaceholders = true;
        m.notes << QStringLiteral("videos are placeholder files, not playable movies (ffmpeg not used)");
    }
    return clip;
}

// Writes one file below the media folder, creating its folders, and enters it in the manifest
// after the write has succeeded. An existing file is overwritten, but the path is then listed once
// more, so a caller that replaces a file first removes the old entry.
bool Builder::writeFile(const QString &relative, const QByteArray &bytes, QString *error)
{
    const QString path = QDir(o.mediaDir).filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    // Plain writes: thousands of small files, no need to sync each to disk.
    QFile f(path);
    // Data may still sit in the buffer after write(), so flush() is what shows a full disk. A
    // partly written file is removed again.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        QFile::remove(path);
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    m.files << relative;
    return true;
}

QDateTime Builder::sceneTakenAt(quint32 scene)
{
    // Scenes are 3 days, 7 hours and 13 minutes apart: scene 0 shows 2015-06-01 08:00 and scene 1
    // shows 2015-06-04 15:13. The date depends on the scene and not on the asset's creation time,
    // because it is part of the cache key.
    return QDateTime(QDate(2015, 6, 1), QTime(8, 0)).addSecs(qint64(scene) * (3 * 86400 + 7 * 3600 + 13 * 60));
}

std::optional<PhonePictureFiles> Builder::phonePictureOf(const Asset &a, quint32 scene) const
{
    // Seed and date follow from the scene alone, so assets with equal size and scene get identical
    // files.
    return phonePictureFiles(a.width, a.height, scene + 1, sceneTakenAt(scene), o.pictureCache);
}

// Fills the picture cache in parallel and throws the returned pictures away, so it is of use only
// with a cache folder. A failed drawing is passed over here; writeFiles() asks for the same
// picture again and reports the failure.
void Builder::drawPhonePictures(const std::vector<quint32> &scenes) const
{
    // One drawing per size and scene, made before writing; writing then reads them back.
    std::map<std::tuple<int, int, quint32>, size_t> needed;
    // emplace() keeps the first asset found for a size and scene, so two workers are never given
    // the same drawing. Movies are skipped because they have no phone picture.
    for (size_t i = 0; i < assets.size(); ++i)
        if (assets[i].kind == 0)
            needed.emplace(std::tuple(assets[i].width, assets[i].height, scenes[i]), i);
    std::vector<size_t> firsts;
    for (const auto &entry : needed)
        firsts.push_back(entry.second);
    // The progress callback runs on worker threads. The lock lets in one call at a time and makes
    // the counter rise in step with the reports.
    std::mutex reporting;
    int drawn = 0;
    const int total = int(firsts.size());
    // Returns when the last drawing is done, so the references captured by the lambda stay valid
    // and writing starts with the cache filled.
    QtConcurrent::blockingMap(firsts, [&](size_t i) {
        (void)phonePictureOf(assets[i], scenes[i]);
        if (o.progress) {
            const std::lock_guard lock(reporting);
            o.progress(QStringLiteral("drawing pictures"), ++drawn, total);
        }
    });
}

// Writes for each asset the media file, a thumbnail and, for camera assets, a smaller rendering,
// and completes the asset with its real size and scene. On failure it stops and leaves the files
// written so far.
bool Builder::writeFiles(QString *error)
{
    if (!o.writeFiles)
        return true;
    // One number per asset, drawn in asset order: the picture of a photo, the thumbnail of a movie.
    std::vector<quint32> seeds(assets.size());
    for (quint32 &seed : seeds)
        seed = rng();
    std::vector<quint32> scenes(assets.size());
    for (size_t i = 0; i < assets.size(); ++i) {
        scenes[i] = seeds[i] % kPhoneScenes;
        // Two neighbours never show the same scene: seeds 100 and 148 both give 148 % 48 = 4, so
        // the second is moved on to 5. The comparison uses the neighbour's final scene, and scene
        // 47 moves on to 0.
        if (i > 0 && scenes[i] == scenes[i - 1])
            scenes[i] = (scenes[i] + 1) % kPhoneScenes;
    }
    if (o.phonePictures && !o.pictureCache.isEmpty())
        drawPhonePictures(scenes);
    for (size_t i = 0; i < assets.size(); ++i) {
        if (o.progress)
            o.progress(QStringLiteral("writing files"), int(i), int(assets.size()));
        Asset &a = assets[i];
        // Kept for writeJunkFiles(), which shows an edited photo as the scene after this one.
        a.scene = scenes[i];
        QByteArray bytes, thumb;
        // The movies share one clip, so the thumbnail coloured from the seed is what tells them
        // apart.
        if (a.kind == 1) {
            bytes = videoClip();
            thumb = jpeg(32, 24, seeds[i]);
        } else if (o.phonePictures) {
            std::optional<PhonePictureFiles> picture = phonePictureOf(a, scenes[i]);
            if (!picture) {
                if (error)
                    *error = QStringLiteral("cannot draw the picture of %1").arg(a.path());
                return false;
            }
            bytes = std::move(picture->original);
            thumb = std::move(picture->thumbnail);
        } else {
            bytes = jpeg(a.width, a.height, seeds[i]);
            thumb = bytes;
        }
        if (!writeFile(a.path(), bytes, error))
            return false;
        // The length of the photo with the unknown size goes into the manifest, while its -1 stays
        // for the database.
        if (a.size >= 0)
            a.size = bytes.size();
        else
            m.negativeSizeLength = bytes.size();
        // The asset's own path, file name included, becomes a folder here, and the thumbnail lies
        // in it under a fixed name.
        if (!writeFile(QStringLiteral("PhotoData/Thumbnails/V2/%1/%2/5005.JPG").arg(a.dir, a.name), thumb, error))
            return false;
        // Stream, shared and synced photos get no such rendering. A movie's has the stem with
        // .THM, a photo's keeps the full file name.
        if (a.dir.startsWith(QLatin1String("DCIM/"))) {
            const QString stem = a.name.left(a.name.lastIndexOf(u'.'));
            const QString side = a.kind == 1 ? QStringLiteral("PhotoData/Metadata/%1/%2.THM").arg(a.dir, stem)
                                             : QStringLiteral("PhotoData/Metadata/%1/%2").arg(a.dir, a.name);
            // What a device keeps there for a photo is a smaller rendering, not the original.
            const QByteArray rendering = a.kind == 1   ? thumb
                                         : o.phonePictures ? phonePreview(a, scenes[i], bytes)
                                                           : preview(bytes);
            if (!writeFile(side, rendering, error))
                return false;
        }
        // Covers the live photos and the first trashed photo; other assets have no sidecar.
        if (!a.sidecar.isEmpty() && !writeFile(a.dir + u'/' + a.sidecar, videoClip(), error))
            return false;
    }
    if (o.progress)
        o.progress(QStringLiteral("writing files"), int(assets.size()), int(assets.size()));
    return true;
}

// Creates the database from nothing: schema, then assets, junk rows and albums in one transaction,
// then the metadata row. With companions wanted, the late album and the metadata go into a second
// transaction that is left in the log. It needs the sizes set by writeFiles() and the keys chosen
// by planJunk().
bool Builder::writeDatabase(QString *error)
{
    const QString folder = QDir(o.mediaDir).filePath(QStringLiteral("PhotoData"));
    const QString path = QDir(folder).filePath(QStringLiteral("Photos.sqlite"));
    QDir().mkpath(folder);
    // The companions go too: an old database would make CREATE TABLE fail, and an old log or
    // journal beside a new file does not belong to it.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));

    SqliteDatabase db;
    const auto failed = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, db.lastError());
        return false;
    };
    if (!db.open(path, SqliteDatabase::Mode::ReadWriteCreate))
        return failed(QStringLiteral("cannot create %1").arg(path));

    const bool sub = hasSubtype(branch);
    const bool eight = eightOrNine(branch);
    // The versions 8 and 9 keep UUIDs as text, the earlier ones as 16 raw bytes. uuidValue below
    // has to make the same choice.
    const QString uuidType = eight ? QStringLiteral("VARCHAR") : QStringLiteral("BLOB");
    const JoinTable join = joinOf(branch);
    QStringList schema;
    // The order matters: SQLite takes a new page size only before the database has content and not
    // in WAL mode. Automatic checkpoints are turned off so that nothing is moved out of the log
    // unasked.
    schema << QStringLiteral("PRAGMA page_size=4096")
           << (o.walCompanions ? QStringLiteral("PRAGMA journal_mode=WAL") : QStringLiteral("PRAGMA journal_mode=DELETE"))
           << QStringLiteral("PRAGMA wal_autocheckpoint=0")
           << QStringLiteral("CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER)")
           << QStringLiteral("CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB)")
           << QStringLiteral("CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER, "
                             "ZCACHEDPHOTOSCOUNT INTEGER, ZCACHEDVIDEOSCOUNT INTEGER, ZTITLE VARCHAR, ZUUID %1%2)")
                  .arg(uuidType, sub ? QStringLiteral(", ZTRASHEDSTATE INTEGER") : QString())
           << QStringLiteral("CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZKIND INTEGER, "
                             "ZDATECREATED TIMESTAMP, ZMODIFICATIONDATE TIMESTAMP, ZFILENAME VARCHAR, ZDIRECTORY VARCHAR, "
                             "ZUUID %1, ZSAVEDASSETTYPE INTEGER, ZHEIGHT INTEGER, ZWIDTH INTEGER, "
                             "ZADDITIONALATTRIBUTES INTEGER, ZTHUMBNAILINDEX INTEGER%2%3)")
                  .arg(uuidType,
                       sub ? QStringLiteral(", ZKINDSUBTYPE INTEGER, ZAVALANCHEUUID VARCHAR, ZAVALANCHEPICKTYPE INTEGER, "
                                            "ZTRASHEDSTATE INTEGER, ZTRASHEDDATE TIMESTAMP")
                           : QString(),
                       cloudMaster ? QStringLiteral(", ZMASTER INTEGER") : QString())
           << QStringLiteral("CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
                             "ZASSET INTEGER, ZORIGINALFILESIZE INTEGER, ZORIGINALHEIGHT INTEGER, ZORIGINALWIDTH INTEGER, "
                             "ZORIGINALFILENAME VARCHAR)")
           << QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 INTEGER, PRIMARY KEY (%2, %3))")
                  .arg(QLatin1String(join.table), QLatin1String(join.albums), QLatin1String(join.assets))
           << QStringLiteral("CREATE INDEX %1_%2_INDEX ON %1 (%2, %3)")
                  .arg(QLatin1String(join.table), QLatin1String(join.assets), QLatin1String(join.albums));
    if (sub)
        schema << QStringLiteral("CREATE INDEX ZGENERICASSET_ZAVALANCHEUUID_INDEX ON ZGENERICASSET (ZAVALANCHEUUID)");
    if (eight)
        schema << QStringLiteral("CREATE TABLE ZSIDECARFILE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
                                 "ZASSET INTEGER, ZFILENAME VARCHAR)");
    // What the photo-junk cleaner reads and writes: orientations, embedded thumbnails, edits.
    schema << QStringLiteral("ALTER TABLE ZGENERICASSET ADD COLUMN ZORIENTATION INTEGER")
           << QStringLiteral("ALTER TABLE ZGENERICASSET ADD COLUMN ZUNIFORMTYPEIDENTIFIER VARCHAR");
    for (const char *column : {"ZORIGINALORIENTATION INTEGER", "ZORIGINALPATH VARCHAR", "ZEMBEDDEDTHUMBNAILHEIGHT INTEGER",
                               "ZEMBEDDEDTHUMBNAILLENGTH INTEGER", "ZEMBEDDEDTHUMBNAILOFFSET INTEGER",
                               "ZEMBEDDEDTHUMBNAILWIDTH INTEGER"})
        schema << QStringLiteral("ALTER TABLE ZADDITIONALASSETATTRIBUTES ADD COLUMN %1").arg(QLatin1String(column));
    if (sub)
        schema << QStringLiteral("ALTER TABLE ZADDITIONALASSETATTRIBUTES ADD COLUMN ZEDITORBUNDLEID VARCHAR")
               << QStringLiteral("ALTER TABLE ZADDITIONALASSETATTRIBUTES ADD COLUMN ZEXIFTIMESTAMPSTRING VARCHAR");
    // On 8 and 9 an edit is a row linked in both directions with the asset's attributes; on
    // earlier branches it is a row that points to the asset. writeJunkRows() fills whichever of
    // the two tables exists.
    if (eight)
        schema << QStringLiteral("ALTER TABLE ZGENERICASSET ADD COLUMN ZHASADJUSTMENTS INTEGER")
               << QStringLiteral("ALTER TABLE ZADDITIONALASSETATTRIBUTES ADD COLUMN ZUNMANAGEDADJUSTMENT INTEGER")
               << QStringLiteral("CREATE TABLE ZUNMANAGEDADJUSTMENT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
                                 "ZASSETATTRIBUTES INTEGER, ZADJUSTMENTFORMATIDENTIFIER VARCHAR)");
    else
        schema << QStringLiteral("CREATE TABLE ZADJUSTMENT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
                                 "ZASSET INTEGER)");
    // A device's library indexes each relationship column, as its own schema does.
    QList<std::pair<const char *, const char *>> relationships{{"ZGENERICASSET", "ZADDITIONALATTRIBUTES"},
                                                               {"ZADDITIONALASSETATTRIBUTES", "ZASSET"}};
    if (cloudMaster)
        relationships << std::pair{"ZGENERICASSET", "ZMASTER"};
    if (eight)
        relationships << std::pair{"ZSIDECARFILE", "ZASSET"} << std::pair{"ZADDITIONALASSETATTRIBUTES", "ZUNMANAGEDADJUSTMENT"}
                      << std::pair{"ZUNMANAGEDADJUSTMENT", "ZASSETATTRIBUTES"};
    else
        relationships << std::pair{"ZADJUSTMENT", "ZASSET"};
    for (const auto &[table, column] : relationships)
        schema << QStringLiteral("CREATE INDEX %1_%2_INDEX ON %1 (%2)").arg(QLatin1String(table), QLatin1String(column));
    // Runs outside a transaction, because SQLite does not switch to or from WAL inside one.
    for (const QString &sql : schema)
        if (!db.exec(sql))
            return failed(QStringLiteral("cannot create the schema (%1)").arg(sql));

    const auto uuidValue = [&](const QByteArray &b) -> QVariant { return eight ? QVariant(uuidText(b)) : QVariant(b); };
    // Writes an album row and its join rows. It is shared by the main transaction and the one left
    // in the log, and relies on the caller having begun one. The cached photo count is the plain
    // number of members, movies and trashed photos included.
    const auto insertAlbum = [&](const Album &al) {
        SqliteStatement *s = db.prepare(
            sub ? QStringLiteral("INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZKIND, ZCACHEDPHOTOSCOUNT, ZCACHEDVIDEOSCOUNT, "
                                 "ZTITLE, ZUUID, ZTRASHEDSTATE) VALUES (?1, 2, 1, ?2, ?3, 0, ?4, ?5, ?6)")
                : QStringLiteral("INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZKIND, ZCACHEDPHOTOSCOUNT, ZCACHEDVIDEOSCOUNT, "
                                 "ZTITLE, ZUUID) VALUES (?1, 2, 1, ?2, ?3, 0, ?4, ?5)"));
        if (!s)
            return false;
        s->bind(1, al.pk);
        s->bind(2, al.kind);
        s->bind(3, int(al.assets.size()));
        // A missing title has to arrive as NULL and not as an empty text, since the library is
        // meant to contain both named and nameless albums.
        s->bind(4, al.title.isNull() ? QVariant() : QVariant(al.title));
        s->bind(5, uuidValue(al.uuid));
        if (sub)
            s->bind(6, al.trashed);
        const bool ok = s->exec();
        s->reset();
        if (!ok)
            return false;
        SqliteStatement *j = db.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, ?2)")
                                            .arg(QLatin1String(join.table), QLatin1String(join.albums),
                                                 QLatin1String(join.assets)));
        if (!j)
            return false;
        for (int asset : al.assets) {
            j->bind(1, al.pk);
            j->bind(2, asset);
            const bool done = j->exec();
            // The statement is reset whether or not it succeeded, as it must be before it can be
            // bound again for the next member.
            j->reset();
            if (!done)
                return false;
        }
        return true;
    };

    const auto insertMetadata = [&] {
        SqliteStatement *s = db.prepare(QStringLiteral("INSERT INTO Z_METADATA (Z_VERSION, Z_UUID) VALUES (1, ?1)"));
        if (!s)
            return false;
        // This is the last draw from the generator, so its place does not affect anything planned
        // or written before.
        s->bind(1, uuidText(randomUuid()));
        const bool ok = s->exec();
        s->reset();
        return ok;
    };

    // One transaction for the bulk of the rows: it spares a sync to disk per row, and a failure
    // leaves none of them behind.
    if (!db.beginTransaction())
        return failed(QStringLiteral("cannot begin"));
    // Keys run from 1 without gaps, so the counts are also the highest keys. The album figure
    // already includes the one that is inserted later.
    if (!db.exec(QStringLiteral("INSERT INTO Z_PRIMARYKEY VALUES (1, 'Asset', 0, %1), (2, 'Album', 0, %2)")
                     .arg(assets.size())
                     .arg(albums.size())))
        return failed(QStringLiteral("cannot write Z_PRIMARYKEY"));
    // Parameter 1 is used twice: the attributes row has the same key as its asset. Parameters 12
    // to 16 exist with the subtype columns and 17 with ZMASTER; as ZMASTER occurs only on branches
    // that have the subtype columns, the numbers have no gap.
    SqliteStatement *insAsset = db.prepare(
        QStringLiteral("INSERT INTO ZGENERICASSET (Z_PK, Z_ENT, Z_OPT, ZKIND, ZDATECREATED, ZMODIFICATIONDATE, ZFILENAME, "
                       "ZDIRECTORY, ZUUID, ZSAVEDASSETTYPE, ZHEIGHT, ZWIDTH, ZADDITIONALATTRIBUTES, ZTHUMBNAILINDEX%1%2) "
                       "VALUES (?1, 1, 1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?1, ?11%3%4)")
            .arg(sub ? QStringLiteral(", ZKINDSUBTYPE, ZAVALANCHEUUID, ZAVALANCHEPICKTYPE, ZTRASHEDSTATE, ZTRASHEDDATE") : QString(),
                 cloudMaster ? QStringLiteral(", ZMASTER") : QString(),
                 sub ? QStringLiteral(", ?12, ?13, ?14, ?15, ?16") : QString(),
                 cloudMaster ? QStringLiteral(", ?17") : QString()));
    SqliteStatement *insAttr = db.prepare(
        QStringLiteral("INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET, ZORIGINALFILESIZE, "
                       "ZORIGINALHEIGHT, ZORIGINALWIDTH, ZORIGINALFILENAME) VALUES (?1, 3, 1, ?1, ?2, ?3, ?4, ?5)"));
    SqliteStatement *insSidecar =
        eight ? db.prepare(QStringLiteral("INSERT INTO ZSIDECARFILE (Z_ENT, Z_OPT, ZASSET, ZFILENAME) VALUES (4, 1, ?1, ?2)"))
              : nullptr;
    if (!insAsset || !insAttr || (eight && !insSidecar))
        return failed(QStringLiteral("cannot prepare the inserts"));
    int thumbIndex = 0;
    for (const auto &a : assets) {
        insAsset->bind(1, a.pk);
        insAsset->bind(2, a.kind);
        insAsset->bind(3, a.created);
        insAsset->bind(4, a.modified);
        insAsset->bind(5, a.name);
        insAsset->bind(6, a.dir);
        insAsset->bind(7, uuidValue(a.uuid));
        insAsset->bind(8, a.savedType);
        insAsset->bind(9, a.height);
        insAsset->bind(10, a.width);
        // Counts from 0 while keys count from 1, so asset 1 has thumbnail index 0.
        insAsset->bind(11, thumbIndex++);
        if (sub) {
            insAsset->bind(12, a.subtype);
            insAsset->bind(13, a.burstId.isEmpty() ? QVariant() : QVariant(a.burstId));
            insAsset->bind(14, a.pick);
            insAsset->bind(15, a.trashed);
            // A trashed photo was deleted one day after it was taken; other rows hold NULL.
            insAsset->bind(16, a.trashed ? QVariant(a.created + 86400.0) : QVariant());
        }
        if (cloudMaster)
            insAsset->bind(17, QVariant());
        bool ok = insAsset->exec();
        insAsset->reset();
        insAttr->bind(1, a.pk);
        insAttr->bind(2, a.size);
        insAttr->bind(3, a.height);
        insAttr->bind(4, a.width);
        insAttr->bind(5, a.name);
        // Skipped when the asset row failed, but the reset below still runs, so both statements
        // are left clear before the error is returned.
        ok = ok && insAttr->exec();
        insAttr->reset();
        if (ok && insSidecar && !a.sidecar.isEmpty()) {
            insSidecar->bind(1, a.pk);
            insSidecar->bind(2, a.sidecar);
            ok = insSidecar->exec();
            insSidecar->reset();
        }
        if (!ok)
            return failed(QStringLiteral("cannot insert asset %1").arg(a.pk));
    }
    // Comes after the assets because it updates their rows, and inside the same transaction.
    if (!writeJunkRows(db, error))
        return false;
    for (const auto &al : albums)
        if (!al.inWalTail && !insertAlbum(al))
            return failed(QStringLiteral("cannot insert album %1").arg(al.pk));
    if (!db.commit())
        return failed(QStringLiteral("cannot commit"));

    if (o.walCompanions) {
        // Everything so far into the main file; the last transaction stays in the log only, so a
        // reader that ignores "-wal" misses the last album.
        if (!db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
            return failed(QStringLiteral("cannot checkpoint"));
        // The checkpoint above has emptied the log, so from here on it holds just this
        // transaction: the late album and the metadata row.
        if (!db.beginTransaction())
            return failed(QStringLiteral("cannot begin"));
        for (const auto &al : albums)
            if (al.inWalTail && !insertAlbum(al))
                return failed(QStringLiteral("cannot insert album %1").arg(al.pk));
        if (!insertMetadata())
            return failed(QStringLiteral("cannot write Z_METADATA"));
        if (!db.commit())
            return failed(QStringLiteral("cannot commit"));
        int unused = 0;
        // Normally SQLite copies the log into the main file and deletes it when the last
        // connection closes. Switching that off is what keeps the late album in the log.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &unused);
    } else if (!insertMetadata()) {
        return failed(QStringLiteral("cannot write Z_METADATA"));
    }
    db.close();
    // Can be checked only after closing, since closing is the step that would remove the log.
    if (o.walCompanions && !QFileInfo::exists(path + QStringLiteral("-wal"))) {
        if (error)
            *error = QStringLiteral("the write-ahead log was not kept");
        return false;
    }
    m.files << QStringLiteral("PhotoData/Photos.sqlite");
    if (o.walCompanions)
        m.files << QStringLiteral("PhotoData/Photos.sqlite-wal") << QStringLiteral("PhotoData/Photos.sqlite-shm");
    return true;
}

// Chooses which photos count as edited and records the trashed ones. The trashed list is filled
// even when no junk is asked for, because trashed photos are part of an ordinary library on 8 and
// 9.
void Builder::planJunk()
{
    if (eightOrNine(branch))
        for (const auto &a : assets)
            if (a.trashed == 1)
                m.trashedPhotos << a.path();
    if (!o.junk)
        return;
    // Every seventh camera photo was edited on the device; the rng is left alone, so a library
    // with junk holds the same photos as one without.
    int photos = 0;
    // Takes the 3rd, 10th, 17th photo and so on, counting plain photos with a known size. With 300
    // assets on version 9, 179 photos are counted and 26 are edited.
    for (const auto &a : assets)
        if (a.category == Category::Photo && a.size >= 0 && ++photos % 7 == 3)
            editedPks.push_back(a.pk);
    // The first edited photo has just a lesser rendering, so it is listed apart from the rest.
    for (size_t i = 0; i < editedPks.size(); ++i)
        (i == 0 ? m.lesserEditedPhotos : m.editedPhotos) << assets[size_t(editedPks[i] - 1)].path();
}

// Adds renderings of the edited photos and a few cache and backup files. It has to follow
// writeFiles(), because it replaces renderings made there and needs the scene stored in the asset.
bool Builder::writeJunkFiles(QString *error)
{
    if (!o.junk || !o.writeFiles)
        return true;
    const bool eight = eightOrNine(branch);
    // Takes the old entry out of the manifest before writing, so that the path is listed once.
    const auto replace = [&](const QString &relative, const QByteArray &bytes) {
        QFile::remove(QDir(o.mediaDir).filePath(relative));
        m.files.removeAll(relative);
        return writeFile(relative, bytes, error);
    };
    for (size_t i = 0; i < editedPks.size(); ++i) {
        const Asset &a = assets[size_t(editedPks[i] - 1)];
        const QString stem = a.name.left(a.name.lastIndexOf(u'.'));
        // The rendering: a smaller, warmer version of the photo; with phone renderings, the photo
        // as edited, as large as a phone keeps it (another scene at the photo's size, a few MB).
        QByteArray rendering;
        if (o.phonePictures && o.phoneRenderings) {
            std::optional<PhonePictureFiles> edited = phonePictureOf(a, (a.scene + 1) % kPhoneScenes);
            if (!edited) {
                if (error)
                    *error = QStringLiteral("cannot draw the edited rendering of %1").arg(a.path());
                return false;
            }
            rendering = std::move(edited->original);
        } else {
            // A 64 x 48 photo gets a 48 x 36 rendering. The fixed colour means that jpeg() encodes
            // one picture per size, however many photos were edited.
            rendering = jpeg(a.width * 3 / 4, a.height * 3 / 4, qRgb(200, 120, 60));
        }
        if (eight) {
            // On 8 and 9 an edit has a folder of its own below Mutations, and the file name tells
            // the lesser rendering of the first photo from the full ones.
            const QString folder = QStringLiteral("PhotoData/Mutations/%1/%2/Adjustments/").arg(a.dir, stem);
            if (!writeFile(folder + (i == 0 ? QStringLiteral("SubstandardFullSizeRender.jpg")
                                            : QStringLiteral("FullSizeRender.jpg")),
                           rendering, error)
                || !writeFile(folder + QStringLiteral("Adjustments.plist"), QByteArrayLiteral("<plist version=\"1.0\"/>"), error))
                return false;
        } else if (i == 0) {
            // On earlier branches the full rendering lies under the photo's own name in Metadata.
            // For the first edited photo that file is removed, so that just the .medium.JPG
            // remains.
            QFile::remove(QDir(o.mediaDir).filePath(QStringLiteral("PhotoData/Metadata/%1/%2").arg(a.dir, a.name)));
            m.files.removeAll(QStringLiteral("PhotoData/Metadata/%1/%2").arg(a.dir, a.name));
            if (!writeFile(QStringLiteral("PhotoData/Metadata/%1/%2.medium.JPG").arg(a.dir, stem), rendering, error))
                return false;
        } else if (!replace(QStringLiteral("PhotoData/Metadata/%1/%2").arg(a.dir, a.name), rendering)) {
            return false;
        }
    }
    const QStringList caches{QStringLiteral("DCIM/.THMB/0001.THM"), QStringLiteral("DCIM/.THMB/0002.THM"),
                             QStringLiteral("DCIM/.THMB/100APPLE/0003.THM"), QStringLiteral("PhotoData/Backup/Library.bak"),
                             QStringLiteral("PhotoData/Backup/Device/Sync.bak"), QStringLiteral("Books/Backup/Books.bak")};
    for (int i = 0; i < caches.size(); ++i) {
        // The files grow from 1024 to 6144 bytes and are filled with 'a' to 'f', so they differ in
        // both size and content.
        if (!writeFile(caches[i], QByteArray(1024 * (i + 1), char('a' + i)), error))
            return false;
        m.cacheFiles << caches[i];
    }
    return true;
}

// Marks the edited photos in the database by the means the branch has: an adjustment row, flags
// and links on 8 and 9, and an editor name from 7 on. Without junk editedPks is empty and nothing
// is written. It does not look at whether files were written.
bool Builder::writeJunkRows(SqliteDatabase &db, QString *error)
{
    const bool eight = eightOrNine(branch);
    QStringList sql;
    for (int pk : editedPks) {
        // The adjustment row takes the photo's key, so that the attributes' link to it is its key.
        sql << (eight ? QStringLiteral("INSERT INTO ZUNMANAGEDADJUSTMENT (Z_PK, Z_ENT, Z_OPT, ZASSETATTRIBUTES, "
                                       "ZADJUSTMENTFORMATIDENTIFIER) VALUES (%1, 5, 1, %1, 'com.example.edit')")
                      : QStringLiteral("INSERT INTO ZADJUSTMENT (Z_ENT, Z_OPT, ZASSET) VALUES (5, 1, %1)"))
                   .arg(pk);
        if (eight)
            sql << QStringLiteral("UPDATE ZGENERICASSET SET ZHASADJUSTMENTS = 1 WHERE Z_PK = %1").arg(pk)
                << QStringLiteral("UPDATE ZADDITIONALASSETATTRIBUTES SET ZUNMANAGEDADJUSTMENT = %1 WHERE Z_PK = %1").arg(pk);
        if (hasSubtype(branch))
            sql << QStringLiteral("UPDATE ZADDITIONALASSETATTRIBUTES SET ZEDITORBUNDLEID = 'com.example.edit' WHERE Z_PK = %1").arg(pk);
    }
    for (const QString &statement : sql) {
        if (!db.exec(statement)) {
            if (error)
                *error = QStringLiteral("cannot write the photo junk: %1").arg(db.lastError());
            return false;
        }
    }
    return true;
}

// Returns the assets that pass pred, ordered by creation time. The pointers lead into assets and
// hold as long as that list is not changed.
std::vector<const Asset *> Builder::select(const std::function<bool(const Asset &)> &pred, bool newestFirst) const
{
    std::vector<const Asset *> out;
    for (const auto &a : assets)
        if (pred(a))
            out.push_back(&a);
    std::stable_sort(out.begin(), out.end(), [&](const Asset *x, const Asset *y) {
        return newestFirst ? x->created > y->created : x->created < y->created;
    });
    return out;
}

// The photos the model lists for an album, by the reader's rules.
QStringList Builder::photosOf(int key, int type, int sub) const
{
    // Builds a filter from key, type and subtype and runs it over the planned assets instead of
    // reading the database back. Results come newest first. An unknown key, or a negative one on
    // anything but a virtual album, gives an empty list.
    const bool eight = eightOrNine(branch);
    std::function<bool(const Asset &)> query;
    // Tested before the key because this album is found by saved type; its member rows are not
    // consulted.
    if (type == kTypeLibrary) {
        query = [](const Asset &a) { return a.savedType == 256; };
    } else if (key < 0) {
        if (type != kTypeVirtual)
            return {};
        // Before version 8 one virtual album lists all the movies. From 8 on, time-lapse and
        // slow-motion movies have their own, and the general one leaves them out.
        if (!eight)
            query = [](const Asset &a) { return a.kind == 1 && a.savedType != 4; };
        else if (sub == 2)
            query = [](const Asset &a) { return a.kind == 1 && a.subtype == 102; };
        else if (sub == 5)
            query = [](const Asset &a) { return a.kind == 1 && a.subtype == 101; };
        else
            query = [](const Asset &a) { return a.kind == 1 && a.subtype != 101 && a.subtype != 102 && a.savedType != 4; };
    } else if (key > 0) {
        const auto it = albumByPk.find(key);
        if (it == albumByPk.end())
            return {};
        // members and extra are copied into the query below, because it is used after this block
        // has ended.
        const std::set<int> members(it->second->assets.begin(), it->second->assets.end());
        const bool pano = type == kTypeCameraRoll && sub == 3;
        const bool roll = type == kTypeCameraRoll && sub == 1;
        std::function<bool(const Asset &)> extra = [](const Asset &) { return true; };
        // On 7 panoramas are taken out of every album and appear in the panorama entry alone.
        if (branch == Branch::B7) {
            extra = pano ? std::function<bool(const Asset &)>([](const Asset &a) { return a.subtype == 1; })
                         : [](const Asset &a) { return a.subtype != 1; };
        } else if (eight) {
            // On 8 and 9 only the camera roll leaves out panoramas and the burst shots marked 20;
            // a burst is thus represented there by its first shot, marked 2. User albums keep
            // them.
            if (pano)
                extra = [](const Asset &a) { return a.subtype == 1; };
            else if (roll)
                extra = [](const Asset &a) { return a.pick != 16 && a.pick != 20 && a.subtype != 1; };
        }
        query = [members, extra](const Asset &a) { return members.count(a.pk) && extra(a); };
    } else {
        return {};
    }
    QStringList paths;
    for (const Asset *a : select(query)) {
        // On 8 and 9 a trashed photo stays a member of its albums and is dropped here, so the
        // count of members can exceed the list.
        if (eight && type != kTypeLibrary && a->trashed == 1)
            continue;
        // The camera roll row lists photos; computeExpectations() appends the movies from the
        // virtual albums.
        if (type == kTypeCameraRoll && a->kind == 1)
            continue;
        paths << a->path();
    }
    return paths;
}

// Gives the figure a plain count query yields, which may differ from the length of photosOf():
// virtual albums count all movies whatever their subtype, and other albums count their members
// with trashed photos and movies. The panorama entry has the camera roll's key and so its count.
int Builder::countOf(int key, int type) const
{
    if (key < 0 && type == kTypeVirtual)
        return int(select([](const Asset &a) { return a.kind == 1; }).size());
    if (type == kTypeLibrary)
        return int(select([](const Asset &a) { return a.savedType == 256; }).size());
    const auto it = albumByPk.find(key);
    return it == albumByPk.end() ? 0 : int(it->second->assets.size());
}

// Works out from the plan what a correct reader should show. It first makes the raw album list
// with counts and paths, then sorts it into the separate lists and adds bursts, live photos and
// damaged photos. Nothing here draws random numbers or looks at the disk.
void Builder::computeExpectations()
{
    const bool sub = hasSubtype(branch);
    const bool eight = eightOrNine(branch);

    // Album list: rows in key order, then the virtual albums.
    int cameraRollKey = 0;
    for (const auto &al : albums) {
        // On 7.0 to 7.1.2 the deleted album is therefore expected in the list; from 7.1.3 on it is
        // not.
        if (al.trashed == 1 && albumQueryHasTrashTest)
            continue;
        ExpectedAlbum e;
        e.key = al.pk;
        e.kind = al.kind;
        switch (al.kind) {
        case 2: e.type = kTypeUser; e.title = al.title.isNull() ? QStringLiteral("") : al.title; break;
        case 1000: e.type = kTypeCameraRoll; e.subType = 1; e.title = QStringLiteral("Show_CameraRoll_Btn"); break;
        case 1500: e.type = kTypeStream; e.title = QStringLiteral("Photo Stream"); break;
        case 1505: e.type = kTypeShared; e.title = al.title; break;
        case 1550: e.type = kTypeSynced; e.title = al.title; break;
        case 1552: e.type = kTypeLibrary; e.title = QStringLiteral("Show_PhotoLibrary_Btn"); break;
        }
        if (e.type == kTypeCameraRoll && cameraRollKey == 0)
            cameraRollKey = e.key;
        m.albums << e;
    }
    const auto virtualAlbum = [](int key, int sub, const QString &title) {
        ExpectedAlbum e;
        e.key = e.kind = key;
        e.type = kTypeVirtual;
        e.subType = sub;
        e.title = title;
        return e;
    };
    // These two are expected on all branches, even where there can be no live photo.
    m.albums << virtualAlbum(-1, 1, QStringLiteral("Photo Video")) << virtualAlbum(-6, 6, QStringLiteral("Live Photo"));
    if (sub) {
        if (eight)
            m.albums << virtualAlbum(-2, 2, QStringLiteral("Video Timelapse"))
                     << virtualAlbum(-3, 5, QStringLiteral("Video SlowMove"));
        ExpectedAlbum pano;
        // The panorama entry has no row of its own: it borrows the camera roll's key and is told
        // apart by its subtype.
        pano.key = cameraRollKey;
        pano.kind = -1000;
        pano.type = kTypeCameraRoll;
        pano.subType = 3;
        pano.title = QStringLiteral("Panoramas CameraRoll");
        m.albums << pano;
    }
    for (auto &e : m.albums) {
        e.photoCount = countOf(e.key, e.type);
        // The live photo entry gets no paths here because it is made up of movie files beside
        // photos, which are not assets.
        if (!(e.type == kTypeVirtual && e.subType == 6))
            e.paths = photosOf(e.key, e.type, e.subType);
    }

    // The model's lists.
    bool hasCameraRoll = false;
    QStringList roll;
    std::optional<QStringList> video, lapse, slow, pano;
    for (const auto &e : m.albums) {
        if (e.type == kTypeCameraRoll && e.subType == 1) {
            hasCameraRoll = true;
            roll = e.paths;
        } else if (e.type == kTypeCameraRoll && e.subType == 3) {
            pano = e.paths;
            ExpectedAlbum entry;
            entry.key = e.key;
            entry.type = kTypePanoEntry;
            entry.subType = 3;
            entry.title = QStringLiteral("Panoramas");
            entry.photoCount = int(e.paths.size());
            entry.paths = e.paths;
            m.myAlbums << entry;
        } else if (e.type == kTypeStream) {
            m.photoStream = e.paths;
            m.shareAlbums << e;
        } else if (e.type == kTypeLibrary) {
            m.photoLibrary = e.paths;
        } else if (e.type == kTypeSynced || e.type == kTypeUser) {
            m.myAlbums << e;
        } else if (e.type == kTypeVirtual && e.subType != 6) {
            (e.subType == 1 ? video : e.subType == 2 ? lapse : slow) = e.paths;
            // A virtual album without movies stays out of the user's list, though it remains in
            // the full album list.
            if (!e.paths.isEmpty())
                m.myAlbums << e;
        } else if (e.type == kTypeShared) {
            m.shareAlbums << e;
        }
    }
    m.photoVideo = video.value_or(QStringList());
    m.timeLapse = lapse.value_or(QStringList());
    m.slowMotion = slow.value_or(QStringList());
    m.panoramas = pano.value_or(QStringList());
    // The camera roll row left out movies, and on 7 and later panoramas; they are appended here in
    // fixed groups, so the joined list is not in time order. Without a camera roll row the list
    // stays empty.
    if (hasCameraRoll)
        m.cameraRoll = roll + m.photoVideo + m.timeLapse + m.slowMotion + m.panoramas;

    // Bursts: one cover per burst, keys counted over every burst row in table order.
    if (sub) {
        // The key counts burst rows and not bursts: if the first burst has four shots, its key is
        // 10 and the next one's is 14.
        int key = 10;
        std::set<QString> seen;
        for (const auto &a : assets) {
            if (!(a.pick == 2 || a.pick == 20))
                continue;   // the trashed date is only set on trashed photos, never on a burst
            if (!seen.count(a.burstId)) {
                seen.insert(a.burstId);
                ExpectedBurst b;
                b.key = key;
                b.burstId = a.burstId;
                // Oldest first, unlike the album lists, so a burst reads in the order it was shot.
                for (const Asset *p : select([&](const Asset &x) { return x.burstId == a.burstId && x.trashed != 1; }, false))
                    b.paths << p->path();
                m.bursts << b;
            }
            ++key;
        }
        // The entry counts bursts and not their shots, and has no paths of its own. Its key of
        // -100 protects that count from the recount below.
        if (!m.bursts.isEmpty()) {
            ExpectedAlbum entry;
            entry.key = -100;
            entry.subType = 4;
            entry.title = QStringLiteral("ContinuousShooting");
            entry.photoCount = int(m.bursts.size());
            m.myAlbums << entry;
        }
    }
    if (eight) {
        // Lists the movie and not the photo. The first trashed photo has a sidecar too and is left
        // out by its trash state.
        for (const auto &a : assets)
            if (!a.sidecar.isEmpty() && a.trashed != 1)
                m.livePhotos << a.dir + u'/' + a.sidecar;
        m.livePhotos.sort();
    }
    // Added even when there are no live photos, then with a count of 0.
    ExpectedAlbum live = virtualAlbum(-6, 6, QStringLiteral("Live Photo"));
    live.photoCount = int(m.livePhotos.size());
    m.myAlbums << live;
    // The model counts what each entry opens (the album list above keeps the count queries' figures).
    for (auto &e : m.myAlbums)
        if (e.key != -100 && e.key != -6)
            e.photoCount = int(e.paths.size());
    for (auto &e : m.shareAlbums)
        e.photoCount = int(e.paths.size());
    // Picks the synced photos given a modification time ending in .5 by planAssets(), oldest
    // first.
    for (const Asset *a : select([](const Asset &x) { return x.savedType == 256 && x.modified != std::floor(x.modified); }, false))
        m.damaged << a->path();
}

// Runs the steps in their required order and returns the manifest, or nothing with the reason in
// error. After a failure the files written so far stay in the folder, so the caller decides what
// happens to them.
std::optional<PhotoLibraryManifest> Builder::run(QString *error)
{
    if (branch == Branch::None) {
        if (error)
            *error = QStringLiteral("no photo database schema for system version %1").arg(o.iosVersion);
        return std::nullopt;
    }
    // An empty folder name is refused because the relative paths would then end up in the current
    // directory.
    if (o.mediaDir.isEmpty() || !QDir().mkpath(o.mediaDir)) {
        if (error)
            *error = QStringLiteral("cannot create the media folder %1").arg(o.mediaDir);
        return std::nullopt;
    }
    m.iosVersion = o.iosVersion;
    m.branch = branchName(branch);
    m.assets = o.assets;
    m.seed = o.seed;
    m.cloudMaster = cloudMaster;
    m.walCompanions = o.walCompanions;
    m.filesWritten = o.writeFiles;
    planAssets();
    planAlbums();
    planJunk();
    if (!writeFiles(error) || !writeJunkFiles(error) || !writeDatabase(error))
        return std::nullopt;
    computeExpectations();
    qCInfo(lcPhotoLibGen) << "wrote" << assets.size() << "assets for system version" << o.iosVersion << "to" << o.mediaDir;
    return m;
}

} // namespace

// Callers use this to choose another version before generating; generate() itself does not fall
// back and fails for a version without a schema.
bool PhotoLibraryGenerator::supportsVersion(const QString &iosVersion)
{
    return branchOf(iosVersion) != Branch::None;
}

std::optional<PhotoLibraryManifest> PhotoLibraryGenerator::generate(const PhotoLibraryOptions &options, QString *error)
{
    // A fresh builder per call, so two calls share no state. The options outlive it, as it only
    // refers to them.
    Builder builder(options);
    return builder.run(error);
}

QString demoPictureCache()
{
    // The environment variable wins over the folder set at build time. An empty variable counts as
    // unset, so it cannot be used to turn the cache off.
    const QString set = qEnvironmentVariable("CORVO_DEMO_PICTURE_CACHE");
    return set.isEmpty() ? QStringLiteral(CORVO_DEMO_PICTURE_CACHE) : set;
}

// Generates the demo library with fixed settings, so that, for one version, repeated runs follow
// the same plan. Only the folder, the version, the progress callback and the picture cache can
// vary.
std::optional<PhotoLibraryManifest> writeDemoLibrary(const QString &mediaDir, QString *error, const QString &iosVersion,
                                                     const DemoProgress &progress)
{
    PhotoLibraryOptions options;
    options.progress = progress;
    options.mediaDir = mediaDir;
    // A device whose version has no schema here (10 and later) gets the 9.3 one: the app then
    // says that its library is not supported, as it would of a real one.
    options.iosVersion = PhotoLibraryGenerator::supportsVersion(iosVersion) ? iosVersion : QStringLiteral("9.3");
    options.assets = 300;
    options.seed = 2026;
    options.junk = true;
    options.phonePictures = true;
    options.pictureCache = demoPictureCache();
    options.hostileNames = false;
    return PhotoLibraryGenerator::generate(options, error);
}

} // namespace photolibgen
