#include "GRVPhotoCleanImpl.h"

#include "PictureDecoder.h"

// Staging the kept edited versions: each rendering copied beside its original before the
// database changes, and taken back when the clean stops before the swap.

namespace {

// A rendering counts as a picture when it decodes; it need not decode at full size.
const PictureDecoder::Request kDecodeCheck{256};

// A change whose answer did not come: whether the device made it is not known.
bool answerDidNotCome(const DeviceFileResult &r)
{
    return r.status == AFCStatus::ConnectionLost || r.status == AFCStatus::TimedOut || r.status == AFCStatus::Internal;
}

// Kept edited versions staged together: at most this many, their renderings at most this large.
constexpr size_t kStagedTogether = 64;
constexpr qint64 kStagedBytes = qint64(128) << 20;

} // namespace

void GRVPhotoClean::Impl::stage()
{
    // Each kept edited version is staged beside its original: its rendering asked about, read
    // and decoded here, given a second name on the device (a hard link: none of its bytes move
    // again; copied on the device where the device makes no links) and that name checked; all
    // of it side by side, a number of photos at a time (their renderings held while they are
    // checked).
    std::vector<Work *> keeping, others;
    for (Work &w : work)
        (pending(w) && w.action == Action::KeepEdited ? keeping : others).push_back(&w);
    QStringList renderings;
    for (const Work *w : keeping)
        renderings << w->rendering;
    const std::vector<GRVJunkAnswer> infos = questions()->fileInfos(renderings);
    std::vector<Work *> together;
    qint64 bytes = 0;
    const auto stageThem = [&] {
        stageTogether(together);
        for (const Work *w : together)
            advance(*w);
        together.clear();
        bytes = 0;
    };
    for (size_t k = 0; k < keeping.size(); ++k) {
        Work &w = *keeping[k];
        const GRVJunkAnswer &info = infos[k];
        if (info.state == GRVJunkAnswer::State::NoAnswer) {
            stopIfGone();
            drop(w, Outcome::Failed, QStringLiteral("the device did not answer about %1").arg(w.rendering));
            advance(w);
            continue;
        }
        if (!info.there() || !info.info.isFile() || info.info.size <= 0) {
            drop(w, Outcome::Dropped, QStringLiteral("the edited rendering is missing or empty"));
            advance(w);
            continue;
        }
        w.stagedSize = info.info.size;   // what the copy must come to
        if (!together.empty() && (together.size() >= kStagedTogether || bytes + info.info.size > kStagedBytes))
            stageThem();
        together.push_back(&w);
        bytes += info.info.size;
    }
    if (!together.empty())
        stageThem();
    for (const Work *w : others)
        advance(*w);
}

void GRVPhotoClean::Impl::stageTogether(const std::vector<Work *> &ws)
{
    GRVJunkQuestions &q = *questions();
    QStringList renderings;
    for (const Work *w : ws)
        renderings << w->rendering;
    const std::vector<std::optional<QByteArray>> bytes = q.reads(renderings);
    std::vector<Work *> copying;
    GRVJunkPathPairs pairs;
    QStringList staged;
    for (size_t k = 0; k < ws.size(); ++k) {
        if (!bytes[k]) {
            stopIfGone();
            drop(*ws[k], Outcome::Dropped, QStringLiteral("the edited rendering could not be read"));
            continue;
        }
        if (PictureDecoder::decode(*bytes[k], kDecodeCheck).isNull()) {
            drop(*ws[k], Outcome::Dropped, QStringLiteral("the edited rendering does not decode"));
            continue;
        }
        copying.push_back(ws[k]);
        staged << GRVPhotoClean::stagedName(ws[k]->original);
        pairs << qMakePair(ws[k]->rendering, staged.back());
    }
    if (copying.empty())
        return;
    // Our own names, left by a clean that was cut off.
    QStringList leftOver;
    const std::vector<GRVJunkAnswer> before = q.fileInfos(staged);
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k].there())
            leftOver << staged[qsizetype(k)];
    (void)q.removals(leftOver);
    deviceWritten = true;
    // The staged name is a second name of the rendering; a device that refuses the link gets a
    // copy instead. A link whose answer did not come may have been made: the name is looked at.
    std::vector<DeviceFileResult> made = q.links(pairs);
    GRVJunkPathPairs copyPairs;
    std::vector<size_t> copied;
    std::vector<char> linkUnanswered(made.size(), 0);
    for (size_t k = 0; k < made.size(); ++k) {
        if (made[k])
            continue;
        if (answerDidNotCome(made[k])) {
            linkUnanswered[k] = 1;
            continue;
        }
        copyPairs << pairs[qsizetype(k)];
        copied.push_back(k);
    }
    if (!copyPairs.isEmpty()) {
        const std::vector<DeviceFileResult> copies = q.copies(copyPairs);
        for (size_t i = 0; i < copied.size(); ++i)
            made[copied[i]] = copies[i];
    }
    const std::vector<GRVJunkAnswer> after = q.fileInfos(staged);
    QStringList undo;
    std::vector<size_t> failed;
    for (size_t k = 0; k < copying.size(); ++k) {
        const bool whole = after[k].there() && after[k].info.isFile() && after[k].info.size == copying[k]->stagedSize;
        if (whole && (made[k] || linkUnanswered[k])) {
            copying[k]->staged = staged[qsizetype(k)];
            continue;
        }
        if (after[k].there())
            undo << staged[qsizetype(k)];
        failed.push_back(k);
    }
    if (failed.empty())
        return;
    (void)q.removals(undo);
    stopIfGone();
    for (const size_t k : failed)
        drop(*copying[k], Outcome::Failed,
             QStringLiteral("cannot stage the edited rendering beside the photo: %1")
                 .arg(made[k] ? QStringLiteral("the staged file is not whole") : made[k].error));
}

void GRVPhotoClean::Impl::unstage()
{
    for (Work &w : work) {
        if (!w.staged.isEmpty() && files().fileInfo(w.staged)) {
            if (!files().unlink(w.staged))
                qCWarning(lcCleaner) << "cannot remove the staged rendering" << w.staged;
        }
        w.staged.clear();
    }
}
