#include "GRVPhotoLibraryRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

constexpr int kFormat = 1;
constexpr qint64 kLogHeader = 32;
constexpr qint64 kFrameHeader = 24;
constexpr quint32 kLogMagicLittle = 0x377f0682;
constexpr quint32 kLogMagicBig = 0x377f0683;

quint32 bigEndianAt(const QByteArray &bytes, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 wordAt(const QByteArray &bytes, qint64 at, bool bigEndian)
{
    if (bigEndian)
        return bigEndianAt(bytes, at);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | quint32(p[0]);
}

// The log's running checksum over [from, from + length), in pairs of 32-bit words.
std::array<quint32, 2> checksum(const QByteArray &bytes, qint64 from, qint64 length, bool bigEndian,
                                 std::array<quint32, 2> sum)
{
    for (qint64 i = from; i + 8 <= from + length; i += 8) {
        sum[0] += wordAt(bytes, i, bigEndian) + sum[1];
        sum[1] += wordAt(bytes, i + 4, bigEndian) + sum[0];
    }
    return sum;
}

// The page size a log header names, or 0 when the header is not a log's.
qint64 logPageSize(const QByteArray &header)
{
    if (header.size() < kLogHeader)
        return 0;
    const quint32 magic = bigEndianAt(header, 0);
    if (magic != kLogMagicLittle && magic != kLogMagicBig)
        return 0;
    const qint64 pageSize = bigEndianAt(header, 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return 0;
    return pageSize;
}

QJsonObject toJson(const GRVLibraryFileIdentity &id)
{
    return {{QStringLiteral("size"), QString::number(id.size)},
            {QStringLiteral("modified"), QString::number(id.modifiedNs)},
            {QStringLiteral("markers"), QString::fromLatin1(id.markers)},
            {QStringLiteral("digest"), QString::fromLatin1(id.digest)}};
}

std::optional<GRVLibraryFileIdentity> identityFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    GRVLibraryFileIdentity id;
    bool sizeOk = false, timeOk = false;
    id.size = o.value(QStringLiteral("size")).toString().toLongLong(&sizeOk);
    id.modifiedNs = o.value(QStringLiteral("modified")).toString().toLongLong(&timeOk);
    id.markers = o.value(QStringLiteral("markers")).toString().toLatin1();
    id.digest = o.value(QStringLiteral("digest")).toString().toLatin1();
    if (!sizeOk || !timeOk || id.size < 0 || id.digest.size() != 64)
        return std::nullopt;
    return id;
}

QJsonArray toJson(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

std::optional<QStringList> listFrom(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

} // namespace

qint64 GRVLibraryFileIdentity::headLength(Kind kind)
{
    switch (kind) {
    case Kind::Database: return 100;
    case Kind::Log: return kLogHeader;
    case Kind::Index: return 0;
    }
    return 0;
}

QByteArray GRVLibraryFileIdentity::markersOf(Kind kind, const QByteArray &head)
{
    switch (kind) {
    case Kind::Database:
        // File change counter and page count (offsets 24 and 28), "version-valid-for" (92).
        if (head.size() < 96)
            return QByteArrayLiteral("short");
        return QByteArray(head.mid(24, 8) + head.mid(92, 4)).toHex();
    case Kind::Log:
        if (head.size() < kLogHeader)
            return QByteArrayLiteral("short");
        return head.left(kLogHeader).toHex();
    case Kind::Index:
        return {};
    }
    return {};
}

std::optional<GRVLibraryFileIdentity> GRVLibraryFileIdentity::ofLocalFile(const QString &path, Kind kind, qint64 modifiedNs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    GRVLibraryFileIdentity id;
    id.modifiedNs = modifiedNs;
    id.markers = markersOf(kind, file.peek(headLength(kind)));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    id.size = file.size();
    id.digest = hash.result().toHex();
    return id;
}

qint64 logFirstFrameEnd(const QByteArray &header)
{
    const qint64 pageSize = logPageSize(header);
    return pageSize ? kLogHeader + kFrameHeader + pageSize : kLogHeader;
}

bool logHoldsAFrame(const QByteArray &head)
{
    const qint64 pageSize = logPageSize(head);
    if (!pageSize || head.size() < kLogHeader + kFrameHeader + pageSize)
        return false;
    const bool bigEndian = bigEndianAt(head, 0) == kLogMagicBig;
    const std::array<quint32, 2> header = checksum(head, 0, 24, bigEndian, {0, 0});
    if (header[0] != bigEndianAt(head, 24) || header[1] != bigEndianAt(head, 28))
        return false;   // not a header SQLite wrote whole
    const qint64 frame = kLogHeader;
    if (bigEndianAt(head, frame) == 0)
        return false;   // no page number
    if (bigEndianAt(head, frame + 8) != bigEndianAt(head, 16) || bigEndianAt(head, frame + 12) != bigEndianAt(head, 20))
        return false;   // a frame of an earlier generation of the log
    std::array<quint32, 2> sum = checksum(head, frame, 8, bigEndian, header);
    sum = checksum(head, frame + kFrameHeader, pageSize, bigEndian, sum);
    return sum[0] == bigEndianAt(head, frame + 16) && sum[1] == bigEndianAt(head, frame + 20);
}

QByteArray GRVPhotoLibraryRecord::toBytes() const
{
    QJsonObject files;
    const auto put = [&files](const char *key, const std::optional<GRVLibraryFileIdentity> &id) {
        if (id)
            files.insert(QLatin1String(key), toJson(*id));
    };
    put("database", database);
    put("log", log);
    put("index", index);
    put("upload", upload);
    const QJsonObject o{{QStringLiteral("format"), kFormat},
                        {QStringLiteral("serialNumber"), serialNumber},
                        {QStringLiteral("backup"), backupName},
                        {QStringLiteral("files"), files},
                        {QStringLiteral("staged"), toJson(staged)},
                        {QStringLiteral("thumbnailFolders"), toJson(thumbnailFolders)}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<GRVPhotoLibraryRecord> GRVPhotoLibraryRecord::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toInt() != kFormat || !o.value(QStringLiteral("serialNumber")).isString())
        return std::nullopt;
    GRVPhotoLibraryRecord r;
    r.serialNumber = o.value(QStringLiteral("serialNumber")).toString();
    r.backupName = o.value(QStringLiteral("backup")).toString();
    const QJsonObject files = o.value(QStringLiteral("files")).toObject();
    const auto get = [&files](const char *key, std::optional<GRVLibraryFileIdentity> &into) {
        const QJsonValue v = files.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        into = identityFrom(v);
        return into.has_value();
    };
    if (!get("database", r.database) || !r.database || !get("log", r.log) || !get("index", r.index)
        || !get("upload", r.upload))
        return std::nullopt;
    const std::optional<QStringList> staged = listFrom(o.value(QStringLiteral("staged")));
    const std::optional<QStringList> thumbs = listFrom(o.value(QStringLiteral("thumbnailFolders")));
    if (!staged || !thumbs)
        return std::nullopt;
    r.staged = *staged;
    r.thumbnailFolders = *thumbs;
    return r;
}
