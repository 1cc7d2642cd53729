// lockdownd of the simulated device, driven through libimobiledevice.
#include "DeviceSimFixture.h"
#include "LibraryHandles.h"
#include "ServiceConnection.h"
#include "SocketIo.h"

#include <cctype>
#include <string>

using namespace devicesim;
using namespace devicesim::test;

// Adds nothing to DeviceSimFixture but a suite name. Its tests work from two sides: they change
// the simulated device through `dev` and `sim()`, then check what a libimobiledevice client gets
// back. The usual order is addDevice, openDevice, handshake, and the handles are declared in that
// order so that the lockdown client is destroyed before the device handle it was opened on.
class DeviceSimLockdownTest : public DeviceSimFixture {};

// The parameter is a profile name. WithParamInterface is mixed in separately because
// DeviceSimFixture is shared with suites that take no parameter.
class DeviceSimProfileTest : public DeviceSimFixture, public ::testing::WithParamInterface<const char *> {};

TEST_P(DeviceSimProfileTest, AnswersItsIdentityAndDiskValues)
{
    // The test keeps its own copy of the profile as the expected values, so the answers that came
    // over the wire are compared with what the device was built from.
    const DeviceProfile p = profile(GetParam());
    SimulatedDevice &dev = addDevice(p);
    DevicePtr device = openDevice(dev.udid());
    ASSERT_TRUE(device);
    lockdownd_error_t error{};
    LockdownPtr lockdown = handshake(device.get(), &error);
    ASSERT_TRUE(lockdown) << error;

    // These keys are compared as strings. UniqueChipID is left out of the list because it is an
    // integer node and needs uintValue instead.
    for (const char *key : {"UniqueDeviceID", "SerialNumber", "DeviceName", "ProductType", "ProductVersion",
                            "BuildVersion", "DeviceClass", "ModelNumber", "HardwareModel"}) {
        SCOPED_TRACE(key);
        plist_t value = nullptr;
        ASSERT_EQ(lockdownd_get_value(lockdown.get(), nullptr, key, &value), LOCKDOWN_E_SUCCESS);
        // The caller owns the node that lockdownd_get_value hands out, so it goes to an owner
        // before the first check that might leave the loop.
        PlistNode owner(value);
        EXPECT_EQ(stringValue(value), p.values.value(key).toString());
    }
    plist_t chip = nullptr;
    ASSERT_EQ(lockdownd_get_value(lockdown.get(), nullptr, "UniqueChipID", &chip), LOCKDOWN_E_SUCCESS);
    PlistNode chipOwner(chip);
    EXPECT_EQ(uintValue(chip), p.values.value("UniqueChipID").toULongLong());

    // The disk values live in a domain of their own, so the same domain name is used both to look
    // up the profile and to query the device.
    const QVariantMap disk = p.domains.value("com.apple.disk_usage");
    for (const char *key : {"TotalDiskCapacity", "TotalDataCapacity", "TotalDataAvailable", "AmountDataAvailable"}) {
        SCOPED_TRACE(key);
        plist_t value = nullptr;
        ASSERT_EQ(lockdownd_get_value(lockdown.get(), "com.apple.disk_usage", key, &value), LOCKDOWN_E_SUCCESS);
        PlistNode owner(value);
        EXPECT_EQ(uintValue(value), disk.value(key).toULongLong());
        // Equality alone would not notice a key that the profile lacks: QVariant turns a missing
        // entry into 0, and an answer of 0 would match it. A capacity above zero rules that out.
        EXPECT_GT(uintValue(value), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, DeviceSimProfileTest,
                         ::testing::Values("iphone-9.3.5", "iphone-10.2", "iphone-12.4", "ipad-8.1.2", "ipod-7.1.2"),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so the others are replaced: "iphone-9.3.5" becomes
                             // "iphone_9_3_5". Names must stay distinct after this, so two
                             // profiles may not differ in punctuation alone.
                             std::string name = info.param;
                             for (char &ch : name) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST_F(DeviceSimLockdownTest, WholeDomainsAndMissingValues)
{
    SimulatedDevice &dev = addDevice();
    DevicePtr device = openDevice(dev.udid());
    LockdownPtr lockdown = handshake(device.get());
    ASSERT_TRUE(lockdown);

    // A null domain stands for the values outside any named domain. One key per domain is enough
    // to show that the right dictionary came back.
    struct Case {
        const char *domain;
        const char *expectedKey;
    } cases[] = {
        {nullptr, "ProductVersion"},
        {"com.apple.disk_usage", "TotalDiskCapacity"},
        {"com.apple.mobile.battery", "BatteryCurrentCapacity"},
        {"com.apple.mobile.iTunes", "SupportsAirTraffic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.domain ? c.domain : "(no domain)");
        plist_t dict = nullptr;
        // A null key asks for the whole domain instead of one value.
        ASSERT_EQ(lockdownd_get_value(lockdown.get(), c.domain, nullptr, &dict), LOCKDOWN_E_SUCCESS);
        PlistNode owner(dict);
        // This has to stop the test on failure, as the lookup on the next line is meaningful only
        // for a dictionary.
        ASSERT_EQ(plist_get_node_type(dict), PLIST_DICT);
        EXPECT_NE(plist_dict_get_item(dict, c.expectedKey), nullptr);
    }

    // Shared by the three failing queries below and checked once after them, so a node written by
    // one of them would show up there.
    plist_t missing = nullptr;
    EXPECT_EQ(lockdownd_get_value(lockdown.get(), nullptr, "NoSuchKey", &missing), LOCKDOWN_E_MISSING_VALUE);
    // An unknown domain gives the same error as an unknown key in a known domain.
    EXPECT_EQ(lockdownd_get_value(lockdown.get(), "com.example.none", nullptr, &missing), LOCKDOWN_E_MISSING_VALUE);
    // The value is removed while the session is open. The next query on the same connection must
    // already miss it, so the answer has to come from the device's current values, not from a copy
    // made at the handshake.
    dev.removeValue("com.apple.disk_usage", "TotalDataAvailable");
    EXPECT_EQ(lockdownd_get_value(lockdown.get(), "com.apple.disk_usage", "TotalDataAvailable", &missing),
              LOCKDOWN_E_MISSING_VALUE);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(DeviceSimLockdownTest, SetsTheDeviceNameOnly)
{
    SimulatedDevice &dev = addDevice();
    DevicePtr device = openDevice(dev.udid());
    LockdownPtr lockdown = handshake(device.get());
    ASSERT_TRUE(lockdown);

    // The new string node needs no owner here: lockdownd_set_value puts it into its request and
    // frees it together with that.
    EXPECT_EQ(lockdownd_set_value(lockdown.get(), nullptr, "DeviceName", plist_new_string("Kitchen iPhone")),
              LOCKDOWN_E_SUCCESS);
    plist_t name = nullptr;
    ASSERT_EQ(lockdownd_get_value(lockdown.get(), nullptr, "DeviceName", &name), LOCKDOWN_E_SUCCESS);
    PlistNode owner(name);
    EXPECT_EQ(stringValue(name), "Kitchen iPhone");
    // Checks the device's own state as well, since the query above shows just what the client is
    // told. The empty domain corresponds to the null domain of the library call.
    EXPECT_EQ(dev.value({}, "DeviceName")->toString(), "Kitchen iPhone");

    // The test requires a refusal but leaves the error code open.
    EXPECT_NE(lockdownd_set_value(lockdown.get(), nullptr, "ProductVersion", plist_new_string("99.0")),
              LOCKDOWN_E_SUCCESS);
    // Relies on addDevice() without arguments using a profile whose version is 9.3.5. Changing
    // that default means changing this value too.
    EXPECT_EQ(dev.value({}, "ProductVersion")->toString(), "9.3.5");
}

TEST_F(DeviceSimLockdownTest, PairsFromScratchOnceAndReusesTheRecord)
{
    SimulatedDevice &dev = addDevice();
    // Logging must be on before the first handshake, otherwise the single Pair request would be
    // missing from the count at the end.
    sim().requestLog().setEnabled(true);
    // Starting without a record is the precondition of the test: with one in place, the first
    // round would have no reason to pair.
    ASSERT_FALSE(sim().pairRecord(dev.udid()).has_value());

    // Both handles go out of scope at the end of a round, so the second round opens a new
    // connection and has just the stored pair record to build on.
    for (int round = 0; round < 2; ++round) {
        DevicePtr device = openDevice(dev.udid());
        lockdownd_error_t error{};
        LockdownPtr lockdown = handshake(device.get(), &error);
        ASSERT_TRUE(lockdown) << "round " << round << " error " << error;
    }
    ASSERT_TRUE(sim().pairRecord(dev.udid()).has_value());
    // filter() keeps the lines that contain the text. Two rounds must leave one Pair line, from
    // round 0, but two StartSession lines, one from each round.
    EXPECT_EQ(sim().requestLog().lines().filter("lockdownd Pair host").size(), 1);
    EXPECT_EQ(sim().requestLog().lines().filter("StartSession").size(), 2);
}

// A session runs over TLS as on a real device, with the device certificate of the host's pair
// record (or one its root issues when that certificate was made for another key), and the
// connection is plain text again after it; switched off, the session stays plain.
TEST_F(DeviceSimLockdownTest, SessionsRunOverTlsUnlessSwitchedOff)
{
    SimulatedDevice &dev = addDevice();
    SimulatedDevice &other = addDevice("ipad-8.1.2");
    const QString hostId = sim().presetPairing(dev.udid());
    // A record kept from an earlier run, when the device had another key.
    sim().setPairRecord(other.udid(), *sim().pairRecord(dev.udid()));
    // `other` has never seen a Pair request from this host, so it has to be told to accept the
    // host ID. Without that, StartSession would fail before the certificate comes into play.
    other.controls().trustHost(hostId);
    // The first and last rows share one device and differ in the TLS switch alone. Each row sets
    // the switch itself, so no row depends on what the one before left behind.
    const struct
    {
        const char *name;
        SimulatedDevice *device;
        bool tls;
    } cases[] = {
        {"the record's device certificate", &dev, true},
        {"a device certificate made for another key", &other, true},
        {"switched off", &dev, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.device->controls().setSessionTls(c.tls);
        DevicePtr device = openDevice(c.device->udid());
        lockdownd_client_t raw = nullptr;
        // A bare client is used instead of handshake() because the test starts and stops the
        // sessions itself and needs the SSL flag that lockdownd_start_session reports.
        ASSERT_EQ(lockdownd_client_new(device.get(), &raw, "devicesim-test"), LOCKDOWN_E_SUCCESS);
        LockdownPtr lockdown(raw);
        // The second round starts a session on the same connection, which works only if both ends
        // left TLS cleanly after the first.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            char *rawSession = nullptr;
            // Starts at -1 so that a flag the library did not write matches neither 0 nor 1.
            int ssl = -1;
            ASSERT_EQ(lockdownd_start_session(lockdown.get(), hostId.toUtf8().constData(), &rawSession, &ssl),
                      LOCKDOWN_E_SUCCESS);
            // The library allocates the session ID with malloc, so it is released with std::free.
            // It has to live until lockdownd_stop_session below has used it.
            const std::unique_ptr<char, decltype(&std::free)> session(rawSession, &std::free);
            EXPECT_EQ(ssl, c.tls ? 1 : 0);
            plist_t value = nullptr;
            ASSERT_EQ(lockdownd_get_value(lockdown.get(), nullptr, "DeviceName", &value), LOCKDOWN_E_SUCCESS);
            PlistNode owner(value);
            // A real value read inside the session shows that data gets through in both
            // directions, which the SSL flag alone would not prove.
            EXPECT_EQ(stringValue(value), c.device->value({}, "DeviceName")->toString());
            EXPECT_EQ(lockdownd_stop_session(lockdown.get(), session.get()), LOCKDOWN_E_SUCCESS);
            char *type = nullptr;
            // Sent after the session has stopped: an answer here means that client and device both
            // went back to plain text. If one side still spoke TLS, the request could not be
            // understood.
            EXPECT_EQ(lockdownd_query_type(lockdown.get(), &type), LOCKDOWN_E_SUCCESS);
            EXPECT_STREQ(type, "com.apple.mobile.lockdown");
            std::free(type);
        }
    }
}

// Pairs what the device is told to do with the error a libimobiledevice client must then see.
struct PairingCase {
    PairingOutcome outcome;
    lockdownd_error_t expected;
};

class DeviceSimPairingTest : public DeviceSimFixture, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(DeviceSimPairingTest, FailsAsARealDeviceForNAttemptsThenPairs)
{
    SimulatedDevice &dev = addDevice();
    // The 2 is the number of attempts that fail and must equal the bound of the loop below. With
    // attempts 0 and 1 used up, the third handshake is the first that can pair.
    dev.controls().setPairingOutcome(GetParam().outcome, 2);
    DevicePtr device = openDevice(dev.udid());
    for (int attempt = 0; attempt < 2; ++attempt) {
        lockdownd_error_t error{};
        EXPECT_FALSE(handshake(device.get(), &error));
        EXPECT_EQ(error, GetParam().expected) << "attempt " << attempt;
        // A failed attempt must not leave a record behind, or the next handshake would take the
        // host for paired.
        EXPECT_FALSE(sim().pairRecord(dev.udid()).has_value());
    }
    lockdownd_error_t error{};
    EXPECT_TRUE(handshake(device.get(), &error)) << error;
    EXPECT_TRUE(sim().pairRecord(dev.udid()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DeviceSimPairingTest,
                         ::testing::Values(PairingCase{PairingOutcome::PasscodeSet, LOCKDOWN_E_PASSWORD_PROTECTED},
                                           PairingCase{PairingOutcome::TrustPending,
                                                       LOCKDOWN_E_PAIRING_DIALOG_RESPONSE_PENDING},
                                           PairingCase{PairingOutcome::Denied, LOCKDOWN_E_USER_DENIED_PAIRING}),
                         [](const auto &info) {
                             // There is no default label, so a compiler that warns about unhandled
                             // enumerators can point out a new outcome. Trusted is not among the
                             // instantiated cases and falls through to the final return.
                             switch (info.param.outcome) {
                             case PairingOutcome::PasscodeSet: return std::string("PasscodeSet");
                             case PairingOutcome::TrustPending: return std::string("TrustPending");
                             case PairingOutcome::Denied: return std::string("Denied");
                             case PairingOutcome::Trusted: break;
                             }
                             return std::string("Trusted");
                         });

TEST_F(DeviceSimLockdownTest, RevokedTrustGivesInvalidHostIdUntilPairedAgain)
{
    SimulatedDevice &dev = addDevice();
    DevicePtr device = openDevice(dev.udid());
    ASSERT_TRUE(handshake(device.get()));
    // Takes back the trust on the device side while the host keeps its pair record. The two now
    // disagree, which is the state the rest of the test examines.
    dev.controls().revokeTrust();

    lockdownd_error_t error{};
    // A handshake does not repair this by itself: as long as the host still has a record, it
    // reports the error and does not pair again.
    EXPECT_FALSE(handshake(device.get(), &error));
    EXPECT_EQ(error, LOCKDOWN_E_INVALID_HOST_ID);
    // lockdownd_client_new connects without pairing or starting a session, so this client can be
    // had although the handshake has just failed.
    lockdownd_client_t plain = nullptr;
    ASSERT_EQ(lockdownd_client_new(device.get(), &plain, "devicesim-test"), LOCKDOWN_E_SUCCESS);
    LockdownPtr plainOwner(plain);
    // With a null record, the library validates the one stored for this host, which is the record
    // the device no longer accepts.
    EXPECT_EQ(lockdownd_validate_pair(plain, nullptr), LOCKDOWN_E_INVALID_HOST_ID);

    // What a host does then: forget the record and pair afresh.
    sim().removePairRecord(dev.udid());
    EXPECT_TRUE(handshake(device.get(), &error)) << error;
    // The client was connected before the new pairing and is used again unchanged, so the device
    // has to judge the host by its current trust, not by the trust it had at connect time.
    EXPECT_EQ(lockdownd_validate_pair(plain, nullptr), LOCKDOWN_E_SUCCESS);
}

TEST_F(DeviceSimLockdownTest, StartsOnlyRegisteredServicesThatAreNotRefused)
{
    SimulatedDevice &dev = addDevice();
    // A service another component adds later: echoes what it gets.
    sim().services().add("com.example.echo", [](ServiceConnection &c) {
        // Exactly five bytes, the length of the "hello" sent further down. A shorter message would
        // leave the service waiting in readExact.
        char buffer[5];
        if (c.readExact(buffer, sizeof buffer))
            (void)c.writeAll(buffer, sizeof buffer);
    });
    DevicePtr device = openDevice(dev.udid());
    LockdownPtr lockdown = handshake(device.get());
    ASSERT_TRUE(lockdown);

    // Covers registered names, the echo service added above, and two names that nothing is
    // registered for and that must give InvalidService.
    struct Case {
        const char *service;
        lockdownd_error_t expected;
    } cases[] = {
        {"com.apple.afc", LOCKDOWN_E_SUCCESS},
        {"com.apple.crashreportcopymobile", LOCKDOWN_E_SUCCESS},
        {"com.apple.mobile.notification_proxy", LOCKDOWN_E_SUCCESS},
        {"com.apple.afc2", LOCKDOWN_E_INVALID_SERVICE},
        {"com.apple.mobile.installation_proxy", LOCKDOWN_E_SUCCESS},
        {"com.apple.springboardservices", LOCKDOWN_E_SUCCESS},
        {"com.apple.mobilebackup2", LOCKDOWN_E_INVALID_SERVICE},
        {"com.example.echo", LOCKDOWN_E_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service);
        lockdownd_service_descriptor_t descriptor = nullptr;
        EXPECT_EQ(lockdownd_start_service(lockdown.get(), c.service, &descriptor), c.expected);
        // Takes the descriptor in the failing cases as well, where it may still be null.
        ServiceDescriptorPtr owner(descriptor);
        if (c.expected == LOCKDOWN_E_SUCCESS) {
            ASSERT_NE(descriptor, nullptr);
            EXPECT_GT(descriptor->port, 0);
            // With SSL off for the service, the raw idevice_connection calls below can talk to it
            // without a TLS handshake.
            EXPECT_EQ(descriptor->ssl_enabled, 0);
        }
    }

    // The second argument is the error text the device sends. The library translates it, so
    // "PasswordProtected" arrives as LOCKDOWN_E_PASSWORD_PROTECTED although the service is
    // registered and started fine in the loop.
    dev.controls().refuseService("com.apple.afc", "PasswordProtected");
    lockdownd_service_descriptor_t descriptor = nullptr;
    EXPECT_EQ(lockdownd_start_service(lockdown.get(), "com.apple.afc", &descriptor), LOCKDOWN_E_PASSWORD_PROTECTED);
    dev.controls().allowService("com.apple.afc");

    // Starts the service anew to get a port nobody has connected to yet.
    ASSERT_EQ(lockdownd_start_service(lockdown.get(), "com.example.echo", &descriptor), LOCKDOWN_E_SUCCESS);
    ServiceDescriptorPtr echoDescriptor(descriptor);
    idevice_connection_t connection = nullptr;
    ASSERT_EQ(idevice_connect(device.get(), descriptor->port, &connection), IDEVICE_E_SUCCESS);
    uint32_t sent = 0, received = 0;
    EXPECT_EQ(idevice_connection_send(connection, "hello", 5, &sent), IDEVICE_E_SUCCESS);
    // One byte longer than the message and zeroed, so the five received bytes end in a NUL for the
    // string comparison.
    char reply[6] = {};
    EXPECT_EQ(idevice_connection_receive_timeout(connection, reply, 5, &received, 5000), IDEVICE_E_SUCCESS);
    EXPECT_STREQ(reply, "hello");
    idevice_disconnect(connection);

    // A service port takes one client only.
    EXPECT_NE(idevice_connect(device.get(), descriptor->port, &connection), IDEVICE_E_SUCCESS);
}

TEST_F(DeviceSimLockdownTest, DetachInTheMiddleOfASessionBreaksIt)
{
    SimulatedDevice &dev = addDevice();
    DevicePtr device = openDevice(dev.udid());
    LockdownPtr lockdown = handshake(device.get());
    ASSERT_TRUE(lockdown);

    dev.detach();
    plist_t value = nullptr;
    // The client still exists but its connection is gone, so the call must come back with an error
    // instead of hanging, and must leave `value` untouched.
    EXPECT_NE(lockdownd_get_value(lockdown.get(), nullptr, "DeviceName", &value), LOCKDOWN_E_SUCCESS);
    EXPECT_EQ(value, nullptr);
    lockdownd_error_t error{};
    // The old device handle is no way round the detach, and neither is opening a new one below,
    // which reports that there is no such device.
    EXPECT_FALSE(handshake(device.get(), &error));
    idevice_error_t deviceError{};
    EXPECT_FALSE(openDevice(dev.udid(), &deviceError));
    EXPECT_EQ(deviceError, IDEVICE_E_NO_DEVICE);

    dev.attach();
    // A new handle is opened because attaching again gives the device a new DeviceID, so one from
    // before the detach refers to an attachment that is over.
    DevicePtr again = openDevice(dev.udid());
    EXPECT_TRUE(handshake(again.get(), &error)) << error;
}

TEST_F(DeviceSimLockdownTest, DroppedConnectionsEndTheSessionButNotTheDevice)
{
    SimulatedDevice &dev = addDevice();
    DevicePtr device = openDevice(dev.udid());
    LockdownPtr lockdown = handshake(device.get());
    ASSERT_TRUE(lockdown);
    // Unlike detach(), this cuts the connections and keeps the device listed. That is why the
    // handshake at the end may use the same device handle.
    dev.controls().dropConnections();
    plist_t value = nullptr;
    EXPECT_NE(lockdownd_get_value(lockdown.get(), nullptr, "DeviceName", &value), LOCKDOWN_E_SUCCESS);
    EXPECT_TRUE(dev.isAttached());
    EXPECT_TRUE(handshake(device.get()));
}

// A lockdown that restarts: the connection that receives the request closes instead of answering,
// once; the device stays attached and answers the same request on a fresh connection.
TEST_F(DeviceSimLockdownTest, ARequestCanCloseItsConnectionOnceWhileTheDeviceStaysAttached)
{
    SimulatedDevice &dev = addDevice();
    DevicePtr device = openDevice(dev.udid());
    LockdownPtr lockdown = handshake(device.get());
    ASSERT_TRUE(lockdown);
    // Set after the handshake, so that it waits for the query below. The text names the request
    // together with its key.
    dev.controls().dropConnectionAt(QStringLiteral("GetValue DeviceName"));
    plist_t value = nullptr;
    EXPECT_NE(lockdownd_get_value(lockdown.get(), nullptr, "DeviceName", &value), LOCKDOWN_E_SUCCESS);
    PlistNode lost(value);
    EXPECT_TRUE(dev.isAttached());

    // The broken client is left as it is, since recovery means a new connection. The same query
    // succeeding on it shows that the drop was used up by the first request.
    LockdownPtr fresh = handshake(device.get());
    ASSERT_TRUE(fresh);
    // Cleared because `lost` has already taken whatever the failed call may have stored here, and
    // two owners must not share a node.
    value = nullptr;
    ASSERT_EQ(lockdownd_get_value(fresh.get(), nullptr, "DeviceName", &value), LOCKDOWN_E_SUCCESS);
    PlistNode answered(value);
    EXPECT_EQ(stringValue(value), dev.value({}, QStringLiteral("DeviceName")).value_or(QVariant()).toString());
}
