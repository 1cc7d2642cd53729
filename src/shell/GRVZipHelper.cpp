/*
 * Packs a file or a folder tree into a ZIP archive and unpacks archives wholly or by name prefix,
 * using minizip. Packing writes to a ".partial" neighbour and renames it only once the archive is
 * complete, so an earlier archive at zipPath survives a failure before that. The unpacking methods
 * share one walk, extract(), and differ in the function that maps an entry name to a target or
 * skips it. A refused or failing entry ends the walk with false, but files extracted before it
 * stay on disk.
 */
#include "GRVZipHelper.h"

#include "ShellFiles.h"
#include "ShellLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLevel = 9;
constexpr unsigned kChunk = 65536;
constexpr unsigned long kUtf8NamesFlag = 1u << 11;
// The high byte 3 names Unix as the host system, which tells readers that the upper 16 bits of
// external_fa hold a file mode. extract() tests the same byte.
constexpr unsigned long kMadeByUnix = (3u << 8) | 30u;

// Covers exits that leave the archive open; zipByPath() normally releases the handle and calls
// zipClose() itself, because it needs the result.
struct ZipCloser {
    void operator()(void *zip) const
    {
        if (zip)
            zipClose(static_cast<zipFile>(zip), nullptr);
    }
};
struct UnzipCloser {
    void operator()(void *zip) const
    {
        if (zip)
            unzClose(static_cast<unzFile>(zip));
    }
};

// Returns false so that a failing caller can report and return in one statement; error may be
// null.
bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Gives entries a fixed mode, 0644 on a regular file, whatever the source has: (0x8000 | 0x1A4) <<
// 16 is 0x81A40000. ZIP times carry no zone, hence the local time.
zip_fileinfo entryInfo(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    zip_fileinfo zi{};
    zi.tmz_date.tm_sec = local.time().second();
    zi.tmz_date.tm_min = local.time().minute();
    zi.tmz_date.tm_hour = local.time().hour();
    zi.tmz_date.tm_mday = local.date().day();
    // minizip counts months from 0, QDate from 1: March goes in as 2.
    zi.tmz_date.tm_mon = local.date().month() - 1;
    zi.tmz_date.tm_year = local.date().year();
    zi.external_fa = (S_IFREG | 0644u) << 16;
    return zi;
}

// One entry with the bytes of the regular file at path, read without following a link.
bool addFile(zipFile zip, const QString &path, const QString &entryName, const zip_fileinfo &zi, QString *error)
{
    // O_NOFOLLOW makes a link at path fail to open, and O_NONBLOCK keeps a FIFO from blocking here
    // before fstat() can reject it. The type is checked on the open descriptor, so it is the type
    // of the very file that is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return setError(error, QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const std::unique_ptr<int, void (*)(int *)> closer(new int(fd), [](int *p) {
        ::close(*p);
        delete p;
    });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return setError(error, QStringLiteral("%1 is not a regular file").arg(path));

    const QByteArray name = entryName.toUtf8();
    // Negative window bits give the raw deflate stream ZIP expects, without a zlib header. The
    // final 1 turns on zip64, so an entry may exceed 4 GiB.
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, kLevel, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, kUtf8NamesFlag,
                                1) != ZIP_OK)
        return setError(error, QStringLiteral("cannot add the entry %1").arg(entryName));
    std::vector<char> buffer(kChunk);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = setError(error, QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        if (zipWriteInFileInZip(zip, buffer.data(), unsigned(n)) != ZIP_OK) {
            ok = setError(error, QStringLiteral("cannot write the entry %1").arg(entryName));
            break;
        }
    }
    // The entry is closed even after a failed read or write, and testing ok last keeps the first
    // error text.
    if (zipCloseFileInZip(zip) != ZIP_OK && ok)
        ok = setError(error, QStringLiteral("cannot finish the entry %1").arg(entryName));
    return ok;
}

// A relative name that stays inside the folder it is joined to.
bool isContainedName(const QString &name)
{
    // Only whole ".." components are refused: "a/../b" fails although it would stay inside, while
    // "a..b" passes.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &p) { return p == QLatin1String(".."); });
}

