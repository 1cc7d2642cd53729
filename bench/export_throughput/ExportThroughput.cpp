// Export throughput from the simulated device, as a ratio to a plain libimobiledevice file-service
// read loop (large reads) over the same files in the same run; unthrottled, then with a USB 2 like
// throttle. Usage: export_throughput [megabytes, default 1024] [rounds, default 5] [baseline read KiB, default 4096]
//
// The realistic case, throttled to USB 2 figures only: photos of 2-5 MB in several camera folders
// and albums, one in five with a side file, so that the per-file round trips (open, stat, close,
// rename) count as they do in a real export. Usage: export_throughput photos [count, default 2000] [rounds, default 1]
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "GRVAMFileSystem.h"
#include "GRVDeviceTransferFiles.h"
#include "GRVPhotoFileExport.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "ProcessSignals.h"
#include "SimulatorTestBed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "PairedRounds.h"
#include "RawAfcClient.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kFileSize = 32 * 1024 * 1024;
uint32_t g_baselineRead = 4 * 1024 * 1024; // bytes per read of the baseline loop

// The baseline: open, read in large pieces, write, close; nothing else. paths are device paths
// below the media root; expected is the number of bytes they hold together.
double baselineSeconds(const QString &udid, const QStringList &paths, qint64 expected, const QString &outFolder)
{
    RawAfcClient client(udid);
    if (!client.ok()) {
        std::fprintf(stderr, "baseline: could not open the file service\n");
        return -1;
    }
    std::vector<char> buffer(g_baselineRead);
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    int index = 0;
    for (const QString &devicePath : paths) {
        QFile out(outFolder + "/" + QString::number(index++) + "-" + devicePath.section(u'/', -1));
        out.open(QIODevice::WriteOnly);
        const qint64 read = client.readFile(("/" + devicePath).toUtf8(), buffer,
                                            [&out](const char *data, uint32_t n) { out.write(data, n); });
        if (read < 0)
            return -1;
        total += read;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return total == expected ? seconds : -1;
}

// fileCount is the number of files the export copies (photos and their side files).
double exportSeconds(const std::shared_ptr<GRVTransferFiles> &files, const QString &udid, const GRVExportTracks &tracks,
                     qsizetype fileCount, const QString &outFolder)
{
    NotificationCenter quiet;
    GRVResultSingleton log;
    GRVPhotoFileExport run(udid, tracks, outFolder, files);
    run.setNotificationCenter(&quiet);
    run.setTransResult(&log);
    QElapsedTimer timer;
    timer.start();
    run.startProgress();
    if (!run.waitUntilFinished(3600 * 1000))
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    return log.mediaSuccessCount() == fileCount ? seconds : -1;
}

GRVExportTracks oneAlbum(const QStringList &names)
{
    GRVExportTracks tracks;
    for (const QString &name : names)
        tracks["Bench"].append({name, QStringLiteral("DCIM/100APPLE"), {}});
    return tracks;
}

std::shared_ptr<GRVTransferFiles> deviceFiles(devicesim::SimulatedDevice &dev, NotificationCenter &quiet)
{
    std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()));
    if (!device)
        return nullptr;
    auto media = device->newAFCMediaDirectory();
    if (!media)
        return nullptr;
    media->setNotificationCenter(&quiet);
    return std::make_shared<GRVDeviceTransferFiles>(std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr));
}

bool writeFile(const QString &path, qint64 size, int seed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, char(seed));
    for (qint64 left = size; left > 0; left -= block.size()) {
        block[0] = char(seed + left);
        if (f.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    }
    return true;
}

