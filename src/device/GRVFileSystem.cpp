/*
 * Builds the well-known device paths from a drive letter and configurable folders, and supplies
 * the behaviour of a file system that has no device. The file operations are virtual and fail or
 * give nothing here. The queries fileState, fileAnswer, pathAnswer and readRange are not virtual:
 * they work through the hooks afcMediaDirectory, fileExistsAtPath and openForRead, so a subclass
 * changes them by overriding those. The three reach questions use mediaDirectoryIfOpen instead, so
 * that asking them does not open anything.
 */
#include "GRVFileSystem.h"

#include "AFCDirectoryAccess.h"

#include <cstdio>

GRVFileSystem::GRVFileSystem() = default;
GRVFileSystem::~GRVFileSystem() = default;

// With no media area open the answer comes from missingMediaReach, which a subclass overrides to
// report a device whose area could not be opened.
DeviceReach GRVFileSystem::reach() const
{
    const AFCDirectoryAccess *media = mediaDirectoryIfOpen();
    return media ? media->reach() : missingMediaReach();
}

// Without a media area this is true only for Silent, and hasLeft only for Gone, so at most one of
// the two holds then. In this base both are false, since missingMediaReach says Answering.
bool GRVFileSystem::hasStoppedAnswering() const
{
    const AFCDirectoryAccess *media = mediaDirectoryIfOpen();
    return media ? media->hasStoppedAnswering() : missingMediaReach() == DeviceReach::Silent;
}

bool GRVFileSystem::hasLeft() const
{
    const AFCDirectoryAccess *media = mediaDirectoryIfOpen();
    return media ? media->hasLeft() : missingMediaReach() == DeviceReach::Gone;
}

