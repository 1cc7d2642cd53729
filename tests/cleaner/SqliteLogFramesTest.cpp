// Whether a SQLite log holds a write, read from its bytes: logs SQLite wrote, and the same logs
// changed the way a newer generation, a torn write or a big-endian writer leaves them.
#include "SqliteLogFrames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <functional>

namespace {

constexpr qint64 kHeader = 32;
constexpr qint64 kFrameHeader = 24;

// The log of a little library with one write in it, as SQLite wrote it on this machine.
QByteArray writtenLog(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("log.sqlite"));
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES (randomblob(300));", nullptr, nullptr,
                 nullptr);
    int unused = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &unused);
    sqlite3_close(db);
    QFile f(path + QStringLiteral("-wal"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 wordAt(const QByteArray &bytes, qint64 at, bool bigEndian)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
}

void putBigEndian(QByteArray &bytes, qint64 at, quint32 value)
{
    qToBigEndian(value, reinterpret_cast<uchar *>(bytes.data() + at));
}

std::array<quint32, 2> sumOf(const QByteArray &bytes, qint64 from, qint64 length, bool bigEndian, std::array<quint32, 2> s)
{
    for (qint64 i = from; i < from + length; i += 8) {
        s[0] += wordAt(bytes, i, bigEndian) + s[1];
        s[1] += wordAt(bytes, i + 4, bigEndian) + s[0];
    }
    return s;
}

// The log written again as a writer of the given byte order with the given header salts would
// have written it: the header's checksum always, the first frame's (its salts the header's) when
// frameToo; otherwise the frame stays as it was.
QByteArray rewritten(QByteArray log, bool bigEndian, quint32 salt1, quint32 salt2, bool frameToo)
{
    const qint64 pageSize = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(log.constData() + 8));
    putBigEndian(log, 0, bigEndian ? 0x377f0683 : 0x377f0682);
    putBigEndian(log, 16, salt1);
    putBigEndian(log, 20, salt2);
    const std::array<quint32, 2> header = sumOf(log, 0, 24, bigEndian, {0, 0});
    putBigEndian(log, 24, header[0]);
    putBigEndian(log, 28, header[1]);
    if (frameToo) {
        putBigEndian(log, kHeader + 8, salt1);
        putBigEndian(log, kHeader + 12, salt2);
        std::array<quint32, 2> frame = sumOf(log, kHeader, 8, bigEndian, header);
        frame = sumOf(log, kHeader + kFrameHeader, pageSize, bigEndian, frame);
        putBigEndian(log, kHeader + 16, frame[0]);
        putBigEndian(log, kHeader + 20, frame[1]);
    }
    return log;
}

quint32 saltOf(const QByteArray &log, int which)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(log.constData() + 16 + 4 * which));
}

QByteArray flipped(QByteArray bytes, qint64 at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

TEST(SqliteLogFrames, OnlyAFrameValidForItsHeaderIsAWrite)
{
    QTemporaryDir dir;
    const QByteArray log = writtenLog(dir.path());
    ASSERT_GT(log.size(), kHeader + kFrameHeader);
    const bool thisMachineBigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
    const quint32 s1 = saltOf(log, 0), s2 = saltOf(log, 1);
    const qint64 firstPage = kHeader + kFrameHeader;

    const struct Case
    {
        const char *name;
        QByteArray head;
        bool holdsAWrite;
    } cases[] = {
        {"a log SQLite wrote", log, true},
        {"no bytes", {}, false},
        {"a bare header", log.left(kHeader), false},
        {"the first frame cut short", log.left(logFirstFrameEnd(log) - 1), false},
        {"zeros", QByteArray(4096, '\0'), false},
        {"a header with a broken checksum", flipped(log, 28), false},
        {"a page that does not match its checksum", flipped(log, firstPage + 100), false},
        // A newer generation of the log: its header (new salts, its checksum recomputed) over
        // frames of the old one.
        {"new salts over an older frame", rewritten(log, thisMachineBigEndian, s1 + 1, s2 ^ 0x5a5a, false), false},
        {"new salts, the frame written for them", rewritten(log, thisMachineBigEndian, s1 + 1, s2 ^ 0x5a5a, true), true},
        {"a big-endian writer's log", rewritten(log, true, s1, s2, true), true},
        {"a big-endian log with a torn page", flipped(rewritten(log, true, s1, s2, true), firstPage + 100), false},
        {"a little-endian writer's log", rewritten(log, false, s1, s2, true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logHoldsAFrame(c.head), c.holdsAWrite);
    }
    EXPECT_EQ(logFirstFrameEnd(log), firstPage + 4096);
    EXPECT_EQ(logFirstFrameEnd(log.left(8)), kHeader);
}

}   // namespace
