/*
 * Turns the record of a photo database change into JSON and back, and works out the identity
 * (size, time, header markers, SHA-256) by which a library file is recognised later. Each
 * overloaded toJson helper has a reading partner that returns nullopt on malformed input, and
 * fromBytes passes one such failure on as no record, so a caller gets a complete record or none.
 * Identities of local files go through headLength, then markersOf, then a hash of the whole file.
 * What is written is always the current format, while reading also takes the first one.
 */
#include "GRVPhotoLibraryRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Format 1 named the upload before it existed; format 2 names it once it is on the device
// ("uploaded") and lists the file work.
constexpr int kFormat = 2;
constexpr int kFirstFormat = 1;
constexpr qint64 kLogHeader = 32;

// The 64-bit numbers are written as text: a time in nanoseconds such as 1700000000000000000 lies
// beyond 2^53, above which a JSON reader that holds numbers as doubles loses digits.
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
    // A missing field reads as an empty string, which fails the conversion, and a size of -1, the
    // unset default, is refused too. A SHA-256 is 32 bytes, so its hex form has 64 characters. The
    // markers are not checked, since they are rightly empty for an index.
    if (!sizeOk || !timeOk || id.size < 0 || id.digest.size() != 64)
        return std::nullopt;
    return id;
}

QJsonArray toJson(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QJsonArray toJson(const QList<qint64> &keys)
{
    QJsonArray out;
    for (const qint64 key : keys)
        out.append(QString::number(key));
    return out;
}

// Absent (a record without them) reads as none.
std::optional<QList<qint64>> keysFrom(const QJsonValue &value)
{
    if (value.isUndefined())
        return QList<qint64>();
    if (!value.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const QJsonValue &v : value.toArray()) {
        bool ok = false;
        // Keys must be text, as toJson writes them: "12" reads as 12, while a bare JSON 12 gives
        // an empty string here and refuses the whole list.
        const qint64 key = v.toString().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        out << key;
    }
    return out;
}

std::optional<QStringList> listFrom(const QJsonValue &value)
{
    // Unlike keysFrom and workFrom, an absent list is an error here, so a record of either format
    // must carry its lists of names, even if empty.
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

using FileWork = GRVPhotoLibraryRecord::FileWork;

// The position of a name is the numeric value of its FileWork::Action, used in both directions:
// "keepOriginal" is at 2, as is KeepOriginal. A new action needs its name at the same place, and a
// renamed one makes records already written unreadable.
const QStringList &actionNames()
{
    static const QStringList names{QStringLiteral("removeTrashed"), QStringLiteral("removeWhole"),
                                   QStringLiteral("keepOriginal"), QStringLiteral("keepEdited")};
    return names;
}

QJsonArray toJson(const QList<FileWork> &work)
{
    QJsonArray out;
    for (const FileWork &w : work)
        out.append(QJsonObject{{QStringLiteral("action"), actionNames().at(int(w.action))},
                               {QStringLiteral("asset"), QString::number(w.asset)},
                               {QStringLiteral("original"), w.original},
                               {QStringLiteral("rendering"), w.rendering},
                               {QStringLiteral("thumbnail"), w.thumbnail}});
    return out;
}

// Absent (a record of the first format) reads as none.
std::optional<QList<FileWork>> workFrom(const QJsonValue &value)
{
    if (value.isUndefined())
        return QList<FileWork>();
    if (!value.isArray())
        return std::nullopt;
    QList<FileWork> out;
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        // An unknown action gives -1, which must be caught below before the cast to the enum.
        const qsizetype action = actionNames().indexOf(o.value(QStringLiteral("action")).toString());
        bool ok = false;
        FileWork w;
        w.asset = o.value(QStringLiteral("asset")).toString().toLongLong(&ok);
        const QJsonValue original = o.value(QStringLiteral("original")), rendering = o.value(QStringLiteral("rendering")),
                         thumbnail = o.value(QStringLiteral("thumbnail"));
        // One bad entry refuses the whole list instead of being skipped, so file work is not
        // silently lost. The three paths may be empty but must be present.
        if (!v.isObject() || action < 0 || !ok || !original.isString() || !rendering.isString() || !thumbnail.isString())
            return std::nullopt;
        w.action = FileWork::Action(action);
        w.original = original.toString();
        w.rendering = rendering.toString();
        w.thumbnail = thumbnail.toString();
        out << w;
    }
    return out;
}

} // namespace

