#pragma once

// The chaos phone: a simulated device whose every request may be late, refused, cut or frozen,
// and whose photo service uses its library between any two requests, as a real phone does. A
// schedule is drawn from a seed, printed, and replayed from the seed alone.
#include "DeviceControls.h"
#include "ShortDeviceLimits.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <libimobiledevice/afc.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace chaos {

using namespace std::chrono_literals;
using devicesim::RequestFate;

// The device layer's limits while a chaos phone is attached: short, so that a schedule takes
// seconds, and long enough that a machine busy with other work is not taken for a silent phone.
// The schedules' late answers are drawn below kNoAnswer or past it.
class ChaosDeviceLimits : public ShortDeviceLimits
{
public:
    static constexpr std::chrono::milliseconds kNoAnswer{1000};
    ChaosDeviceLimits()
        : ShortDeviceLimits(&chaosLimits)
    {
    }

private:
    static DeviceResponsiveness::Limits chaosLimits()
    {
        return {.noAnswer = kNoAnswer, .question = std::chrono::milliseconds(400), .askAgainAfter = std::chrono::milliseconds(600)};
    }
};

// ---- the phone ------------------------------------------------------------------------------

// What the phone itself does to its library, through SQLite on the simulated device's own files,
// as its photo service does: it holds the library open in WAL mode, writes, checkpoints, closes
// it; the camera takes photos; another program syncs under the sync lock. Every photo it adds or
// changes is noted by its UUID, so that a judge tells the phone's changes from the program's.
class Phone
{
public:
    Phone(QString media, QString lockPath)
        : media_(std::move(media))
        , lockPath_(std::move(lockPath))
    {
    }
    ~Phone()
    {
        letLockGo();
        close();
    }
    Phone(const Phone &) = delete;
    Phone &operator=(const Phone &) = delete;

    QString libraryPath() const { return media_ + QStringLiteral("/PhotoData/Photos.sqlite"); }

