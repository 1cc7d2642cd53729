// Export throughput from the simulated device, as a ratio to a plain libimobiledevice file-service
// read loop (large reads) over the same files in the same run; unthrottled, then with a USB 2 like
// throttle. Usage: export_throughput [megabytes, default 1024] [rounds, default 2] [baseline read KiB, default 4096]
#include "AFCConnection.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "GRVAMFileSystem.h"
#include "GRVDeviceTransferFiles.h"
#include "GRVPhotoFileExport.h"
#include "GRVResultSingleton.h"
#include "NotificationCenter.h"
#include "SimulatorTestBed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kFileSize = 32 * 1024 * 1024;
uint32_t g_baselineRead = 4 * 1024 * 1024; // bytes per read of the baseline loop

// The baseline: open, read in large pieces, write, close; nothing else.
double baselineSeconds(const QString &udid, const QStringList &names, const QString &outFolder)
{
    idevice_t device = nullptr;
    lockdownd_client_t lockdown = nullptr;
    lockdownd_service_descriptor_t service = nullptr;
    afc_client_t afc = nullptr;
    const QByteArray id = udid.toUtf8();
    if (idevice_new_with_options(&device, id.constData(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS
        || lockdownd_client_new_with_handshake(device, &lockdown, "bench") != LOCKDOWN_E_SUCCESS
        || lockdownd_start_service(lockdown, "com.apple.afc", &service) != LOCKDOWN_E_SUCCESS
        || afc_client_new(device, service, &afc) != AFC_E_SUCCESS) {
        std::fprintf(stderr, "baseline: could not open the file service\n");
        return -1;
    }
    std::vector<char> buffer(g_baselineRead);
    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    for (const QString &name : names) {
        uint64_t handle = 0;
        const QByteArray path = ("/DCIM/100APPLE/" + name).toUtf8();
        if (afc_file_open(afc, path.constData(), AFC_FOPEN_RDONLY, &handle) != AFC_E_SUCCESS)
            return -1;
        QFile out(outFolder + "/" + name);
        out.open(QIODevice::WriteOnly);
        for (;;) {
            uint32_t got = 0;
            if (afc_file_read(afc, handle, buffer.data(), g_baselineRead, &got) != AFC_E_SUCCESS)
                return -1;
            if (got == 0)
                break;
            out.write(buffer.data(), got);
            total += got;
        }
        out.close();
        afc_file_close(afc, handle);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    afc_client_free(afc);
    lockdownd_service_descriptor_free(service);
    lockdownd_client_free(lockdown);
    idevice_free(device);
    return total == kFileSize * names.size() ? seconds : -1;
}

double exportSeconds(const std::shared_ptr<GRVTransferFiles> &files, const QString &udid, const QStringList &names,
                     const QString &outFolder)
{
    GRVExportTracks tracks;
    for (const QString &name : names)
        tracks["Bench"].append({name, QStringLiteral("DCIM/100APPLE"), {}});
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
    return log.mediaSuccessCount() == names.size() ? seconds : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2;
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

    std::shared_ptr<AMDevice> device = AMDevice::deviceFrom(AMDeviceRef(dev.udid()));
    if (!device) {
        std::fprintf(stderr, "could not connect to the simulated device\n");
        return 1;
    }
    auto connection = AFCConnection::AFCConnectionOpen(device->startService(AFCMediaDirectory::kServiceName));
    if (!connection.ok()) {
        std::fprintf(stderr, "could not open the file service\n");
        return 1;
    }
    auto media = std::make_unique<AFCMediaDirectory>(connection.value);
    NotificationCenter quiet;
    media->setNotificationCenter(&quiet);
    auto files = std::make_shared<GRVDeviceTransferFiles>(
        std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr));

    const double mb = double(kFileSize) * count / (1024.0 * 1024.0);
    std::printf("export_throughput: %d files, %.0f MiB, best of %d rounds, baseline reads of %u KiB\n", count, mb, rounds,
                g_baselineRead / 1024);
    struct Mode { const char *name; qint64 bytesPerSecond; std::chrono::microseconds latency; };
    const Mode modes[] = {{"unthrottled", 0, std::chrono::microseconds(0)},
                          {"throttled 35 MB/s, 1 ms per request", 35'000'000, std::chrono::milliseconds(1)}};
    int status = 0;
    for (const Mode &mode : modes) {
        dev.controls().setThrottle(mode.bytesPerSecond, mode.latency);
        double bestBase = 1e30, bestExport = 1e30;
        for (int r = 0; r < rounds; ++r) {
            QTemporaryDir a, b;
            const double base = baselineSeconds(dev.udid(), names, a.path());
            a.remove();
            const double exp = exportSeconds(files, dev.udid(), names, b.path());
            b.remove();
            if (base <= 0 || exp <= 0) {
                std::fprintf(stderr, "%s: a run failed\n", mode.name);
                return 1;
            }
            bestBase = std::min(bestBase, base);
            bestExport = std::min(bestExport, exp);
        }
        const double ratio = bestBase / bestExport;
        std::printf("%-38s baseline %7.1f MiB/s  export %7.1f MiB/s  ratio %.3f (target >= 0.9)\n", mode.name,
                    mb / bestBase, mb / bestExport, ratio);
        if (ratio < 0.9)
            status = 2;
    }
    return status;
}
