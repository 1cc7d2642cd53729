/*
 * Checks how a device's identity dictionary turns into typed properties, a numeric family code
 * with its name and kind, and version numbers. Expected results sit in tables that loops feed
 * through the constructor or through static functions, so a new model or version format is covered
 * by adding a row. The remaining tests build an info object straight from a QVariantMap, with no
 * device attached, and look at complete, missing and wrongly typed input. No state passes from one
 * test to another, so they can run in any order.
 */
#include "GRVDeviceBaseInfo.h"

#include <gtest/gtest.h>

namespace {

// One row pairs a product type with the results expected from it. The flags are written out
// instead of being worked out from the family code, so a wrong range in the code under test can't
// hide behind the same mistake here.
struct FamilyCase {
    const char *productType;
    // Codes run in blocks: iPods from 1001, iPhones from 2001, full-size iPads from 3001 and iPad
    // minis from 4001. Zero stands for a product type that isn't recognised.
    int family;
    const char *name;
    // Exactly one of the three flags is true in each row, the unrecognised types included, since
    // those count as iPods.
    bool iPhone;
    bool iPad;
    bool iPod;
};

// Codes can't be computed from the digits in the product type. iPhone7,2 is 2009 while iPhone7,1
// is 2010, and iPad2,4 is 3002 while iPad2,5 jumps to 4001. The last rows pin exact matching: a
// lower-case letter or a trailing space gives 0, and so does iPad4,6, although both its neighbours
// 4,5 and 4,7 are known.
const FamilyCase kFamilyCases[] = {
    {"iPod1,1", 1001, "iPod_Touch_1", false, false, true},
    {"iPod2,1", 1002, "iPod_Touch_2", false, false, true},
    {"iPod3,1", 1003, "iPod_Touch_3", false, false, true},
    {"iPod4,1", 1004, "iPod_Touch_4", false, false, true},
    {"iPod5,1", 1005, "iPod_Touch_5", false, false, true},
    {"iPhone1,1", 2001, "iPhone", true, false, false},
    {"iPhone1,2", 2002, "iPhone_3G", true, false, false},
    {"iPhone2,1", 2003, "iPhone_3GS", true, false, false},
    {"iPhone3,1", 2004, "iPhone_4", true, false, false},
    {"iPhone3,2", 2004, "iPhone_4", true, false, false},
    {"iPhone3,3", 2004, "iPhone_4", true, false, false},
    {"iPhone4,1", 2005, "iPhone_4S", true, false, false},
    {"iPhone5,1", 2006, "iPhone_5", true, false, false},
    {"iPhone5,2", 2006, "iPhone_5", true, false, false},
    {"iPhone5,3", 2007, "iPhone_5C", true, false, false},
    {"iPhone5,4", 2007, "iPhone_5C", true, false, false},
    {"iPhone6,1", 2008, "iPhone_5S", true, false, false},
    {"iPhone6,2", 2008, "iPhone_5S", true, false, false},
    {"iPhone7,2", 2009, "iPhone_6", true, false, false},
    {"iPhone7,1", 2010, "iPhone_6_Plus", true, false, false},
    {"iPad1,1", 3001, "iPad_1", false, true, false},
    {"iPad2,1", 3002, "iPad_2", false, true, false},
    {"iPad2,4", 3002, "iPad_2", false, true, false},
    {"iPad3,1", 3003, "The_New_iPad", false, true, false},
    {"iPad3,3", 3003, "The_New_iPad", false, true, false},
    {"iPad3,4", 3004, "iPad_4", false, true, false},
    {"iPad4,1", 3005, "iPad_Air", false, true, false},
    {"iPad4,3", 3005, "iPad_Air", false, true, false},
    {"iPad5,3", 3006, "iPad_Air2", false, true, false},
    {"iPad5,4", 3006, "iPad_Air2", false, true, false},
    {"iPad2,5", 4001, "iPad_mini", false, true, false},
    {"iPad2,7", 4001, "iPad_mini", false, true, false},
    {"iPad4,4", 4002, "iPad_mini_2", false, true, false},
    {"iPad4,5", 4002, "iPad_mini_2", false, true, false},
    {"iPad4,7", 4003, "iPad_mini_3", false, true, false},
    {"iPad4,9", 4003, "iPad_mini_3", false, true, false},
    // Unknown product types (any newer device) have family 0 and count as iPods.
    {"iPhone8,1", 0, "iPod_Unknown", false, false, true},
    {"iPad4,6", 0, "iPod_Unknown", false, false, true},
    {"", 0, "iPod_Unknown", false, false, true},
    {"iphone7,2", 0, "iPod_Unknown", false, false, true},
    {"iPhone7,2 ", 0, "iPod_Unknown", false, false, true},
};

TEST(GRVDeviceBaseInfo, FamilyFromProductType)
{
    for (const FamilyCase &c : kFamilyCases) {
        // EXPECT failures don't stop the loop, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(c.productType);
        // ProductType is the sole key given, which shows that family, name and kind need nothing
        // else from the dictionary.
        GRVDeviceBaseInfo info(QVariantMap{{QStringLiteral("ProductType"), QString::fromLatin1(c.productType)}});
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.getIPodFamilyString(), QLatin1String(c.name));
        EXPECT_EQ(info.isiPhone(), c.iPhone);
        EXPECT_EQ(info.isiPad(), c.iPad);
        EXPECT_EQ(info.isiPod(), c.iPod);
    }
}

