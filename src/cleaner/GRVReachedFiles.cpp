#include "GRVReachedFiles.h"

#include "GRVJunkDevice.h"
#include "GRVJunkPaths.h"

#include <algorithm>

namespace {

// Links followed on one way before it counts as one that cannot be followed (a loop).
constexpr int kMaxHops = 16;

// The device's own paths of the media folder, as the device writes them into link targets.
const QStringList &mediaFolders()
{
    static const QStringList folders{QStringLiteral("/private/var/mobile/Media"), QStringLiteral("/var/mobile/Media")};
    return folders;
}

bool isSkipped(const QString &component)
{
    return component.isEmpty() || component == QLatin1String(".");
}

// The components of an absolute link target below the media folder, unwalked; none when the
// target is not one of the media folder's own paths.
std::optional<QStringList> belowMediaFolder(const QString &target)
{
    QStringList parts = target.split(u'/');
    parts.removeIf(isSkipped);
    for (const QString &folder : mediaFolders()) {
        QStringList prefix = folder.split(u'/');
        prefix.removeIf(isSkipped);
        if (parts.size() < prefix.size())
            continue;
        const bool same = std::equal(prefix.begin(), prefix.end(), parts.begin(), [](const QString &a, const QString &b) {
            return GRVReachedFiles::folded(a) == GRVReachedFiles::folded(b);
        });
        if (same)
            return parts.mid(prefix.size());
    }
    return std::nullopt;
}

// The last name of a way that was not walked to its end.
QString lastName(const QStringList &way)
{
    const QStringList parts = GRVJunkPaths::lexicalComponents(way.join(u'/'));
    return parts.isEmpty() ? QString() : parts.last();
}

} // namespace

QString GRVReachedFiles::folded(const QString &name)
{
    return name.normalized(QString::NormalizationForm_D).toCaseFolded().normalized(QString::NormalizationForm_C);
}

std::optional<GRVReachedFiles::Entry> GRVReachedFiles::entry(const QStringList &folder, const QString &name)
{
    const QString key = folder.join(u'/');
    auto listing = listings_.find(key);
    if (listing == listings_.end()) {
        std::optional<QMultiHash<QString, Entry>> entries;
        if (const auto items = files_.items(key.isEmpty() ? QStringLiteral("/") : key)) {
            entries.emplace();
            for (const AMFileEntity &e : *items)
                entries->insert(folded(e.Name), {e.FileType, e.Name});
        }
        listing = listings_.insert(key, entries);
    }
    if (*listing) {
        // Where a folder holds names that differ only as the device would not tell them apart,
        // the one spelt as asked.
        const QList<Entry> found = (*listing)->values(folded(name));
        if (found.isEmpty())
            return std::nullopt;
        const auto same = std::find_if(found.begin(), found.end(), [&](const Entry &e) { return e.name == name; });
        return same != found.end() ? *same : found.first();
    }
    // A folder the device does not list: ask about the one entry.
    const std::optional<GRVJunkFileInfo> info = files_.fileInfo((folder + QStringList{name}).join(u'/'));
    if (!info)
        return std::nullopt;
    return Entry{info->type, name};
}

std::optional<QString> GRVReachedFiles::targetOf(const QStringList &link)
{
    const QString key = link.join(u'/');
    if (const auto it = targets_.constFind(key); it != targets_.constEnd())
        return *it;
    std::optional<QString> target;
    const std::optional<GRVJunkFileInfo> info = files_.fileInfo(key);
    if (info && info->type == AMFileEntity::SymbolicLink && !info->linkTarget.isEmpty())
        target = info->linkTarget;
    targets_.insert(key, target);
    return target;
}

GRVReachedFiles::Reach GRVReachedFiles::fileOf(const QString &path)
{
    QStringList rest = path.split(u'/');
    QStringList at;   // the way as followed so far, as the device spells it
    int hops = 0;
    const auto cannotFollow = [&](const QString &unwalked) {
        Reach r;
        for (const QString &name : {lastName(QStringList{path}), lastName(QStringList{unwalked} + rest)})
            if (!name.isEmpty() && !r.names.contains(name))
                r.names << name;
        return r;
    };
    const auto speltAsWritten = [&](const QString &unwalked) {
        return Reach{GRVJunkPaths::lexicalComponents((at + QStringList{unwalked} + rest).join(u'/')).join(u'/'), {}};
    };
    while (!rest.isEmpty()) {
        const QString c = rest.takeFirst();
        if (isSkipped(c))
            continue;
        if (c == QLatin1String("..")) {
            if (!at.isEmpty())
                at.removeLast();
            else if (hops > 0)
                return cannotFollow(QString());   // above the media folder
            continue;
        }
        const bool last = std::all_of(rest.begin(), rest.end(), isSkipped);
        const std::optional<Entry> e = entry(at, c);
        if (e && e->type == AMFileEntity::SymbolicLink) {
            const std::optional<QString> target = targetOf(at + QStringList{e->name});
            if (!target || ++hops > kMaxHops)
                return cannotFollow(c);
            if (target->startsWith(u'/')) {
                const std::optional<QStringList> below = belowMediaFolder(*target);
                if (!below)
                    return cannotFollow(*target);
                at.clear();
                rest = *below + rest;
            } else {
                rest = target->split(u'/') + rest;
            }
            continue;
        }
        if (!e || (!last && e->type != AMFileEntity::Folder))
            return hops > 0 ? cannotFollow(c) : speltAsWritten(c);
        at << e->name;
    }
    if (at.isEmpty())
        return {};
    return Reach{at.join(u'/'), {}};
}
