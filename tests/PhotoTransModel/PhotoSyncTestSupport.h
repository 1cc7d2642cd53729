#pragma once

#include "AtcService.h"
#include "AtcTestLibrary.h"
#include "GRVATHSync.h"
#include "LocalSyncDevice.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

// A simulated device (media folder, photo library, photo-sync service) for the sync tests,
// with the test host token installed and the application folders in a temporary place.
// Session limits short enough for tests: a silent device fails in seconds, not minutes.
// Short enough that a silent simulated device costs a test little, long enough that a busy
// machine's slow answer is not taken for silence.
inline GRVATHSync::Timeouts quickSyncTimeouts(int messageMs = 10000)
{
    GRVATHSync::Timeouts t;
    t.messageMs = messageMs;
    t.finishMs = 5000;
    t.pollMs = 20;
    return t;
}

struct SimulatedSyncDevice {
    QTemporaryDir home, root, session, pictures;
    std::unique_ptr<AtcService> service;
    std::shared_ptr<LocalSyncDevice> device;

    explicit SimulatedSyncDevice(const QString &version = QStringLiteral("9.3"))
    {
        qputenv("CORVO_HOME", home.path().toUtf8());
        GRVATHSync::setHostGrappaLoader([](QString *) { return std::optional<QByteArray>(QByteArray("test-token")); });
        makeAtcTestLibrary(root.path(), version);
        service = std::make_unique<AtcService>(root.path(), version);
        device = std::make_shared<LocalSyncDevice>(root.path(), session.path(), version);
        device->service = service.get();
    }
    ~SimulatedSyncDevice() { service->stop(); }

    void setScenario(AtcScenario scenario)
    {
        scenario.grappa = "test-token";
        service->setScenario(scenario);
    }

    // n generated pictures on the host; their paths.
    QStringList makePictures(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QImage image(64 + i, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 60) % 360, 200, 200));
            const QString path = pictures.filePath(QStringLiteral("picture-%1.jpg").arg(i));
            image.save(path, "JPG");
            paths << path;
        }
        return paths;
    }
};

// Writes each thumbnail file into the device's Airlock folder, as the import run does.
struct RecordingListener : ATHCopyFileToDeviceListener {
    std::shared_ptr<GRVSyncDevice> device;
    QStringList written, begun, completed;
    explicit RecordingListener(std::shared_ptr<GRVSyncDevice> d) : device(std::move(d)) {}
    void beginCopyFileToDevice(const GRVSyncPhotoData &t, int, int) override { begun << t.photoUUID; }
    bool copyDataFromSrcPath(const QByteArray &data, const QString &path, const GRVSyncPhotoData &t, const QString &) override
    {
        device->makeDirectory(QStringLiteral("/Airlock/Photo"));
        QString error;
        if (!device->writeDataToDevice(data, path, &error))
            return false;
        written << t.photoUUID;
        return true;
    }
    void completedCopyTrack(const GRVSyncPhotoData &t) override { completed << t.photoUUID; }
};