TEST(GRVDeviceBaseInfo, FamilyCodeTests)
{
    // Goes beyond the codes that product types lead to: older iPods, gaps in the numbering and
    // values just past the end of a block. Name and kind are separate answers: 2011 and 2012 have
    // no name yet still count as iPhones, while 2013, 3007 and 4004 belong to no kind. Code 0 is
    // an iPod, but the gaps 8 and 10 are not.
    const struct {
        int family;
        const char *name;
        // Rows are filled by position, and the order differs from FamilyCase: iPod comes first
        // here, iPhone and iPad last. A swapped pair of flags would still compile. Nano, shuffle
        // and classic rows set iPod as well, because those are kinds of iPod.
        bool iPod, nano, shuffle, classic, iPhone, iPad;
    } cases[] = {
        {0, "iPod_Unknown", true, false, false, false, false, false},
        {1, "iPod_Gen1_Gen2", true, false, false, false, false, false},
        {2, "iPod_Gen3", true, false, false, false, false, false},
        {3, "iPod_Mini", true, false, false, false, false, false},
        {4, "iPod_Gen4", true, false, false, false, false, false},
        {5, "iPod_Gen4_2", true, false, false, false, false, false},
        {6, "iPod_Gen5", true, false, false, false, false, false},
        {7, "iPod_Nano_Gen1", true, true, false, false, false, false},
        {8, "Unknown", false, false, false, false, false, false},
        {9, "iPod_Nano_Gen2", true, true, false, false, false, false},
        {10, "Unknown", false, false, false, false, false, false},
        {11, "iPod_Classic", true, false, false, true, false, false},
        {12, "iPod_Nano_Gen3", true, true, false, false, false, false},
        {15, "iPod_Nano_Gen4", true, true, false, false, false, false},
        {16, "iPod_Nano_Gen5", true, true, false, false, false, false},
        {17, "iPod_Nano_Gen6", true, true, false, false, false, false},
        {18, "iPod_Nano_Gen7", true, true, false, false, false, false},
        {128, "iPod_Shuffle_Gen1", true, false, true, false, false, false},
        {130, "iPod_Shuffle_Gen2", true, false, true, false, false, false},
        {132, "iPod_Shuffle_Gen3", true, false, true, false, false, false},
        {133, "iPod_Shuffle_Gen4", true, false, true, false, false, false},
        {1000, "iOS_Device", false, false, false, false, false, false},
        {1006, "Unknown", false, false, false, false, false, false},
        {2011, "Unknown", false, false, false, false, true, false},
        {2012, "Unknown", false, false, false, false, true, false},
        {2013, "Unknown", false, false, false, false, false, false},
        {3007, "Unknown", false, false, false, false, false, false},
        {4003, "iPad_mini_3", false, false, false, false, false, true},
        {4004, "Unknown", false, false, false, false, false, false},
        {-1, "Unknown", false, false, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(GRVDeviceBaseInfo::familyString(c.family), QLatin1String(c.name));
        EXPECT_EQ(GRVDeviceBaseInfo::isiPodFamily(c.family), c.iPod);
        EXPECT_EQ(GRVDeviceBaseInfo::isiPodnanoFamily(c.family), c.nano);
        EXPECT_EQ(GRVDeviceBaseInfo::isiPodShuffleFamily(c.family), c.shuffle);
        EXPECT_EQ(GRVDeviceBaseInfo::isiPodClassicFamily(c.family), c.classic);
        EXPECT_EQ(GRVDeviceBaseInfo::isiPhoneFamily(c.family), c.iPhone);
        EXPECT_EQ(GRVDeviceBaseInfo::isiPadFamily(c.family), c.iPad);
    }
}

TEST(GRVDeviceBaseInfo, VersionNumbers)
{
    // The two numbers have separate fallbacks: an empty version gives major 8 but float 5.0, and
    // "9" gives major 9 but float 5.0. The float results fit a reading of the first three
    // characters: "9.3.5" gives 9.3, "11.0.3" gives 11 and the long run of nines gives 999. The
    // major number for that run stays at 999999999, which fits a 32-bit int.
    const struct {
        const char *version;
        int major;
        float floatVersion;
    } cases[] = {
        {"9.3.5", 9, 9.3f},
        {"10.2", 10, 10.0f},   // the whole major number; the float reads "10."
        {"8.1.2", 8, 8.1f},
        {"9", 9, 5.0f},
        {"", 8, 5.0f},
        {"7.1", 7, 7.1f},
        {"11.0.3", 11, 11.0f},
        {"abc", 0, 0.0f},      // device text that is no version at all
        {"9.x", 9, 9.0f},
        {"99999999999999.1", 999999999, 999.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const QString version = QString::fromLatin1(c.version);
        EXPECT_EQ(GRVDeviceBaseInfo::iOSVersionNumber(version), c.major);
        // Compares with a tolerance of a few units in the last place, since values such as 9.3
        // have no exact binary form.
        EXPECT_FLOAT_EQ(GRVDeviceBaseInfo::floatVersionNumber(version), c.floatVersion);
        // The same text goes in through the dictionary, so the object's getter must agree with the
        // static function, also when the key is present but empty.
        GRVDeviceBaseInfo info(QVariantMap{{QStringLiteral("ProductVersion"), version}});
        EXPECT_EQ(info.getiOSVersionNumber(), c.major);
    }
}

// An absent ProductVersion key must give the same fallbacks as an empty string does in the table
// above.
TEST(GRVDeviceBaseInfo, MissingVersionCountsAsEight)
{
    GRVDeviceBaseInfo info{QVariantMap{}};
    EXPECT_EQ(info.getiOSVersionNumber(), 8);
    EXPECT_FLOAT_EQ(info.getDeviceFloatVersionNumber(), 5.0f);
}

TEST(GRVDeviceBaseInfo, PropertiesFromTheIdentityDictionary)
{
    const QVariantMap dictionary = {
        {QStringLiteral("DeviceName"), QStringLiteral("Anna's phone")},
        {QStringLiteral("ProductVersion"), QStringLiteral("9.3.5")},
        {QStringLiteral("DeviceClass"), QStringLiteral("iPhone")},
        {QStringLiteral("FirmwareVersion"), QStringLiteral("iBoot-1")},
        {QStringLiteral("SerialNumber"), QStringLiteral("F2LSIM000001")},
        {QStringLiteral("FirewireID"), QStringLiteral("0123456789ABCDEF")},
        {QStringLiteral("SerialNumberForHashing"), QStringLiteral("0123456789abcdef0123456789abcdef01234567")},
        {QStringLiteral("ProductType"), QStringLiteral("iPhone7,2")},
        {QStringLiteral("PhoneNumber"), QStringLiteral("+1 555 0100")},
        {QStringLiteral("UniqueDeviceID"), QStringLiteral("0123456789abcdef0123456789abcdef01234567")},
        {QStringLiteral("DeviceColor"), QStringLiteral("black")},
        {QStringLiteral("ActivationState"), QStringLiteral("Activated")},
        {QStringLiteral("BluetoothAddress"), QStringLiteral("aa:bb")},
        {QStringLiteral("RegionInfo"), QStringLiteral("LL/A")},
        {QStringLiteral("SIMStatus"), QStringLiteral("kCTSIMSupportSIMStatusReady")},
        {QStringLiteral("TimeZone"), QStringLiteral("Europe/Berlin")},
        {QStringLiteral("TimeZoneOffsetFromUTC"), 3600.0},
        {QStringLiteral("WiFiAddress"), QStringLiteral("cc:dd")},
        {QStringLiteral("AirSync"), true},
    };
    GRVDeviceBaseInfo info(dictionary);
    // The dictionary must come back unchanged, with the same keys and values.
    EXPECT_EQ(info.deviceBaseInfo(), dictionary);
    EXPECT_TRUE(info.isIOSDevice());
    // Nothing in the dictionary speaks of a jailbreak or a Wi-Fi connection, so false is the
    // expected default for both.
    EXPECT_FALSE(info.isJailbreak());
    EXPECT_FALSE(info.isWifiConnect());
    EXPECT_TRUE(info.airSync());
    EXPECT_EQ(info.deviceName(), QStringLiteral("Anna's phone"));
    EXPECT_EQ(info.productVersion(), QStringLiteral("9.3.5"));
    EXPECT_EQ(info.deviceClass(), QStringLiteral("iPhone"));
    EXPECT_EQ(info.firmwareVersion(), QStringLiteral("iBoot-1"));
    EXPECT_EQ(info.serialNumber(), QStringLiteral("F2LSIM000001"));
    EXPECT_EQ(info.firewireID(), QStringLiteral("0123456789ABCDEF"));
    EXPECT_EQ(info.serialNumberForHashing(), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_EQ(info.productType(), QStringLiteral("iPhone7,2"));
    EXPECT_EQ(info.phoneNumber(), QStringLiteral("+1 555 0100"));
    // The dictionary has no key named after this getter; the expected text is the one stored under
    // UniqueDeviceID.
    EXPECT_EQ(info.uniqueChipID(), QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_EQ(info.deviceColor(), QStringLiteral("black"));
    EXPECT_EQ(info.activationState(), QStringLiteral("Activated"));
    EXPECT_EQ(info.bluetoothAddress(), QStringLiteral("aa:bb"));
    EXPECT_EQ(info.regionInfo(), QStringLiteral("LL/A"));
    EXPECT_EQ(info.simStatus(), QStringLiteral("kCTSIMSupportSIMStatusReady"));
    EXPECT_EQ(info.timeZone(), QStringLiteral("Europe/Berlin"));
    // The offset goes in as the double 3600.0 and comes out as a whole number, so a floating-point
    // value must be accepted here.
    EXPECT_EQ(info.timeZoneOffsetFromUTC(), 3600);
    EXPECT_EQ(info.wifiAddress(), QStringLiteral("cc:dd"));
    EXPECT_EQ(info.family(), 2009);
}

// QVariant would gladly convert some of these: 42 to "42", "3600" to 3600 and "yes" to true. The
// expected empty values therefore require a check of the stored type before any conversion.
TEST(GRVDeviceBaseInfo, DeviceValuesOfTheWrongKindAreLeftEmpty)
{
    // Values come from the device: a number where text belongs, or a list, is not text.
    GRVDeviceBaseInfo info(QVariantMap{
        {QStringLiteral("DeviceName"), 42},
        {QStringLiteral("SerialNumber"), QVariantList{QStringLiteral("x")}},
        {QStringLiteral("ProductType"), QByteArray("iPhone7,2")},
        {QStringLiteral("TimeZoneOffsetFromUTC"), QStringLiteral("3600")},
        {QStringLiteral("AirSync"), QStringLiteral("yes")},
    });
    EXPECT_TRUE(info.deviceName().isEmpty());
    EXPECT_TRUE(info.serialNumber().isEmpty());
    // The bytes spell a known model, which would be 2009 as text. As a QByteArray they must be
    // ignored, leaving the family at 0.
    EXPECT_EQ(info.family(), 0);
    EXPECT_EQ(info.timeZoneOffsetFromUTC(), 0);
    EXPECT_FALSE(info.airSync());
}

TEST(GRVDeviceBaseInfo, FiguresWithoutADeviceAreZero)
{
    GRVDeviceBaseInfo info{QVariantMap{}};
    EXPECT_EQ(info.totalDiskCapacity(), 0);
    // The reserve is taken off even when the free space is zero, and the result isn't clamped, so
    // callers can see a negative figure.
    EXPECT_EQ(info.availableFreeSpace(), -GRVDeviceBaseInfo::kFreeSpaceReserve);
    EXPECT_EQ(info.availableFreeSpaceWithOutRefresh(), -GRVDeviceBaseInfo::kFreeSpaceReserve);
    // With no device to ask, a refresh has to report failure.
    EXPECT_FALSE(info.refreshDiskUsage());
}

} // namespace
