/*
 * Keeps a device's identity values in plain members and fetches its disk and battery figures on
 * request. Both constructors take the same two steps: fillFrom copies the identity dictionary into
 * the fields, then getFamily turns the product type into the numeric code that the family tests
 * and names work from. The disk getters go through readDiskValue, which has the device recalculate
 * before it reads, and leave their results in atomic members. The identity fields are not atomic,
 * so no other thread may read them while getDeviceBaseInfo runs.
 */
#include "GRVDeviceBaseInfo.h"

#include "MyHelper.h"

#include "AMDevice.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kDiskUsageDomain = QStringLiteral("com.apple.disk_usage");
const QString kBatteryDomain = QStringLiteral("com.apple.mobile.battery");

// A missing key is passed on as no value, not as an invalid QVariant, so identity entries go
// through the same AMDevice conversion as values read from the device by key.
QString text(const QVariantMap &info, const char *key)
{
    return AMDevice::textValue(info.contains(QLatin1String(key)) ? std::optional<QVariant>(info.value(QLatin1String(key)))
                                                                   : std::nullopt);
}

qint64 number(const QVariantMap &info, const char *key)
{
    return AMDevice::numberValue(info.contains(QLatin1String(key)) ? std::optional<QVariant>(info.value(QLatin1String(key)))
                                                                     : std::nullopt);
}

// Limits before narrowing, since a plain cast would drop the high bits: 5000000000 becomes
// 2147483647, not 705032704.
qint32 clampToInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Several product types can share a family: iPhone3,1, iPhone3,2 and iPhone3,3 give 2004. A row
// with a new code also needs a name in familyNames and a place in the ranges of the family tests,
// because nothing ties these together.
struct ProductFamily {
    const char *productType;
    int family;
};

// Compared for equality, in this order; the first match gives the family.
const ProductFamily kProductFamilies[] = {
    {"iPod1,1", 1001},   {"iPod2,1", 1002},   {"iPod3,1", 1003},   {"iPod4,1", 1004},   {"iPod5,1", 1005},
    {"iPhone1,1", 2001}, {"iPhone1,2", 2002}, {"iPhone2,1", 2003}, {"iPhone3,1", 2004}, {"iPhone3,2", 2004},
    {"iPhone3,3", 2004}, {"iPhone4,1", 2005}, {"iPhone5,1", 2006}, {"iPhone5,2", 2006}, {"iPhone5,3", 2007},
    {"iPhone5,4", 2007}, {"iPhone6,1", 2008}, {"iPhone6,2", 2008}, {"iPhone7,2", 2009}, {"iPhone7,1", 2010},
    {"iPad1,1", 3001},   {"iPad2,1", 3002},   {"iPad2,2", 3002},   {"iPad2,3", 3002},   {"iPad2,4", 3002},
    {"iPad3,1", 3003},   {"iPad3,2", 3003},   {"iPad3,3", 3003},   {"iPad3,4", 3004},   {"iPad4,1", 3005},
    {"iPad4,2", 3005},   {"iPad4,3", 3005},   {"iPad5,3", 3006},   {"iPad5,4", 3006},   {"iPad2,5", 4001},
    {"iPad2,6", 4001},   {"iPad2,7", 4001},   {"iPad4,4", 4002},   {"iPad4,5", 4002},   {"iPad4,7", 4003},
    {"iPad4,8", 4003},   {"iPad4,9", 4003},
};

