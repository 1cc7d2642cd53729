// The repair's decisions over what a cut clean can leave, on a device held in memory whose
// database, log and index are a real SQLite library's files (the simulated device's table of
// cuts covers the real device layer and the phone's own use of its library).
#include "GRVPhotoClean.h"
#include "GRVPhotoLibraryRepair.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using Outcome = GRVPhotoLibraryRepair::Outcome;
using Kind = GRVLibraryFileIdentity::Kind;

const QString kMain = GRVPhotoLibraryRepair::kDatabase;
const QString kWal = GRVPhotoLibraryRepair::kLog;
const QString kShm = GRVPhotoLibraryRepair::kIndex;
const QString kPhoto = QStringLiteral("DCIM/100APPLE/IMG_0012.JPG");
const QString kSerial = QStringLiteral("SERIAL1");

QString aside(const QString &p) { return GRVPhotoLibraryRepair::asideName(p); }
QString fresh() { return GRVPhotoLibraryRepair::newName(kMain); }
QString staged() { return GRVPhotoLibraryRepair::stagedName(kPhoto); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A WAL library made by SQLite: its files' bytes after a write left in the log.
struct LibraryFiles {
    QByteArray main, wal, shm;
};

// The photos the clean removes (asset 3) and keeps without its adjustments (asset 2).
constexpr qint64 kRemovedAsset = 3;
constexpr qint64 kUnadjustedAsset = 2;

// A library of rows of filler: before the clean, or as the clean wrote it.
enum class Photos { BeforeTheClean, Cleaned };

LibraryFiles makeLibrary(const QString &folder, int rows, Photos photos = Photos::BeforeTheClean)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("lib%1-%2.sqlite").arg(rows).arg(photos == Photos::Cleaned ? "cleaned" : "before"));
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(x);"
                 "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZHASADJUSTMENTS INTEGER, ZADDITIONALATTRIBUTES INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 photos == Photos::Cleaned ? "INSERT INTO ZGENERICASSET VALUES (1, NULL, 11), (2, NULL, 12);"
                                           : "INSERT INTO ZGENERICASSET VALUES (1, NULL, 11), (2, 1, 12), (3, NULL, 13);",
                 nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i)
        sqlite3_exec(db, "INSERT INTO t VALUES (randomblob(100))", nullptr, nullptr, nullptr);
    // The rows in the database itself, one more write left in the log.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    int unused = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &unused);
    sqlite3_close(db);
    return {readAll(path), readAll(path + "-wal"), readAll(path + "-shm")};
}

// A device of paths with their type, bytes and time; refused paths fail to be renamed or removed.
struct MemoryDevice {
    struct Entry {
        uint32_t type = AMFileEntity::File;
        QByteArray bytes;
        qint64 modifiedNs = 1;
    };
    QMap<QString, Entry> entries;
    QSet<QString> refused;
    bool listable = true;
    qint64 clock = 1000;

    MemoryDevice()
    {
        for (const char *folder : {"PhotoData", "DCIM", "DCIM/100APPLE"})
            entries.insert(QLatin1String(folder), {AMFileEntity::Folder, {}, 1});
    }
    void put(const QString &path, const QByteArray &bytes) { entries.insert(path, {AMFileEntity::File, bytes, ++clock}); }

