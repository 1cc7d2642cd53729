#include "AFCLanes.h"

#include "AFCAccessSession.h"
#include "AFCDirectoryAccess.h"
#include "AMDevice.h"
#include "DeviceLog.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The device gave no answer on that connection (it is gone or silent), as against an answer
// that the path is not there or may not be asked about.
bool noAnswer(AFCStatus status)
{
    return status == AFCStatus::ConnectionLost || status == AFCStatus::TimedOut;
}

} // namespace

AFCLanes::AFCLanes(std::shared_ptr<AFCConnection> first, Opener open, int width)
    : open_(std::move(open))
    , width_(std::max(1, width))
{
    if (first)
        lanes_.push_back(std::move(first));
}

AFCLanes::~AFCLanes() = default;

AFCLanes::Opener AFCLanes::openerFor(std::weak_ptr<AMDevice> device, const QString &serviceName)
{
    return [device = std::move(device), serviceName](int n) {
        std::vector<std::shared_ptr<AFCConnection>> opened;
        const std::shared_ptr<AMDevice> d = device.lock();
        if (!d)
            return opened;
        // Each session costs the device a handshake: the services are started in one.
        d->inOneSessionOrWithout([&] {
            for (int i = 0; i < n; ++i) {
                std::shared_ptr<AFCConnection> c = AFCDirectoryAccess::openServiceConnection(*d, serviceName);
                if (!c)
                    break;
                opened.push_back(std::move(c));
            }
        });
        return opened;
    };
}

int AFCLanes::width() const
{
    std::lock_guard lock(mutex_);
    return int(lanes_.size());
}

std::vector<std::shared_ptr<AFCConnection>> AFCLanes::lanesFor(qsizetype questions)
{
    std::lock_guard lock(mutex_);
    // A connection cut by an answer that did not come is never asked again, the first included.
    std::erase_if(lanes_, [](const std::shared_ptr<AFCConnection> &c) { return c->wasCut(); });
    const qsizetype wanted = std::clamp<qsizetype>(questions, 1, width_);
    // With none left, one fresh connection is asked for even from a device that refused more.
    if (qsizetype(lanes_.size()) < wanted && open_ && (!refused_ || lanes_.empty())) {
        const int more = int(wanted - qsizetype(lanes_.size()));
        std::vector<std::shared_ptr<AFCConnection>> opened = open_(more);
        std::erase(opened, nullptr);
        if (int(opened.size()) < more) {
            qCInfo(lcDevice) << "the device opened" << opened.size() << "of" << more << "more file-service connections";
            refused_ = true;
        }
        lanes_.insert(lanes_.end(), opened.begin(), opened.end());
    }
    return {lanes_.begin(), lanes_.begin() + std::min<qsizetype>(wanted, qsizetype(lanes_.size()))};
}

void AFCLanes::pass(const std::vector<std::shared_ptr<AFCConnection>> &lanes, size_t n,
                    const std::function<bool(size_t, size_t)> &take)
{
    std::atomic<size_t> next{0};
    std::vector<char> silent(lanes.size(), 0);
    const auto work = [&](size_t lane) {
        for (size_t k = next++; k < n; k = next++) {
            // A lane that did not answer takes no more.
            if (!take(lane, k)) {
                silent[lane] = 1;
                return;
            }
        }
    };
    {
        std::vector<std::jthread> others;
        for (size_t lane = 1; lane < lanes.size(); ++lane)
            others.emplace_back(work, lane);
        work(0);
    }
    if (std::find(silent.begin(), silent.end(), 1) == silent.end())
        return;
    std::lock_guard lock(mutex_);
    for (size_t lane = 0; lane < lanes.size(); ++lane)
        if (silent[lane])
            std::erase(lanes_, lanes[lane]);
    qCInfo(lcDevice) << std::count(silent.begin(), silent.end(), 1)
                     << "file-service connections stopped answering and were dropped";
}

std::vector<AFCLanes::Answer> AFCLanes::spread(const QStringList &paths, const Ask &ask)
{
    std::vector<Answer> answers(size_t(paths.size()));
    std::vector<qsizetype> open(size_t(paths.size()));
    for (size_t i = 0; i < open.size(); ++i)
        open[i] = qsizetype(i);
    // A question left without an answer is asked again on a connection that still answers: the
    // one that did not answer may have been cut by a slow answer, or by a device that is gone.
    for (int round = 0; round <= kAskedAgain && !open.empty(); ++round) {
        const std::vector<std::shared_ptr<AFCConnection>> lanes = lanesFor(qsizetype(open.size()));
        if (lanes.empty())
            break;
        pass(lanes, open.size(), [&](size_t lane, size_t k) {
            Answer &a = answers[size_t(open[k])];
            a = ask(*lanes[lane], paths[open[k]]);
            return !noAnswer(a.status);
        });
        std::erase_if(open, [&](qsizetype i) { return !noAnswer(answers[size_t(i)].status); });
    }
    return answers;
}