// Built on the first call and shared afterwards; the language makes that construction happen once
// even when several threads arrive together.
const QHash<int, QString> &familyNames()
{
    static const QHash<int, QString> names = {
        {0, QStringLiteral("iPod_Unknown")},         {1, QStringLiteral("iPod_Gen1_Gen2")},
        {2, QStringLiteral("iPod_Gen3")},            {3, QStringLiteral("iPod_Mini")},
        {4, QStringLiteral("iPod_Gen4")},            {5, QStringLiteral("iPod_Gen4_2")},
        {6, QStringLiteral("iPod_Gen5")},            {7, QStringLiteral("iPod_Nano_Gen1")},
        {9, QStringLiteral("iPod_Nano_Gen2")},       {11, QStringLiteral("iPod_Classic")},
        {12, QStringLiteral("iPod_Nano_Gen3")},      {15, QStringLiteral("iPod_Nano_Gen4")},
        {16, QStringLiteral("iPod_Nano_Gen5")},      {17, QStringLiteral("iPod_Nano_Gen6")},
        {18, QStringLiteral("iPod_Nano_Gen7")},      {128, QStringLiteral("iPod_Shuffle_Gen1")},
        {130, QStringLiteral("iPod_Shuffle_Gen2")},  {132, QStringLiteral("iPod_Shuffle_Gen3")},
        {133, QStringLiteral("iPod_Shuffle_Gen4")},  {1000, QStringLiteral("iOS_Device")},
        {1001, QStringLiteral("iPod_Touch_1")},      {1002, QStringLiteral("iPod_Touch_2")},
        {1003, QStringLiteral("iPod_Touch_3")},      {1004, QStringLiteral("iPod_Touch_4")},
        {1005, QStringLiteral("iPod_Touch_5")},      {2001, QStringLiteral("iPhone")},
        {2002, QStringLiteral("iPhone_3G")},         {2003, QStringLiteral("iPhone_3GS")},
        {2004, QStringLiteral("iPhone_4")},          {2005, QStringLiteral("iPhone_4S")},
        {2006, QStringLiteral("iPhone_5")},          {2007, QStringLiteral("iPhone_5C")},
        {2008, QStringLiteral("iPhone_5S")},         {2009, QStringLiteral("iPhone_6")},
        {2010, QStringLiteral("iPhone_6_Plus")},     {3001, QStringLiteral("iPad_1")},
        {3002, QStringLiteral("iPad_2")},            {3003, QStringLiteral("The_New_iPad")},
        {3004, QStringLiteral("iPad_4")},            {3005, QStringLiteral("iPad_Air")},
        {3006, QStringLiteral("iPad_Air2")},         {4001, QStringLiteral("iPad_mini")},
        {4002, QStringLiteral("iPad_mini_2")},       {4003, QStringLiteral("iPad_mini_3")},
    };
    return names;
}

// The leading decimal number of a text, as a number reader that stops at the first
// character it cannot use; 0 when there is none.
double leadingNumber(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool digits = false;
    // isDigit also accepts the decimal digits of other scripts, so the bound of 128 keeps the scan
    // to 0 to 9.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    // A sign or a point alone is no number: "-" and "." end here with 0, while ".5" goes on and
    // gives 0.5.
    if (!digits)
        return 0;
    QString number = text.mid(start, i - start);
    // A point with no digits after it is dropped, so "10." is converted as "10".
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number.toDouble();
}

} // namespace

// The order of the two calls matters: getFamily looks up m_productType, which is empty until
// getDeviceBaseInfo has filled it. A null device is accepted and gives a record made from an empty
// dictionary.
GRVDeviceBaseInfo::GRVDeviceBaseInfo(std::shared_ptr<AMDevice> device)
    : m_device(std::move(device))
{
    getDeviceBaseInfo();
    getFamily();
}

GRVDeviceBaseInfo::GRVDeviceBaseInfo(const QVariantMap &deviceInfo)
{
    fillFrom(deviceInfo);
    getFamily();
}

// Can be called again to reread the identity, but leaves m_family as it was; call getFamily
// afterwards if the product type may have changed.
void GRVDeviceBaseInfo::getDeviceBaseInfo()
{
    fillFrom(m_device ? m_device->getDeviceInfo() : QVariantMap());
}

// Assigns its fields even when their keys are missing, so nothing of an earlier dictionary
// survives a second call.
void GRVDeviceBaseInfo::fillFrom(const QVariantMap &info)
{
    m_deviceBaseInfo = info;
    m_airSync = number(info, "AirSync") != 0;
    m_deviceName = text(info, "DeviceName");
    m_productVersion = text(info, "ProductVersion");
    m_deviceClass = text(info, "DeviceClass");
    m_firmwareVersion = text(info, "FirmwareVersion");
    m_serialNumber = text(info, "SerialNumber");
    m_firewireID = text(info, "FirewireID");
    m_serialNumberForHashing = text(info, "SerialNumberForHashing");
    m_productType = text(info, "ProductType");
    m_phoneNumber = text(info, "PhoneNumber");
    m_uniqueChipID = text(info, "UniqueDeviceID");
    m_deviceColor = text(info, "DeviceColor");
    m_activationState = text(info, "ActivationState");
    m_bluetoothAddress = text(info, "BluetoothAddress");
    m_regionInfo = text(info, "RegionInfo");
    m_simStatus = text(info, "SIMStatus");
    m_timeZone = text(info, "TimeZone");
    m_timeZoneOffsetFromUTC = clampToInt32(number(info, "TimeZoneOffsetFromUTC"));
    m_wifiAddress = text(info, "WiFiAddress");
}

