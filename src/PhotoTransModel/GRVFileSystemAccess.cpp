#include "GRVFileSystemAccess.h"

#include <GRVFileSystem.h>

#include "PhotoTransModelLog.h"

#include <AFCDirectoryAccess.h>
#include <AFCFileReference.h>
#include <MyHelper.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

GRVFileSystemAccess::GRVFileSystemAccess(std::weak_ptr<GRVFileSystem> fileSystem)
    : m_fileSystem(std::move(fileSystem))
{
}

bool GRVFileSystemAccess::fileExists(const QString &devicePath)
{
    const auto fs = m_fileSystem.lock();
    return fs && fs->fileExistsAtPath(devicePath);
}

DeviceFileAnswer GRVFileSystemAccess::fileAnswer(const QString &devicePath)
{
    const auto fs = m_fileSystem.lock();
    return fs ? fs->fileAnswer(devicePath) : DeviceFileAnswer::NoAnswer;
}

DevicePathAnswer GRVFileSystemAccess::pathAnswer(const QString &devicePath)
{
    const auto fs = m_fileSystem.lock();
    return fs ? fs->pathAnswer(devicePath) : DevicePathAnswer{};
}

bool GRVFileSystemAccess::hasStoppedAnswering()
{
    const auto fs = m_fileSystem.lock();
    return fs && fs->hasStoppedAnswering();
}

bool GRVFileSystemAccess::hasLeft()
{
    const auto fs = m_fileSystem.lock();
    return !fs || fs->hasLeft();
}

bool GRVFileSystemAccess::copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error)
{
    const auto fs = m_fileSystem.lock();
    if (!fs) {
        if (error)
            *error = QStringLiteral("the device is gone");
        return false;
    }
    // Copied into a private folder beside the target and moved into place when complete: a
    // failed copy leaves nothing, and nothing that is already at hostPath is replaced.
    const QFileInfo target(hostPath);
    QTemporaryDir staging(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!staging.isValid()) {
        if (error)
            *error = QStringLiteral("cannot write beside %1: %2").arg(hostPath, staging.errorString());
        return false;
    }
    const QString partial = staging.filePath(target.fileName());
    const DeviceFileResult result = fs->copyRemoteFile(devicePath, partial);
    if (!result.ok()) {
        if (error)
            *error = result.error;
        return false;
    }
    return MyHelper::moveIntoPlace(partial, hostPath, error);
}

std::optional<qint64> GRVFileSystemAccess::fileLength(const QString &devicePath)
{
    const auto fs = m_fileSystem.lock();
    if (!fs)
        return std::nullopt;
    return fs->getFileLength(devicePath);
}

QStringList GRVFileSystemAccess::itemsInFolder(const QString &devicePath)
{
    const auto fs = m_fileSystem.lock();
    if (!fs)
        return {};
    // The names alone, in one request: the records' thumbnail lookups wait on this listing on the
    // shared connection before their cells can paint.
    if (AFCDirectoryAccess *media = fs->afcMediaDirectory())
        return media->directoryContents(devicePath).value_or(QStringList());
    QStringList names;
    if (const auto items = fs->getItemInDirWithoutRootDir(devicePath))
        for (const AMFileEntity &item : *items)
            names << item.Name;
    return names;
}

std::optional<QByteArray> GRVFileSystemAccess::readWholeFile(const QString &devicePath, qint64 maxBytes)
{
    const auto fs = m_fileSystem.lock();
    if (!fs)
        return std::nullopt;
    std::unique_lock turn(m_wholeFileReads);
    std::optional<AFCFileReference> file = fs->openForRead(devicePath);
    if (!file)
        return std::nullopt;
    // Large pieces: each read is one round trip on the shared connection.
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray data;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file->readN(piece.size(), piece.data());
        if (n < 0) {
            qCWarning(lcPhotoModel) << "reading" << devicePath << "failed after" << data.size()
                                    << "bytes:" << file->lasterror();
            (void)file->closeFile();
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (data.size() + n > maxBytes) {
            qCWarning(lcPhotoModel) << devicePath << "is larger than" << maxBytes << "bytes; not read";
            (void)file->closeFile();
            return std::nullopt;
        }
        data.append(piece.constData(), n);
        // A file larger than a piece (an original) gives up its turn: the small ones waiting
        // are not held up behind it.
        if (n == piece.size() && turn.owns_lock())
            turn.unlock();
    }
    (void)file->closeFile();
    return data;
}