// An empty path gets no slash, so "" and "a" give "a", not "/a". The replacement runs over the
// joined text, the path included: "x" and "a\b" give "x/a/b". A slash at the start of the
// component is kept, so "x/" and "/a" give "x//a".
QString GRVFileSystem::combinePath(const QString &path, const QString &pathComponent)
{
    QString joined = path.endsWith(QLatin1Char('/')) || path.isEmpty() ? QString(path + pathComponent)
                                                                       : QString(path + QLatin1Char('/') + pathComponent);
    return joined.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The paths are put together at each call, so a changed drive letter or folder shows up in the
// next one, and also in the file paths built on these folders.
QString GRVFileSystem::iPodControlPath() const { return combinePath(driveLetter_, ipodControlFolderPath_); }
QString GRVFileSystem::iTunesFolderPath() const { return combinePath(driveLetter_, itunesFolderPath_); }
QString GRVFileSystem::artworkFolderPath() const { return combinePath(driveLetter_, artworkFolderPath_); }
QString GRVFileSystem::photoFolderPath() const { return combinePath(driveLetter_, photoFolderPath_); }
QString GRVFileSystem::artworkDBPath() const { return combinePath(artworkFolderPath(), QStringLiteral("ArtworkDB")); }
QString GRVFileSystem::photoDBPath() const { return combinePath(photoFolderPath(), QStringLiteral("Photo Database")); }
QString GRVFileSystem::iTunesSDPath() const { return combinePath(iTunesFolderPath(), QStringLiteral("iTunesSD")); }
QString GRVFileSystem::playCountPath() const
{
    return combinePath(iTunesFolderPath(), isIOSDevice_ ? QStringLiteral("Play Counts") : QStringLiteral("PlayCounts.plist"));
}
QString GRVFileSystem::iTunesLockPath() const { return combinePath(iTunesFolderPath(), QStringLiteral("iTunesLock")); }

DeviceFileResult GRVFileSystem::noDevice()
{
    return DeviceFileResult::failure(AFCStatus::NotSupported, QStringLiteral("No device file system"));
}

bool GRVFileSystem::fileExistsAtPath(const QString &) { return false; }
qint64 GRVFileSystem::getFileLength(const QString &) { return 0; }
qint64 GRVFileSystem::getFolderSize(const QString &) { return 0; }
DeviceFileResult GRVFileSystem::unlink(const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::unlinkFolder(const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::mkDir(const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::rename(const QString &, const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::moveFileToDestPath(const QString &, const QString &) { return noDevice(); }
// No value means the folder could not be listed, which callers must keep apart from an empty list.
std::optional<QList<AMFileEntity>> GRVFileSystem::getItemInDirectory(const QString &) { return std::nullopt; }
std::optional<QList<AMFileEntity>> GRVFileSystem::getItemInDirWithoutRootDir(const QString &) { return std::nullopt; }
std::optional<QList<AMFileEntity>> GRVFileSystem::recursiveDirectoryContentsDics(const QString &) { return std::nullopt; }
std::optional<AFCFileReference> GRVFileSystem::openForRead(const QString &) { return std::nullopt; }

// An empty path is turned away before the media area is asked. No value therefore does not prove
// that the file is absent; fileAnswer makes that distinction.
std::optional<DeviceFileState> GRVFileSystem::fileState(const QString &path)
{
    AFCDirectoryAccess *media = afcMediaDirectory();
    const std::optional<QVariantMap> info = media && !path.isEmpty() ? media->getFileInfo(path) : std::nullopt;
    if (!info)
        return std::nullopt;
    return DeviceFileState::fromInfo(*info);
}

DeviceFileAnswer GRVFileSystem::fileAnswer(const QString &path)
{
    AFCDirectoryAccess *media = afcMediaDirectory();
    if (!media) {
        // A file system of no device answers by its own check; a device whose media area is
        // missing gave no answer.
        if (missingMediaReach() != DeviceReach::Answering)
            return DeviceFileAnswer::NoAnswer;
        return fileExistsAtPath(path) ? DeviceFileAnswer::There : DeviceFileAnswer::NotThere;
    }
    // An empty path gives NoAnswer rather than NotThere, so a caller cannot take it for proof that
    // a file is gone.
    return path.isEmpty() ? DeviceFileAnswer::NoAnswer : media->fileAnswer(path);
}

// The fallback below is also taken for an empty path on an open media area; fileAnswer then gives
// NoAnswer and the result is the default one.
DevicePathAnswer GRVFileSystem::pathAnswer(const QString &path)
{
    AFCDirectoryAccess *media = afcMediaDirectory();
    if (media && !path.isEmpty())
        return media->pathAnswer(path);
    // A file system of no device tells only whether the path is there.
    switch (fileAnswer(path)) {
    // The empty braces pass a default value for the details, because fileExistsAtPath yields no
    // size or time.
    case DeviceFileAnswer::There: return DevicePathAnswer::there({});
    case DeviceFileAnswer::NotThere: return DevicePathAnswer::notThere();
    case DeviceFileAnswer::NoAnswer: break;
    }
    return {};
}

// For a 100-byte file, offset 90 and length 20 give the last 10 bytes. The file is opened and
// closed on each call, so many small ranges cost an open each.
std::optional<QByteArray> GRVFileSystem::readRange(const QString &path, qint64 offset, qint64 length)
{
    std::optional<AFCFileReference> file = openForRead(path);
    if (!file || length < 0)
        return std::nullopt;
    // A newly opened file is already at its start, so offset 0 needs no seek.
    if (offset > 0 && !file->seek(offset, SEEK_SET))
        return std::nullopt;
    // The bytes are held before the file is closed, so the result of closing cannot change what is
    // returned.
    std::optional<QByteArray> bytes = file->readUpTo(length);
    (void)file->closeFile();
    return bytes;
}
std::optional<AFCFileReference> GRVFileSystem::openForWrite(const QString &) { return std::nullopt; }
std::optional<AFCFileReference> GRVFileSystem::openForReadWrite(const QString &) { return std::nullopt; }
DeviceFileResult GRVFileSystem::copyRemoteFile(const QString &, const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::copyLocalFile(const QString &, const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::copyDataToFile(const QByteArray &, const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::copyFile(const QString &, const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::linkFile(const QString &, const QString &) { return noDevice(); }
DeviceFileResult GRVFileSystem::exportZipFile(const QString &, const QString &) { return noDevice(); }
// Fails like the other operations, which matches isSyncing staying false and endSync doing nothing
// in this base.
DeviceFileResult GRVFileSystem::startSync(bool, const std::atomic<bool> *) { return noDevice(); }