    // The photo service opens its library in WAL mode and keeps it open.
    bool open()
    {
        if (db_)
            return true;
        if (sqlite3_open_v2(libraryPath().toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
        return exec("PRAGMA journal_mode=WAL") && exec("SELECT count(*) FROM ZGENERICASSET");
    }
    // The photo service closes its library: its log is checkpointed and removed.
    void close()
    {
        if (db_)
            sqlite3_close(std::exchange(db_, nullptr));
    }
    // "PASSIVE", "RESTART" or "TRUNCATE".
    bool checkpoint(const char *mode)
    {
        return open() && exec(QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QLatin1String(mode)));
    }
    // The camera takes a photo: a new row and its file in the camera folder.
    bool takePhoto()
    {
        const int n = ++made_;
        const QString uuid = QStringLiteral("30000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("IMG_P%1.JPG").arg(n, 3, 10, QLatin1Char('0'));
        if (!writeFile(QStringLiteral("DCIM/100APPLE/") + name, pictureBytes(n)))
            return false;
        return cloneRow(QStringLiteral("ZSAVEDASSETTYPE = 0 AND ZDIRECTORY LIKE 'DCIM/%'"), uuid, name, QStringLiteral("DCIM/100APPLE"));
    }
    // The user edits a camera photo on the phone (its row changes), or trashes or restores one.
    bool touchCameraPhoto(const char *change)
    {
        if (!open())
            return false;
        const QString uuid = text("SELECT ZUUID FROM ZGENERICASSET WHERE ZSAVEDASSETTYPE = 0 ORDER BY Z_PK LIMIT 1");
        if (uuid.isEmpty())
            return true;
        changed_.insert(uuid.toUpper());
        return exec(QStringLiteral("UPDATE ZGENERICASSET SET %1 WHERE ZUUID = '%2'").arg(QLatin1String(change), uuid));
    }
    // Another program takes the sync lock (waiting for it while we hold it is not the phone's
    // to do: it takes it only when it is free), and later lets it go.
    bool takeLock()
    {
        if (lockFd_ >= 0)
            return true;
        lockFd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT, 0644);
        if (lockFd_ < 0)
            return false;
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(std::exchange(lockFd_, -1));
            return false;
        }
        return true;
    }
    void letLockGo()
    {
        if (lockFd_ >= 0) {
            ::flock(lockFd_, LOCK_UN);
            ::close(std::exchange(lockFd_, -1));
        }
    }
    bool holdsLock() const { return lockFd_ >= 0; }
    // Another program syncs a picture while it holds the lock: a new synced photo.
    bool otherProgramSyncs()
    {
        if (!holdsLock())
            return true;
        const int n = ++made_;
        const QString uuid = QStringLiteral("40000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("IMG_9%1.JPG").arg(n, 3, 10, QLatin1Char('0'));
        if (!writeFile(QStringLiteral("PhotoData/Sync/100SYNCD/") + name, pictureBytes(n)))
            return false;
        return cloneRow(QStringLiteral("ZSAVEDASSETTYPE = 256"), uuid, name, QStringLiteral("PhotoData/Sync/100SYNCD"));
    }

    // The UUIDs (upper case) of the photos the phone added or changed.
    QSet<QString> changed() const { return changed_; }

private:
    // A new photo like the first one `like` finds: its row, its attributes and its albums, as the
    // phone's library holds every photo.
    bool cloneRow(const QString &like, const QString &uuid, const QString &name, const QString &directory)
    {
        if (!open())
            return false;
        const QString from = text(QStringLiteral("SELECT Z_PK FROM ZGENERICASSET WHERE %1 ORDER BY Z_PK LIMIT 1").arg(like));
        if (from.isEmpty())
            return true;
        changed_.insert(uuid.toUpper());
        bool ok = exec("BEGIN");
        const QString asset = text("SELECT max(Z_PK) + 1 FROM ZGENERICASSET");
        const QString attributes = text("SELECT IFNULL(max(Z_PK), 0) + 1 FROM ZADDITIONALASSETATTRIBUTES");
        ok = ok && exec(QStringLiteral("CREATE TEMP TABLE a AS SELECT * FROM ZGENERICASSET WHERE Z_PK = %1").arg(from)) &&
            exec(QStringLiteral("UPDATE a SET Z_PK = %1, ZUUID = '%2', ZFILENAME = '%3', ZDIRECTORY = '%4', "
                                "ZADDITIONALATTRIBUTES = %5")
                     .arg(asset, uuid, name, directory, attributes)) &&
            exec("INSERT INTO ZGENERICASSET SELECT * FROM a") && exec("DROP TABLE a") &&
            exec(QStringLiteral("CREATE TEMP TABLE b AS SELECT * FROM ZADDITIONALASSETATTRIBUTES WHERE ZASSET = %1").arg(from)) &&
            exec(QStringLiteral("UPDATE b SET Z_PK = %1, ZASSET = %2, ZORIGINALFILENAME = '%3'").arg(attributes, asset, name)) &&
            exec("INSERT INTO ZADDITIONALASSETATTRIBUTES SELECT * FROM b") && exec("DROP TABLE b");
        // In the albums of the photo it copies.
        for (const QString &join : column("SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'Z_[0-9]*ASSETS'")) {
            const QStringList cols = column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(join));
            if (cols.size() != 2 || !ok)
                continue;
            const QString assetColumn = cols[1];
            ok = exec(QStringLiteral("INSERT INTO \"%1\" SELECT \"%2\", %3 FROM \"%1\" WHERE \"%4\" = %5")
                          .arg(join, cols[0], asset, assetColumn, from));
        }
        return ok && exec("COMMIT");
    }
    QStringList column(const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    bool writeFile(const QString &devicePath, const QByteArray &bytes)
    {
        const QString path = media_ + QLatin1Char('/') + devicePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray pictureBytes(int n)
    {
        return QByteArray("\xFF\xD8\xFF\xE0 the phone's picture ", 22) + QByteArray::number(n) + QByteArray(4000, char(n)) +
            QByteArray("\xFF\xD9", 2);
    }
    bool exec(const QString &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK)
            lastError_ = QString::fromUtf8(error ? error : "") + QStringLiteral(" in ") + sql;
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }
    QString text(const QString &sql)
    {
        sqlite3_stmt *s = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }

    QString media_;
    QString lockPath_;
    sqlite3 *db_ = nullptr;
    int lockFd_ = -1;
    int made_ = 0;
    QSet<QString> changed_;
    QString lastError_;
};

// ---- the schedule ---------------------------------------------------------------------------

// One thing the schedule does: at the n-th request whose description begins with `pattern`, the
// device gives the request a fate, or the phone acts first (then the request passes).
struct Move
{
    enum class Act {
        Fate,
        Checkpoint,
        TakePhoto,
        EditPhoto,
        TrashPhoto,
        RestorePhoto,
        CloseLibrary,
        OtherProgramTakesLock,
        OtherProgramSyncs,
        OtherProgramLetsLockGo,
        DropConnections,
    };
    QString pattern;
    int nth = 1;
    Act act = Act::Fate;
    RequestFate fate;
    const char *checkpointMode = "PASSIVE";
    bool fired = false;
    int seen = 0;