    GRVPhotoLibraryRepair::Files files()
    {
        GRVPhotoLibraryRepair::Files f;
        f.items = [this](const QString &folder) -> std::optional<QList<AMFileEntity>> {
            if (!listable)
                return std::nullopt;
            QList<AMFileEntity> out;
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it.key().section(u'/', 0, -2) != folder)
                    continue;
                AMFileEntity e;
                e.FileType = it->type;
                e.FilePath = it.key();
                e.Name = it.key().section(u'/', -1);
                e.FileSize = it->bytes.size();
                out << e;
            }
            return out;
        };
        f.info = [this](const QString &path) -> std::optional<GRVPhotoLibraryRepair::FileState> {
            if (!listable || !entries.contains(path))
                return std::nullopt;
            const Entry &e = entries[path];
            return GRVPhotoLibraryRepair::FileState{e.type, e.bytes.size(), e.modifiedNs, {}};
        };
        f.read = [this](const QString &path, qint64 offset, qint64 length) -> std::optional<QByteArray> {
            if (!entries.contains(path))
                return std::nullopt;
            return entries[path].bytes.mid(offset, length);
        };
        f.download = [this](const QString &path, const QString &local) {
            QFile out(local);
            if (!entries.contains(path) || !out.open(QIODevice::WriteOnly))
                return DeviceFileResult::failure(AFCStatus::ReadFailed, QStringLiteral("cannot copy"));
            out.write(entries[path].bytes);
            return DeviceFileResult::success();
        };
        f.write = [this](const QByteArray &bytes, const QString &path) {
            put(path, bytes);
            return DeviceFileResult::success();
        };
        f.rename = [this](const QString &from, const QString &to) {
            if (refused.contains(from) || !entries.contains(from))
                return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("refused"));
            entries[to] = entries.take(from);   // a rename keeps the file's time
            return DeviceFileResult::success();
        };
        f.unlink = [this](const QString &path) {
            if (refused.contains(path) || !entries.remove(path))
                return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("refused"));
            return DeviceFileResult::success();
        };
        return f;
    }
    QStringList names(const QString &under = QStringLiteral("PhotoData/")) const
    {
        QStringList out;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->type == AMFileEntity::File && it.key().startsWith(under))
                out << it.key();
        return out;
    }
};

GRVLibraryFileIdentity identity(const MemoryDevice &d, const QString &path, Kind kind)
{
    const auto &e = d.entries[path];
    QTemporaryDir dir;
    QFile f(dir.filePath("x"));
    f.open(QIODevice::WriteOnly);
    f.write(e.bytes);
    f.close();
    return *GRVLibraryFileIdentity::ofLocalFile(dir.filePath("x"), kind, e.modifiedNs);
}

class PhotoLibraryRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en")));
        before = makeLibrary(folder.path(), 20);
        cleaned = makeLibrary(folder.path(), 5, Photos::Cleaned);
        phone = makeLibrary(folder.path(), 40);
        phoneOnCleaned = makeLibrary(folder.path(), 40, Photos::Cleaned);
        device.put(kMain, before.main);
        device.put(kWal, before.wal);
        device.put(kShm, before.shm);
        device.put(kPhoto, "original");
        record.serialNumber = kSerial;
        record.backupName = QStringLiteral("20260101-000000-000");
        record.database = identity(device, kMain, Kind::Database);
        record.log = identity(device, kWal, Kind::Log);
        record.index = identity(device, kShm, Kind::Index);
        record.staged << staged();
        record.removedAssets << kRemovedAsset;
        record.unadjustedAssets << kUnadjustedAsset;
        record.upload = *GRVLibraryFileIdentity::ofLocalFile(writeLocal("upload", cleaned.main), Kind::Database, 0);
        record.uploaded = true;
        device.put(GRVPhotoLibraryRecord::kPath, record.toBytes());
    }
    QString writeLocal(const QString &name, const QByteArray &bytes)
    {
        QFile f(folder.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // The clean's steps up to the swap: the rendering staged, the upload, log and index aside.
    void cutAfterTheIndexWasMovedAside()
    {
        device.put(staged(), "rendering");
        device.put(fresh(), cleaned.main);
        (void)device.files().rename(kWal, aside(kWal));
        (void)device.files().rename(kShm, aside(kShm));
    }
    GRVPhotoLibraryRepair::Result repair()
    {
        return GRVPhotoLibraryRepair::repair(device.files(), {kSerial, folder.filePath("CleanBackup"), fileWork});
    }

    // The file work handed to the repair, as the program hands it in.
    GRVPhotoLibraryRepair::FileWork fileWork = &GRVPhotoClean::finishFileWork;
    QTemporaryDir folder;
    LibraryFiles before, cleaned, phone, phoneOnCleaned;
    MemoryDevice device;
    GRVPhotoLibraryRecord record;
};

TEST_F(PhotoLibraryRepair, UndoesACutWhenThePhoneWroteNothing)
{
    cutAfterTheIndexWasMovedAside();
    // A reader of the phone's left an empty log and an index.
    device.put(kWal, {});
    device.put(kShm, QByteArray(32768, '\0'));
    const auto r = repair();
    EXPECT_EQ(r.outcome, Outcome::Undone) << r.message.toStdString();
    EXPECT_EQ(device.names(), QStringList({kMain, kShm, kWal}));
    EXPECT_EQ(device.entries[kWal].bytes, before.wal);
    // The index stays the reader's: SQLite rebuilds it from the log.
    EXPECT_EQ(device.entries[kShm].bytes, QByteArray(32768, '\0'));
    EXPECT_EQ(device.entries[kPhoto].bytes, QByteArray("original"));
}

TEST_F(PhotoLibraryRepair, FinishesACutAfterTheRenameIntoPlace)
{
    struct Case {
        const char *name;
        // What the phone does with the cleaned library, given its files after its own writes.
        std::function<void(MemoryDevice &, const LibraryFiles &)> phoneDoes;
    } cases[] = {
        {"the cleaned database unchanged", [](MemoryDevice &, const LibraryFiles &) {}},
        // The phone wrote and closed its library: SQLite checkpointed into the cleaned database.
        {"a checkpoint into the cleaned database",
         [](MemoryDevice &d, const LibraryFiles &p) { d.put(kMain, p.main); }},
        {"the phone's library still open",
         [](MemoryDevice &d, const LibraryFiles &p) {
             d.put(kMain, p.main);
             d.put(kWal, p.wal);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cutAfterTheIndexWasMovedAside();
        (void)device.files().rename(fresh(), kMain);
        c.phoneDoes(device, phoneOnCleaned);
        const QByteArray main = device.entries[kMain].bytes;
        const QByteArray wal = device.entries.value(kWal).bytes;
        const auto r = repair();
        EXPECT_EQ(r.outcome, Outcome::Finished) << r.message.toStdString();
        // The phone's writes stay; the clean's files are gone. The rendering goes over the
        // original only through the file work, which asks the library first: with none for the
        // photo in the record, the original stays as it is.
        EXPECT_EQ(device.entries[kMain].bytes, main);
        EXPECT_EQ(device.entries.value(kWal).bytes, wal);
        EXPECT_FALSE(device.names().contains(aside(kWal)));
        EXPECT_FALSE(device.names().contains(GRVPhotoLibraryRecord::kPath));
        EXPECT_FALSE(device.names().contains(staged()));
        EXPECT_EQ(device.entries[kPhoto].bytes, QByteArray("original"));
    }
}

TEST_F(PhotoLibraryRepair, KeepsThePhonesLibraryWhenItWrote)
{
    struct Case {
        const char *name;
        std::function<void(MemoryDevice &, const LibraryFiles &)> phoneDoes;
        QStringList after;
        Outcome outcome = Outcome::PhoneKept;
    } cases[] = {
        {"a log with a write beside the old database",
         [](MemoryDevice &d, const LibraryFiles &p) { d.put(kWal, p.wal); }, {kMain, kWal}},
        {"a checkpointed database", [](MemoryDevice &d, const LibraryFiles &p) { d.put(kMain, p.main); }, {kMain}},
        // The record says its upload was on the device and the upload's name is gone: that alone
        // says the rename was reached. What the database's rows say never unproves it (they
        // decide only which files the file work may still remove).
        {"a checkpoint, the upload's name gone",
         [](MemoryDevice &d, const LibraryFiles &p) {
             (void)d.files().unlink(fresh());
             d.put(kMain, p.main);
         },
         {kMain},
         Outcome::Finished},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cutAfterTheIndexWasMovedAside();
        c.phoneDoes(device, phone);
        const QByteArray main = device.entries[kMain].bytes;
        const auto r = repair();
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(device.names(), c.after);
        EXPECT_EQ(device.entries[kMain].bytes, main);
        // Finished or not, the repair itself never puts the rendering over the original (the
        // file work does, where the library still wants it).
        EXPECT_EQ(device.entries[kPhoto].bytes, QByteArray("original"));
        if (c.outcome != Outcome::PhoneKept)
            continue;
        // The old log is kept on this computer.
        EXPECT_EQ(readAll(r.hostCopy + "/PhotoData_Photos.sqlite-wal.corvo-old"), before.wal);
    }
}

TEST_F(PhotoLibraryRepair, LeavesWhatItCannotProve)
{
    // The log aside is not the one the clean moved: nothing is put back, the record goes.
    cutAfterTheIndexWasMovedAside();
    device.put(aside(kWal), phone.wal);
    const auto r = repair();
    EXPECT_EQ(r.outcome, Outcome::Undecided) << r.message.toStdString();
    EXPECT_EQ(device.names(), QStringList({kMain, aside(kShm), aside(kWal), fresh()}));
    EXPECT_TRUE(r.message.contains(r.hostCopy)) << r.message.toStdString();
    // Every file stays, said once, in its own words.
    EXPECT_EQ(r.message, StringTable::localizedString(QStringLiteral("Repair_Undecided")) + u' '
                             + StringTable::localizedString(QStringLiteral("Repair_FilesLeft")).arg(QDir::toNativeSeparators(r.hostCopy)));
}

TEST_F(PhotoLibraryRepair, NamesWithoutTheirRecordAreLeftAlone)
{
    for (const char *what : {"no record", "another device's", "unreadable"}) {
        SCOPED_TRACE(what);
        SetUp();
        cutAfterTheIndexWasMovedAside();
        if (QByteArray(what) == "no record") {
            device.entries.remove(GRVPhotoLibraryRecord::kPath);
        } else if (QByteArray(what) == "unreadable") {
            device.put(GRVPhotoLibraryRecord::kPath, "{not a record");
        } else {
            GRVPhotoLibraryRecord other = record;
            other.serialNumber = QStringLiteral("SERIAL2");
            device.put(GRVPhotoLibraryRecord::kPath, other.toBytes());
        }
        const auto names = device.names(QString());
        EXPECT_EQ(repair().outcome, Outcome::Nothing);
        EXPECT_EQ(device.names(QString()), names);
    }
}

TEST_F(PhotoLibraryRepair, AFailedStepIsTakenUpAgainOnTheNextConnect)
{
    cutAfterTheIndexWasMovedAside();
    device.refused.insert(aside(kShm));
    EXPECT_EQ(repair().outcome, Outcome::Unfinished);
    EXPECT_TRUE(device.entries.contains(GRVPhotoLibraryRecord::kPath));
    device.refused.clear();
    EXPECT_EQ(repair().outcome, Outcome::Undone);
    EXPECT_EQ(device.names(), QStringList({kMain, kShm, kWal}));

    device.listable = false;
    EXPECT_EQ(repair().outcome, Outcome::Unknown);
}

TEST_F(PhotoLibraryRepair, AStagedRenderingIsNeverRenamedOverALink)
{
    cutAfterTheIndexWasMovedAside();
    (void)device.files().rename(fresh(), kMain);
    device.entries[kPhoto].type = AMFileEntity::SymbolicLink;
    EXPECT_EQ(repair().outcome, Outcome::Finished);
    EXPECT_FALSE(device.entries.contains(staged()));
    EXPECT_EQ(device.entries[kPhoto].type, uint32_t(AMFileEntity::SymbolicLink));
}

// The phone writes the rows a clean that keeps an edit writes (a Revert to Original) and
// checkpoints, and the upload's name is not on the device: only a record written once the upload
// was on the device says the rename was reached. Without one the clean is taken back, its
// rendering never put over the original.
TEST_F(PhotoLibraryRepair, RowsAloneNeverProveTheRename)
{
    struct Case {
        const char *name;
        std::function<QByteArray(GRVPhotoLibraryRecord)> recordBytes;
    } cases[] = {
        {"a record written before the upload",
         [](GRVPhotoLibraryRecord r) {
             r.uploaded = false;
             r.upload.reset();
             return r.toBytes();
         }},
        // An earlier version named its upload in the record before the upload existed.
        {"a record of the first format",
         [](GRVPhotoLibraryRecord r) {
             QJsonObject o = QJsonDocument::fromJson(r.toBytes()).object();
             o.insert(QStringLiteral("format"), 1);
             for (const char *key : {"uploaded", "systemVersion", "fileWork"})
                 o.remove(QLatin1String(key));
             return QJsonDocument(o).toJson();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        device.put(GRVPhotoLibraryRecord::kPath, c.recordBytes(record));
        device.put(staged(), "rendering");
        device.put(kMain, phoneOnCleaned.main);
        device.entries.remove(kWal);
        const auto r = repair();
        EXPECT_EQ(r.outcome, Outcome::PhoneKept) << r.message.toStdString();
        EXPECT_EQ(device.entries[kPhoto].bytes, QByteArray("original"));
        EXPECT_FALSE(device.entries.contains(staged()));
        EXPECT_FALSE(device.entries.contains(GRVPhotoLibraryRecord::kPath));
    }
}

// The repair removes an upload its record names (the phone wrote since) and is cut before the
// record goes: the record no longer names the upload, and the next repair never finishes.
TEST_F(PhotoLibraryRepair, ARecordNeverNamesAnUploadThatWasRemoved)
{
    cutAfterTheIndexWasMovedAside();
    device.put(kMain, phoneOnCleaned.main);
    device.refused.insert(GRVPhotoLibraryRecord::kPath);
    EXPECT_EQ(repair().outcome, Outcome::Unfinished);
    ASSERT_FALSE(device.entries.contains(fresh()));
    const std::optional<GRVPhotoLibraryRecord> left =
        GRVPhotoLibraryRecord::fromBytes(device.entries.value(GRVPhotoLibraryRecord::kPath).bytes);
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->uploaded);
    device.refused.clear();
    EXPECT_EQ(repair().outcome, Outcome::PhoneKept);
    EXPECT_EQ(device.entries[kPhoto].bytes, QByteArray("original"));
}

// Records keep what they say through their bytes, the file work included.
TEST_F(PhotoLibraryRepair, ARecordReadsBackWhole)
{
    record.systemVersion = QStringLiteral("9.3.2");
    record.fileWork << GRVPhotoLibraryRecord::FileWork{GRVPhotoLibraryRecord::FileWork::Action::RemoveWhole, 3, kPhoto,
                                                       QStringLiteral("PhotoData/Mutations/DCIM/100APPLE/IMG_0012/Adjustments/FullSizeRender.jpg"),
                                                       QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0012.JPG/5005.JPG")};
    const std::optional<GRVPhotoLibraryRecord> back = GRVPhotoLibraryRecord::fromBytes(record.toBytes());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->uploaded);
    EXPECT_EQ(back->systemVersion, record.systemVersion);
    EXPECT_EQ(back->fileWork, record.fileWork);
    EXPECT_EQ(back->upload, record.upload);
}

// Finishing a committed clean does its file work; what the device kept is told by number, with
// where its list is; a device that went during it, or a library it could not read, leaves the
// record for the next connect (naming only the work still pending).
TEST_F(PhotoLibraryRepair, FinishingDoesTheFileWorkAndTellsWhatStays)
{
    const GRVPhotoLibraryRecord::FileWork work{GRVPhotoLibraryRecord::FileWork::Action::RemoveTrashed, kRemovedAsset,
                                               QStringLiteral("DCIM/100APPLE/IMG_0013.JPG"), {}, {}};
    struct Case {
        const char *name;
        GRVPhotoLibraryRepair::FileWorkDone done;
        Outcome outcome;
    } cases[] = {
        {"all done", {}, Outcome::Finished},
        {"a file kept", {{QStringLiteral("DCIM/100APPLE/IMG_0013.JPG (another photo reaches it)")}, {}, {}, false}, Outcome::Finished},
        {"the device went", {{}, {}, {}, true}, Outcome::Unfinished},
        {"the library could not be read", {{}, {work}, QStringLiteral("the photo library could not be read"), false},
         Outcome::Unfinished},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        record.fileWork << work;
        device.put(GRVPhotoLibraryRecord::kPath, record.toBytes());
        int runs = 0;
        fileWork = [&](const GRVPhotoLibraryRepair::Files &, const GRVPhotoLibraryRecord &r) {
            ++runs;
            EXPECT_EQ(r.fileWork, record.fileWork);
            return c.done;
        };
        cutAfterTheIndexWasMovedAside();
        (void)device.files().rename(fresh(), kMain);
        const auto r = repair();
        fileWork = &GRVPhotoClean::finishFileWork;
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(device.entries.contains(GRVPhotoLibraryRecord::kPath), c.outcome == Outcome::Unfinished);
        if (!c.done.pending.isEmpty()) {
            const std::optional<GRVPhotoLibraryRecord> left =
                GRVPhotoLibraryRecord::fromBytes(device.entries.value(GRVPhotoLibraryRecord::kPath).bytes);
            ASSERT_TRUE(left);
            EXPECT_TRUE(left->uploaded);
            EXPECT_EQ(left->fileWork, c.done.pending);
        }
        if (c.outcome == Outcome::Finished && !c.done.kept.isEmpty()) {
            // How many, and where their list is: never the raw list in the sentence.
            EXPECT_FALSE(r.message.contains(c.done.kept.front())) << r.message.toStdString();
            ASSERT_FALSE(r.hostCopy.isEmpty());
            EXPECT_TRUE(r.message.endsWith(StringTable::localizedString(QStringLiteral("Repair_FilesKept"))
                                               .arg(1)
                                               .arg(QDir::toNativeSeparators(r.hostCopy))))
                << r.message.toStdString();
            QFile list(QDir(r.hostCopy).filePath(QStringLiteral("kept-on-device.txt")));
            ASSERT_TRUE(list.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(list.readAll()).contains(c.done.kept.front()));
        } else if (c.outcome == Outcome::Finished) {
            EXPECT_EQ(r.message, StringTable::localizedString(QStringLiteral("Repair_Finished")));
        }
    }
}

// The index moved aside: a reader's index made since stays and the moved one goes; where none was
// made, the moved one goes back. Its content says nothing either way.
TEST_F(PhotoLibraryRepair, TheMovedIndexGoesBackOnlyWhereNoReaderMadeOne)
{
    const QByteArray readers(32768, '\1');
    for (const bool readerMadeOne : {true, false}) {
        SCOPED_TRACE(readerMadeOne ? "a reader made one" : "none made");
        SetUp();
        (void)device.files().rename(kShm, aside(kShm));
        device.entries[aside(kShm)].bytes[0] = '\x7f';   // written through since
        const QByteArray moved = device.entries[aside(kShm)].bytes;
        if (readerMadeOne)
            device.put(kShm, readers);
        EXPECT_TRUE(GRVPhotoLibraryRepair::putBackIndex(device.files()));
        EXPECT_FALSE(device.entries.contains(aside(kShm)));
        EXPECT_EQ(device.entries.value(kShm).bytes, readerMadeOne ? readers : moved);
    }
}

} // namespace
