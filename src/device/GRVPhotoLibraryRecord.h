#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What one file of the photo library was when a change of the library read it: enough to tell
// later, without trusting its name, whether a file on the device is still that file.
struct GRVLibraryFileIdentity {
    enum class Kind { Database, Log, Index };

    qint64 size = -1;
    qint64 modifiedNs = 0;   // 0: not known (a file the device has not written yet)
    QByteArray markers;      // hex of the header fields that change with the content (see markersOf)
    QByteArray digest;       // hex SHA-256 of the whole file

    // The header fields of a file's first bytes that a write changes: for the database its file
    // change counter, page count and "version-valid-for" number; for a log its whole header
    // (magic, page size, checkpoint sequence, salts, checksum); nothing for the index.
    static QByteArray markersOf(Kind kind, const QByteArray &head);
    // How many first bytes markersOf reads.
    static qint64 headLength(Kind kind);
    // The identity of a file on this computer; none when it cannot be read.
    static std::optional<GRVLibraryFileIdentity> ofLocalFile(const QString &path, Kind kind, qint64 modifiedNs);

    friend bool operator==(const GRVLibraryFileIdentity &, const GRVLibraryFileIdentity &) = default;
};

// The record a change of the device's photo database leaves on the device before its first step
// (and beside its host backup): whose device it is, what each file it touches was when it was
// read, every temporary name it may leave, and, written again once its upload is on the device,
// what it uploaded and the file work that follows the rename. The repair on the next connect acts
// only on what this record lets it prove.
class GRVPhotoLibraryRecord {
public:
    static inline const QString kPath = QStringLiteral("PhotoData/Photos.sqlite.corvo-record");
    static inline const QString kFileName = QStringLiteral("Photos.sqlite.corvo-record");

    QString serialNumber;
    QString backupName;   // the host backup's folder name below "<backup root>/<serial>/"
    std::optional<GRVLibraryFileIdentity> database, log, index;   // at the copy; the database always
    std::optional<GRVLibraryFileIdentity> upload;                 // the changed database
    // The record was written again once the upload was on the device, whole: the only sign that
    // the rename into place may have been reached. A record of an earlier format named its
    // upload before the upload existed, and never says this.
    bool uploaded = false;
    QStringList staged;              // renderings staged beside their originals ("<original>.corvo-staged"): a link or a copy
    QStringList thumbnailFolders;    // folders where thumbnails are rewritten through "<thumb>.corvo-new"
    // What the upload says that the database it replaces does not (the asset keys, Z_PK of
    // ZGENERICASSET): the photos it no longer holds, and those it holds without adjustments.
    QList<qint64> removedAssets;
    QList<qint64> unadjustedAssets;

    // One photo's files as the change leaves them once its database is in place.
    struct FileWork {
        enum class Action { RemoveTrashed, RemoveWhole, KeepOriginal, KeepEdited };
        Action action = Action::RemoveTrashed;
        qint64 asset = 0;     // Z_PK of ZGENERICASSET
        QString original;     // the photo's file
        QString rendering;    // its edited rendering (edited photos)
        QString thumbnail;    // its thumbnail file (removed photos), or empty
        friend bool operator==(const FileWork &, const FileWork &) = default;
    };
    QString systemVersion;     // the device's ("9.3.2"): where its edits and thumbnails are
    QList<FileWork> fileWork;

    QByteArray toBytes() const;
    // None for bytes that are not a whole record of this format.
    static std::optional<GRVPhotoLibraryRecord> fromBytes(const QByteArray &bytes);
    // Room for the file work of a clean of some hundred thousand photos; a change whose record
    // would be larger is not made.
    static constexpr qint64 kMaxBytes = qint64(64) << 20;
};
