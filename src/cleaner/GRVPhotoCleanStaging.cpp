#include "GRVPhotoCleanImpl.h"

#include "PictureDecoder.h"

#include <QThread>

#include <atomic>
#include <future>
#include <thread>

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

// Kept edited versions staged together: at most this many.
constexpr size_t kStagedTogether = 256;
// Renderings read together: one a connection, at most this many bytes. One group is decoded
// while the next is read, so at most twice this is held.
constexpr qsizetype kReadTogether = AFCLanes::kWidth;
constexpr qint64 kReadBytes = qint64(64) << 20;

enum class Check : char { NotRead, NoPicture, Picture };

// Decodes each rendering side by side (the decoder shares its memory budget among them); its
// outcome goes to checks[first + k].
void decodeSideBySide(std::vector<std::optional<QByteArray>> bytes, std::vector<Check> &checks, size_t first)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k = next++; k < bytes.size(); k = next++) {
            if (!bytes[k])
                continue;
            checks[first + k] = PictureDecoder::decode(*bytes[k], kDecodeCheck).isNull() ? Check::NoPicture : Check::Picture;
            bytes[k].reset();
        }
    };
    const size_t width = std::min<size_t>(bytes.size(), size_t(std::max(1, QThread::idealThreadCount())));
    std::vector<std::jthread> others;
    for (size_t i = 1; i < width; ++i)
        others.emplace_back(work);
    work();
}

} // namespace

void GRVPhotoClean::Impl::stage()
{
    // Each kept edited version is staged beside its original: its rendering asked about, read
    // and decoded here, given a second name on the device (a hard link: none of its bytes move
    // again; copied on the device where the device makes no links) and that name checked; all
    // of it side by side, a number of photos at a time (their renderings held only while they
    // are decoded).
    std::vector<Work *> keeping, others;
    for (Work &w : work)
        (pending(w) && w.action == Action::KeepEdited ? keeping : others).push_back(&w);
    QStringList renderings;
    for (const Work *w : keeping)
        renderings << w->rendering;
    const std::vector<GRVJunkAnswer> infos = questions()->fileInfos(renderings);
    std::vector<Work *> together;
    const auto stageThem = [&] {
        stageTogether(together);
        for (const Work *w : together)
            advance(*w);
        together.clear();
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
        if (together.size() >= kStagedTogether)
            stageThem();
        together.push_back(&w);
    }
    if (!together.empty())
        stageThem();
    for (const Work *w : others)
        advance(*w);
}

void GRVPhotoClean::Impl::stageTogether(const std::vector<Work *> &ws)
{
    GRVJunkQuestions &q = *questions();
    // The renderings are read a group at a time side by side, and each group is decoded while
    // the next is read: the link carries the next renderings while this computer decodes.
    std::vector<Check> checks(ws.size(), Check::NotRead);
    std::future<void> decoding;
    for (size_t from = 0; from < ws.size();) {
        QStringList renderings;
        qint64 held = 0;
        size_t to = from;
        for (; to < ws.size() && renderings.size() < kReadTogether; ++to) {
            if (!renderings.isEmpty() && held + ws[to]->stagedSize > kReadBytes)
                break;
            renderings << ws[to]->rendering;
            held += ws[to]->stagedSize;
        }
        std::vector<std::optional<QByteArray>> bytes = q.reads(renderings);
        if (decoding.valid())
            decoding.get();
        decoding = std::async(std::launch::async, [&checks, from, bytes = std::move(bytes)]() mutable {
            decodeSideBySide(std::move(bytes), checks, from);
        });
        from = to;
    }
    if (decoding.valid())
        decoding.get();
    std::vector<Work *> copying;
    GRVJunkPathPairs pairs;
    QStringList staged;
    for (size_t k = 0; k < ws.size(); ++k) {
        if (checks[k] == Check::NotRead) {
            stopIfGone();
            drop(*ws[k], Outcome::Dropped, QStringLiteral("the edited rendering could not be read"));
            continue;
        }
        if (checks[k] == Check::NoPicture) {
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
