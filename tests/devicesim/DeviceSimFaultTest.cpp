// The fault knobs of the simulated device, as libimobiledevice's AFC client sees them.
#include "AfcTestSupport.h"

#include "ControlSocket.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

using namespace devicesim;
using namespace devicesim::test;
using namespace std::chrono_literals;

class DeviceSimFaultTest : public AfcFixture {};

TEST_F(DeviceSimFaultTest, RefusedPathsAnswerPermissionDenied)
{
    writeMediaFile(dev(), "PhotoData/Photos.sqlite", "db");
    writeMediaFile(dev(), "DCIM/100APPLE/IMG_0001.JPG", "jpg");
    dev().controls().refusePath("/PhotoData");

    uint64_t handle = 0;
    afc_error_t error{};
    EXPECT_EQ(afc_file_open(afc(), "/PhotoData/Photos.sqlite", AFC_FOPEN_RDONLY, &handle), AFC_E_PERM_DENIED);
    EXPECT_EQ(afc_file_open(afc(), "PhotoData//./Photos.sqlite", AFC_FOPEN_RDONLY, &handle), AFC_E_PERM_DENIED);
    afcList(afc(), "/PhotoData", &error);
    EXPECT_EQ(error, AFC_E_PERM_DENIED);
    afcInfo(afc(), "/PhotoData/Photos.sqlite", &error);
    EXPECT_EQ(error, AFC_E_PERM_DENIED);
    EXPECT_EQ(afc_remove_path(afc(), "/PhotoData/Photos.sqlite"), AFC_E_PERM_DENIED);
    EXPECT_EQ(afc_rename_path(afc(), "/DCIM/100APPLE/IMG_0001.JPG", "/PhotoData/x.jpg"), AFC_E_PERM_DENIED);

    QByteArray bytes;
    EXPECT_EQ(afcRead(afc(), "/DCIM/100APPLE/IMG_0001.JPG", bytes), AFC_E_SUCCESS) << "other paths work";
    dev().controls().allowPath("/PhotoData");
    EXPECT_EQ(afcRead(afc(), "/PhotoData/Photos.sqlite", bytes), AFC_E_SUCCESS);
    EXPECT_EQ(bytes, "db");
}

