/*
 * Reads a whole zip archive into a map keyed by entry name, and writes small archives from raw
 * names and bytes. Both directions carry an ok flag through their loops, so the archive handle is
 * still closed after an entry fails.
 */
#pragma once
// Reads an archive back with minizip's reader, for the tests.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QString>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <optional>

namespace shelltest {

struct ZipEntry
{
    QByteArray bytes;
    QDateTime date;   // local time, as stored
};

// Entry name -> entry; nothing when the archive cannot be read whole.
inline std::optional<QMap<QString, ZipEntry>> readZip(const QString &path)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return std::nullopt;
    QMap<QString, ZipEntry> entries;
    bool ok = true;
    for (int rc = unzGoToFirstFile(zip); ok && rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
            && unzOpenCurrentFile(zip) == UNZ_OK;
        ZipEntry entry;
        char buffer[8192];
        for (int n; ok && (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) != 0;) {
            // The reader returns 0 at the end of the entry and a negative number on an error.
            ok = n > 0;
            if (ok)
                entry.bytes.append(buffer, n);
        }
        // Closing also reports a checksum mismatch. The call stands before ok so that it runs even
        // after a failed read.
        ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
        const tm_unz &d = info.tmu_date;
        // The stored month counts from 0 and QDate's from 1, so 2 becomes March.
        entry.date = QDateTime(QDate(int(d.tm_year), int(d.tm_mon) + 1, int(d.tm_mday)),
                               QTime(int(d.tm_hour), int(d.tm_min), int(d.tm_sec)));
        // With duplicate names, the later entry replaces the earlier one.
        entries.insert(QString::fromUtf8(name), entry);
    }
    unzClose(zip);
    return ok ? std::optional(entries) : std::nullopt;
}

// Writes an archive with the given raw entry names (and, for links, a link's mode).
struct RawEntry
{
    QByteArray name;
    QByteArray bytes;
    bool link = false;
};
inline bool writeRawZip(const QString &path, const QList<RawEntry> &entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const RawEntry &e : entries) {
        zip_fileinfo zi{};
        // The Unix mode sits in the upper 16 bits: 0120777 marks a symbolic link, 0100644 a
        // regular file.
        zi.external_fa = (e.link ? 0120777u : 0100644u) << 16;
        ok = ok
            && zipOpenNewFileInZip4_64(zip, e.name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                       -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 30, 0, 0)
                == ZIP_OK
            && zipWriteInFileInZip(zip, e.bytes.constData(), unsigned(e.bytes.size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose comes first so that it runs even when an entry failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace shelltest
