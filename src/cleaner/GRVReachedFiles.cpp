#include "GRVReachedFiles.h"

#include "GRVJunkPaths.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace {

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

struct GRVReachedFiles::Walk {
    QString path;
    QStringList rest;   // still to walk
    QStringList at;     // the way as followed so far, as the device spells it
    QString atPath;     // the same joined, as the device is asked about it
    int hops = 0;
    QStringList ends;   // the last names of the ways each link met led on to
    std::optional<Reach> reach;

    void enter(const QString &name)
    {
        at << name;
        atPath = atPath.isEmpty() ? name : atPath + u'/' + name;
    }
    void up()
    {
        at.removeLast();
        atPath = at.join(u'/');
    }
    void toRoot()
    {
        at.clear();
        atPath.clear();
    }

    // Where the way is not there before any link: the rest spelt as written.
    std::nullopt_t speltAsWritten()
    {
        reach = Reach{GRVJunkPaths::lexicalComponents((at + rest).join(u'/')).join(u'/'), {}, {}};
        return std::nullopt;
    }
    // The way could end at any name it met: the path's own last name, the last name of what each
    // link led on to, and of what is left where it stopped.
    std::nullopt_t cannotFollow()
    {
        Reach r;
        for (const QString &name : QStringList{lastName(QStringList{path}), lastName(rest)} + ends)
            if (!name.isEmpty() && !r.names.contains(name))
                r.names << name;
        reach = r;
        return std::nullopt;
    }
    // The device did not describe an entry on the way: it may lead to any file.
    std::nullopt_t unanswered(const QString &entry, bool refused)
    {
        reach = Reach{std::nullopt, {}, entry, refused};
        return std::nullopt;
    }
};

GRVReachedFiles::GRVReachedFiles(GRVJunkDeviceFiles &files, GRVJunkQuestions *asking) : files_(files), asking_(asking) {}

GRVReachedFiles::~GRVReachedFiles() = default;

QString GRVReachedFiles::folded(const QString &name)
{
    return name.normalized(QString::NormalizationForm_D).toCaseFolded().normalized(QString::NormalizationForm_C);
}

std::optional<GRVReachedFiles::Question> GRVReachedFiles::advance(Walk &w)
{
    using State = GRVJunkAnswer::State;
    while (!w.rest.isEmpty()) {
        const QString c = w.rest.first();
        if (isSkipped(c)) {
            w.rest.removeFirst();
            continue;
        }
        if (c == QLatin1String("..")) {
            w.rest.removeFirst();
            if (!w.at.isEmpty())
                w.up();
            else if (w.hops > 0)
                return w.cannotFollow();   // above the media folder
            continue;
        }
        const bool last = std::all_of(w.rest.cbegin() + 1, w.rest.cend(), isSkipped);
        const QString &folder = w.atPath;
        const auto listing = listings_.constFind(folder);
        if (listing == listings_.cend())
            return Question{true, folder};
        std::optional<QString> name;   // as the device spells it
        if (listing->state == State::There) {
            // Where a folder holds names that differ only as the device would not tell them
            // apart, the one spelt as asked.
            const QStringList found = listing->byFolded.values(folded(c));
            if (!found.isEmpty())
                name = found.contains(c) ? c : found.first();
        } else if (listing->state != State::NotThere) {
            name = c;   // a folder the device does not list: ask about the one entry
        }
        std::optional<GRVJunkFileInfo> entry;
        if (name) {
            const QString key = folder.isEmpty() ? *name : folder + u'/' + *name;
            const auto info = infos_.constFind(key);
            if (info == infos_.cend())
                return Question{false, key};
            // What the device will not describe may be a link to anywhere.
            if (!info->known())
                return w.unanswered(key, info->state == State::Refused);
            if (info->there())
                entry = info->info;
        }
        if (entry && entry->type == AMFileEntity::SymbolicLink) {
            const QStringList after = w.rest.mid(1);
            const QString &target = entry->linkTarget;
            if (!target.isEmpty())
                w.ends << lastName(QStringList{target} + after);
            if (target.isEmpty() || ++w.hops > kMaxLinks)
                return w.cannotFollow();
            if (target.startsWith(u'/')) {
                const std::optional<QStringList> below = belowMediaFolder(target);
                if (!below)
                    return w.cannotFollow();
                w.toRoot();
                w.rest = *below + after;
            } else {
                w.rest = target.split(u'/') + after;
            }
            continue;
        }
        if (!entry || (!last && entry->type != AMFileEntity::Folder))
            return w.hops > 0 ? w.cannotFollow() : w.speltAsWritten();
        w.enter(*name);
        w.rest.removeFirst();
    }
    w.reach = w.at.isEmpty() ? Reach{} : Reach{w.atPath, {}, {}};
    return std::nullopt;
}

GRVReachedFiles::Reach GRVReachedFiles::fileOf(const QString &path)
{
    return filesOf(QStringList{path}).front();
}

std::vector<GRVReachedFiles::Reach> GRVReachedFiles::filesOf(const QStringList &paths)
{
    std::vector<Walk> walks(size_t(paths.size()));
    std::vector<size_t> open;
    for (size_t i = 0; i < walks.size(); ++i) {
        walks[i].path = paths[qsizetype(i)];
        walks[i].rest = walks[i].path.split(u'/');
        open.push_back(i);
    }
    // Every walk goes as far as it can; what they wait for is asked in one batch; again.
    while (!open.empty()) {
        QStringList folders, entries;
        QSet<QString> asked[2];
        std::vector<size_t> waiting;
        for (const size_t i : open) {
            const std::optional<Question> q = advance(walks[i]);
            if (!q)
                continue;
            waiting.push_back(i);
            if (!asked[q->listing].contains(q->key)) {
                asked[q->listing].insert(q->key);
                (q->listing ? folders : entries) << q->key;
            }
        }
        if (waiting.empty())
            break;
        if (!asking_) {
            own_ = files_.questions();
            asking_ = own_.get();
        }
        GRVJunkQuestions *device = asking_;
        if (!folders.isEmpty()) {
            QStringList asPaths = folders;
            std::replace(asPaths.begin(), asPaths.end(), QString(), QStringLiteral("/"));
            const std::vector<GRVJunkAnswer> answers = device->folderNames(asPaths);
            for (qsizetype k = 0; k < folders.size(); ++k) {
                Listing l;
                l.state = answers[size_t(k)].state;
                for (const QString &n : answers[size_t(k)].names)
                    l.byFolded.insert(folded(n), n);
                listings_.insert(folders[k], l);
            }
        }
        if (!entries.isEmpty()) {
            const std::vector<GRVJunkAnswer> answers = device->fileInfos(entries);
            for (qsizetype k = 0; k < entries.size(); ++k)
                infos_.insert(entries[k], answers[size_t(k)]);
        }
        open = std::move(waiting);
    }
    std::vector<Reach> reaches;
    reaches.reserve(walks.size());
    for (Walk &w : walks)
        reaches.push_back(w.reach.value_or(Reach{}));
    return reaches;
}
