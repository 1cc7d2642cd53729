#pragma once

#include "GRVReachedFiles.h"

#include <QMultiHash>
#include <QSet>
#include <QString>

#include <optional>

// The photo library's rows by the device files they reach, to tell whether a file a clean would
// delete is still reached by a photo that stays. Names are compared as the device compares them
// (GRVReachedFiles::folded): its names are never trusted to differ only in case or in form.
class GRVSharedFiles {
public:
    // A row by the file it reaches and that file's name without extension in its folder (an
    // edit's adjustment folder and renderings are named after it); a row whose way cannot be
    // followed by the names it could end at, in any folder; a row whose way holds an entry the
    // device did not describe by that entry: it could reach any file.
    void add(int key, const GRVReachedFiles::Reach &reach);

    // Why the file at path may not go with the row own while the rows in going go too (for an
    // edit, withEdit: its edit's files either); none when no other row reaches them.
    std::optional<QString> whyKept(const QString &path, int own, bool withEdit, const QSet<int> &going) const;

    // The rows that reach the file at path, their ways followed.
    QList<int> rowsReaching(const QString &path) const;
    // An entry the device did not describe on the way of a row other than these: that row could
    // reach any file. None when every other row's way was answered; refusedToo: an entry the
    // device refused to describe counts too (else it is a refusal, told by whyKept).
    std::optional<QString> unansweredBesides(const QList<int> &rows, bool refusedToo = false) const;

private:
    struct Unanswered {
        QString entry;
        bool refused = false;
    };
    QMultiHash<QString, int> byFile_, byStem_, byName_, byNameStem_;
    QMultiHash<int, Unanswered> unanswered_;   // by row
};
