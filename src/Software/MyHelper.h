#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// Stateless helper operations shared by every layer: the application's folders and free file
// names, size/date/text formatting, image helpers and 16-bit pixel data, hex and byte
// conversions. Nothing here keeps state; every operation may be called from any thread.
class MyHelper
{
public:
    MyHelper() = delete;

    // ---- Paths and file names -------------------------------------------------------------

    // The application-support folder: $CORVO_HOME when set, else
    // <XDG data home>/org.corvophoto/CorvoPhoto. Each folder operation creates its folder
    // (with missing parents) when missing; a failure to create is logged and the path is
    // returned all the same. Paths carry no trailing slash.
    static QString getAppSupportPath();
    static QString getAppTempPath();        // getAppSupportPath()/tmp (never the system temp root)
    static QString getVelnorConfigPath();   // getAppSupportPath()/CorvoSyncConfig
    static QString getProjectPath();        // the bundle-identifier level + /tmp

    // getAppSupportPath()/<name>.<type>; when nothing is there the bundled resource of that
    // name and type (":/bundle/<name>.<type>") is copied there first (made writable).
    static QString resourcePathOfAppDir(const QString &name, const QString &type);

    // A single safe path component: not empty, not "." or "..", no "/" or "\\", no NUL or
    // other control characters. Anything else gives nothing and a warning line.
    static std::optional<QString> safePathComponent(const QString &name);
    // folder + "/" + name when name is a safe component, else nothing.
    static std::optional<QString> safeChildPath(const QString &folder, const QString &name);

    // parent/CorvoPhoto-Export-yyyy-MM-dd (or its folder free name), created before returning.
    static QString createExportPath(const QString &parentFolder, const QDate &today = QDate::currentDate());
    // The first of path, path-1, path-2, ... at which nothing exists.
    static QString getFolderPathAlias(const QString &path);
    // The album folder parent/name (or its folder free name), created. Nothing when name is
    // not a safe path component. An existing file at the chosen path is never removed.
    static std::optional<QString> createCategoryPath(const QString &parentFolder, const QString &name);
    // The first of a.ext, a(1).ext, a(2).ext, ... at which nothing exists.
    static QString getFilePathAlias(const QString &filePath);
    // length random letters A-Z, a-z.
    static QString getRandomFileName(int length);

    // Sizes without following a link; 0 when the entry cannot be read.
    static qint64 getFileLength(const QString &path);
    static qint64 fileSizeAtPath(const QString &path);
    // Sum over everything below a folder (hidden entries included, links not followed).
    static qint64 getFolderSize(const QString &path);

    // Path exists and its extension (any case) is png, jpg, bmp or jpeg.
    static bool checkFileIsPicture(const QString &path);
    // The extension is exactly one of png/jpg/bmp/jpeg in all-lower or all-upper case.
    static bool checkFileIsPhoto(const QString &extension);

    static QStringList getPictureFile(const QString &folder);
    static QString getiPodPathToStandardPath(const QString &path);
    static std::optional<QString> getSupportFile(int kind, bool supportVideo);
};