    QString describe() const
    {
        QString what;
        using K = RequestFate::Kind;
        switch (act) {
        case Act::Fate:
            switch (fate.kind) {
            case K::Pass: what = QStringLiteral("pass"); break;
            case K::HoldThenDo: what = QStringLiteral("hold %1 ms, then do").arg(fate.hold.count()); break;
            case K::DoThenAnswerLate: what = QStringLiteral("do, answer %1 ms late").arg(fate.hold.count()); break;
            case K::Refuse: what = QStringLiteral("refuse with status %1").arg(fate.status); break;
            case K::DropBefore: what = QStringLiteral("drop the connection before doing it"); break;
            case K::DoThenDrop: what = QStringLiteral("do, then drop the connection"); break;
            case K::Freeze: what = QStringLiteral("freeze %1 ms").arg(fate.hold.count()); break;
            }
            break;
        case Act::Checkpoint: what = QStringLiteral("the phone checkpoints its log (%1)").arg(QLatin1String(checkpointMode)); break;
        case Act::TakePhoto: what = QStringLiteral("the phone takes a photo"); break;
        case Act::EditPhoto: what = QStringLiteral("the phone edits a photo"); break;
        case Act::TrashPhoto: what = QStringLiteral("the phone trashes a photo"); break;
        case Act::RestorePhoto: what = QStringLiteral("the phone restores a photo"); break;
        case Act::CloseLibrary: what = QStringLiteral("the phone closes its library"); break;
        case Act::OtherProgramTakesLock: what = QStringLiteral("another program takes the sync lock"); break;
        case Act::OtherProgramSyncs: what = QStringLiteral("another program syncs a photo"); break;
        case Act::OtherProgramLetsLockGo: what = QStringLiteral("another program lets the sync lock go"); break;
        case Act::DropConnections: what = QStringLiteral("the device drops every connection (its services restart)"); break;
        }
        return QStringLiteral("at request %1 of \"%2\": %3").arg(nth).arg(pattern, what);
    }
};

// A request as the device got it, without the spelling of its path: "OPEN PhotoData/Photos.sqlite".
inline QString plainRequest(const QString &request)
{
    const qsizetype space = request.indexOf(QLatin1Char(' '));
    if (space < 0)
        return request;
    return request.left(space) + QLatin1Char(' ') + devicesim::DeviceControls::normalizePath(request.mid(space + 1)).mid(1);
}

// The requests a flow's schedule aims at: prefixes of plainRequest() ("" matches every request).
struct Aims
{
    QStringList patterns;
    // Late answers are drawn below the device layer's limit or past it (the limits in force).
    std::chrono::milliseconds withinLimit = ChaosDeviceLimits::kNoAnswer / 4;
    std::chrono::milliseconds pastLimit = ChaosDeviceLimits::kNoAnswer * 3 / 2;
};

class Schedule
{
public:
    // A schedule written out move by move (a fault found once, kept as a row).
    Schedule(std::vector<Move> moves, Phone &phone, devicesim::DeviceControls &controls)
        : phone_(phone)
        , controls_(controls)
        , moves_(std::move(moves))
    {
    }
    Schedule(quint64 seed, const Aims &aims, Phone &phone, devicesim::DeviceControls &controls)
        : seed_(seed)
        , phone_(phone)
        , controls_(controls)
    {
        const quint32 words[2] = {static_cast<quint32>(seed), static_cast<quint32>(seed >> 32)};
        QRandomGenerator rng(words);
        const int count = 1 + int(rng.bounded(4));
        for (int i = 0; i < count; ++i)
            moves_.push_back(draw(rng, aims));
        // A lock another program took is let go a while later, as programs do.
        for (const Move &m : std::vector<Move>(moves_))
            if (m.act == Move::Act::OtherProgramTakesLock) {
                Move go;
                go.pattern = QString();
                go.nth = m.nth + 5 + int(rng.bounded(40));
                go.act = Move::Act::OtherProgramLetsLockGo;
                moves_.push_back(go);
            }
    }