// Walks the archive; targetFor maps an entry name to its path relative to destFolder (nothing:
// skip the entry). Refused entries end the walk with false.
bool extract(const QString &zipPath, const QString &destFolder,
             const std::function<std::optional<QString>(const QString &)> &targetFor)
{
    const std::unique_ptr<void, UnzipCloser> zip(unzOpen64(QFile::encodeName(zipPath).constData()));
    if (!zip) {
        qCWarning(lcShell) << "cannot open the archive" << zipPath;
        return false;
    }
    unzFile uf = static_cast<unzFile>(zip.get());
    int rc = unzGoToFirstFile(uf);
    // An archive without entries counts as success.
    if (rc == UNZ_END_OF_LIST_OF_FILE)
        return true;
    for (; rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 info{};
        char rawName[4096];
        if (unzGetCurrentFileInfo64(uf, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        const QString name = QString::fromUtf8(rawName);
        // Only for Unix-made entries are the upper 16 bits of external_fa read as a mode, which is
        // how a link is recognised. This comes before targetFor(), so a refused entry ends the
        // walk even if the caller would have skipped it.
        const bool unixMade = (info.version >> 8) == 3;
        if (!isContainedName(name) || (unixMade && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK)) {
            qCWarning(lcShell) << "refused the archive entry" << name << "of" << zipPath;
            return false;
        }
        const std::optional<QString> relative = targetFor(name);
        if (!relative)
            continue;
        // Cutting off a prefix can create a name the first check did not see: "x../y" passes it,
        // but with the prefix "x" the rest is "../y".
        if (!isContainedName(*relative)) {
            qCWarning(lcShell) << "refused the archive entry" << name << "of" << zipPath;
            return false;
        }
        const QString target = destFolder + QLatin1Char('/') + *relative;
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(target);
            continue;
        }
        if (info.uncompressed_size == 0)
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (unzOpenCurrentFile(uf) != UNZ_OK)
            return false;
        // QSaveFile replaces an existing target only on commit(), so a failed entry leaves the old
        // file as it was.
        QSaveFile out(target);
        bool ok = out.open(QIODevice::WriteOnly);
        std::vector<char> buffer(kChunk);
        for (int n; ok && (n = unzReadCurrentFile(uf, buffer.data(), unsigned(buffer.size()))) != 0;) {
            ok = n > 0 && out.write(buffer.data(), n) == n;
        }
        // Closing after the last byte also reports a checksum mismatch, so it must come before
        // commit(). It stands first in the condition so that it runs even when ok is already
        // false.
        ok = unzCloseCurrentFile(uf) == UNZ_OK && ok;
        if (!ok || !out.commit()) {
            qCWarning(lcShell) << "cannot extract" << name << "of" << zipPath << "to" << target;
            return false;
        }
    }
    return rc == UNZ_END_OF_LIST_OF_FILE;
}

QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.section(QLatin1Char('/'), -1);
}

} // namespace

bool GRVZipHelper::zipByPath(const QString &zipPath, const QString &localPath, QString *error, const QDateTime &now)
{
    const ShellFiles::Kind kind = ShellFiles::kindOf(localPath);
    if (kind != ShellFiles::Kind::Folder && kind != ShellFiles::Kind::RegularFile)
        return setError(error, QStringLiteral("nothing to zip at %1").arg(localPath));

    // All entries get the same time, 24 hours before now, instead of the files' own times; an
    // invalid now means the current time.
    const QDateTime entryDate = (now.isValid() ? now : QDateTime::currentDateTime()).addSecs(-86400);
    const QString partial = zipPath + QStringLiteral(".partial");
    ShellFiles::removeTree(partial);
    std::unique_ptr<void, ZipCloser> zip(zipOpen64(QFile::encodeName(partial).constData(), APPEND_STATUS_CREATE));
    if (!zip)
        return setError(error, QStringLiteral("cannot create the archive %1").arg(partial));

    bool ok;
    if (kind == ShellFiles::Kind::Folder)
        ok = recuZip(zip.get(), localPath, localPath, entryDate, error);
    else
        ok = addFile(static_cast<zipFile>(zip.get()), localPath, QFileInfo(localPath).fileName(), entryInfo(entryDate), error);
    // release() keeps the deleter from closing the archive a second time. zipClose() writes the
    // central directory, so without its success the archive is not usable, and it also lets go of
    // the file before any removal below.
    const bool closed = zipClose(static_cast<zipFile>(zip.release()), nullptr) == ZIP_OK;
    if (ok && !closed)
        ok = setError(error, QStringLiteral("cannot finish the archive %1").arg(partial));

    std::error_code ec;
    // The partial file lies beside zipPath, so the rename stays within one folder and replaces an
    // existing archive in one step.
    if (ok)
        std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(zipPath).toStdString(), ec);
    if (!ok || ec) {
        ShellFiles::removeTree(partial);
        if (ok)
            return setError(error, QStringLiteral("cannot put the archive in place at %1: %2")
                                       .arg(zipPath, QString::fromStdString(ec.message())));
        return false;
    }
    return true;
}

