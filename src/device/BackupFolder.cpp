/*
 * Turns names, hashes and relative paths from the device into host paths below one root folder, or
 * refuses them. Hashes are checked by form alone; names and relative paths are checked by
 * component and then by staysInside, which follows links on disk.
 */
#include "BackupFolder.h"

#include "DeviceLog.h"
#include "MyHelper.h"

#include <QDir>
#include <QFileInfo>

BackupFolder::BackupFolder(QString root)
    : root_(QDir::cleanPath(QDir(root).absolutePath()))
{
}

bool BackupFolder::isBackupHash(const QString &hash)
{
    if (hash.size() != 40)
        return false;
    for (const QChar c : hash) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

// The extension is appended unchecked, so it must come from the calling code and not from the
// device.
std::optional<QString> BackupFolder::fileForHash(const QString &hash, const QString &extension) const
{
    if (!isBackupHash(hash)) {
        qCWarning(lcDevice).noquote() << "backup: refused file hash" << hash.left(64);
        return std::nullopt;
    }
    return root_ + QLatin1Char('/') + hash + extension;
}

std::optional<QString> BackupFolder::fileForName(const QString &name) const
{
    // The limit counts UTF-8 bytes: 2049 letters "é" make 4098 bytes and are refused.
    if (name.toUtf8().size() > kMaxNameBytes || !MyHelper::safePathComponent(name)) {
        qCWarning(lcDevice).noquote() << "backup: refused file name" << name.left(64);
        return std::nullopt;
    }
    const QString path = root_ + QLatin1Char('/') + name;
    if (!staysInside(path))
        return std::nullopt;
    return path;
}

std::optional<QString> BackupFolder::resolve(const QString &relative) const
{
    const auto refuse = [&relative](const char *why) {
        qCWarning(lcDevice).noquote() << "backup: refused path" << relative.left(64) << why;
        return std::nullopt;
    };
    if (relative.toUtf8().size() > kMaxNameBytes)
        return refuse("(too long)");
    if (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
        return refuse("(absolute)");
    QStringList parts;
    // Empty and "." parts drop out, so "a//./b" becomes root/a/b.
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (!MyHelper::safePathComponent(part))
            return refuse("(unsafe component)");
        parts << part;
    }
    const QString path = parts.isEmpty() ? root_ : root_ + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (!staysInside(path))
        return refuse("(leads out of the backup folder)");
    return path;
}

bool BackupFolder::staysInside(const QString &path) const
{
    const QString canonicalRoot = QFileInfo(root_).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return false;   // the folder itself must exist
    // Canonicalise the longest part of the path that exists; what follows it does not
    // exist yet and holds no links.
    QString existing = path;
    QString rest;
    // exists() follows links and reports a dangling one as missing. The isSymLink test stops the
    // walk there; otherwise the link would pass into rest as a plain name not yet created.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return false;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return false;   // a dangling link
    // For root /b and path /b/x/y, where x is a link to /other and y does not exist, existing is
    // /b/x and rest is /y. The result /other/y is refused.
    const QString full = canonical + rest;
    // The added slash keeps a sibling such as /b2 from passing as part of /b.
    return full == canonicalRoot || full.startsWith(canonicalRoot + QLatin1Char('/'));
}
