#pragma once
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class AMDevice;

// The property record of a loaded device: identity values read once from the device's
// identity dictionary, the family code derived from the product type, and the disk and
// battery figures read afresh from the device whenever they are asked for (each read opens
// its own bracket on the device; call those off the main thread).
class GRVDeviceBaseInfo
{
public:
    // Keeps the device and reads its identity dictionary and family (initWithDevice:).
    explicit GRVDeviceBaseInfo(std::shared_ptr<AMDevice> device);
    // A record from an identity dictionary alone (no device; the figures read 0).
    explicit GRVDeviceBaseInfo(const QVariantMap &deviceInfo);

    void getDeviceBaseInfo();
    int getFamily();

    const QVariantMap &deviceBaseInfo() const { return m_deviceBaseInfo; }
    std::shared_ptr<AMDevice> device() const { return m_device; }
    int family() const { return m_family; }

    bool isIOSDevice() const { return m_isIOSDevice; }
    bool isJailbreak() const { return m_isJailbreak; }
    bool isWifiConnect() const;
    bool airSync() const { return m_airSync; }
    QString deviceName() const { return m_deviceName; }
    QString productVersion() const { return m_productVersion; }
    QString deviceClass() const { return m_deviceClass; }
    QString firmwareVersion() const { return m_firmwareVersion; }
    QString serialNumber() const { return m_serialNumber; }
    QString firewireID() const { return m_firewireID; }
    QString serialNumberForHashing() const { return m_serialNumberForHashing; }
    QString productType() const { return m_productType; }
    QString phoneNumber() const { return m_phoneNumber; }
    QString uniqueChipID() const { return m_uniqueChipID; }
    QString deviceColor() const { return m_deviceColor; }
    QString activationState() const { return m_activationState; }
    QString bluetoothAddress() const { return m_bluetoothAddress; }
    QString regionInfo() const { return m_regionInfo; }
    QString simStatus() const { return m_simStatus; }
    QString timeZone() const { return m_timeZone; }
    qint32 timeZoneOffsetFromUTC() const { return m_timeZoneOffsetFromUTC; }
    QString wifiAddress() const { return m_wifiAddress; }

    // Disk figures in bytes, each read afresh after asking the device to refresh them.
    qint64 totalSize();
    qint64 totalDiskCapacity();
    qint64 totalDataAvailable();
    qint64 totalDataCapacity();
    qint64 totalSystemAvailable();
    qint64 totalSystemCapacity();
    qint64 mobileApplicationUsage();
    // "TotalDataAvailable" less 10 MiB held back; can be below zero.
    qint64 availableFreeSpace();
    qint64 availableFreeSpaceWithOutRefresh() const { return m_availableFreeSpace.load(); }
    // Asks the device to calculate its disk figures afresh; true when it did. On a full phone
    // that takes seconds: the device is given kDiskCalculationLimit for it.
    bool refreshDiskUsage();
    static constexpr std::chrono::seconds kDiskCalculationLimit{20};
    // The capacity and the free space, calculated once, in one bracket.
    struct DiskFigures
    {
        qint64 totalDiskCapacity = 0;
        qint64 totalDataAvailable = 0;
        bool read = false;   // the device gave both figures (else they are not known, not 0)
    };
    DiskFigures diskFigures();
    // Runs `work`, reads of the figures above, in one session of the device, or without one when
    // it cannot be opened (see AMDevice).
    void inOneSessionOrWithout(const std::function<void()> &work);

    bool isBarreyCharging();
    qint32 currentCapacity();

    // The first three characters of the version as a number, to one decimal; 5.0 when the
    // version is shorter than three characters.
    float getDeviceFloatVersionNumber() const { return floatVersionNumber(m_productVersion); }
    // The major version number ("10.2" is 10); 8 when the version is missing.
    int getiOSVersionNumber() const { return iOSVersionNumber(m_productVersion); }

    bool isiPhone() const { return isiPhoneFamily(m_family); }
    bool isiPad() const { return isiPadFamily(m_family); }
    bool isiPod() const { return isiPodFamily(m_family); }
    bool isiPodnano() const { return isiPodnanoFamily(m_family); }
    bool isiPodShuffle() const { return isiPodShuffleFamily(m_family); }
    bool isiPodClassic() const { return isiPodClassicFamily(m_family); }
    QString getIPodFamilyString() const { return familyString(m_family); }

    // The tables behind the operations above.
    static int familyForProductType(const QString &productType);
    static QString familyString(int family);
    static bool isiPhoneFamily(int family);
    static bool isiPadFamily(int family);
    static bool isiPodFamily(int family);
    static bool isiPodnanoFamily(int family);
    static bool isiPodShuffleFamily(int family);
    static bool isiPodClassicFamily(int family);
    static float floatVersionNumber(const QString &productVersion);
    static int iOSVersionNumber(const QString &productVersion);

    static constexpr qint64 kFreeSpaceReserve = 10485760;   // 10 MiB

private:
    // One figure, calculated afresh unless `refresh` is false.
    qint64 readDiskValue(const QString &key, std::atomic<qint64> &store, bool refresh = true);
    void fillFrom(const QVariantMap &info);

    std::shared_ptr<AMDevice> m_device;
    QVariantMap m_deviceBaseInfo;
    bool m_isIOSDevice = true;
    bool m_isJailbreak = false;
    bool m_airSync = false;
    QString m_deviceName;
    QString m_productVersion;
    QString m_deviceClass;
    QString m_firmwareVersion;
    QString m_serialNumber;
    QString m_firewireID;
    QString m_serialNumberForHashing;
    QString m_productType;
    QString m_phoneNumber;
    QString m_uniqueChipID;
    QString m_deviceColor;
    QString m_activationState;
    QString m_bluetoothAddress;
    QString m_regionInfo;
    QString m_simStatus;
    QString m_timeZone;
    qint32 m_timeZoneOffsetFromUTC = 0;
    QString m_wifiAddress;
    int m_family = 0;

    std::atomic<bool> m_isBarreyCharging{false};
    std::atomic<qint32> m_currentCapacity{0};
    std::atomic<qint64> m_availableFreeSpace{0};
    std::atomic<qint64> m_totalSize{0};
    std::atomic<qint64> m_totalDataAvailable{0};
    std::atomic<qint64> m_totalDataCapacity{0};
    std::atomic<qint64> m_totalDiskCapacity{0};
    std::atomic<qint64> m_totalSystemAvailable{0};
    std::atomic<qint64> m_totalSystemCapacity{0};
    std::atomic<qint64> m_mobileApplicationUsage{0};
};
