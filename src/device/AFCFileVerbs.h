#pragma once

#include "AFCAccessSession.h"
#include "AFCFileReference.h"
#include "AMFileEntity.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantMap>

// The file operations on device paths behind AFCDirectoryAccess: information, listings,
// folder sizes, changes and open files. Each reports its failure in what it returns, nowhere
// else.
class AFCFileVerbs {
public:
    explicit AFCFileVerbs(AFCAccessSession &session) : session_(session) {}

    bool isOpen() const { return session_.current() != nullptr; }

    static uint32_t fileTypeFromIfmt(const QString &ifmt);
    static QVariantMap fileInfoFrom(const AFCKeyValues &pairs);

    // --- information and listings
    DeviceFileValue<QVariantMap> getFileInfo(const QString &path);
    // Fails only for an empty path or a closed connection; a missing file is false, no failure.
    DeviceFileValue<bool> fileExistsAtPath(const QString &path);
    DeviceFileValue<QVariantMap> deviceInfo();
    DeviceFileValue<QStringList> directoryContents(const QString &path);
    // One level below path (the path itself for a file); no value when there is nothing.
    DeviceFileValue<QList<AMFileEntity>> oneLevelEntities(const QString &path, const QString &skipFolder);
    // Every entity below path and path itself, sorted by path.
    DeviceFileValue<QList<AMFileEntity>> treeEntities(const QString &path, bool withName);
    DeviceFileValue<qint64> getFolderSize(const QString &path);

    // --- changes
    DeviceFileResult mkdir(const QString &path);
    DeviceFileResult unlink(const QString &path);
    // Everything that can go goes; the result says whether all of it went.
    DeviceFileResult unlinkFolder(const QString &path);
    // The path must exist; ends at the first failure.
    DeviceFileResult unlinkFolder(const QString &path, bool notDelFirstFolder);
    DeviceFileResult rename(const QString &oldPath, const QString &newPath);
    DeviceFileResult linkPath(AFCLinkType type, const QString &path, const QString &target);
    DeviceFileResult setmodtime(const QString &path, const QDateTime &date);

    // --- open files
    DeviceFileValue<AFCFileReference> open(const QString &path, AFCFileMode mode);

private:
    // The open connection for a query on path, or why there is none.
    DeviceFileValue<std::shared_ptr<AFCConnection>> queryConnection(const QString &path);
    // One level: the listed paths ("%1/%2"); a file gives the path itself.
    DeviceFileResult listOneLevel(const QString &path, QStringList *paths);
    // Entries whose information cannot be read are left out; lastFailure says why the last was.
    QList<AMFileEntity> entitiesFor(const QStringList &paths, const QString &skipFolder, bool withName,
                                    DeviceFileResult *lastFailure);
    DeviceFileResult walkTree(const QString &path, QStringList *paths);
    DeviceFileResult listPaths(const QString &path, QStringList *paths, bool deep);
    // A folder with everything in it (links are removed as links, never followed). keepTop
    // keeps the folder itself; stopAtFirstFailure ends at the first entry that fails.
    DeviceFileResult removeTree(const QString &path, bool keepTop, bool stopAtFirstFailure);

    AFCAccessSession &session_;
};
