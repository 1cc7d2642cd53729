#include "ImportWalk.h"

#include <MyHelper.h>

#include <QDir>
#include <QFileInfo>

#include <vector>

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

// Visits the files below folder depth first, a folder's entries in name order, reading each
// folder only when the walk gets to it. Links are neither followed nor visited, so a link loop
// ends there. False when visit asked to stop.
bool visitFiles(const QString &folder, const std::function<bool(const QFileInfo &)> &visit)
{
    const auto entriesOf = [](const QString &path) {
        return QDir(path).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                        QDir::Name);
    };
    struct Level
    {
        QFileInfoList entries;
        qsizetype next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({entriesOf(folder)});
    while (!levels.empty()) {
        if (levels.back().next == levels.back().entries.size()) {
            levels.pop_back();
            continue;
        }
        const QFileInfo entry = levels.back().entries.at(levels.back().next++);
        if (entry.isDir())
            levels.push_back({entriesOf(entry.absoluteFilePath())});
        else if (!visit(entry))
            return false;
    }
    return true;
}

} // namespace

Probe contentProbe()
{
    return [](const QString &path) { return ImportPictureFormats::recogniseFile(path); };
}

bool isAcceptedPicture(const QString &path, const Probe &probe)
{
    return ImportPictureFormats::hasOfferedExtension(path) && probe(path).has_value();
}

Result walk(const QStringList &items, int alreadyChosen, const Probe &probe, const std::atomic_bool *stop)
{
    Result result;
    const auto full = [&] { return alreadyChosen + int(result.paths.size()) >= kLimit; };
    // False when the walk must end before this file: the list is full or the walk was stopped.
    const auto mayGoOn = [&] {
        if (stop && stop->load()) {
            result.stopped = true;
            return false;
        }
        if (full()) {
            result.hitLimit = true;
            return false;
        }
        return true;
    };
    const auto take = [&](const QFileInfo &file, const QString &name) {
        result.records.push_back(recordOf(file, name));
        result.paths << file.absoluteFilePath();
    };
    const auto leave = [&](const QString &name, LeftOut::Why why) { result.leftOut.push_back({name, why}); };
    for (const QString &item : items) {
        if (!mayGoOn())
            break;
        const QFileInfo info(item);
        if (info.isSymLink()) {
            leave(info.fileName(), LeftOut::Why::Link);
            continue;
        }
        if (info.isFile()) {
            if (isAcceptedPicture(item, probe))
                take(info, info.fileName());
            else
                leave(info.fileName(), LeftOut::Why::NotAPicture);
            continue;
        }
        if (!info.isDir())
            continue;
        const QDir root(info.absoluteFilePath());
        const bool whole = visitFiles(root.path(), [&](const QFileInfo &file) {
            if (!mayGoOn())
                return false;
            const QString name = root.relativeFilePath(file.absoluteFilePath());
            // A folder's other files were never pictures to take; one named as a picture is.
            if (isAcceptedPicture(file.filePath(), probe))
                take(file, name);
            else if (ImportPictureFormats::hasOfferedExtension(file.filePath()))
                leave(name, LeftOut::Why::NotAPicture);
            return true;
        });
        if (!whole)
            break;
    }
    if (full() && !result.stopped)
        result.hitLimit = true;
    return result;
}

} // namespace ImportWalk
