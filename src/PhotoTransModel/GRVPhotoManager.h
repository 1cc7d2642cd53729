#pragma once
#include "GRVPhotoEntity.h"
#include "GRVPhotoLoadResult.h"
#include "GRVPhotoQueries.h"
#include "GRVPhotoSource.h"

#include <SqliteDatabase.h>

#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class GRVDeviceLookup;
class SqliteStatement;
struct SessionFolderTurn;

// Reads one device's photo database: copies "PhotoData/Photos.sqlite" with its "-shm" and
// "-wal" companions into the device's session folder, opens the copy, and turns albums and
// photos into GRVPhotoEntity records with the queries of the device's system version.
// Lives for one load or refresh and is used by one thread at a time.
class GRVPhotoManager
{
public:
    static inline const QString kDeviceDatabasePath = QStringLiteral("PhotoData/Photos.sqlite");
    static inline const QString kLocalDatabaseName = QStringLiteral("Photos.sqlite");

    // Copies the database (unless the version has no branch) and opens the copy.
    explicit GRVPhotoManager(GRVPhotoSource source);
    ~GRVPhotoManager();
    GRVPhotoManager(const GRVPhotoManager &) = delete;
    GRVPhotoManager &operator=(const GRVPhotoManager &) = delete;

    // Ok until something fails; the first failure is kept. Readers return empty lists after one.
    const GRVPhotoLoadResult &result() const { return m_result; }
    GRVPhotoQueries::Branch branch() const { return m_branch; }

    // Local path of the copy, or none when the copy could not be made (see result()).
    std::optional<QString> copySqliteToTemp();

    GRVPhotoList getAlbumsInfo();
    GRVPhotoList queryAlbumPhotosCount(GRVPhotoList albums);
    GRVPhotoList getPhotoInfoByAlbum(const GRVPhotoEntityPtr &album);
    bool CheckCloudMaster();
    GRVPhotoList getContinuousShootingAlbum();
    std::optional<GRVPhotoList> getContinuousShootings(const GRVPhotoEntityPtr &cover);
    GRVPhotoList getLivePhoto();
    GRVPhotoList damageToTheFile();

    // Whether the database has what bursts / live photos need (older releases have neither).
    bool hasBursts();
    bool hasLivePhotos();

    // The query chosen for an album (tests and diagnostics).
    GRVPhotoQueries::Id photoQueryFor(const GRVPhotoEntity &album);

    // Seconds since 2001-01-01T00:00:00Z as a date.
    static QDateTime dateFromDatabaseTime(qint64 seconds);
    // Readers waiting for their turn at a session folder's copy (diagnostics and tests).
    static int readersWaiting(const QString &sessionFolderPath);

private:
    bool openDataBase();
    bool checkSchema();
    void fail(GRVPhotoLoadResult::Status status, const QString &message);
    // Starts the time limit of the next statement.
    void startClock();
    // The failure of a statement SQLite ended: stopped, over its time, or damage.
    void failStatement(const QString &what);
    // Tables the queries read must be tables: a view can hang or flood any statement.
    bool checkTablesAreTables(const QStringList &tables);
    // Runs a query; false (and result() set) when it cannot be prepared or SQLite reports an error.
    bool run(GRVPhotoQueries::Id id, const QVariantMap &bindings,
             const std::function<void(SqliteStatement &)> &onRow);
    GRVPhotoList queryPhotoDetailedInfo(GRVPhotoQueries::Id id, const QVariantMap &bindings,
                                        const GRVPhotoEntity &album);
    void fillUUID(SqliteStatement &row, GRVPhotoEntity &record) const;
    void fillSize(SqliteStatement &row, GRVPhotoEntity &record) const;

    // Every copy removes the one before it: one reader of a session folder at a time, from
    // its copy until the database closes (declared before m_db, so released after it).
    bool takeSessionFolder();

    GRVPhotoSource m_source;
    GRVPhotoQueries::Branch m_branch;
    GRVPhotoLoadResult m_result;
    std::shared_ptr<SessionFolderTurn> m_sessionTurn;
    std::unique_lock<std::timed_mutex> m_sessionHold;
    SqliteDatabase m_db;
    bool m_open = false;
    std::optional<bool> m_cloudMaster;
    std::optional<bool> m_hasBursts;
    std::optional<bool> m_hasLive;
    std::shared_ptr<GRVDeviceLookup> m_lookup;
    // Set while a statement runs; SQLite's progress handler ends it past this point.
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    bool m_overTime = false;
    qint64 m_records = 0;
};
