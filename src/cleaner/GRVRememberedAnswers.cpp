/*
 * Answers questions about paths from memory and passes on to the wrapped device only those not yet
 * told, in one batch. askAbout fills the memory for many paths at once and fileInfos then reads
 * from it. An answer stays for the object's life, so later changes on the device go unseen.
 */
#include "GRVRememberedAnswers.h"

#include "GRVJunkPaths.h"

#include <QSet>

namespace {

// Every folder on the way to a path and the path itself, as checkPath asks about them.
QStringList componentsOnTheWay(const QString &path)
{
    QStringList prefixes;
    const std::optional<QStringList> parts = GRVJunkPaths::safeComponents(path);
    // Components a, b and c give a, a/b and a/b/c; without safe components the list stays empty.
    for (qsizetype n = 1; parts && n <= parts->size(); ++n)
        prefixes << parts->mid(0, n).join(u'/');
    return prefixes;
}

}   // namespace

void GRVRememberedAnswers::askAbout(const QStringList &paths)
{
    QStringList all;
    for (const QString &path : paths)
        all << componentsOnTheWay(path);
    all.removeDuplicates();
    (void)fileInfos(all);
}

std::vector<GRVJunkAnswer> GRVRememberedAnswers::fileInfos(const QStringList &paths)
{
    QStringList ask;
    QSet<QString> asking;
    for (const QString &path : paths)
        if (!told_.contains(path) && !asking.contains(path)) {
            asking.insert(path);
            ask << path;
        }
    if (!ask.isEmpty()) {
        const std::vector<GRVJunkAnswer> answers = inner().fileInfos(ask);
        // Answers are matched by position, so inner() must answer in the order asked.
        for (qsizetype k = 0; k < ask.size(); ++k)
            told_.insert(ask[k], answers[size_t(k)]);
    }
    std::vector<GRVJunkAnswer> answers;
    answers.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        answers.push_back(told_.value(path));
    return answers;
}
