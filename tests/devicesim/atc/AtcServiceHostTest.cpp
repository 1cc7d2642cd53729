#include "AtcServiceHost.h"

#include "AirTrafficHost.h"
#include "AthServiceTransport.h"
#include "DeviceSimFixture.h"
#include "SimulatedDevice.h"

#include <gtest/gtest.h>

class AtcServiceHostTest : public devicesim::DeviceSimFixture {};

// The host reaches the photo-sync service the way it reaches a real device's: usbmuxd,
// lockdownd StartService "com.apple.atc", then the framed messages.
TEST_F(AtcServiceHostTest, ServiceIsStartedThroughLockdown)
{
    AtcServiceHost host(sim());
    auto &device = addDevice("iphone-9.3.5");
    QString error;
    auto transport = AthServiceTransport::start(device.udid(), &error);
    ASSERT_TRUE(transport) << error.toStdString();
    ATHostConnectionRef connection = ATHostConnectionCreateWithLibrary("11.3", "S", 0, std::move(transport));
    QStringList seen;
    for (int i = 0; i < 2; ++i) {
        const AthReadResult r = ATHostConnectionReadMessage(connection, 5000);
        ASSERT_TRUE(r.hasMessage());
        seen << ATCFMessageGetName(r.message);
    }
    EXPECT_EQ(seen, QStringList({"Capabilities", "SyncAllowed"}));
    ATHostConnectionInvalidate(connection);
    EXPECT_TRUE(host.serviceFor(device).waitUntilIdle(5000));
    EXPECT_EQ(host.serviceFor(device).record().outcome, "HostClosed");
}

TEST_F(AtcServiceHostTest, UnknownDeviceIsRefused)
{
    AtcServiceHost host(sim());
    QString error;
    EXPECT_FALSE(AthServiceTransport::start("0000000000000000000000000000000000000000", &error));
    EXPECT_FALSE(error.isEmpty());
}