// One request refused by its description, as many times as asked: the same request after that,
// and every other request on the same path, is answered as usual.
TEST_F(DeviceSimFaultTest, ARefusedRequestIsRefusedItsTimesAndNoOther)
{
    const struct {
        const char *name;
        AfcRefusal refusal;
        afc_error_t answered;
    } cases[] = {
        {"permission denied", AfcRefusal::PermissionDenied, AFC_E_PERM_DENIED},
        {"busy", AfcRefusal::Busy, AFC_E_OBJECT_BUSY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeMediaFile(dev(), "DCIM/100APPLE/IMG_0001.JPG.corvo-staged", "new");
        dev().controls().refuseRequest(QStringLiteral("RENAME /DCIM/100APPLE/IMG_0001.JPG.corvo-staged"), c.refusal, 2);
        afc_error_t error{};
        afcInfo(afc(), "DCIM/100APPLE/IMG_0001.JPG.corvo-staged", &error);
        EXPECT_EQ(error, AFC_E_SUCCESS) << "another request on the path";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(afc_rename_path(afc(), "DCIM/100APPLE//IMG_0001.JPG.corvo-staged", "/DCIM/100APPLE/IMG_0001.JPG"),
                      c.answered);
        EXPECT_TRUE(QFileInfo::exists(QDir(dev().mediaPath()).filePath("DCIM/100APPLE/IMG_0001.JPG.corvo-staged")));
        EXPECT_EQ(afc_rename_path(afc(), "/DCIM/100APPLE/IMG_0001.JPG.corvo-staged", "/DCIM/100APPLE/IMG_0001.JPG"),
                  AFC_E_SUCCESS);
        QByteArray bytes;
        EXPECT_EQ(afcRead(afc(), "/DCIM/100APPLE/IMG_0001.JPG", bytes), AFC_E_SUCCESS);
        EXPECT_EQ(bytes, "new");
    }
    // Until cleared.
    writeMediaFile(dev(), "a.bin", "a");
    dev().controls().refuseRequest(QStringLiteral("REMOVE a.bin"), AfcRefusal::Busy, -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(afc_remove_path(afc(), "/a.bin"), AFC_E_OBJECT_BUSY);
    dev().controls().clearFaults();
    EXPECT_EQ(afc_remove_path(afc(), "/a.bin"), AFC_E_SUCCESS);
}

TEST_F(DeviceSimFaultTest, ReadFailsAfterNBytes)
{
    writeMediaFile(dev(), "a.bin", patternBytes(8192));
    writeMediaFile(dev(), "b.bin", patternBytes(8192));
    dev().controls().failReadAfter(1000, "/a.bin");

    uint64_t handle = 0;
    ASSERT_EQ(afc_file_open(afc(), "/a.bin", AFC_FOPEN_RDONLY, &handle), AFC_E_SUCCESS);
    QByteArray buffer(4096, Qt::Uninitialized);
    uint32_t got = 0;
    EXPECT_EQ(afc_file_read(afc(), handle, buffer.data(), 4096, &got), AFC_E_SUCCESS);
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(afc_file_read(afc(), handle, buffer.data(), 4096, &got), AFC_E_READ_ERROR);
    afc_file_close(afc(), handle);

    QByteArray whole;
    EXPECT_EQ(afcRead(afc(), "/b.bin", whole), AFC_E_SUCCESS) << "only the named file fails";
    EXPECT_EQ(whole.size(), 8192);
    dev().controls().failReadAfter(0);
    EXPECT_EQ(afcRead(afc(), "/b.bin", whole), AFC_E_READ_ERROR) << "an empty path means any file";
    dev().controls().clearFaults();
    EXPECT_EQ(afcRead(afc(), "/a.bin", whole), AFC_E_SUCCESS);
}

TEST_F(DeviceSimFaultTest, WriteFailsAfterNBytesAndKeepsWhatCameBefore)
{
    dev().controls().failWriteAfter(1000);
    EXPECT_EQ(afcWrite(afc(), "/out.bin", patternBytes(4096), AFC_FOPEN_WRONLY, 4096), AFC_E_WRITE_ERROR);
    EXPECT_EQ(readMediaFile(dev(), "out.bin"), patternBytes(4096).left(1000));
    dev().controls().clearFaults();
    EXPECT_EQ(afcWrite(afc(), "/out.bin", patternBytes(4096)), AFC_E_SUCCESS);
}

TEST_F(DeviceSimFaultTest, DropsTheConnectionAfterNRequestsOrAtOnce)
{
    writeMediaFile(dev(), "f.txt", "x");
    dev().controls().dropAfcConnectionAfter(2);
    afc_error_t error{};
    afcInfo(afc(), "/f.txt", &error);
    EXPECT_EQ(error, AFC_E_SUCCESS);
    afcInfo(afc(), "/f.txt", &error);
    EXPECT_EQ(error, AFC_E_SUCCESS);
    afcInfo(afc(), "/f.txt", &error);
    EXPECT_NE(error, AFC_E_SUCCESS);
    afcInfo(afc(), "/f.txt", &error);
    EXPECT_NE(error, AFC_E_SUCCESS) << "the connection stays closed";

    afc_ = connectAfc();
    ASSERT_TRUE(afc_) << "the drop happens once";
    afcInfo(afc(), "/f.txt", &error);
    EXPECT_EQ(error, AFC_E_SUCCESS);

    dev().controls().dropConnections();
    afcInfo(afc(), "/f.txt", &error);
    EXPECT_NE(error, AFC_E_SUCCESS);
    EXPECT_TRUE(dev().isAttached());
}

TEST_F(DeviceSimFaultTest, ThrottledTransfersStayByteIdenticalAndAreLogged)
{
    sim().requestLog().setEnabled(true);
    dev().controls().setThrottle(8 << 20, std::chrono::microseconds(200));
    const QByteArray bytes = patternBytes(300000);
    ASSERT_EQ(afcWrite(afc(), "/slow.bin", bytes, AFC_FOPEN_WRONLY, 65536), AFC_E_SUCCESS);
    QByteArray back;
    ASSERT_EQ(afcRead(afc(), "/slow.bin", back, 65536), AFC_E_SUCCESS);
    EXPECT_EQ(back, bytes);
    const QStringList lines = sim().requestLog().lines();
    EXPECT_FALSE(lines.filter("afc OPEN /slow.bin mode 3").isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.filter("afc CLOSE /slow.bin").isEmpty());
    for (const QString &line : lines.filter(" afc "))
        EXPECT_TRUE(line.startsWith(dev().udid().left(8))) << line.toStdString();
}

TEST_F(DeviceSimFaultTest, UnplugInTheMiddleOfACopyFailsIt)
{
    // Between two writes of an upload.
    uint64_t handle = 0;
    ASSERT_EQ(afc_file_open(afc(), "/upload.bin", AFC_FOPEN_WRONLY, &handle), AFC_E_SUCCESS);
    const QByteArray chunk = patternBytes(65536);
    uint32_t written = 0;
    ASSERT_EQ(afc_file_write(afc(), handle, chunk.constData(), uint32_t(chunk.size()), &written), AFC_E_SUCCESS);
    dev().detach();
    EXPECT_NE(afc_file_write(afc(), handle, chunk.constData(), uint32_t(chunk.size()), &written), AFC_E_SUCCESS);
    EXPECT_EQ(QFileInfo(mediaFile(dev(), "upload.bin")).size(), 65536);

    // In the middle of a download: the reader is slowed down, and the device goes while it reads.
    dev().attach();
    device_ = openDevice(dev().udid());
    afc_ = connectAfc();
    ASSERT_TRUE(afc_);
    writeMediaFile(dev(), "big.bin", patternBytes(8 << 20));
    dev().controls().setThrottle(16 << 20);
    std::promise<void> firstChunk;
    auto reader = std::async(std::launch::async, [&] {
        uint64_t h = 0;
        afc_error_t e = afc_file_open(afc(), "/big.bin", AFC_FOPEN_RDONLY, &h);
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        qint64 total = 0;
        bool signalled = false;
        while (e == AFC_E_SUCCESS) {
            uint32_t got = 0;
            e = afc_file_read(afc(), h, buffer.data(), uint32_t(buffer.size()), &got);
            if (!signalled) {
                firstChunk.set_value();
                signalled = true;
            }
            if (e != AFC_E_SUCCESS || got == 0)
                break;
            total += got;
        }
        if (!signalled)
            firstChunk.set_value();
        return std::make_pair(e, total);
    });
    ASSERT_EQ(firstChunk.get_future().wait_for(60s), std::future_status::ready);
    dev().detach();
    ASSERT_EQ(reader.wait_for(60s), std::future_status::ready);
    const auto [error, total] = reader.get();
    EXPECT_NE(error, AFC_E_SUCCESS);
    EXPECT_LT(total, qint64(8 << 20));
}

TEST_F(DeviceSimFaultTest, ARefusedFileServiceCannotBeStarted)
{
    dev().controls().refuseService(AFC_SERVICE_NAME, "PasswordProtected");
    afc_error_t error{};
    EXPECT_FALSE(connectAfc(&error));
    EXPECT_NE(error, AFC_E_SUCCESS);
    dev().controls().clearFaults();
    EXPECT_TRUE(connectAfc());
}

// "hold MS REQUEST" over the control socket, as ./dev hold sends it: the path matches however the
// program spells it, and "hold" alone tells the tester what was held or that nothing was yet.
TEST_F(DeviceSimFaultTest, AHoldMatchesEitherSpellingAndTellsWhatItHeld)
{
    writeMediaFile(dev(), "DCIM/a.JPG", "jpg");
    const QTemporaryDir dir;
    ControlSocket control(sim(), dir.filePath(QStringLiteral("control")));
    const struct {
        const char *name;
        const char *armed;    // as the tester types it
        const char *asked;    // the path as the program sends it
        const char *held;     // as the device names the request it held
    } cases[] = {
        {"armed with a slash, asked without", "READ_DIR /DCIM", "DCIM", "READ_DIR DCIM"},
        {"armed without a slash, asked with", "READ_DIR DCIM", "/DCIM", "READ_DIR /DCIM"},
        {"a path spelt with a trailing slash", "FILE_INFO /DCIM/a.JPG/", "DCIM/a.JPG", "FILE_INFO DCIM/a.JPG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(control.execute(QStringLiteral("hold 200 ") + QLatin1String(c.armed)).startsWith(QStringLiteral("ok")));
        const QString waiting = control.execute(QStringLiteral("hold"));
        EXPECT_TRUE(waiting.contains(QStringLiteral("not fired yet"))) << waiting.toStdString();
        afc_error_t error{};
        if (QLatin1String(c.armed).startsWith(QLatin1String("READ_DIR")))
            afcList(afc(), c.asked, &error);
        else
            afcInfo(afc(), c.asked, &error);
        EXPECT_EQ(error, AFC_E_SUCCESS);
        const QString fired = control.execute(QStringLiteral("hold"));
        EXPECT_TRUE(fired.contains(QStringLiteral("held ") + QLatin1String(c.held))) << fired.toStdString();
        EXPECT_FALSE(fired.contains(QStringLiteral("not fired yet"))) << fired.toStdString();
    }
}

// A hold armed for one connection of the device is not left for a later one: an unplug ends it.
TEST_F(DeviceSimFaultTest, AnUnplugDisarmsAHold)
{
    const QTemporaryDir dir;
    ControlSocket control(sim(), dir.filePath(QStringLiteral("control")));
    EXPECT_TRUE(control.execute(QStringLiteral("hold 60000 READ_DIR /DCIM")).startsWith(QStringLiteral("ok")));
    dev().detach();
    dev().attach();
    const QString report = control.execute(QStringLiteral("hold"));
    EXPECT_FALSE(report.contains(QStringLiteral("not fired yet"))) << report.toStdString();
    EXPECT_FALSE(dev().controls().takeHold(QStringLiteral("READ_DIR /DCIM")).has_value());
}

// The throttle's link, as the device's own clock saw two readers reading one file each at once.
struct ThrottleLinkCase
{
    const char *name;
    qint64 bytesPerSecond;
    std::chrono::microseconds latency;
    ThrottleScope scope;
    int fileBytes;
    int chunk;
    // The two connections' bytes take turns on one link: never on it at once. Else each
    // connection's bytes have a link of their own: both on the link at once, none waiting for
    // the other's.
    bool linkShared;
    friend void PrintTo(const ThrottleLinkCase &c, std::ostream *out) { *out << c.name; }
};

class DeviceSimThrottleLinkTest : public AfcFixture, public ::testing::WithParamInterface<ThrottleLinkCase>
{ };

TEST_P(DeviceSimThrottleLinkTest, TwoReadersAtOnceTakeAsLongAsTheLinkSays)
{
    const ThrottleLinkCase c = GetParam();
    writeMediaFile(dev(), "a.bin", patternBytes(c.fileBytes));
    writeMediaFile(dev(), "b.bin", patternBytes(c.fileBytes));
    AfcPtr second = connectAfc();
    ASSERT_TRUE(second);
    dev().controls().setThrottle(c.bytesPerSecond, c.latency, c.scope);

    const auto read = [&c](afc_client_t client, const char *path) {
        QByteArray bytes;
        return afcRead(client, path, bytes, c.chunk) == AFC_E_SUCCESS && bytes.size() == c.fileBytes;
    };
    auto other = std::async(std::launch::async, [&] { return read(second.get(), "/b.bin"); });
    ASSERT_TRUE(read(afc(), "/a.bin"));
    ASSERT_TRUE(other.get());
    const std::vector<ThrottledAnswer> answers = dev().controls().throttledAnswers();
    dev().controls().setThrottle(0);

    using Clock = std::chrono::steady_clock;
    const auto overlap = [](Clock::time_point aFrom, Clock::time_point aTo, Clock::time_point bFrom, Clock::time_point bTo) {
        return aFrom < bTo && bFrom < aTo;
    };
    std::set<int> connections;
    bool latenciesAtOnce = false;   // two requests of different connections in their latency at once
    bool onTheLinkAtOnce = false;   // bytes of different connections on the link at once
    bool waitedForTheOther = false;   // an answer's bytes waited for the link past its latency
    qint64 linkMicroseconds = 0;
    for (const ThrottledAnswer &a : answers) {
        connections.insert(a.connection);
        // Latency is each request's own: its answer never waits for another request's.
        EXPECT_EQ(a.latencyEnd - a.arrived, a.request ? c.latency : std::chrono::microseconds(0));
        EXPECT_GE(a.linkStart, a.latencyEnd);
        waitedForTheOther = waitedForTheOther || a.linkStart > a.latencyEnd;
        linkMicroseconds += std::chrono::duration_cast<std::chrono::microseconds>(a.due - a.linkStart).count();
        for (const ThrottledAnswer &b : answers) {
            if (a.connection == b.connection)
                continue;
            latenciesAtOnce = latenciesAtOnce || overlap(a.arrived, a.latencyEnd, b.arrived, b.latencyEnd);
            // An answer that put no bytes on the link (a request's latency alone) is on it never.
            const bool bothOnTheLink = a.linkStart < a.due && b.linkStart < b.due;
            onTheLinkAtOnce = onTheLinkAtOnce || (bothOnTheLink && overlap(a.linkStart, a.due, b.linkStart, b.due));
        }
    }
    ASSERT_EQ(connections.size(), 2u) << "the device saw both readers";
    if (c.latency.count() > 0)
        EXPECT_TRUE(latenciesAtOnce) << "the two readers' round trips overlap";
    if (c.bytesPerSecond > 0) {
        // Every byte of both files went over a link at its rate (per answer, rounded down).
        const qint64 least = 2 * qint64(c.fileBytes) * 1'000'000 / c.bytesPerSecond - qint64(answers.size());
        EXPECT_GE(linkMicroseconds, least);
        EXPECT_EQ(onTheLinkAtOnce, !c.linkShared);
        // Where the bytes alone set the pace, a shared link makes one reader's answers wait for
        // the other's bytes; links of their own never do.
        if (!c.linkShared || c.latency.count() == 0)
            EXPECT_EQ(waitedForTheOther, c.linkShared);
    }
}

// The bytes of every connection share the link; the latency of a request is its own, so requests
// of two connections wait for it side by side. Asked for by name, each connection has a link of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSimThrottleLinkTest,
    ::testing::Values(
        ThrottleLinkCase{"BytesShareTheLink", 4 << 20, 0us, ThrottleScope::DeviceLink, 2 << 20, 1 << 18, true},
        ThrottleLinkCase{"LatencyOverlaps", 0, 20ms, ThrottleScope::DeviceLink, 1 << 16, 1 << 12, true},
        ThrottleLinkCase{"LatencyOverlapsOnASharedLink", 64 << 20, 20ms, ThrottleScope::DeviceLink, 1 << 16, 1 << 12, true},
        ThrottleLinkCase{"EachConnectionByName", 4 << 20, 0us, ThrottleScope::EachConnection, 2 << 20, 1 << 18, false}),
    [](const ::testing::TestParamInfo<ThrottleLinkCase> &info) { return std::string(info.param.name); });
