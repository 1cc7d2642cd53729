// Work spread over several connections to the simulated device's file service: lanes the device
// will not open, a lane whose answer comes late, a phone that stalls every lane at once and then
// answers, and a device that stops answering. Work that never started is never failed while the
// device answers on a fresh connection; what fails says why.
#include "MediaDirectoryFixture.h"

#include "AFCLanes.h"
#include "DeviceControls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 4;
constexpr int kPieces = 12;

QString pathOf(qsizetype i)
{
    return QStringLiteral("/DCIM/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
}

class AFCLanesTest : public MediaDirectoryFixture
{
public:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < kPieces; ++i)
            writeMediaFile(*dev, pathOf(i).mid(1), QByteArray(100 + i, 'p'));
    }

    // Every lane of `lanes` opened: one question per lane.
    static void openAll(AFCLanes &lanes)
    {
        QStringList paths;
        for (int i = 0; i < kWidth; ++i)
            paths << pathOf(i);
        for (const AFCLanes::Answer &a : lanes.fileInfos(paths))
            ASSERT_TRUE(a.ok());
    }

    // The device holds every request that arrives from now on past the call limit, until one
    // request per lane is held; then it answers at its usual speed again.
    std::jthread stallEveryLane()
    {
        const int before = dev->controls().delayedRequests();
        dev->controls().setThrottle(0, 6s);
        return std::jthread([this, before] {
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (dev->controls().delayedRequests() < before + kWidth && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(5ms);
            dev->controls().setThrottle(0);
        });
    }
};

// What one piece ended as.
enum class End { Done, Unanswered, NotStarted };

struct LanesCase
{
    const char *name;
    AFCLanes::Repeat repeat;
    bool refuseMore;   // the device refuses every connection after the first
    // Done to the device once the lanes are open, before the work.
    std::function<std::jthread(AFCLanesTest &, devicesim::DeviceControls &)> fault;
    int done;   // pieces done
    int unanswered;   // pieces started that met a connection that stopped answering
    const char *whyNotStarted;   // words of the pieces that never started (none when empty)
};

void PrintTo(const LanesCase &c, std::ostream *os)
{
    *os << c.name;
}

class AFCLanesTable : public AFCLanesTest, public ::testing::WithParamInterface<LanesCase>
{ };

const auto noFault = [](AFCLanesTest &, devicesim::DeviceControls &) { return std::jthread(); };
const auto stallAll = [](AFCLanesTest &t, devicesim::DeviceControls &) { return t.stallEveryLane(); };
const auto holdOne = [](AFCLanesTest &, devicesim::DeviceControls &c) {
    c.holdAnswer(QStringLiteral("FILE_INFO ") + pathOf(5), 7s);
    return std::jthread();
};

TEST_P(AFCLanesTable, WorkNeverStartedIsNotFailedWhileTheDeviceAnswers)
{
    const LanesCase &c = GetParam();
    std::unique_ptr<AFCLanes> lanes = media->lanes(AFCLanes::openerFor(device, AFCMediaDirectory::kServiceName), kWidth);
    ASSERT_TRUE(lanes);
    if (c.refuseMore)
        dev->controls().refuseService(AFCMediaDirectory::kServiceName);
    openAll(*lanes);
    EXPECT_EQ(lanes->width(), c.refuseMore ? 1 : kWidth);
    std::jthread fault = c.fault(*this, dev->controls());

    std::vector<int> started(kPieces, 0);
    const std::vector<DeviceFileResult> results = lanes->each(
        kPieces,
        [&](AFCDirectoryAccess &a, qsizetype i) {
            ++started[size_t(i)];
            const std::optional<QVariantMap> info = a.getFileInfo(pathOf(i));
            if (!info)
                return DeviceFileResult::failure(a.lastStatus(), a.lasterror());
            return info->value(QStringLiteral("st_size")).toLongLong() == 100 + i
                ? DeviceFileResult::success()
                : DeviceFileResult::failure(AFCStatus::Internal, QStringLiteral("wrong size"));
        },
        c.repeat);
    if (fault.joinable())
        fault.join();
    dev->controls().clearFaults();

    ASSERT_EQ(results.size(), size_t(kPieces));
    int done = 0;
    int unanswered = 0;
    int notStarted = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(pathOf(qsizetype(i)).toStdString() + ": " + results[i].error.toStdString());
        if (results[i].ok()) {
            ++done;
            continue;
        }
        // No answer is never read as the device's "no".
        EXPECT_TRUE(results[i].status == AFCStatus::TimedOut || results[i].status == AFCStatus::ConnectionLost);
        if (started[i] == 0) {
            ++notStarted;
            EXPECT_TRUE(results[i].error.contains(QLatin1String(c.whyNotStarted)));
        } else {
            ++unanswered;
        }
    }
    std::string outcomes;
    for (size_t i = 0; i < results.size(); ++i)
        outcomes += std::to_string(i) + " (started " + std::to_string(started[i]) + "): " + results[i].error.toStdString() + "\n";
    EXPECT_EQ(done, c.done) << outcomes;
    EXPECT_EQ(unanswered, c.unanswered);
    EXPECT_EQ(notStarted, kPieces - c.done - c.unanswered);
}

INSTANTIATE_TEST_SUITE_P(Lanes, AFCLanesTable,
                         ::testing::Values(LanesCase{"refused_at_open", AFCLanes::Repeat::Never, true, noFault, kPieces, 0, ""},
                                           LanesCase{"one_lane_cut", AFCLanes::Repeat::Never, false, holdOne, kPieces - 1, 1, ""},
                                           LanesCase{"one_lane_cut_asked_again", AFCLanes::Repeat::WhereUnanswered, false,
                                                     holdOne, kPieces, 0, ""},
                                           LanesCase{"every_lane_cut_in_one_pass", AFCLanes::Repeat::Never, false, stallAll,
                                                     kPieces - kWidth, kWidth, ""},
                                           LanesCase{"every_lane_cut_in_one_pass_asked_again", AFCLanes::Repeat::WhereUnanswered,
                                                     false, stallAll, kPieces, 0, ""},
                                           // The work that never started: the only lane cut, and the device opens no other.
                                           LanesCase{"never_started_lanes_refused", AFCLanes::Repeat::Never, true,
                                                     [](AFCLanesTest &, devicesim::DeviceControls &c) {
                                                         c.holdAnswer(QStringLiteral("FILE_INFO ") + pathOf(0), 7s);
                                                         return std::jthread();
                                                     },
                                                     0, 1, "opened no connection"},
                                           // The work that never started: a device that stopped answering.
                                           LanesCase{"never_started_device_silent", AFCLanes::Repeat::WhereUnanswered, false,
                                                     [](AFCLanesTest &, devicesim::DeviceControls &c) {
                                                         c.setFrozen(true);
                                                         return std::jthread();
                                                     },
                                                     0, kWidth, "stopped answering"}),
                         [](const ::testing::TestParamInfo<LanesCase> &info) { return std::string(info.param.name); });

}   // namespace
