// The path family of MyHelper: application folders, free names, sizes, picture tests.
#include "MyHelper.h"

#include "SoftwareLogging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kOrganisation[] = "org.corvophoto";
const char kApplication[] = "CorvoPhoto";

// The path is returned even when the folder could not be made; the failure is just logged, so
// callers notice it when they use the path.
QString ensureFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        qCWarning(lcSoftware) << "could not create folder" << path;
    return path;
}

// The folder that stands for "application-support folder + bundle identifier".
QString bundleIdentifierFolder()
{
    // The environment variable replaces the standard data folder as a whole, which lets a run keep
    // its data elsewhere.
    const QString home = qEnvironmentVariable("CORVO_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // AppDataLocation would be the same folder, but it depends on the names set on the
    // application object; build it from the generic location so no instance is needed.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QLatin1String(kOrganisation);
}

bool existsAt(const QString &path)
{
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // existing and its name is not handed out as free. An error of another kind, such as a folder
    // that may not be searched, reads as absent.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QString MyHelper::getAppSupportPath()
{
    // With the variable set its folder is used directly, without the application subfolder that
    // the standard location gets.
    const QString home = qEnvironmentVariable("CORVO_HOME");
    if (!home.isEmpty())
        return ensureFolder(QDir::cleanPath(home));
    return ensureFolder(bundleIdentifierFolder() + QLatin1Char('/') + QLatin1String(kApplication));
}

QString MyHelper::getAppTempPath()
{
    return ensureFolder(getAppSupportPath() + QStringLiteral("/tmp"));
}

QString MyHelper::getVelnorConfigPath()
{
    return ensureFolder(getAppSupportPath() + QStringLiteral("/CorvoSyncConfig"));
}

QString MyHelper::getProjectPath()
{
    // This folder lies beside the application folder, not inside it, so it normally differs from
    // getAppTempPath. When CORVO_HOME is set both resolve to the same tmp folder.
    return ensureFolder(bundleIdentifierFolder() + QStringLiteral("/tmp"));
}

QString MyHelper::resourcePathOfAppDir(const QString &name, const QString &type)
{
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    const QString path = getAppSupportPath() + QLatin1Char('/') + fileName;
    // The bundled copy is a starting value: it is written only when nothing has that name yet, so
    // a file changed later is kept. The path is returned whether or not a file ends up there.
    if (!existsAt(path)) {
        const QString resource = QStringLiteral(":/bundle/") + fileName;
        if (QFile::exists(resource)) {
            if (QFile::copy(resource, path)) {
                // Copies out of the resource system are read-only; later saves must succeed.
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::ReadOther);
            } else {
                qCWarning(lcSoftware) << "could not copy" << resource << "to" << path;
            }
        }
    }
    return path;
}

// Returns the name unchanged or nothing at all; it does not repair names. Backslashes are refused
// along with slashes, although Linux allows them in file names.
std::optional<QString> MyHelper::safePathComponent(const QString &name)
{
    const char *reason = nullptr;
    if (name.isEmpty())
        reason = "it is empty";
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        reason = "it names a folder itself or its parent";
    else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        reason = "it contains a path separator";
    else {
        for (const QChar c : name) {
            // The category test adds the control characters from U+0080 to U+009F to the ASCII
            // ones.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) {
                reason = "it contains a control character";
                break;
            }
        }
    }
    if (reason) {
        QString shown = name;
        for (QChar &c : shown) {
            // The log line is written without quoting, so a line break inside the name would split
            // it; a replacement character is shown instead.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QChar(0xfffd);
        }
        qCWarning(lcSoftware).noquote() << "rejected path name" << ('"' + shown + '"') << "because" << reason;
        return std::nullopt;
    }
    return name;
}

std::optional<QString> MyHelper::safeChildPath(const QString &folder, const QString &name)
{
    const std::optional<QString> component = safePathComponent(name);
    if (!component)
        return std::nullopt;
    // A folder that already ends in a slash, such as the root, must not get a second one.
    if (folder.endsWith(QLatin1Char('/')))
        return folder + *component;
    return folder + QLatin1Char('/') + *component;
}

QString MyHelper::createExportPath(const QString &parentFolder, const QDate &today)
{
    QString path = parentFolder + QStringLiteral("/CorvoPhoto-Export-") + today.toString(QStringLiteral("yyyy-MM-dd"));
    // A second export on the same day gets "-1" after the date, a third "-2", so earlier exports
    // are not mixed with new ones.
    if (existsAt(path))
        path = getFolderPathAlias(path);
    ensureFolder(path);
    return path;
}

