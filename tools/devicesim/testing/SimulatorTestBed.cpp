#include "SimulatorTestBed.h"

#include <QDir>
#include <QtGlobal>

#include <atomic>
#include <stdexcept>

namespace devicesim {

namespace {
const char kAddressVariable[] = "USBMUXD_SOCKET_ADDRESS";

QString tempTemplate()
{
    // Unix socket paths are limited to about 100 bytes; fall back to /tmp when the
    // configured temporary folder is deep.
    QString base = QDir::tempPath();
    if (base.size() > 60)
        base = QStringLiteral("/tmp");
    return base + QStringLiteral("/devicesim-XXXXXX");
}

// The socket every test bed of this process listens on, in a folder of its own that goes when
// the process ends.
QString processSocketPath()
{
    static QTemporaryDir folder(tempTemplate());
    if (!folder.isValid())
        throw std::runtime_error("cannot create a temporary folder for the simulator's socket");
    return folder.filePath(QStringLiteral("usbmuxd.sock"));
}

std::atomic<bool> bedAlive{false};
} // namespace

SimulatorTestBed::SimulatorTestBed(const Simulator::Options &options)
    : tempDir_(tempTemplate())
{
    if (!tempDir_.isValid())
        throw std::runtime_error("cannot create a temporary folder for the simulator");
    if (bedAlive.exchange(true))
        throw std::logic_error("one simulator test bed at a time: they share the process's socket");
    try {
        simulator_ = std::make_unique<Simulator>(processSocketPath(), options);
    } catch (...) {
        bedAlive = false;
        throw;
    }
    // libusbmuxd reads the variable on its own threads whenever it connects (an earlier test's
    // hot-plug listener may still be at it): it is written only while it does not name this
    // socket yet, in practice once per process, and never taken back.
    const QByteArray address = simulator_->usbmuxdAddress().toLocal8Bit();
    if (qgetenv(kAddressVariable) != address)
        qputenv(kAddressVariable, address);
}

SimulatorTestBed::~SimulatorTestBed()
{
    simulator_.reset();
    bedAlive = false;
}

SimulatedDevice &SimulatorTestBed::addDevice(const QString &profileName, bool attach)
{
    return addDevice(profile(profileName), attach);
}

SimulatedDevice &SimulatorTestBed::addDevice(const DeviceProfile &profile, bool attach)
{
    const QString media = tempDir_.filePath(QStringLiteral("media-%1").arg(++mediaCount_));
    SimulatedDevice &device = simulator_->addDevice(profile, media);
    if (attach)
        device.attach();
    return device;
}

} // namespace devicesim