    quint64 seed() const { return seed_; }
    QString describe() const
    {
        QStringList lines{seed_ ? QStringLiteral("seed %1:").arg(seed_) : QStringLiteral("written out:")};
        for (const Move &m : moves_)
            lines << QStringLiteral("  ") + m.describe();
        return lines.join(QLatin1Char('\n'));
    }
    // What fired, in order, for a failure's report.
    QString fired() const
    {
        std::lock_guard lock(mutex_);
        return firedLog_.join(QLatin1Char('\n'));
    }

    // The changes we asked of the device while another program held the sync lock.
    QStringList writesWithoutTheLock() const
    {
        std::lock_guard lock(mutex_);
        return withoutLock_;
    }

    // The device's fates: hand to DeviceControls::setRequestFates.
    devicesim::RequestFates fates()
    {
        return [this](const QString &, const QString &request) { return fateOf(request); };
    }
    // Stops acting (the faults off): every later request passes.
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }

private:
    RequestFate fateOf(const QString &request)
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return {};
        const QString plain = plainRequest(request);
        // Every request the device gets is ours: a change while another program holds the lock
        // went without it.
        static const QStringList changes{QStringLiteral("WRITE "),     QStringLiteral("RENAME "),   QStringLiteral("REMOVE"),
                                         QStringLiteral("MKDIR "),     QStringLiteral("MAKE_LINK"), QStringLiteral("TRUNCATE "),
                                         QStringLiteral("SET_SIZE ")};
        if (phone_.holdsLock() && std::any_of(changes.cbegin(), changes.cend(), [&](const QString &c) { return plain.startsWith(c); }))
            withoutLock_ << plain;
        RequestFate fate;
        for (Move &m : moves_) {
            if (m.fired || !plain.startsWith(m.pattern) || ++m.seen < m.nth)
                continue;
            m.fired = true;
            firedLog_ << m.describe() + QStringLiteral(" -> on ") + request;
            if (m.act == Move::Act::Fate) {
                if (fate.kind == RequestFate::Kind::Pass)
                    fate = m.fate;
            } else {
                act(m);
            }
        }
        return fate;
    }
    void act(const Move &m)
    {
        using A = Move::Act;
        switch (m.act) {
        case A::Fate: break;
        case A::Checkpoint: phone_.checkpoint(m.checkpointMode); break;
        case A::TakePhoto: phone_.takePhoto(); break;
        case A::EditPhoto: phone_.touchCameraPhoto("ZMODIFICATIONDATE = ZMODIFICATIONDATE + 1"); break;
        case A::TrashPhoto: phone_.touchCameraPhoto("ZTRASHEDSTATE = 1"); break;
        case A::RestorePhoto: phone_.touchCameraPhoto("ZTRASHEDSTATE = 0"); break;
        case A::CloseLibrary: phone_.close(); break;
        case A::OtherProgramTakesLock: phone_.takeLock(); break;
        case A::OtherProgramSyncs:
            if (phone_.takeLock())
                phone_.otherProgramSyncs();
            break;
        case A::OtherProgramLetsLockGo: phone_.letLockGo(); break;
        case A::DropConnections: controls_.dropConnections(); break;
        }
    }
    static Move draw(QRandomGenerator &rng, const Aims &aims)
    {
        Move m;
        // Most moves aim at a request of the flow's interest, a few at any request.
        m.pattern = rng.bounded(5) == 0 ? QString() : aims.patterns.value(int(rng.bounded(aims.patterns.size())));
        m.nth = 1 + int(rng.bounded(m.pattern.isEmpty() ? 60 : 3));
        using A = Move::Act;
        using K = RequestFate::Kind;
        const auto late = [&] { return rng.bounded(2) ? aims.withinLimit : aims.pastLimit; };
        switch (rng.bounded(17)) {
        case 0: m.fate = {K::HoldThenDo, late()}; break;
        case 1: m.fate = {K::DoThenAnswerLate, late()}; break;
        case 2: m.fate = {K::Refuse, {}, quint64(AFC_E_PERM_DENIED)}; break;
        case 3: m.fate = {K::Refuse, {}, quint64(AFC_E_OP_WOULD_BLOCK)}; break;
        case 4: m.fate = {K::Refuse, {}, quint64(rng.bounded(2) ? AFC_E_OBJECT_NOT_FOUND : AFC_E_NO_SPACE_LEFT)}; break;
        case 5: m.fate = {K::DropBefore}; break;
        case 6: m.fate = {K::DoThenDrop}; break;
        case 7: m.fate = {K::Freeze, late() * 2}; break;
        case 8:
        case 9:
            m.act = A::Checkpoint;
            m.checkpointMode = std::array{"PASSIVE", "RESTART", "TRUNCATE"}[rng.bounded(3)];
            break;
        case 10: m.act = A::TakePhoto; break;
        case 11: m.act = std::array{A::EditPhoto, A::TrashPhoto, A::RestorePhoto}[rng.bounded(3)]; break;
        case 12: m.act = A::CloseLibrary; break;
        case 13: m.act = A::OtherProgramTakesLock; break;
        case 14: m.act = A::OtherProgramSyncs; break;
        default: m.act = A::DropConnections; break;
        }
        return m;
    }

    quint64 seed_ = 0;
    Phone &phone_;
    devicesim::DeviceControls &controls_;
    mutable std::mutex mutex_;
    std::vector<Move> moves_;
    QStringList firedLog_;
    QStringList withoutLock_;
    bool stopped_ = false;
};

