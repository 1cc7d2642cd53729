/*
 * Turns a fixed table of made-up devices into full DeviceProfile objects. A lookup by name walks
 * the table and build() expands the matching row into the plain values and the per-domain maps,
 * adding literals that are the same for every device. Each lookup builds a new object, so a caller
 * can change its profile without affecting later ones.
 */
#include "DeviceProfile.h"

#include <stdexcept>

namespace devicesim {

namespace {

// One table row: what differs between the built-in devices. The rows are filled by position, so a
// field added or moved here must be added or moved in every row; neighbouring strings swapped by
// mistake would still compile.
struct Identity
{
    const char *name;
    const char *deviceClass;
    const char *productType;
    const char *productVersion;
    const char *buildVersion;
    const char *hardwareModel;
    const char *modelNumber;
    const char *deviceName;
    const char *udid;
    const char *serial;
    quint64 chipId;
    const char *wifi;
    quint32 usbProductId;
    quint64 totalDisk;     // bytes
    quint64 dataCapacity;
    quint64 dataAvailable;
    const char *minItunes;
};

// Decimal gigabytes, not 2^30: 16 * GB is 16000000000 bytes. The ull suffix makes the whole
// product 64-bit.
constexpr quint64 GB = 1000ull * 1000 * 1000;

// The row order is the order profileNames() reports, and names must stay unique because a lookup
// stops at the first match. In the iphone-12.4 row the part of the UDID after the dash is the chip
// id in hex, so change the two together.
const Identity kIdentities[] = {
    {"iphone-9.3.5", "iPhone", "iPhone7,2", "9.3.5", "13G36", "N61AP", "MG472", "Corvo iPhone",
     "3f1c5b0e9a7d42c68e21b4f0d9a6c3e571b82d04", "F2LQ31ABG5MG", 0x000A2C3B1D4E5F61ull,
     "a4:d1:d2:11:22:33", 0x12a8, 16 * GB, 12 * GB, 5 * GB, "12.3"},
    {"iphone-10.2", "iPhone", "iPhone8,1", "10.2", "14C92", "N71AP", "MKQJ2", "Corvo iPhone 6s",
     "9b27e4c1d05f3a8862c7e0b19f4d5a6c7e8b9012", "C39QK2ABGRY6", 0x00193A5C7E9B1D2Full,
     "ac:3c:0b:44:55:66", 0x12a8, 64 * GB, 58 * GB, 21 * GB, "12.5.1"},
    {"iphone-12.4", "iPhone", "iPhone11,2", "12.4", "16G77", "D321AP", "MT962", "Corvo iPhone XS",
     "00008020-001A2B3C4D5E6F70", "F17XK3ABKPFT", 0x001A2B3C4D5E6F70ull,
     "f0:99:b6:77:88:99", 0x12a8, 256 * GB, 245 * GB, 180 * GB, "12.9"},
    {"ipad-8.1.2", "iPad", "iPad4,4", "8.1.2", "12B440", "J85AP", "ME276", "Corvo iPad",
     "5e8d2a7c1b3f4096a7d8e2c5b1f0a39d4c6e8f27", "DMPLA1ABFCM5", 0x000B3C4D5E6F7081ull,
     "7c:c3:a1:12:34:56", 0x12ab, 32 * GB, 27 * GB, 9 * GB, "12.0.1"},
    {"ipod-7.1.2", "iPod", "iPod5,1", "7.1.2", "11D257", "N78AP", "MD717", "Corvo iPod",
     "c4a19e7f2d6b5380e1f7a2c9d4b6e8f0a1c3e5d7", "CCQJ41ABF4K2", 0x00042D5E6F708192ull,
     "60:fa:cd:65:43:21", 0x12aa, 32 * GB, 28 * GB, 14 * GB, "11.1"},
};

// Expands one row into a profile. The map keys are the names a client asks for, so they must keep
// their exact spelling.
DeviceProfile build(const Identity &id)
{
    DeviceProfile p;
    p.name = QString::fromLatin1(id.name);
    p.usbProductId = id.usbProductId;
    QVariantMap &v = p.values;
    v["ActivationState"] = "Activated";
    v["BasebandVersion"] = "6.04.00";
    // Derived from the Wi-Fi address by replacing its first two characters, so the two differ:
    // "a4:d1:d2:11:22:33" gives "b8:d1:d2:11:22:33".
    v["BluetoothAddress"] = QString::fromLatin1(id.wifi).replace(0, 2, "b8");
    v["BuildVersion"] = id.buildVersion;
    v["CPUArchitecture"] = "arm64";
    v["DeviceClass"] = id.deviceClass;
    v["DeviceColor"] = "#e1e4e3";
    v["DeviceName"] = id.deviceName;
    v["FirmwareVersion"] = "iBoot-2817.60.2";
    v["HardwareModel"] = id.hardwareModel;
    v["HardwarePlatform"] = "s5l8960x";
    v["HostAttached"] = true;
    v["ModelNumber"] = id.modelNumber;
    v["PasswordProtected"] = false;
    v["ProductName"] = "iPhone OS";
    v["ProductType"] = id.productType;
    v["ProductVersion"] = id.productVersion;
    v["ProtocolVersion"] = "2";
    v["RegionInfo"] = "LL/A";
    v["SerialNumber"] = id.serial;
    v["TimeZone"] = "Europe/Berlin";
    v["TimeZoneOffsetFromUTC"] = 3600.0;
    v["TrustedHostAttached"] = true;
    // The explicit quint64 keeps the variant an unsigned 64-bit integer; the disk sizes below do
    // the same.
    v["UniqueChipID"] = QVariant::fromValue<quint64>(id.chipId);
    v["UniqueDeviceID"] = id.udid;
    v["WiFiAddress"] = id.wifi;

    // What the data partition leaves of the disk: 16 GB - 12 GB = 4 GB for iphone-9.3.5, of which
    // a quarter, 1 GB, is reported as available below. Both operands are unsigned, so a row's
    // dataCapacity must not exceed its totalDisk or the result wraps to a huge number.
    const quint64 system = id.totalDisk - id.dataCapacity;
    p.domains["com.apple.disk_usage"] = QVariantMap{
        {"AmountDataAvailable", QVariant::fromValue<quint64>(id.dataAvailable)},
        {"AmountDataReserved", QVariant::fromValue<quint64>(200ull * 1000 * 1000)},
        {"CalculateDiskUsage", "OkilyDokily"},
        {"MobileApplicationUsage", QVariant::fromValue<quint64>(2 * GB)},
        {"NANDInfo", QByteArray()},
        {"TotalDataAvailable", QVariant::fromValue<quint64>(id.dataAvailable)},
        {"TotalDataCapacity", QVariant::fromValue<quint64>(id.dataCapacity)},
        {"TotalDiskCapacity", QVariant::fromValue<quint64>(id.totalDisk)},
        {"TotalSystemAvailable", QVariant::fromValue<quint64>(system / 4)},
        {"TotalSystemCapacity", QVariant::fromValue<quint64>(system)},
    };
    p.domains["com.apple.mobile.battery"] = QVariantMap{
        {"BatteryCurrentCapacity", 87},
        {"BatteryIsCharging", true},
        {"ExternalChargeCapable", true},
        {"ExternalConnected", true},
        {"FullyCharged", false},
    };
    p.domains["com.apple.mobile.iTunes"] = QVariantMap{
        {"MinITunesVersion", id.minItunes},
        {"SupportsAirTraffic", true},
        {"iTunesHasConnected", true},
    };
    p.domains["com.apple.mobile.wireless_lockdown"] = QVariantMap{
        {"EnableWifiConnections", false},
    };
    return p;
}

} // namespace

QStringList profileNames()
{
    QStringList names;
    for (const Identity &id : kIdentities)
        names << QString::fromLatin1(id.name);
    return names;
}

std::optional<DeviceProfile> findProfile(const QString &name)
{
    for (const Identity &id : kIdentities) {
        // The whole name must match, including case; "iPhone-9.3.5" finds nothing.
        if (name == QLatin1String(id.name))
            return build(id);
    }
    return std::nullopt;
}

DeviceProfile profile(const QString &name)
{
    // For callers that treat an unknown name as an error; findProfile() is the one to use when the
    // name may be missing.
    if (auto p = findProfile(name))
        return *p;
    throw std::invalid_argument("unknown device profile: " + name.toStdString());
}

} // namespace devicesim
