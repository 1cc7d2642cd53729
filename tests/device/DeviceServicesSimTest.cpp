// The installation proxy, home-screen and diagnostics clients through the whole device
// stack, against the simulated device.
#include "AMDiagnosticsRelayServices.h"
#include "AMInstallationProxy.h"
#include "AMMobileBackupRestore.h"
#include "AMSpringboardServices.h"
#include "DeviceSimHelpers.h"
#include "InstallationProxyService.h"
#include "PlistValue.h"
#include "ServiceConnection.h"
#include "SpringboardService.h"

#include <gtest/gtest.h>

namespace {

// Every test adds its own simulated device, connects to it through device() and opens a client
// with initWithAMDevice, which yields a null pointer when the device does not offer the service.
// What the client returns is then compared with the simulator's own tables, or with what a service
// handler written in the test recorded. A test that needs other service behaviour changes the
// simulator's service table before it opens the client.
class DeviceServicesSimTest : public devicesim::DeviceSimFixture
{
protected:
    // Each call adds another simulated device and presets its pairing before connecting. The
    // result is null when the connection fails, so callers assert on it before dereferencing.
    std::shared_ptr<AMDevice> device()
    {
        devicesim::SimulatedDevice &dev = addDevice();
        sim().presetPairing(dev.udid());
        return connectedDevice(dev);
    }
};

// Keeps the order of the list, so a comparison of two results checks order and duplicates as well
// as content.
QStringList idsOf(const QList<AMApplication> &apps)
{
    QStringList ids;
    for (const AMApplication &app : apps)
        ids << app.bundleid();
    return ids;
}

TEST_F(DeviceServicesSimTest, InstallationProxyBrowsesUninstallsArchivesAndRestores)
{
    std::shared_ptr<AMDevice> dev = device();
    ASSERT_TRUE(dev);
    std::unique_ptr<AMInstallationProxy> proxy = AMInstallationProxy::initWithAMDevice(*dev);
    ASSERT_TRUE(proxy);

    const std::optional<QList<AMApplication>> apps = proxy->browse();
    ASSERT_TRUE(apps);
    // The expected ids come from the simulator's own table, so a change to its default
    // applications needs no change here.
    QStringList expected;
    for (const QVariant &info : devicesim::InstallationProxyService::defaultApplications())
        expected << info.toMap().value(QStringLiteral("CFBundleIdentifier")).toString();
    EXPECT_EQ(idsOf(*apps), expected) << "every page up to \"Complete\"";
    EXPECT_EQ(apps->first().appname(), QStringLiteral("Field Notes"));
    EXPECT_EQ(proxy->getAllAppsInfo().size(), expected.size());

    // The steps build on each other: archiving takes atlas out of the browse list, restoring
    // brings it back, and removing the archive afterwards must leave the restored app installed,
    // which the User lookup at the end confirms.
    EXPECT_TRUE(proxy->archive(QStringLiteral("com.corvo.sim.atlas"), true, true, true));
    EXPECT_EQ(proxy->archivedAppBundleIds(), QStringList{QStringLiteral("com.corvo.sim.atlas")});
    EXPECT_FALSE(idsOf(proxy->browse().value_or(QList<AMApplication>())).contains(QStringLiteral("com.corvo.sim.atlas")));
    EXPECT_TRUE(proxy->restore(QStringLiteral("com.corvo.sim.atlas")));
    EXPECT_TRUE(proxy->removeArchive(QStringLiteral("com.corvo.sim.atlas")));

    EXPECT_TRUE(proxy->uninstall(QStringLiteral("com.corvo.sim.tides")));
    EXPECT_FALSE(proxy->uninstall(QStringLiteral("com.corvo.sim.tides"))) << "the device's Error is a failure";
    // Looks at the state after all steps: tides is gone and atlas is back. The camera id must be
    // missing although nothing here uninstalled it.
    const auto user = proxy->lookupType(QStringLiteral("User"), std::nullopt);
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->contains(QStringLiteral("com.corvo.sim.tides")));
    EXPECT_FALSE(user->contains(QStringLiteral("com.corvo.sim.camera")));
    EXPECT_TRUE(user->contains(QStringLiteral("com.corvo.sim.atlas")));
}

