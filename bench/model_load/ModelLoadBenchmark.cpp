// model_load: loads a generated 50,000-asset photo library into the per-device photo model and
// compares the time with a baseline measured in the same run: a plain read of the database files
// plus the very statements the model ran, executed with the SQLite C API (every column of every
// row read, no records built). Also prints the heap bytes per photo record.
//
//   model_load [--assets N] [--rounds R] [--ios VERSION]
#include "GRVFolderFileAccess.h"
#include "GRVInformation.h"
#include "GRVPhotoEntity.h"
#include "PairedRounds.h"

#include <PhotoLibraryGenerator.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

// Brings the database and its two SQLite side files into toFolder as one set. A source file that
// doesn't exist is skipped and still counts as success, since a database need not have a -wal or
// -shm; false means that a file which exists could not be copied.
bool copyFiles(const QString &fromFolder, const QString &toFolder)
{
    QDir().mkpath(toFolder);
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString name = QStringLiteral("Photos.sqlite") + QLatin1String(suffix);
        // QFile::copy refuses to overwrite, so the previous round's copy has to go first. Removing
        // it even when the source lacks that file also keeps a stale -wal from being paired with a
        // fresh database.
        QFile::remove(toFolder + u'/' + name);
        if (QFile::exists(fromFolder + u'/' + name) && !QFile::copy(fromFolder + u'/' + name, toFolder + u'/' + name))
            return false;
    }
    return true;
}

// Reads the three files into memory, as a copy would read them.
qint64 plainRead(const QString &folder)
{
    qint64 total = 0;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        QFile f(folder + QStringLiteral("/Photos.sqlite") + QLatin1String(suffix));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QByteArray chunk;
        // The same chunk is replaced on each pass, so at most about 1 MiB per read is held at a
        // time, however large the database is. An empty read ends the loop.
        while (!(chunk = f.read(1 << 20)).isEmpty())
            total += chunk.size();
    }
    return total;
}

