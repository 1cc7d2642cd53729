#include "DemoLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace photolibgen {

namespace {

// Raised whenever the demo library's contents change, so that a kept one is written again.
constexpr int kDemoLibraryEdition = 1;

QString header(const QString &iosVersion)
{
    return QStringLiteral("corvo demo library %1 %2").arg(kDemoLibraryEdition).arg(iosVersion);
}

// Every entry under the folder, one line each, in a stable order: folders by name, files by name
// with their size and time. The database's shared-memory index is left out: a reader of the
// library rewrites it without changing the library.
QStringList listing(const QString &mediaDir)
{
    QStringList lines;
    const QDir root(mediaDir);
    QDirIterator it(mediaDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString path = root.relativeFilePath(info.filePath());
        if (info.isDir() && !info.isSymLink())
            lines << QStringLiteral("folder %1").arg(path);
        else if (!path.endsWith(QLatin1String("-shm")))
            lines << QStringLiteral("file %1 %2 %3").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()).arg(path);
    }
    lines.sort();
    return lines;
}

QStringList readRecord(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool writeRecord(const QString &path, const QStringList &lines, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0
        || !f.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool isEmptyFolder(const QString &path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

QString demoRecordPath(const QString &mediaDir)
{
    return QDir::cleanPath(QDir(mediaDir).absolutePath()) + QStringLiteral(".demo-library");
}

DemoPreparation prepareDemoLibrary(const QString &mediaDir, const QString &iosVersion, const DemoProgress &progress,
                                   QString *error)
{
    const QString version = PhotoLibraryGenerator::supportsVersion(iosVersion) ? iosVersion : QStringLiteral("9.3");
    const QString recordPath = demoRecordPath(mediaDir);
    const bool ours = QFileInfo::exists(recordPath);
    if (ours && QFileInfo(mediaDir).isDir()) {
        const QStringList record = readRecord(recordPath);
        if (!record.isEmpty() && record.first() == header(version) && record.mid(1) == listing(mediaDir))
            return DemoPreparation::Kept;
    }
    if (QFileInfo::exists(mediaDir) && !isEmptyFolder(mediaDir)) {
        if (!ours) {
            if (error)
                *error = QStringLiteral("%1 holds files that are not a demo library written here; give an empty folder")
                             .arg(mediaDir);
            return DemoPreparation::Failed;
        }
        if (!QDir(mediaDir).removeRecursively()) {
            if (error)
                *error = QStringLiteral("cannot empty %1").arg(mediaDir);
            return DemoPreparation::Failed;
        }
    }
    // Ours from now on, but matching nothing until the library is whole: an unfinished write is
    // written again next time.
    if (!QDir().mkpath(mediaDir) || !writeRecord(recordPath, {QStringLiteral("unfinished")}, error))
        return DemoPreparation::Failed;
    if (!writeDemoLibrary(mediaDir, error, version, progress))
        return DemoPreparation::Failed;
    if (!writeRecord(recordPath, QStringList{header(version)} + listing(mediaDir), error))
        return DemoPreparation::Failed;
    return DemoPreparation::Written;
}

} // namespace photolibgen