TEST_F(DeviceServicesSimTest, SpringboardGivesTheLayoutAndDecodedIcons)
{
    std::shared_ptr<AMDevice> dev = device();
    ASSERT_TRUE(dev);
    std::unique_ptr<AMSpringboardServices> springboard = AMSpringboardServices::initWithAMDevice(*dev);
    ASSERT_TRUE(springboard);

    const std::optional<QVariant> state = springboard->getIconState();
    ASSERT_TRUE(state);
    // The second element must hold one entry for each default application. A shorter list gives an
    // empty value and size 0, so the check fails without an out-of-range access.
    EXPECT_EQ(state->toList().value(1).toList().size(), devicesim::InstallationProxyService::defaultApplications().size());

    const std::optional<QImage> icon = springboard->getIcon(QStringLiteral("com.corvo.sim.darkroom"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(devicesim::SpringboardService::kIconSize, devicesim::SpringboardService::kIconSize));
    const std::optional<QVariantMap> png = springboard->getIconPNGData(QStringLiteral("com.corvo.sim.darkroom"));
    ASSERT_TRUE(png);
    // The raw data must equal the simulator's icon for the same id byte for byte, so it may not be
    // re-encoded on the way.
    EXPECT_EQ(png->value(QStringLiteral("pngData")).toByteArray(),
              devicesim::SpringboardService::iconPNG(QStringLiteral("com.corvo.sim.darkroom")));
    EXPECT_FALSE(springboard->getIcon(QStringLiteral("com.unknown.app")));
}

TEST_F(DeviceServicesSimTest, DiagnosticsReportWhetherTheDeviceTookTheRequest)
{
    // answer is used twice: it decides whether the handler replies, and it is the result the
    // client must return.
    struct Case {
        const char *name;
        bool answer;
        bool restart;
    };
    std::mutex mutex;
    QStringList requests;
    for (const Case c : {Case{"restart", true, true}, Case{"shutdown", true, false}, Case{"no answer", false, true}}) {
        SCOPED_TRACE(c.name);
        // The handler is registered anew in each pass. It copies c, which ends with the pass, and
        // refers to mutex and requests, which live outside the loop.
        sim().services().add(QStringLiteral("com.apple.mobile.diagnostics_relay"), [&, c](devicesim::ServiceConnection &s) {
            devicesim::PlistPtr request;
            if (!s.receivePlist(request))
                return;
            {
                // Recorded before the decision to answer, so the unanswered third request is in
                // the list too.
                std::lock_guard lock(mutex);
                requests << devicesim::PlistValue::toVariant(request.get()).toMap().value(QStringLiteral("Request")).toString();
            }
            if (!c.answer)
                return;   // the connection ends without a word
            devicesim::PlistPtr reply(devicesim::PlistValue::fromVariant(QVariantMap{{QStringLiteral("Status"), QStringLiteral("Success")}}));
            (void)s.sendPlist(reply.get());
        });
        std::shared_ptr<AMDevice> dev = device();
        ASSERT_TRUE(dev);
        std::unique_ptr<AMDiagnosticsRelayServices> diagnostics = AMDiagnosticsRelayServices::initWithAMDevice(*dev);
        ASSERT_TRUE(diagnostics);
        EXPECT_EQ(c.restart ? diagnostics->restartDevice() : diagnostics->shutDownDevice(), c.answer);
    }
    EXPECT_EQ(requests, (QStringList{"Restart", "Shutdown", "Restart"}));
}

TEST_F(DeviceServicesSimTest, BackupIdentityCarriesTheDevicesValuesAndApplications)
{
    std::shared_ptr<AMDevice> dev = device();
    ASSERT_TRUE(dev);
    const BackupDeviceIdentity identity = BackupDeviceIdentity::fromDevice(*dev);
    EXPECT_EQ(identity.udid, dev->udid());
    EXPECT_EQ(identity.productVersion, dev->productVersion());
    EXPECT_EQ(identity.values.value(QStringLiteral("UniqueDeviceID")).toString(), dev->udid());
    EXPECT_EQ(identity.installedApplications.size(), devicesim::InstallationProxyService::defaultApplications().size());
    // The identity above needs only the device's values and applications, so it is complete even
    // where no backup client can be opened.
    EXPECT_FALSE(AMMobileBackupRestore::initWithAMDevice(*dev)) << "the simulator offers no backup service";
}

TEST_F(DeviceServicesSimTest, RefusedServicesGiveNoClient)
{
    std::shared_ptr<AMDevice> dev = device();
    ASSERT_TRUE(dev);
    // Removed after the device is connected, so the refusal is met when the client opens its
    // service, not during the connection.
    sim().services().remove(QStringLiteral("com.apple.springboardservices"));
    EXPECT_FALSE(AMSpringboardServices::initWithAMDevice(*dev));
    EXPECT_FALSE(AMDiagnosticsRelayServices::initWithAMDevice(*dev)) << "the simulator offers no diagnostics relay";
}

} // namespace