// Runs the statements with the C API, reading every column of every row.
qint64 runStatements(const QString &database, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    qint64 cells = 0;
    // Read-write without the create flag: a wrong path fails to open instead of yielding a new,
    // empty database.
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return -1;
    for (const QString &sql : statements) {
        sqlite3_stmt *s = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
            // A failed prepare leaves s null, and finalizing null does nothing. The statement is
            // skipped and the rest still run.
            sqlite3_finalize(s);
            continue;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int n = sqlite3_column_count(s);
            for (int i = 0; i < n; ++i) {
                // Fetching by the stored type avoids a conversion by SQLite. The sum counts
                // non-zero numbers and non-empty texts or blobs, so a row of 7, 0, NULL and "abc"
                // adds 2.
                switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER: cells += sqlite3_column_int64(s, i) != 0; break;
                case SQLITE_FLOAT: cells += sqlite3_column_double(s, i) != 0; break;
                case SQLITE_TEXT: cells += sqlite3_column_bytes(s, i) > 0; break;
                case SQLITE_BLOB: cells += sqlite3_column_bytes(s, i) > 0; break;
                default: break;
                }
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return cells;
}

// Counts distinct records by address, because one photo can be in several lists: a record in both
// the camera roll and an album counts once. The raw pointers are only compared, and info keeps its
// lists alive meanwhile.
size_t countRecords(const GRVInformation &info)
{
    std::unordered_set<const GRVPhotoEntity *> seen;
    const auto addList = [&](const GRVPhotoListPtr &list) {
        if (list)
            for (const auto &p : *list)
                seen.insert(p.get());
    };
    for (const auto &list : {info.camerarollArray(), info.photostreamArray(), info.photolibraryArray(), info.photoshareArray(),
                             info.photovideoArray(), info.myAlbumsArray(), info.timelapseArray(), info.panoramasArray(),
                             info.continuousShootingArray(), info.slowMoveArray(), info.livePhotoArray()})
        addList(list);
    // These hold one list per entry, hence the extra loop. Null containers are skipped here and
    // null lists in addList.
    for (const auto &dic : {info.albumsDic(), info.continuousShootingDic(), info.shareAlbumDic()})
        if (dic)
            for (const auto &list : *dic)
                addList(list);
    return seen.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvo.*.info=false\ncorvo.*.debug=false"));
    int assets = 50000, rounds = 5;
    QString version = QStringLiteral("9.3");
    const QStringList args = app.arguments();
    // Options are read in name and value pairs, so a last name without a value is ignored, and an
    // unknown name is skipped along with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--assets"))
            assets = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--ios"))
            version = args[i + 1];
    }

    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    photolibgen::PhotoLibraryOptions options;
    options.mediaDir = media;
    options.iosVersion = version;
    options.assets = assets;
    options.seed = 50000;
    options.writeFiles = false;
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!photolibgen::PhotoLibraryGenerator::generate(options, &error)) {
        std::fprintf(stderr, "model_load: cannot generate the library: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("generated %d assets (system version %s) in %.0f ms\n", assets, qPrintable(version),
                double(timer.nsecsElapsed()) / 1e6);

    const QString deviceDb = media + QStringLiteral("/PhotoData");
    GRVPhotoSource source;
    source.uniqueKey = QStringLiteral("BENCHSERIAL");
    source.productVersion = version;
    source.sessionFolderPath = dir.filePath(QStringLiteral("session"));
    source.files = std::make_shared<GRVFolderFileAccess>(media);

    // The statements the model runs, parameters filled in (warm-up load).
    QStringList statements;
    {
        GRVPhotoSource traced = source;
        // Only this copy of the source carries the trace, so the timed loads don't pay for
        // collecting statements. The block also destroys the warm-up model before any heap figure
        // is taken.
        traced.statementTrace = [&](const QString &sql) { statements << sql; };
        GRVInformation info(traced, dir.filePath(QStringLiteral("config")));
        if (const auto result = info.loadphotoData(); !result.ok()) {
            std::fprintf(stderr, "model_load: load failed: %s\n", qPrintable(result.message));
            return 1;
        }
    }

    PairedRounds timings;
    size_t records = 0;
    double bytesPerRecord = 0;
    const QString baselineFolder = dir.filePath(QStringLiteral("baseline"));
    for (int round = 0; round < rounds; ++round) {
        // Copied anew each round and before the timer starts: the statements run on a read-write
        // connection, and closing it can fold the -wal into the database, which would change the
        // next round's starting state.
        if (!copyFiles(deviceDb, baselineFolder))
            return 1;
        timer.restart();
        plainRead(deviceDb);
        runStatements(baselineFolder + QStringLiteral("/Photos.sqlite"), statements);
        const double baselineMs = double(timer.nsecsElapsed()) / 1e6;

        // Taken before the model is built, so the difference from heapAfter covers whatever the
        // model still holds once loaded.
        const size_t heapBefore = mallinfo2().uordblks;
        timer.restart();
        auto info = std::make_unique<GRVInformation>(source, dir.filePath(QStringLiteral("config")));
        const auto result = info->loadphotoData();
        timings.add(double(timer.nsecsElapsed()) / 1e6, baselineMs);
        if (!result.ok()) {
            std::fprintf(stderr, "model_load: load failed: %s\n", qPrintable(result.message));
            return 1;
        }
        // Read before countRecords, whose set allocates too and would inflate the figure. With
        // 20,000,000 bytes more in use and 50,000 records, the result is 400 bytes per record.
        const size_t heapAfter = mallinfo2().uordblks;
        // Overwritten each round, so the printed record count and heap figure are the last
        // round's, while the times are medians over all rounds.
        records = countRecords(*info);
        bytesPerRecord = records ? double(heapAfter - heapBefore) / double(records) : 0;
    }

    const double b = timings.medianBaseline(), m = timings.medianSubject();
    std::printf("statements run per load: %lld\n", qlonglong(statements.size()));
    std::printf("baseline (file read + statements via sqlite3): median %.1f ms over %d rounds\n", b, rounds);
    std::printf("model load (copy + open + queries + records):  median %.1f ms\n", m);
    timings.printRatio("model/baseline", 1.3);
    // The heap figure spreads the whole model's growth over its records, lists included; sizeof
    // covers just the object itself, without the blocks it points to.
    std::printf("photo and album records: %zu, heap per record: %.0f bytes (sizeof GRVPhotoEntity %zu)\n", records,
                bytesPerRecord, sizeof(GRVPhotoEntity));
    return 0;
}
