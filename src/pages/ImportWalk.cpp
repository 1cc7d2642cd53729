#include "ImportWalk.h"

#include <GRVMediaInfo.h>
#include <MyHelper.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace ImportWalk {

namespace {

GRVPhotoEntityPtr recordOf(const QFileInfo &file, const QString &name)
{
    auto record = std::make_shared<GRVPhotoEntity>();
    record->setPhotoName(name);
    record->setPhotoSize(file.size());
    const QDateTime created = file.birthTime();
    if (created.isValid())
        record->setPhotoDateData(MyHelper::getTimeStampFromDate2001(created));
    record->setAllPath(file.absoluteFilePath());
    record->setCheckState(1);
    return record;
}

} // namespace

Probe mediaProbe()
{
    return [](const QString &path) { return GRVMediaInfo::probeFormat(path); };
}

bool isAcceptedPicture(const QString &path, const Probe &probe)
{
    if (!MyHelper::checkFileIsPicture(path))
        return false;
    const std::optional<QString> format = probe(path);
    return format && MyHelper::checkFileIsPhoto(*format);
}

Result walk(const QStringList &items, int alreadyChosen, const Probe &probe)
{
    Result result;
    const auto full = [&] { return alreadyChosen + int(result.paths.size()) >= kLimit; };
    const auto take = [&](const QFileInfo &file, const QString &name) {
        result.records.push_back(recordOf(file, name));
        result.paths << file.absoluteFilePath();
    };
    for (const QString &item : items) {
        if (full()) {
            result.hitLimit = true;
            break;
        }
        const QFileInfo info(item);
        if (info.isSymLink())
            continue;
        if (info.isFile()) {
            if (isAcceptedPicture(item, probe))
                take(info, info.fileName());
            continue;
        }
        if (!info.isDir())
            continue;
        const QDir root(info.absoluteFilePath());
        // Links are neither followed nor taken, so a link loop ends the walk of its folder.
        QDirIterator it(root.path(), QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        found.sort();   // a stable order, whatever the file system's
        for (const QString &path : std::as_const(found)) {
            if (full()) {
                result.hitLimit = true;
                break;
            }
            if (isAcceptedPicture(path, probe))
                take(QFileInfo(path), root.relativeFilePath(path));
        }
    }
    if (full())
        result.hitLimit = true;
    return result;
}

} // namespace ImportWalk
