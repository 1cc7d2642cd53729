// usbmuxd side of the simulated device, seen through libimobiledevice and libusbmuxd.
#include "DeviceSimFixture.h"
#include "LibraryHandles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <usbmuxd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace devicesim;
using namespace devicesim::test;
using namespace std::chrono_literals;

namespace {

// Asks the library for the attached devices and sorts the UDIDs, so callers can compare lists
// without depending on the order usbmuxd reports. A failed query also gives an empty list, so an
// empty result does not prove that no device is attached.
QStringList listedUdids()
{
    QStringList udids;
    idevice_info_t *list = nullptr;
    int count = 0;
    if (idevice_get_device_list_extended(&list, &count) != IDEVICE_E_SUCCESS)
        return udids;
    for (int i = 0; i < count; ++i)
        udids << QString::fromUtf8(list[i]->udid);
    // Freed only after the loop, as fromUtf8 has by then copied the strings that belong to the
    // list.
    idevice_device_list_extended_free(list);
    udids.sort();
    return udids;
}

// Collects hot-plug events. The library calls back on its own thread.
struct EventRecorder
{
    // Guards `events`, which the library's thread fills while the test thread searches it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<idevice_event_type, QString>> events;

    // Static because the C interface takes a plain function pointer. The recorder travels as the
    // user data given to idevice_event_subscribe.
    static void callback(const idevice_event_t *event, void *self)
    {
        auto *r = static_cast<EventRecorder *>(self);
        {
            std::lock_guard lock(r->mutex);
            // The UDID is copied because the event belongs to the library and need not outlive the
            // callback.
            r->events.emplace_back(event->event, QString::fromUtf8(event->udid));
        }
        r->changed.notify_all();
    }

    // Waits up to five seconds for a matching event. Events are kept, so one that arrived before
    // the call counts too, and there is no race between attaching a device and starting to wait.
    // For the same reason, a second wait for the same type and UDID would be met by the old event.
    bool waitFor(idevice_event_type type, const QString &udid)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] {
            for (const auto &e : events) {
                if (e.first == type && e.second == udid)
                    return true;
            }
            return false;
        });
    }
};

} // namespace

class DeviceSimMuxTest : public DeviceSimFixture {};

TEST_F(DeviceSimMuxTest, ListsOnlyAttachedDevices)
{
    SimulatedDevice &phone = addDevice("iphone-9.3.5");
    // The second argument keeps the device unattached: it exists in the simulator but must not be
    // listed yet.
    SimulatedDevice &pad = addDevice("ipad-8.1.2", false);
    EXPECT_EQ(listedUdids(), QStringList{phone.udid()});

    pad.attach();
    QStringList both{phone.udid(), pad.udid()};
    // Sorted to match listedUdids(), whose order does not follow the order of attachment.
    both.sort();
    EXPECT_EQ(listedUdids(), both);

    phone.detach();
    EXPECT_EQ(listedUdids(), QStringList{pad.udid()});
    EXPECT_FALSE(phone.isAttached());
    // Zero is the DeviceID of a device that is not attached.
    EXPECT_EQ(phone.deviceId(), 0u);
}

TEST_F(DeviceSimMuxTest, EventSubscribersSeeAttachAndDetach)
{
    SimulatedDevice &present = addDevice("iphone-9.3.5");
    // Created before the subscription but not attached, so its later attach must arrive as an
    // event of its own.
    SimulatedDevice &later = addDevice("ipod-7.1.2", false);
    EventRecorder recorder;
    ASSERT_EQ(idevice_event_subscribe(&EventRecorder::callback, &recorder), IDEVICE_E_SUCCESS);

    // A device already present is announced on subscription, like a real usbmuxd does.
    EXPECT_TRUE(recorder.waitFor(IDEVICE_DEVICE_ADD, present.udid()));
    later.attach();
    EXPECT_TRUE(recorder.waitFor(IDEVICE_DEVICE_ADD, later.udid()));
    later.detach();
    EXPECT_TRUE(recorder.waitFor(IDEVICE_DEVICE_REMOVE, later.udid()));
    present.detach();
    EXPECT_TRUE(recorder.waitFor(IDEVICE_DEVICE_REMOVE, present.udid()));

    // Must run before the recorder goes out of scope, since the library's thread holds a pointer
    // to it. The checks after the subscription are EXPECTs for that reason: a failing one does not
    // leave the test early and skip this call.
    idevice_event_unsubscribe();
}