int GRVDeviceBaseInfo::getFamily()
{
    m_family = familyForProductType(m_productType);
    return m_family;
}

bool GRVDeviceBaseInfo::isWifiConnect() const
{
    return m_device && m_device->isWifiConnection();
}

// The whole text must match, case included: "iPad4,4" gives 4002. The 0 for no match is itself a
// key of familyNames, so familyString turns it into "iPod_Unknown", not "Unknown".
int GRVDeviceBaseInfo::familyForProductType(const QString &productType)
{
    for (const ProductFamily &entry : kProductFamilies) {
        if (productType == QLatin1String(entry.productType))
            return entry.family;
    }
    return 0;
}

// Codes without an entry give "Unknown". Among them are 2011 and 2012, which isiPhoneFamily
// accepts but the table does not name.
QString GRVDeviceBaseInfo::familyString(int family)
{
    return familyNames().value(family, QStringLiteral("Unknown"));
}

bool GRVDeviceBaseInfo::isiPhoneFamily(int family)
{
    return family >= 2001 && family <= 2012;
}

// Two separate blocks: 4001 to 4003 are the mini models in familyNames, 3001 to 3006 the others. A
// code between the blocks, such as 3500, is no iPad.
bool GRVDeviceBaseInfo::isiPadFamily(int family)
{
    return (family >= 3001 && family <= 3006) || (family >= 4001 && family <= 4003);
}

bool GRVDeviceBaseInfo::isiPodFamily(int family)
{
    return (family >= 0 && family <= 7) || family == 9 || family == 11 || family == 12 || (family >= 15 && family <= 18)
        || family == 128 || family == 130 || family == 132 || family == 133 || (family >= 1001 && family <= 1005);
}

// The nano, shuffle and classic tests pick subsets of the codes isiPodFamily accepts, so a code
// added to one of them has to be added there as well.
bool GRVDeviceBaseInfo::isiPodnanoFamily(int family)
{
    return family == 7 || family == 9 || family == 12 || (family >= 15 && family <= 18);
}

bool GRVDeviceBaseInfo::isiPodShuffleFamily(int family)
{
    return family == 128 || family == 130 || family == 132 || family == 133;
}

bool GRVDeviceBaseInfo::isiPodClassicFamily(int family)
{
    return family == 11;
}

// "9.3.5" is cut to "9.3", scaled to 93 and brought back to 9.3, while "10.2" is cut to "10." and
// gives 10.0. The rounding removes digits beyond the first decimal.
float GRVDeviceBaseInfo::floatVersionNumber(const QString &productVersion)
{
    if (productVersion.size() < 3)
        return 5.0f;
    const double value = leadingNumber(productVersion.left(3));
    return float(std::round(value * 10.0)) * 0.1f;
}

int GRVDeviceBaseInfo::iOSVersionNumber(const QString &productVersion)
{
    // 8 stands only for an empty version; a text that does not begin with a digit leaves the loop
    // at once and gives 0.
    if (productVersion.isEmpty())
        return 8;
    // The whole leading number: "10.2" is 10. At most 9 digits are read.
    int value = 0;
    // Nine digits cannot overflow: 999999999 fits in an int, while a ten-digit number may not.
    int digits = 0;
    for (const QChar c : productVersion) {
        if (!c.isDigit() || c.unicode() >= 128 || digits == 9)
            break;
        value = value * 10 + (c.unicode() - '0');
        ++digits;
    }
    return value;
}

// Refresh and read go into one piece of work so that they share a session when one can be opened.
// `value` is captured by reference and used after the call, so the work must have run before
// inOneSessionOrWithout returns.
qint64 GRVDeviceBaseInfo::readDiskValue(const QString &key, std::atomic<qint64> &store, bool refresh)
{
    qint64 value = 0;
    inOneSessionOrWithout([&] {
        // The result is ignored on purpose: the figure is read even when the recalculation failed
        // or ran out of time.
        if (refresh)
            (void)refreshDiskUsage();
        value = m_device ? AMDevice::numberValue(m_device->deviceValueForKey(key, kDiskUsageDomain)) : 0;
    });
    store.store(value);
    return value;
}

