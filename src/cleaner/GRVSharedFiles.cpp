/*
 * Indexes photo rows by the device files they reach, then tells whether a file may be deleted
 * without taking it from a row that stays. add puts each row into one group: unanswered, followed
 * to a file, or known only by possible names. whyKept checks these groups and gives the first
 * reason found. Keys are folded both when stored and when looked up, so the two must stay alike.
 */
#include "GRVSharedFiles.h"

#include "GRVJunkPaths.h"

void GRVSharedFiles::add(int key, const GRVReachedFiles::Reach &reach)
{
    if (!reach.unanswered.isEmpty()) {
        // An unanswered row enters no other index, because it already holds back every file until
        // it goes too.
        unanswered_.insert(key, {reach.unanswered, reach.refused});
        return;
    }
    if (reach.file) {
        const QString file = GRVReachedFiles::folded(*reach.file);
        byFile_.insert(file, key);
        byStem_.insert(GRVJunkPaths::stem(file), key);
        return;
    }
    for (const QString &name : reach.names) {
        const QString n = GRVReachedFiles::folded(name);
        byName_.insert(n, key);
        byNameStem_.insert(GRVJunkPaths::stem(n), key);
    }
}

std::optional<QString> GRVSharedFiles::whyKept(const QString &path, int own, bool withEdit, const QSet<int> &going) const
{
    const auto staysElsewhere = [&](const QMultiHash<QString, int> &index, const QString &key) {
        // Equal keys lie next to each other in a QMultiHash, so the walk ends at the first
        // different key.
        for (auto it = index.find(key); it != index.end() && it.key() == key; ++it)
            if (it.value() != own && !going.contains(it.value()))
                return true;
        return false;
    };
    const QString file = GRVReachedFiles::folded(path);
    const QString name = file.section(u'/', -1);
    if (staysElsewhere(byFile_, file))
        return QStringLiteral("%1 is also the file of another photo").arg(path);
    // The path is not compared here: one unanswered row outside own and going is enough to keep
    // any file.
    for (auto it = unanswered_.begin(); it != unanswered_.end(); ++it)
        if (it.key() != own && !going.contains(it.key()))
            return QStringLiteral("the device %1 %2, which a photo that stays names: it may lead to %3")
                .arg(it.value().refused ? QStringLiteral("refused to describe") : QStringLiteral("did not answer about"),
                     it.value().entry, path);
    if (staysElsewhere(byName_, name))
        return QStringLiteral("another photo may reach %1 through a link").arg(path);
    if (withEdit && staysElsewhere(byStem_, GRVJunkPaths::stem(file)))
        return QStringLiteral("the edit of %1 is named like another photo's").arg(path);
    if (withEdit && staysElsewhere(byNameStem_, GRVJunkPaths::stem(name)))
        return QStringLiteral("another photo may reach the edit of %1 through a link").arg(path);
    return std::nullopt;
}

QList<int> GRVSharedFiles::rowsReaching(const QString &path) const
{
    return byFile_.values(GRVReachedFiles::folded(path));
}

std::optional<QString> GRVSharedFiles::unansweredBesides(const QList<int> &rows, bool refusedToo) const
{
    // With refusedToo false, refused entries are passed over and only unanswered ones count.
    for (auto it = unanswered_.begin(); it != unanswered_.end(); ++it)
        if (!rows.contains(it.key()) && (refusedToo || !it.value().refused))
            return it.value().entry;
    return std::nullopt;
}
