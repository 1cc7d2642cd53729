#include "SimulatorTestBed.h"

#include <QDir>
#include <QtGlobal>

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
} // namespace

SimulatorTestBed::SimulatorTestBed(const Simulator::Options &options)
    : tempDir_(tempTemplate())
{
    if (!tempDir_.isValid())
        throw std::runtime_error("cannot create a temporary folder for the simulator");
    simulator_ = std::make_unique<Simulator>(tempDir_.filePath(QStringLiteral("usbmuxd.sock")), options);
    if (qEnvironmentVariableIsSet(kAddressVariable))
        previousAddress_ = qgetenv(kAddressVariable);
    qputenv(kAddressVariable, simulator_->usbmuxdAddress().toLocal8Bit());
}

SimulatorTestBed::~SimulatorTestBed()
{
    simulator_.reset();
    if (previousAddress_)
        qputenv(kAddressVariable, *previousAddress_);
    else
        qunsetenv(kAddressVariable);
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