// 2,000 photos of 2-5 MB in camera folders of 1,000, spread over four albums; one in five of the
// first folder has a side file (a video still) in the metadata area, which the export copies as well.
int realisticCase(int count, int rounds)
{
    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice();
    GRVExportTracks tracks;
    QStringList paths;
    qint64 bytes = 0;
    quint32 random = 20161216;
    const auto next = [&random] { return random = random * 1664525u + 1013904223u; };
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("DCIM/%1APPLE").arg(100 + i / 1000);
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i % 1000 + 1, 4, 10, QLatin1Char('0'));
        const qint64 size = 2'000'000 + qint64(next() % 3'000'001);
        if (!writeFile(dev.mediaPath() + "/" + folder + "/" + name, size, i))
            return 1;
        paths << folder + "/" + name;
        bytes += size;
        // The export looks for side files of the first camera folder only.
        if (i % 5 == 0 && folder == QLatin1String("DCIM/100APPLE")) {
            const qint64 side = 100'000 + qint64(next() % 200'001);
            if (!writeFile(dev.mediaPath() + "/PhotoData/Metadata/" + folder + "/" + name, side, i + 1))
                return 1;
            paths << "PhotoData/Metadata/" + folder + "/" + name;
            bytes += side;
        }
        tracks[QStringLiteral("Album %1").arg(i % 4 + 1)].append({name, folder, {}});
    }
    NotificationCenter quiet;
    const auto files = deviceFiles(dev, quiet);
    if (!files) {
        std::fprintf(stderr, "could not connect to the simulated device\n");
        return 1;
    }
    dev.controls().setThrottle(35'000'000, std::chrono::milliseconds(1));
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("export_throughput photos: %d photos and %lld side files, %.0f MiB, 4 albums, throttled 35 MB/s, "
                "1 ms per request, %d rounds\n",
                count, qlonglong(paths.size() - count), mb, rounds);
    // A throughput ratio: the baseline's time over the export's, so higher is better.
    PairedRounds timings;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir a, b;
        const double base = baselineSeconds(dev.udid(), paths, bytes, a.path());
        a.remove();
        const double exp = exportSeconds(files, dev.udid(), tracks, paths.size(), b.path());
        b.remove();
        if (base <= 0 || exp <= 0) {
            std::fprintf(stderr, "photos: a run failed (baseline %.1f s, export %.1f s)\n", base, exp);
            return 1;
        }
        timings.add(base, exp);
    }
    std::printf("%-38s baseline %7.1f MiB/s  export %7.1f MiB/s  (medians)\n", "photos", mb / timings.medianSubject(),
                mb / timings.medianBaseline());
    timings.printRatio("photos: throughput", 0.9, false);
    return timings.meets(0.9, false) ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSignals::ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "photos")
        return realisticCase(argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2000,
                             argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 1);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    if (argc > 3)
        g_baselineRead = uint32_t(std::max(64, QByteArray(argv[3]).toInt())) * 1024;
    const int count = int(std::max<qint64>(1, megabytes * 1024 * 1024 / kFileSize));

    devicesim::SimulatorTestBed bed;
    devicesim::SimulatedDevice &dev = bed.addDevice();
    QStringList names;
    QByteArray block(kFileSize, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        for (qint64 j = 0; j < kFileSize; j += 4096)
            block[j] = char(i + j / 4096);
        names << QStringLiteral("IMG_%1.MOV").arg(i, 4, 10, QLatin1Char('0'));
        QDir().mkpath(dev.mediaPath() + "/DCIM/100APPLE");
        QFile f(dev.mediaPath() + "/DCIM/100APPLE/" + names.last());
        f.open(QIODevice::WriteOnly);
        f.write(block);
    }

    NotificationCenter quiet;
    const auto files = deviceFiles(dev, quiet);
    if (!files) {
        std::fprintf(stderr, "could not connect to the simulated device\n");
        return 1;
    }
    QStringList paths;
    for (const QString &name : names)
        paths << "DCIM/100APPLE/" + name;

    const double mb = double(kFileSize) * count / (1024.0 * 1024.0);
    std::printf("export_throughput: %d files, %.0f MiB, %d rounds, baseline reads of %u KiB\n", count, mb, rounds,
                g_baselineRead / 1024);
    struct Mode { const char *name; qint64 bytesPerSecond; std::chrono::microseconds latency; };
    const Mode modes[] = {{"unthrottled", 0, std::chrono::microseconds(0)},
                          {"throttled 35 MB/s, 1 ms per request", 35'000'000, std::chrono::milliseconds(1)}};
    int status = 0;
    for (const Mode &mode : modes) {
        dev.controls().setThrottle(mode.bytesPerSecond, mode.latency);
        PairedRounds timings;   // the baseline's time over the export's: higher is better
        for (int r = 0; r < rounds; ++r) {
            QTemporaryDir a, b;
            const double base = baselineSeconds(dev.udid(), paths, kFileSize * count, a.path());
            a.remove();
            const double exp = exportSeconds(files, dev.udid(), oneAlbum(names), names.size(), b.path());
            b.remove();
            if (base <= 0 || exp <= 0) {
                std::fprintf(stderr, "%s: a run failed\n", mode.name);
                return 1;
            }
            timings.add(base, exp);
        }
        std::printf("%-38s baseline %7.1f MiB/s  export %7.1f MiB/s  (medians)\n", mode.name,
                    mb / timings.medianSubject(), mb / timings.medianBaseline());
        timings.printRatio("  throughput", 0.9, false);
        if (!timings.meets(0.9, false))
            status = 2;
    }
    return status;
}