TEST_F(DeviceSimMuxTest, ConnectIsRefusedForClosedPortsAndUnknownDevices)
{
    SimulatedDevice &dev = addDevice();
    // usbmuxd_connect gives a socket on success and a negative number otherwise. Port 62078 is the
    // one lockdownd listens on, so this is the case that has to work.
    const int lockdown = usbmuxd_connect(dev.deviceId(), 62078);
    EXPECT_GE(lockdown, 0);
    if (lockdown >= 0)
        usbmuxd_disconnect(lockdown);

    EXPECT_LT(usbmuxd_connect(dev.deviceId(), 1234), 0);
    // One device is attached, so an ID 100 above its own belongs to nobody, even though the port
    // is a valid one.
    EXPECT_LT(usbmuxd_connect(dev.deviceId() + 100, 62078), 0);

    // Saved before the detach because deviceId() drops to 0 then, and the test is about the ID
    // that used to be valid.
    const quint32 oldId = dev.deviceId();
    dev.detach();
    EXPECT_LT(usbmuxd_connect(oldId, 62078), 0);
    dev.attach();
    EXPECT_NE(dev.deviceId(), oldId) << "each attachment gets a new DeviceID";
    EXPECT_EQ(openDevice(dev.udid()) != nullptr, true);
}

TEST_F(DeviceSimMuxTest, PairRecordsAndBuidThroughLibusbmuxd)
{
    SimulatedDevice &dev = addDevice();
    const QByteArray udid = dev.udid().toUtf8();

    char *buid = nullptr;
    ASSERT_EQ(usbmuxd_read_buid(&buid), 0);
    EXPECT_EQ(QString::fromUtf8(buid), sim().systemBuid());
    // libusbmuxd allocates the strings and records it returns, and the caller releases them with
    // free().
    std::free(buid);

    char *data = nullptr;
    uint32_t size = 0;
    EXPECT_LT(usbmuxd_read_pair_record(udid.constData(), &data, &size), 0);

    // The smallest record that will do. The test is about storage, not pairing: what is read back
    // must equal these bytes exactly, not just describe the same plist.
    const QByteArray record = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>HostID</key>"
                              "<string>ABC</string></dict></plist>";
    ASSERT_EQ(usbmuxd_save_pair_record(udid.constData(), record.constData(), uint32_t(record.size())), 0);
    ASSERT_EQ(usbmuxd_read_pair_record(udid.constData(), &data, &size), 0);
    EXPECT_EQ(QByteArray(data, int(size)), record);
    std::free(data);
    // Looks at the record from the simulator's side too, which shows that the save reached its
    // store.
    EXPECT_EQ(sim().pairRecord(dev.udid()), record);

    ASSERT_EQ(usbmuxd_delete_pair_record(udid.constData()), 0);
    EXPECT_FALSE(sim().pairRecord(dev.udid()).has_value());

    // A record id that is no plain UDID is refused rather than used as a file name.
    EXPECT_NE(usbmuxd_save_pair_record("../escape", record.constData(), uint32_t(record.size())), 0);
}

// A usbmuxd that cannot be asked for the pair record says so, as none it answers "not there"
// for: the read fails without the "no such record" answer, the record stays, and the next read
// gets it.
TEST_F(DeviceSimMuxTest, APairRecordReadLeftUnansweredIsNoMissingRecord)
{
    SimulatedDevice &dev = addDevice();
    const QByteArray udid = dev.udid().toUtf8();
    char *data = nullptr;
    uint32_t size = 0;
    // ENOENT is the answer that means "not paired". The rest of the test is about keeping a failed
    // read apart from it.
    EXPECT_EQ(usbmuxd_read_pair_record(udid.constData(), &data, &size), -ENOENT) << "none there yet";
    (void)sim().presetPairing(dev.udid());

    // The count covers one read, so the next one below is answered normally again.
    sim().leavePairRecordReadsUnanswered(1);
    const int unanswered = usbmuxd_read_pair_record(udid.constData(), &data, &size);
    // Accepts two ways of failing: an error other than -ENOENT, or a return of 0 without usable
    // data. So -EIO passes, as does 0 with a null pointer, while -ENOENT or a complete record
    // fails.
    EXPECT_TRUE(unanswered != -ENOENT && (unanswered != 0 || !data || size == 0)) << unanswered;
    // The failed read may have left `data` null, which free() accepts. Both variables are reset so
    // that the next read cannot pass on old values.
    std::free(data);
    data = nullptr;
    size = 0;
    ASSERT_TRUE(sim().pairRecord(dev.udid()).has_value());

    ASSERT_EQ(usbmuxd_read_pair_record(udid.constData(), &data, &size), 0);
    EXPECT_EQ(QByteArray(data, int(size)), *sim().pairRecord(dev.udid()));
    std::free(data);
}