// Collects the names first, then sorts and adds them. Names are relative to baseFolder, so
// /t/photos/a/1.jpg below /t/photos becomes "a/1.jpg"; folderPath must therefore lie in
// baseFolder. Folders get no entries of their own, so empty ones are not recorded.
bool GRVZipHelper::recuZip(void *zip, const QString &folderPath, const QString &baseFolder, const QDateTime &entryDate,
                           QString *error)
{
    namespace fs = std::filesystem;
    const fs::path base(QFile::encodeName(baseFolder).toStdString());
    std::error_code ec;
    // Links are walked as entries of their own and never followed.
    fs::recursive_directory_iterator it(QFile::encodeName(folderPath).toStdString(), fs::directory_options::none, ec);
    if (ec)
        return setError(error, QStringLiteral("cannot read the folder %1: %2").arg(folderPath, QString::fromStdString(ec.message())));

    std::vector<QString> names;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return setError(error, QStringLiteral("cannot read below %1: %2").arg(folderPath, QString::fromStdString(ec.message())));
        const QString relative = QFile::decodeName(it->path().lexically_relative(base).generic_string().c_str());
        if (relative.contains(QLatin1String(".DS_Store")))
            continue;
        // symlink_status() reports a link as a link, so links are left out like everything else
        // that is not a regular file.
        if (it->symlink_status(ec).type() == fs::file_type::regular)
            names.push_back(relative);
    }
    // A stable order: the same tree always gives the same archive.
    std::sort(names.begin(), names.end());
    const zip_fileinfo zi = entryInfo(entryDate);
    for (const QString &name : names) {
        if (!addFile(static_cast<zipFile>(zip), baseFolder + QLatin1Char('/') + name, name, zi, error))
            return false;
    }
    return true;
}

bool GRVZipHelper::unZipByAll(const QString &zipPath, const QString &destFolder)
{
    // Only the last suffix goes: "backup.tar.zip" unpacks into "backup.tar" below destFolder.
    const QString folder = destFolder + QLatin1Char('/') + QFileInfo(zipPath).completeBaseName();
    return extract(zipPath, folder, [](const QString &name) { return std::optional<QString>(name); });
}

// With the prefix "DCIM/100", the entry "DCIM/100/a.jpg" lands in destFolder/100/a.jpg, and the
// folder's own entry is skipped because nothing is left of its name. True means the walk reached
// the end, not that an entry matched.
bool GRVZipHelper::unZipByFolder(const QString &zipPath, const QString &folderPrefix, const QString &destFolder)
{
    const QString folder = destFolder + QLatin1Char('/') + lastComponent(folderPrefix);
    return extract(zipPath, folder, [&folderPrefix](const QString &name) -> std::optional<QString> {
        if (!name.startsWith(folderPrefix) || name.size() == folderPrefix.size())
            return std::nullopt;
        QString rest = name.mid(folderPrefix.size());
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        return rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
    });
}

// The target is named after the prefix, not the entry: "docs/a.txt" is written to
// destFolder/a.txt. Every matching entry goes to that one path, so a later match replaces an
// earlier one.
bool GRVZipHelper::unzipByFile(const QString &zipPath, const QString &filePrefix, const QString &destFolder)
{
    const QString fileName = lastComponent(filePrefix);
    return extract(zipPath, destFolder, [&](const QString &name) -> std::optional<QString> {
        if (!name.startsWith(filePrefix) || name.endsWith(QLatin1Char('/')))
            return std::nullopt;
        return fileName;
    });
}