QString MyHelper::getFolderPathAlias(const QString &path)
{
    QString candidate = path;
    // The number is added to the original path, giving path-1 and path-2 rather than path-1-2. A
    // free path comes back unchanged. Nothing is reserved, so the name is known to be free only at
    // the moment of the test.
    for (int n = 1; existsAt(candidate); ++n)
        candidate = path + QLatin1Char('-') + QString::number(n);
    return candidate;
}

std::optional<QString> MyHelper::createCategoryPath(const QString &parentFolder, const QString &name)
{
    std::optional<QString> path = safeChildPath(parentFolder, name);
    if (!path)
        return std::nullopt;
    if (existsAt(*path))
        path = getFolderPathAlias(*path);
    // Between choosing and creating, something may have appeared there: a folder is used as
    // it is, a file is left alone (it is not ours to delete).
    if (!QDir().mkpath(*path))
        qCWarning(lcSoftware) << "create dir failed, reason is: cannot create" << *path;
    // The path is returned even if creating it failed. An empty result therefore means the name
    // was refused, not that the disk was.
    return path;
}

QString MyHelper::getFilePathAlias(const QString &filePath)
{
    if (!existsAt(filePath))
        return filePath;
    return getNumberedFilePathAlias(filePath);
}

// Adds a number even when the given path is free, which is why getFilePathAlias tests that first.
// "/a/b.jpg" becomes "/a/b(1).jpg", or "(2)" if that is taken.
QString MyHelper::getNumberedFilePathAlias(const QString &filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    const int dot = filePath.lastIndexOf(QLatin1Char('.'));
    QString stem = filePath;
    QString extension;
    // A dot before the last slash belongs to a folder name, as in "/a.b/c", and must not be taken
    // for the start of an extension.
    if (dot > slash) {
        stem = filePath.left(dot);
        extension = filePath.mid(dot + 1);
    }
    QString candidate;
    for (int n = 1;; ++n) {
        candidate = stem + QLatin1Char('(') + QString::number(n) + QStringLiteral(").") + extension;
        if (!existsAt(candidate))
            return candidate;
    }
}

// Moves a file without replacing an existing target, trying three ways from the strictest to the
// most widely supported. Both out-parameters may be null and are written on failure alone, so
// callers should set them beforehand. The exists flag separates a taken name, where another can be
// tried, from other errors.
bool MyHelper::moveIntoPlace(const QString &from, const QString &to, QString *error, bool *exists)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The error code comes in as an argument because the calls made while building the message may
    // change errno.
    const auto failed = [&](int code) {
        if (exists)
            *exists = code == EEXIST;
        // The three values go into one arg call, so a path that itself contains "%2" is not
        // expanded again.
        if (error)
            *error = code == EEXIST ? QStringLiteral("%1 exists already").arg(to)
                                    : QStringLiteral("cannot move %1 to %2: %3")
                                          .arg(from, to, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    // With this flag the kernel tests and renames in one step, so no other process can create the
    // target in between.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These three codes mean that the kernel or the file system does not support the flag. Any
    // other code, such as EEXIST or EXDEV for a move between file systems, is final, and trying
    // the next way would not help.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failed(errno);
    // A file system that cannot refuse in the rename: a second name that cannot replace anything.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    // A taken name ends the attempt here as well. Other link errors lead on to the placeholder.
    if (errno == EEXIST)
        return failed(EEXIST);
    // One without hard links either (FAT): hold the name with an exclusively created file, then
    // rename over our own placeholder.
    const int placeholder = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when the name exists, so that case reaches the caller as EEXIST,
    // just as with the first two ways.
    if (placeholder < 0)
        return failed(errno);
    ::close(placeholder);
    // A plain rename replaces its target, which by now is the empty file created above.
    if (::rename(source.constData(), target.constData()) != 0) {
        // The code is saved first because the unlink that removes the placeholder may overwrite
        // errno.
        const int code = errno;
        ::unlink(target.constData());
        return failed(code);
    }
    return true;
}

QString MyHelper::getRandomFileName(int length)
{
    QString name;
    name.reserve(qMax(length, 0));
    for (int i = 0; i < length; ++i) {
        // The numbers 0 to 25 give A to Z and 26 to 51 give a to z. The name is not compared with
        // existing files, and a length of zero or less gives an empty one.
        const int v = int(QRandomGenerator::global()->bounded(52));
        name.append(QChar(v < 26 ? 'A' + v : 'a' + (v - 26)));
    }
    return name;
}

qint64 MyHelper::getFileLength(const QString &path)
{
    return fileSizeAtPath(path);
}

qint64 MyHelper::fileSizeAtPath(const QString &path)
{
    struct stat st;
    // A missing file gives 0, the same as an empty one. For a symbolic link the size is that of
    // the link, not of its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return qint64(st.st_size);
}

qint64 MyHelper::getFolderSize(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // A path that is not a folder gives its own size, so callers need not tell files and folders
    // apart.
    if (!S_ISDIR(st.st_mode))
        return qint64(st.st_size);
    qint64 total = 0;
    // Links are not followed, so a cycle of links cannot make this walk loop.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat est;
        // Sizes of folder entries are left out and links count with their own size. An entry that
        // disappears during the walk is skipped. The total adds file lengths, not the disk blocks
        // they occupy.
        if (::lstat(QFile::encodeName(entry).constData(), &est) == 0 && !S_ISDIR(est.st_mode))
            total += qint64(est.st_size);
    }
    return total;
}