GRVDeviceBaseInfo::DiskFigures GRVDeviceBaseInfo::diskFigures()
{
    DiskFigures figures;
    inOneSessionOrWithout([&] {
        (void)refreshDiskUsage();
        // Tells a missing value from a real zero and writes the member only when the device gave
        // one, so a failed read keeps the last figure there. readDiskValue stores its result in
        // either case.
        const auto read = [this](const QString &key, std::atomic<qint64> &store) -> std::optional<qint64> {
            const std::optional<QVariant> value = m_device ? m_device->deviceValueForKey(key, kDiskUsageDomain) : std::nullopt;
            if (!value)
                return std::nullopt;
            store.store(AMDevice::numberValue(value));
            return store.load();
        };
        const std::optional<qint64> total = read(QStringLiteral("TotalDiskCapacity"), m_totalDiskCapacity);
        const std::optional<qint64> available = read(QStringLiteral("TotalDataAvailable"), m_totalDataAvailable);
        // Both must be present. With a capacity of 64000000000 and no available figure, read is
        // false although totalDiskCapacity still carries the 64000000000.
        figures.read = total && available;
        figures.totalDiskCapacity = total.value_or(0);
        figures.totalDataAvailable = available.value_or(0);
    });
    return figures;
}

// The work runs even without a device, so it has to check m_device itself before using it.
void GRVDeviceBaseInfo::inOneSessionOrWithout(const std::function<void()> &work)
{
    if (m_device)
        m_device->inOneSessionOrWithout(work);
    else
        work();
}

// The calculation is requested by reading a key, and the reply text tells the outcome: only an
// exact "OkilyDokily" counts as done.
bool GRVDeviceBaseInfo::refreshDiskUsage()
{
    if (!m_device)
        return false;
    return AMDevice::textValue(m_device->deviceValueForKey(QStringLiteral("CalculateDiskUsage"), kDiskUsageDomain,
                                                           kDiskCalculationLimit))
        == QLatin1String("OkilyDokily");
}

// Reads the same key as totalDiskCapacity but keeps the result in a member of its own, so the two
// stored values can come from different moments.
qint64 GRVDeviceBaseInfo::totalSize()
{
    return readDiskValue(QStringLiteral("TotalDiskCapacity"), m_totalSize);
}

qint64 GRVDeviceBaseInfo::totalDiskCapacity()
{
    return readDiskValue(QStringLiteral("TotalDiskCapacity"), m_totalDiskCapacity);
}

qint64 GRVDeviceBaseInfo::totalDataAvailable()
{
    return readDiskValue(QStringLiteral("TotalDataAvailable"), m_totalDataAvailable);
}

qint64 GRVDeviceBaseInfo::totalDataCapacity()
{
    return readDiskValue(QStringLiteral("TotalDataCapacity"), m_totalDataCapacity);
}

qint64 GRVDeviceBaseInfo::totalSystemAvailable()
{
    return readDiskValue(QStringLiteral("TotalSystemAvailable"), m_totalSystemAvailable);
}

qint64 GRVDeviceBaseInfo::totalSystemCapacity()
{
    return readDiskValue(QStringLiteral("TotalSystemCapacity"), m_totalSystemCapacity);
}

qint64 GRVDeviceBaseInfo::mobileApplicationUsage()
{
    return readDiskValue(QStringLiteral("MobileApplicationUsage"), m_mobileApplicationUsage);
}

// Also updates m_totalDataAvailable with the figure before the reserve is taken off. With 5000000
// bytes available the result is 5000000 - 10485760 = -5485760, so callers must expect a negative
// number. The stored copy is what availableFreeSpaceWithOutRefresh returns, 0 until this has run
// once.
qint64 GRVDeviceBaseInfo::availableFreeSpace()
{
    const qint64 free =
        MyHelper::saturatingSubtract(readDiskValue(QStringLiteral("TotalDataAvailable"), m_totalDataAvailable), kFreeSpaceReserve);
    m_availableFreeSpace.store(free);
    return free;
}

bool GRVDeviceBaseInfo::isBarreyCharging()
{
    // False means either not charging or no device to ask; the two cannot be told apart here.
    const bool charging = m_device
        && AMDevice::numberValue(m_device->deviceValueForKey(QStringLiteral("BatteryIsCharging"), kBatteryDomain)) != 0;
    m_isBarreyCharging.store(charging);
    return charging;
}

qint32 GRVDeviceBaseInfo::currentCapacity()
{
    const qint64 level = m_device
        ? AMDevice::numberValue(m_device->deviceValueForKey(QStringLiteral("BatteryCurrentCapacity"), kBatteryDomain))
        : 0;
    // Limited only to what a qint32 can hold; a level outside 0 to 100 would be passed on as it
    // is.
    const qint32 capacity = clampToInt32(level);
    m_currentCapacity.store(capacity);
    return capacity;
}
