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
    if (lanes_.empty())
        return {};
    const qsizetype wanted = std::clamp<qsizetype>(questions, 1, width_);
    if (qsizetype(lanes_.size()) < wanted && open_ && !refused_) {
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

std::vector<AFCLanes::Answer> AFCLanes::spread(const QStringList &paths, const Ask &ask)
{
    std::vector<Answer> answers(size_t(paths.size()));
    const std::vector<std::shared_ptr<AFCConnection>> lanes = lanesFor(paths.size());
    if (lanes.empty() || paths.isEmpty())
        return answers;
    std::atomic<qsizetype> next{0};
    std::vector<qsizetype> again(lanes.size(), -1);   // by lane: the question it could not answer
    const auto take = [&](size_t lane) {
        for (qsizetype i = next++; i < paths.size(); i = next++) {
            answers[size_t(i)] = ask(*lanes[lane], paths[i]);
            if (lane > 0 && noAnswer(answers[size_t(i)].status)) {
                again[lane] = i;
                return;
            }
        }
    };
    {
        std::vector<std::jthread> others;
        for (size_t lane = 1; lane < lanes.size(); ++lane)
            others.emplace_back(take, lane);
        take(0);
    }
    std::vector<std::shared_ptr<AFCConnection>> silent;
    for (size_t lane = 1; lane < lanes.size(); ++lane) {
        if (again[lane] < 0)
            continue;
        answers[size_t(again[lane])] = ask(*lanes.front(), paths[again[lane]]);
        silent.push_back(lanes[lane]);
    }
    if (!silent.empty()) {
        qCInfo(lcDevice) << silent.size() << "file-service connections stopped answering; asking on the first";
        std::lock_guard lock(mutex_);
        std::erase_if(lanes_, [&](const auto &c) { return std::find(silent.begin(), silent.end(), c) != silent.end(); });
        refused_ = true;
    }
    return answers;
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