// ---- the judge's eyes -----------------------------------------------------------------------

// One photo of the device's library as the judge compares it.
struct PhotoState
{
    QString row;        // its row's columns that the user sees, in one text
    QByteArray file;    // a digest of its file's bytes; empty when absent
    bool operator==(const PhotoState &) const = default;
};

// The device's library as it is, read from a copy of all its files (so that no reader of ours
// changes it), with PRAGMA integrity_check's answer.
struct LibraryView
{
    QString integrity;
    QHash<QString, PhotoState> photos;   // by upper-case UUID
    QHash<qint64, QString> uuidByKey;    // the photos' keys (Z_PK)
    QString error;

    // edits: the row tells whether the photo is edited (ZHASADJUSTMENTS), as a phone's library does.
    static LibraryView of(const QString &media, bool edits = false)
    {
        LibraryView v;
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("Photos.sqlite"));
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString from = media + QStringLiteral("/PhotoData/Photos.sqlite") + QLatin1String(suffix);
            if (QFileInfo::exists(from) && !QFile::copy(from, copy + QLatin1String(suffix)))
                v.error = QStringLiteral("cannot copy ") + from;
        }
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            v.error = QStringLiteral("cannot open the copy");
            sqlite3_close(db);
            return v;
        }
        const auto rows = [&](const char *sql, const std::function<void(sqlite3_stmt *)> &each) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
                v.error = QString::fromUtf8(sqlite3_errmsg(db));
                return;
            }
            while (sqlite3_step(s) == SQLITE_ROW)
                each(s);
            sqlite3_finalize(s);
        };
        const auto col = [](sqlite3_stmt *s, int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)));
        };
        rows("PRAGMA integrity_check", [&](sqlite3_stmt *s) { v.integrity += col(s, 0); });
        QHash<QString, QStringList> albums;
        // Album memberships: every Z_<n>ASSETS table, by the asset's key.
        QStringList joins;
        rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'Z_[0-9]*ASSETS'",
             [&](sqlite3_stmt *s) { joins << col(s, 0); });
        QHash<QString, QStringList> albumsByKey;
        for (const QString &join : joins) {
            QStringList cols;
            rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(join).toUtf8().constData(),
                 [&](sqlite3_stmt *s) { cols << col(s, 0); });
            if (cols.size() != 2)
                continue;
            rows(QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\"").arg(cols[0], cols[1], join).toUtf8().constData(),
                 [&](sqlite3_stmt *s) { albumsByKey[col(s, 1)] << col(s, 0); });
        }
        const QByteArray sql = QStringLiteral("SELECT Z_PK, upper(ZUUID), ZDIRECTORY, ZFILENAME, ZSAVEDASSETTYPE, "
                                              "IFNULL(ZTRASHEDSTATE, 0), ZMODIFICATIONDATE, %1 FROM ZGENERICASSET")
                                   .arg(edits ? QStringLiteral("IFNULL(ZHASADJUSTMENTS, 0)") : QStringLiteral("0"))
                                   .toUtf8();
        // Fields of a row: folder, name, saved type, trashed, modified, albums, edited.
        rows(sql.constData(),
             [&](sqlite3_stmt *s) {
                 QStringList in = albumsByKey.value(col(s, 0));
                 in.sort();
                 PhotoState p;
                 p.row = QStringList{col(s, 2), col(s, 3), col(s, 4), col(s, 5), col(s, 6), in.join(QLatin1Char(',')), col(s, 7)}
                             .join(QLatin1Char('|'));
                 QFile f(media + QLatin1Char('/') + col(s, 2) + QLatin1Char('/') + col(s, 3));
                 if (f.open(QIODevice::ReadOnly))
                     p.file = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
                 v.photos.insert(col(s, 1), p);
                 v.uuidByKey.insert(sqlite3_column_int64(s, 0), col(s, 1));
             });
        sqlite3_close(db);
        return v;
    }

    QSet<QString> synced() const
    {
        QSet<QString> out;
        for (auto it = photos.cbegin(); it != photos.cend(); ++it)
            if (it->row.section(QLatin1Char('|'), 2, 2) == QLatin1String("256"))
                out.insert(it.key());
        return out;
    }
};

