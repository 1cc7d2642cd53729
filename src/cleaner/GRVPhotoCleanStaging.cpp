#include "GRVPhotoCleanImpl.h"

#include "GRVEditerPhotoScan.h"
#include "JpegCheck.h"

#include <QThread>

#include <atomic>
#include <future>
#include <thread>

// Staging the kept edited versions: each rendering copied beside its original before the
// database changes, and taken back when the clean stops before the swap.

namespace {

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

struct Check
{
    enum class State : char { NotRead, NoPicture, Picture };
    State state = State::NotRead;
    QString why;   // NoPicture: why not
};

// What a rendering must be to replace its original: the file the device holds, all of it
// (deviceSize: the size the device gave), a JPEG that decodes whole and ends with its end
// marker, of the size the library is given for the photo (wanted: as stored, turned by the
// photo's orientation).
Check checkRendering(const QByteArray &bytes, qint64 deviceSize, const QSize &wanted, int orientation)
{
    if (bytes.size() != deviceSize)
        return {Check::State::NoPicture,
                QStringLiteral("%1 of its %2 bytes were read").arg(bytes.size()).arg(deviceSize)};
    const JpegCheck::Result jpeg = JpegCheck::check(bytes);
    if (!jpeg)
        return {Check::State::NoPicture, jpeg.why};
    if (const QSize stored = GRVEditerPhotoScan::orientedSize(jpeg.size, orientation); stored != wanted)
        return {Check::State::NoPicture, QStringLiteral("it is %1 x %2 pixels where the library has %3 x %4")
                                             .arg(stored.width())
                                             .arg(stored.height())
                                             .arg(wanted.width())
                                             .arg(wanted.height())};
    return {Check::State::Picture, {}};
}

struct Expected
{
    qint64 size = 0;
    QSize pixels;
    int orientation = 0;
};

// Checks each rendering side by side; its outcome goes to checks[first + k].
void decodeSideBySide(std::vector<std::optional<QByteArray>> bytes, std::vector<Expected> expected,
                      std::vector<Check> &checks, size_t first)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t k = next++; k < bytes.size(); k = next++) {
            if (!bytes[k])
                continue;
            checks[first + k] = checkRendering(*bytes[k], expected[k].size, expected[k].pixels, expected[k].orientation);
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
        if (info.state == GRVJunkAnswer::State::Refused) {
            drop(w, Outcome::Failed, QStringLiteral("the device refused to describe %1 (%2)").arg(w.rendering, info.why));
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
    std::vector<Check> checks(ws.size());
    std::future<void> decoding;
    for (size_t from = 0; from < ws.size();) {
        QStringList renderings;
        std::vector<Expected> expected;
        qint64 held = 0;
        size_t to = from;
        for (; to < ws.size() && renderings.size() < kReadTogether; ++to) {
            if (!renderings.isEmpty() && held + ws[to]->stagedSize > kReadBytes)
                break;
            renderings << ws[to]->rendering;
            const GRVPhotoEntity &p = *ws[to]->photo;
            expected.push_back({ws[to]->stagedSize, QSize(p.editerFileWidth(), p.editerFileHeight()), p.orientation()});
            held += ws[to]->stagedSize;
        }
        std::vector<std::optional<QByteArray>> bytes = q.reads(renderings);
        if (decoding.valid())
            decoding.get();
        decoding = std::async(std::launch::async,
                              [&checks, from, bytes = std::move(bytes), expected = std::move(expected)]() mutable {
                                  decodeSideBySide(std::move(bytes), std::move(expected), checks, from);
                              });
        from = to;
    }
    if (decoding.valid())
        decoding.get();
    std::vector<Work *> copying;
    GRVJunkPathPairs pairs;
    QStringList staged;
    for (size_t k = 0; k < ws.size(); ++k) {
        if (checks[k].state == Check::State::NotRead) {
            stopIfGone();
            drop(*ws[k], Outcome::Dropped, QStringLiteral("the edited rendering could not be read"));
            continue;
        }
        if (checks[k].state == Check::State::NoPicture) {
            // Unsafe to put in place: the original stays, and the user reads why.
            const QString why = QStringLiteral("the edited rendering %1 is not a whole picture: %2")
                                    .arg(ws[k]->rendering, checks[k].why);
            drop(*ws[k], Outcome::Dropped, GRVPhotoCleanParts::notCleaned(why));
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