// Uses plain TEST and builds its own test beds, because the restart is two simulators running one
// after the other on the same record folder.
TEST(DeviceSimPairRecordFolder, RecordsSurviveARestart)
{
    QTemporaryDir records;
    ASSERT_TRUE(records.isValid());
    Simulator::Options options;
    options.pairRecordDir = records.path();
    QString udid;
    QString buid;
    {
        // The inner block ends the first simulator before the second one starts. The device handle
        // is declared after the bed and therefore closed before it.
        SimulatorTestBed bed(options);
        SimulatedDevice &dev = bed.addDevice();
        udid = dev.udid();
        buid = bed.simulator().systemBuid();
        DevicePtr device = openDevice(udid);
        ASSERT_TRUE(device);
        lockdownd_error_t error{};
        ASSERT_TRUE(handshake(device.get(), &error)) << error;
    }
    EXPECT_TRUE(QFile::exists(QDir(records.path()).filePath(udid + ".plist")));
    // They hold private keys: readable by their owner only.
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The folder is checked as well as the files, as access to it would already reveal the UDIDs
    // in the file names.
    EXPECT_EQ(QFileInfo(records.path()).permissions() & others, QFileDevice::Permissions());
    for (const QString &file : QStringList{udid + ".plist", QStringLiteral("SystemBUID")}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(QFileInfo(QDir(records.path()).filePath(file)).permissions() & others, QFileDevice::Permissions());
    }

    SimulatorTestBed bed(options);
    // The default profile has to give the same UDID as in the first run, since the record file is
    // found by that name.
    SimulatedDevice &dev = bed.addDevice();
    EXPECT_EQ(bed.simulator().systemBuid(), buid);
    ASSERT_TRUE(bed.simulator().pairRecord(udid).has_value());
    bed.simulator().requestLog().setEnabled(true);
    DevicePtr device = openDevice(dev.udid());
    lockdownd_error_t error{};
    EXPECT_TRUE(handshake(device.get(), &error)) << error;
    // The handshake would also succeed by pairing afresh, so the log has to show that no Pair
    // request was made.
    EXPECT_FALSE(bed.simulator().requestLog().lines().join('\n').contains("lockdownd Pair"))
        << "the saved record is trusted without pairing again";
}

// libusbmuxd's threads read the socket address from the environment whenever they connect,
// a hot-plug listener of an earlier test among them: the test beds of a process write the
// variable once and never change it afterwards, so no thread ever reads it while it changes.
TEST(DeviceSimTestBedAddress, OneAddressForTheWholeProcessAndNeverTakenBack)
{
    QByteArray first;
    {
        SimulatorTestBed bed;
        // Read while the first bed is alive and kept as the reference for the checks after it has
        // gone.
        first = qgetenv("USBMUXD_SOCKET_ADDRESS");
        EXPECT_EQ(first, bed.simulator().usbmuxdAddress().toLocal8Bit());
        SimulatedDevice &dev = bed.addDevice();
        EXPECT_EQ(listedUdids(), QStringList{dev.udid()});
    }
    EXPECT_EQ(qgetenv("USBMUXD_SOCKET_ADDRESS"), first) << "left as it was when the test bed went";
    SimulatorTestBed bed;
    EXPECT_EQ(qgetenv("USBMUXD_SOCKET_ADDRESS"), first);
    EXPECT_EQ(bed.simulator().usbmuxdAddress().toLocal8Bit(), first);
    SimulatedDevice &dev = bed.addDevice();
    // An unchanged variable is not enough: the new simulator must really listen there, which a
    // listing through the library proves.
    EXPECT_EQ(listedUdids(), QStringList{dev.udid()}) << "the next test bed's simulator answers at that address";
}