void AFCLanes::setDeviceKey(const QString &key)
{
    std::lock_guard lock(mutex_);
    deviceKey_ = key;
}

std::vector<DeviceFileResult> AFCLanes::each(qsizetype count, const Work &work, Repeat repeat)
{
    std::vector<DeviceFileResult> results(size_t(std::max<qsizetype>(count, 0)));
    // How often each piece was started: one not started yet never fails while the device opens
    // connections and answers on them.
    std::vector<int> tries(results.size(), 0);
    std::vector<qsizetype> open(results.size());
    for (size_t i = 0; i < open.size(); ++i)
        open[i] = qsizetype(i);
    QString key;
    {
        std::lock_guard lock(mutex_);
        key = deviceKey_;
    }
    const int askedAgain = repeat == Repeat::WhereUnanswered ? kAskedAgain : 0;
    // Passes in a row in which every lane stopped answering: a phone that stalls every
    // connection at once is given fresh ones, a bounded number of times.
    int stalledPasses = 0;
    std::shared_ptr<AFCConnection> lastLane;
    while (!open.empty()) {
        const std::vector<std::shared_ptr<AFCConnection>> lanes = lanesFor(qsizetype(open.size()));
        if (lanes.empty())
            break;
        lastLane = lanes.front();
        std::vector<std::unique_ptr<AFCDirectoryAccess>> accesses;
        for (const std::shared_ptr<AFCConnection> &c : lanes) {
            accesses.push_back(std::make_unique<AFCDirectoryAccess>(c));
            accesses.back()->setDeviceKey(key);
        }
        std::vector<char> cut(results.size(), 0);
        std::vector<char> laneCut(lanes.size(), 0);
        pass(lanes, open.size(), [&](size_t lane, size_t k) {
            const size_t i = size_t(open[k]);
            ++tries[i];
            results[i] = work(*accesses[lane], open[k]);
            cut[i] = noAnswer(results[i].status) || lanes[lane]->wasCut();
            laneCut[lane] = cut[i];
            return !cut[i];
        });
        // Done, or met a connection that stopped answering and is not done again (or was done
        // again as often as it may be): its outcome stands. The rest goes on the next pass.
        std::erase_if(open, [&](qsizetype i) {
            return tries[size_t(i)] > 0 && (!cut[size_t(i)] || tries[size_t(i)] > askedAgain);
        });
        const bool stalled = std::find(laneCut.begin(), laneCut.end(), 0) == laneCut.end();
        stalledPasses = stalled ? stalledPasses + 1 : 0;
        if (stalledPasses > kAskedAgain)
            break;
    }
    // What is left: not started, or not answered as often as it was asked.
    if (!open.empty()) {
        const bool silent = lastLane && lastLane->deviceCountsSilent();
        const DeviceFileResult why =
            silent || stalledPasses > kAskedAgain
                ? DeviceFileResult::failure(AFCStatus::TimedOut, QStringLiteral("%1 before this was started")
                                                                     .arg(DeviceFileResult::noAnswerWords(silent)))
                : DeviceFileResult::failure(AFCStatus::ConnectionLost,
                                            QStringLiteral("The device opened no connection for this"));
        for (qsizetype i : open)
            if (tries[size_t(i)] == 0)
                results[size_t(i)] = why;
    }
    return results;
}

std::vector<AFCLanes::Answer> AFCLanes::fileInfos(const QStringList &paths)
{
    return spread(paths, [](AFCConnection &c, const QString &path) {
        Answer a;
        const AFCResult<AFCKeyValues> r = c.AFCFileInfoOpen(path);
        a.status = r.status;
        if (r)
            a.info = AFCDirectoryAccess::fileInfoFrom(r.value);
        return a;
    });
}

std::vector<AFCLanes::Answer> AFCLanes::folderNames(const QStringList &folders)
{
    return spread(folders, [](AFCConnection &c, const QString &folder) {
        Answer a;
        const AFCResult<QStringList> r = c.AFCDirectoryOpen(folder);
        a.status = r.status;
        for (const QString &name : r.value)
            if (afcaccess::listed(name, folder))
                a.names << name;
        return a;
    });
}

std::vector<AFCLanes::Answer> AFCLanes::removePaths(const QStringList &paths)
{
    return spread(paths, [](AFCConnection &c, const QString &path) {
        Answer a;
        a.status = c.AFCRemovePath(path).status;
        return a;
    });
}