QString MyHelper::userFolder(QStandardPaths::StandardLocation location, const QString &fallbackName)
{
    const QString home = QDir::homePath();
    const QString named = QDir::cleanPath(QStandardPaths::writableLocation(location));
    // Qt can answer with the home folder itself when the desktop has no separate folder for a
    // location; a named subfolder of home is used then. Both sides are cleaned first so that a
    // trailing slash does not hide the match.
    if (named.isEmpty() || named == QDir::cleanPath(home))
        return QDir(home).filePath(fallbackName);
    return named;
}

bool MyHelper::checkFileIsPicture(const QString &path)
{
    // Decided by the name alone: the file is not looked at.
    static const QStringList extensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                           QStringLiteral("bmp")};
    if (path.isEmpty())
        return false;
    // The suffix is what follows the last dot, and its case does not matter: "a.b.PNG" is
    // accepted.
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

bool MyHelper::checkFileIsPhoto(const QString &extension)
{
    static const QStringList accepted = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("bmp"),
                                         QStringLiteral("jpeg"), QStringLiteral("PNG"), QStringLiteral("JPG"),
                                         QStringLiteral("BMP"), QStringLiteral("JPEG")};
    // Expects the bare extension without a dot. The comparison is exact, so "png" and "PNG" pass
    // but "Png" does not, unlike in checkFileIsPicture.
    return accepted.contains(extension);
}

QStringList MyHelper::getPictureFile(const QString &folder)
{
    QStringList pictures;
    // The walk covers subfolders and hidden entries but does not follow links to folders. Results
    // come in the order the file system yields them, so a caller that needs a fixed order has to
    // sort.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (checkFileIsPicture(entry))
            pictures.append(entry);
    }
    return pictures;
}

QString MyHelper::getiPodPathToStandardPath(const QString &path)
{
    QString standard = path;
    // Both separators are turned into slashes, so ":A:B" becomes "/A/B". A colon that is part of a
    // name is changed too, so the result cannot be turned back with certainty.
    standard.replace(QLatin1Char('\\'), QLatin1Char('/'));
    standard.replace(QLatin1Char(':'), QLatin1Char('/'));
    return standard;
}

// Returns name patterns separated by semicolons, or nothing for a kind that is not listed, which
// callers must handle. The video flag matters for kind 19 alone; the other kinds ignore it.
std::optional<QString> MyHelper::getSupportFile(int kind, bool supportVideo)
{
    switch (kind) {
    case 1: return QStringLiteral("*.mp3;*.m4a;*.mp4;*.m4v");
    case 2: return QStringLiteral("*.mp3;*.m4a");
    case 3: return QStringLiteral("*.mp3;*.m4a;*.m4b;*.m4r");
    case 4:
    case 6:
    case 42: return QStringLiteral("*.mp4;*.m4v;*.mov");
    case 5: return QStringLiteral("*.mp4;*.m4v");
    case 9: return QStringLiteral("*.epub;*.pdf");
    case 10: return QStringLiteral("*.mp3;*.m4b");
    case 11: return QStringLiteral("*.m4r");
    case 12: return QStringLiteral("*.m4a");
    case 18: return QStringLiteral("*.ipa;*.pxl");
    case 19: return supportVideo ? QStringLiteral("*.mp3;*.m4a;*.m4v") : QStringLiteral("*.mp3");
    case 20: return QStringLiteral("*.mp3;*.m4v;*.mp4");
    case 29:
    case 32: return QStringLiteral("*.png;*.jpg;*.gif;*.bmp;*.jpeg");
    default: return std::nullopt;
    }
}