// Names of ours left on the device: "*.corvo-*" anywhere, files in the Airlock folder.
inline QStringList namesOfOurs(const QString &media)
{
    QStringList found;
    QDirIterator it(media, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(media).relativeFilePath(path);
        if (relative.contains(QStringLiteral(".corvo-")) || relative.startsWith(QStringLiteral("Airlock/")))
            found << relative;
    }
    return found;
}

// `./dev chaos`: new seeds until the time is up (CORVO_CHAOS_SECONDS), for the flows asked
// (CORVO_CHAOS_FLOW, every one of `flows` when unset), or one seed alone (CORVO_CHAOS_SEED).
// run(flow, seed) judges one schedule: the whole report of the first rule it broke, or empty.
inline void explore(const QStringList &flows, const std::function<std::string(const QString &flow, quint64 seed)> &run)
{
    const QString onlyFlow = qEnvironmentVariable("CORVO_CHAOS_FLOW");
    const bool oneSeed = qEnvironmentVariableIsSet("CORVO_CHAOS_SEED");
    quint64 seed = oneSeed ? qEnvironmentVariable("CORVO_CHAOS_SEED").toULongLong()
                           : QRandomGenerator::system()->generate64() % 1000000000ULL;
    const QDateTime end = QDateTime::currentDateTimeUtc().addSecs(std::max(qEnvironmentVariableIntValue("CORVO_CHAOS_SECONDS"), 1));
    std::map<QString, std::pair<int, int>> tally;   // runs and failures of each flow
    do {
        for (const QString &flow : flows) {
            if (!onlyFlow.isEmpty() && onlyFlow != flow)
                continue;
            const std::string broken = run(flow, seed);
            auto &[runs, failures] = tally[flow];
            ++runs;
            std::cout << "[chaos] " << flow.toStdString() << " seed " << seed << (broken.empty() ? " ok" : " FAILED") << std::endl;
            if (!broken.empty()) {
                ++failures;
                ADD_FAILURE() << broken;
            }
        }
        ++seed;
    } while (!oneSeed && QDateTime::currentDateTimeUtc() < end);
    for (const auto &[flow, counts] : tally)
        std::cout << "[chaos] " << flow.toStdString() << ": " << counts.first << " schedules, " << counts.second << " failed"
                  << std::endl;
}

} // namespace chaos