// Must cover what markersOf reads: the database needs its first 96 bytes at least, the log all 32.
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
        // Eight bytes from offset 24 and four from 92 make 12 bytes, or 24 hex characters. The
        // "short" given for a truncated head is not hex, so it cannot equal the markers of a full
        // one.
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

// The time is the caller's and not that of the local file, because a copy has its own; it counts
// in operator== like the other fields.
std::optional<GRVLibraryFileIdentity> GRVLibraryFileIdentity::ofLocalFile(const QString &path, Kind kind, qint64 modifiedNs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    GRVLibraryFileIdentity id;
    id.modifiedNs = modifiedNs;
    // Peeking leaves the read position at the start. A plain read would move it, and the digest
    // below would miss the head.
    id.markers = markersOf(kind, file.peek(headLength(kind)));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    id.size = file.size();
    id.digest = hash.result().toHex();
    return id;
}

QByteArray GRVPhotoLibraryRecord::toBytes() const
{
    QJsonObject files;
    // An identity that is not set leaves no key at all, which is how the reader tells absent from
    // damaged.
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
                        {QStringLiteral("thumbnailFolders"), toJson(thumbnailFolders)},
                        {QStringLiteral("removedAssets"), toJson(removedAssets)},
                        {QStringLiteral("unadjustedAssets"), toJson(unadjustedAssets)},
                        {QStringLiteral("uploaded"), uploaded},
                        {QStringLiteral("systemVersion"), systemVersion},
                        {QStringLiteral("fileWork"), toJson(fileWork)}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<GRVPhotoLibraryRecord> GRVPhotoLibraryRecord::fromBytes(const QByteArray &bytes)
{
    // Checked before parsing, so an oversized file costs no JSON work; exactly 67108864 bytes
    // still pass.
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing or non-numeric format becomes 0, which matches neither known format.
    const int format = o.value(QStringLiteral("format")).toInt();
    if ((format != kFormat && format != kFirstFormat) || !o.value(QStringLiteral("serialNumber")).isString())
        return std::nullopt;
    GRVPhotoLibraryRecord r;
    r.serialNumber = o.value(QStringLiteral("serialNumber")).toString();
    r.backupName = o.value(QStringLiteral("backup")).toString();
    const QJsonObject files = o.value(QStringLiteral("files")).toObject();
    // Returns true for an absent key, leaving the identity unset, and false only for one that is
    // present but malformed.
    const auto get = [&files](const char *key, std::optional<GRVLibraryFileIdentity> &into) {
        const QJsonValue v = files.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        into = identityFrom(v);
        return into.has_value();
    };
    // The separate test of r.database is needed because get accepts absence. It also refuses a
    // record without a "files" object, which reads as an empty one.
    if (!get("database", r.database) || !r.database || !get("log", r.log) || !get("index", r.index)
        || !get("upload", r.upload))
        return std::nullopt;
    const std::optional<QStringList> staged = listFrom(o.value(QStringLiteral("staged")));
    const std::optional<QStringList> thumbs = listFrom(o.value(QStringLiteral("thumbnailFolders")));
    const std::optional<QList<qint64>> removed = keysFrom(o.value(QStringLiteral("removedAssets")));
    const std::optional<QList<qint64>> unadjusted = keysFrom(o.value(QStringLiteral("unadjustedAssets")));
    const std::optional<QList<FileWork>> work = workFrom(o.value(QStringLiteral("fileWork")));
    if (!staged || !thumbs || !removed || !unadjusted || !work)
        return std::nullopt;
    // A record of the first format says nothing of whether its upload was ever made.
    r.uploaded = format == kFormat && o.value(QStringLiteral("uploaded")).toBool();
    r.systemVersion = o.value(QStringLiteral("systemVersion")).toString();
    r.fileWork = *work;
    r.staged = *staged;
    r.thumbnailFolders = *thumbs;
    r.removedAssets = *removed;
    r.unadjustedAssets = *unadjusted;
    return r;
}
