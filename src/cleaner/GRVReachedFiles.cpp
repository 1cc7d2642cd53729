#include "GRVReachedFiles.h"

#include "GRVJunkDevice.h"
#include "GRVJunkPaths.h"

namespace {

// Links followed on one way before it counts as one that cannot be followed (a loop).
constexpr int kMaxHops = 16;

} // namespace

std::optional<QStringList> GRVReachedFiles::followed(const QStringList &linkAt, int &hops)
{
    const std::optional<GRVJunkFileInfo> info = files_.fileInfo(linkAt.join(u'/'));
    if (!info || info->type != AMFileEntity::SymbolicLink || info->linkTarget.isEmpty() || ++hops > kMaxHops)
        return std::nullopt;
    // A target starting with "/" is from the media root; any other from the link's folder.
    const QString base = info->linkTarget.startsWith(u'/') ? QString() : linkAt.mid(0, linkAt.size() - 1).join(u'/');
    return GRVJunkPaths::lexicalComponents(base + u'/' + info->linkTarget);
}

std::optional<QStringList> GRVReachedFiles::resolve(QStringList components)
{
    const QString key = components.join(u'/');
    if (const auto it = folders_.constFind(key); it != folders_.constEnd())
        return *it;
    std::optional<QStringList> out;
    int hops = 0;
    QStringList done;
    while (true) {
        if (components.isEmpty()) {
            out = done;
            break;
        }
        const QStringList next = done + QStringList{components.takeFirst()};
        const std::optional<GRVJunkFileInfo> info = files_.fileInfo(next.join(u'/'));
        if (!info || info->isFolder() || info->type != AMFileEntity::SymbolicLink) {
            // A folder is walked into; where nothing (or a file) is, the rest is spelt as written.
            done = next;
            if (!info || !info->isFolder()) {
                out = done + components;
                break;
            }
            continue;
        }
        const std::optional<QStringList> target = followed(next, hops);
        if (!target)
            break;   // a link that cannot be followed
        components = *target + components;
        done.clear();
    }
    folders_.insert(key, out);
    return out;
}

std::optional<QString> GRVReachedFiles::fileOf(const QString &path)
{
    QStringList components = GRVJunkPaths::lexicalComponents(path);
    if (components.isEmpty())
        return std::nullopt;
    const QString name = components.takeLast();
    const std::optional<QStringList> folder = resolve(components);
    if (!folder)
        return std::nullopt;
    return (*folder + QStringList{name}).join(u'/');
}

std::optional<QString> GRVReachedFiles::linkTargetOf(const QString &path)
{
    int hops = 0;
    const std::optional<QStringList> target = followed(GRVJunkPaths::lexicalComponents(path), hops);
    if (!target || target->isEmpty())
        return std::nullopt;
    return fileOf(target->join(u'/'));
}
