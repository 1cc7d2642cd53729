/*
 * Compares the text, date and number helpers of MyHelper with tables of inputs and expected
 * results. Some results could depend on process-wide state, namely the C library's locale, Qt's
 * default locale and TZ, so scope objects set that state and reset it in their destructors. Such
 * an object has to exist before the helper is called or a local QDateTime is built. The size table
 * is shared by two tests, which shows that a German locale changes nothing in it.
 */
#include "MyHelper.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

// 64-bit, so that products such as 5 * GiB do not overflow an int.
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr qint64 GiB = 1024 * MiB;

struct SizeCase { qint64 bytes; int decimals; const char *text; };
const SizeCase kSizeCases[] = {
    {0, 2, "0 B"},
    {1023, 2, "1023 B"},
    {-5, 2, "-5 B"},
    {1024, 2, "1.00 KB"},
    {1536, 3, "1.500 KB"},
    {1536, 0, "1.50 KB"},
    {1536, 1, "1.5 KB"},
    {1536, 4, "1.5000 KB"},
    {1536, 7, "1.50 KB"},
    {MiB, 2, "1024.00 KB"},
    {MiB + 1, 2, "1.00 MB"},
    {GiB, 2, "1024.00 MB"},
    {GiB + 1, 2, "1.00 GB"},
    {5 * GiB, 1, "5.0 GB"},
    {1536 * MiB, 2, "1.50 GB"},
};

void expectSizeTable()
{
    for (const SizeCase &c : kSizeCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(MyHelper::getFileSizeString(c.bytes, c.decimals).toStdString(), c.text);
    }
}

TEST(MyHelperFormat, SizeTexts)
{
    expectSizeTable();
    EXPECT_EQ(MyHelper::Rounding(2.345, 2, "MB"), "2.35 MB");
    // A negative number of decimals falls back to two.
    EXPECT_EQ(MyHelper::Rounding(2.0, -1, "GB"), "2.00 GB");
}

// Makes a German locale available to the C library (generating it into a private folder
// when the system has none) and sets it together with Qt's default locale.
class GermanLocale
{
public:
    GermanLocale()
    {
        // An installed locale is used first; setlocale() returns null when there is none, and only
        // then is one generated.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && dir.isValid()) {
            QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", dir.path() + "/de_DE.UTF-8"});
            // LOCPATH tells glibc where to look for compiled locales, so it must be set before the
            // second setlocale(). The result of localedef is not looked at here;
            // cLibraryIsGerman() shows whether the switch worked.
            qputenv("LOCPATH", dir.path().toUtf8());
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // Goes back to the C locale, not to the one found at the start. The folder still exists while
    // this runs, as members are destroyed after the destructor's body.
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QLocale::setDefault(QLocale::c());
    }
    // Tests the effect rather than the locale's name: a German C library prints 1.5 with a decimal
    // comma.
    bool cLibraryIsGerman() const
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", 1.5);
        return QByteArray(buffer) == "1,50";
    }

private:
    QTemporaryDir dir;
};

TEST(MyHelperFormat, SizeTextsIgnoreTheUserLocale)
{
    GermanLocale german;
    // Marks the test as failed but does not end it, so the table still runs against Qt's German
    // default.
    if (!german.cLibraryIsGerman())
        ADD_FAILURE() << "could not switch the C library to a German locale; only Qt's default is German";
    expectSizeTable();
}

TEST(MyHelperFormat, CapacityClasses)
{
    struct Case { qint64 bytes; int capacity; };
    // Sizes go up to the next power of two, from 8: 9 GiB gives 16 and 100 GiB gives 128. A part
    // of a GiB above a step does not count, so 16.5 GiB stays 16 while 17 GiB gives 32. Zero and
    // negative sizes give 8.
    const Case cases[] = {
        {0, 8}, {-GiB, 8}, {GiB, 8}, {8 * GiB, 8}, {9 * GiB, 16}, {12 * GiB, 16},
        {16 * GiB - 1, 16}, {16 * GiB + GiB / 2, 16}, {17 * GiB, 32}, {64 * GiB, 64},
        {100 * GiB, 128}, {256 * GiB, 256},
        // Larger devices go on doubling rather than fall back to 8.
        {257 * GiB, 512}, {300 * GiB, 512}, {512 * GiB, 512}, {513 * GiB, 1024}, {2048 * GiB, 2048},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(MyHelper::getDeviceCapcityType(c.bytes), c.capacity);
    }
}

// Sets the process time zone for the scope.
class ScopedTimeZone
{
public:
    // Both members read the environment before the body overwrites TZ. tzset() then makes the C
    // library take up the new value.
    explicit ScopedTimeZone(const char *tz) : old(qgetenv("TZ")), hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old;
    // Tells an unset TZ from an empty one, which `old` alone cannot do; the two can mean different
    // zones.
    bool hadOld;
};

TEST(MyHelperFormat, DatabaseTimesCountFromMidnightUtcAndShowInLocalTime)
{
    // 2016-03-24 12:34:56 UTC is 480515696 seconds after 2001-01-01 00:00:00 UTC.
    const qint64 t = 480515696;
    struct Case { const char *tz; int mode; const char *text; };
    // New York is four hours behind UTC here, not five, because summer time had already begun on
    // that date. Modes outside 0 to 5, here 6 and -1, give an empty text.
    const Case cases[] = {
        {"UTC", 2, "2016-03-24 12:34:56"},
        {"Asia/Shanghai", 2, "2016-03-24 20:34:56"},
        {"America/New_York", 2, "2016-03-24 08:34:56"},
        {"UTC", 0, "2016/03/24"},
        {"UTC", 1, "2016-03-24"},
        {"UTC", 3, "2016-03-24 12:34"},
        {"Asia/Shanghai", 4, "03-24 20:34"},
        {"UTC", 5, "Thursday 16/03/24"},
        {"UTC", 6, ""},
        {"UTC", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " mode " + std::to_string(c.mode));
        // Lives for one pass, so the old zone is back before the next case sets its own.
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(MyHelper::longToDateString(t, c.mode).toStdString(), c.text);
    }
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(MyHelper::dateToString(t), "2016-03-24 13:34:56");
    // Times before 2001 are negative and stay in their own century.
    EXPECT_EQ(MyHelper::dateToString(-86400), "2000-12-31 01:00:00");
    // Zero is a real time, the base itself, and not a sign for a missing date.
    EXPECT_EQ(MyHelper::dateToString(0), "2001-01-01 01:00:00");
}

TEST(MyHelperFormat, FileDatesRoundTripThroughTheSameBase)
{
    for (const char *tz : {"UTC", "Asia/Shanghai", "America/New_York"}) {
        SCOPED_TRACE(tz);
        ScopedTimeZone zone(tz);
        // Built after the zone is set, since Qt::LocalTime is read in the zone of the process.
        const QDateTime local(QDate(2015, 7, 1), QTime(9, 30, 15), Qt::LocalTime);
        const qint64 stamp = MyHelper::getTimeStampFromDate2001(local);
        EXPECT_EQ(MyHelper::getDateTimeFromTimeStamp2001(stamp), local);
        EXPECT_EQ(MyHelper::dateToString(stamp), "2015-07-01 09:30:15");
        const QDateTime early(QDate(1999, 12, 31), QTime(23, 0), Qt::LocalTime);
        EXPECT_LT(MyHelper::getTimeStampFromDate2001(early), 0);
        EXPECT_EQ(MyHelper::dateToString(MyHelper::getTimeStampFromDate2001(early)), "1999-12-31 23:00:00");
    }
    // An invalid date gives 0, the same number as the base date, so callers cannot tell the two
    // apart from the result.
    EXPECT_EQ(MyHelper::getTimeStampFromDate2001(QDateTime()), 0);
}

TEST(MyHelperFormat, Dates1904CountFromLocalMidnight)
{
    ScopedTimeZone zone("UTC");
    // 2001-01-01 00:00 UTC is 3061152000 seconds after 1904-01-01 00:00 UTC.
    const QDateTime base2001(QDate(2001, 1, 1), QTime(0, 0), Qt::LocalTime);
    // 97 years with 25 leap days are 35430 days, times 86400 seconds. The number is too large for
    // a signed 32-bit integer.
    EXPECT_EQ(MyHelper::getTimeStampFromDate(base2001), 3061152000ULL);
    EXPECT_EQ(MyHelper::getDateTimeFromTimeStamp(3061152000ULL), base2001);
    // A date before 1904 is held at 0 instead of going negative.
    EXPECT_EQ(MyHelper::getTimeStampFromDate(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::LocalTime)), 0ULL);
}

TEST(MyHelperFormat, TimeTexts)
{
    struct Case { int ms; const char *text; };
    // Anything under one second gives an empty text. Milliseconds are cut off, not rounded, so
    // 3599999 is 59:59, and the hours appear from 3600000 on.
    const Case cases[] = {
        {-1, ""}, {999, ""}, {1000, "00:01"}, {61000, "01:01"}, {3599999, "59:59"},
        {3600000, "01:00:00"}, {3661000, "01:01:01"}, {36061000, "10:01:01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(MyHelper::getTimeString(c.ms).toStdString(), c.text);
    }
}

TEST(MyHelperFormat, FlattenHtml)
{
    struct Case { const char *html; bool trim; const char *text; };
    // A div puts a line break before its text, a p at the start does not. Trimming affects only
    // the ends, and a tag that is never closed stays as text.
    const Case cases[] = {
        {"<p>Hello</p>", false, "Hello"},
        {"<div>a</div><div>b</div>", false, "\na\nb"},
        {"a&nbsp;b&nbsp;c", false, "a b c"},
        {"  <b>x</b>  \n", true, "x"},
        {"  <b>x</b>  ", false, "  x  "},
        {"no tags", true, "no tags"},
        {"broken <tag", false, "broken <tag"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(MyHelper::flattenHTML(c.html, c.trim).toStdString(), c.text);
    }
}

TEST(MyHelperFormat, VersionTexts)
{
    struct Case { const char *text; std::optional<QString> version; };
    // The number has to follow the word "version", in either spelling, so the 12 in the Debian
    // text is not taken.
    const Case cases[] = {
        {"Version 10.9.5 (Build 13F34)", "10.9.5"},
        {"version 10.11 (Build 15A284)", "10.11"},
        {"Debian GNU/Linux 12 (bookworm)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MyHelper::osVersion(c.text), c.version);
    }
    EXPECT_FALSE(MyHelper::osVersion().has_value());
    // A pattern that does not compile gives no value.
    EXPECT_FALSE(MyHelper::getStringWithRegEx("abc", "(unclosed").has_value());
    // The result is the first capture group, not the whole match "=value".
    EXPECT_EQ(MyHelper::getStringWithRegEx("key=value", "=(\\w+)"), QString("value"));
    EXPECT_FALSE(MyHelper::osKernelVersion().isEmpty());

    struct Judge { const char *version; int family; };
    // Families stop at 8, and what is below 5 or empty gives 1. The major number is compared as a
    // number: as text, "10.3" would sort before "5.0".
    const Judge judges[] = {
        {"4.3", 1}, {"5.0", 5}, {"5.1.1", 5}, {"6.0", 6}, {"7.1.2", 7}, {"8.0", 8}, {"10.3", 8}, {"", 1},
    };
    for (const Judge &j : judges) {
        SCOPED_TRACE(j.version);
        EXPECT_EQ(MyHelper::judgeVersion(j.version), j.family);
    }
}

TEST(MyHelperBytes, HexAndByteConversions)
{
    EXPECT_EQ(MyHelper::NSDatatoNSString(QByteArray("\x0a\xff", 2)), "0aff");
    EXPECT_EQ(MyHelper::NSDatatoNSString(QByteArray()), "");

    struct HexCase { const char *hex; QByteArray bytes; };
    // Either letter case is accepted. A last digit without a partner is dropped, so "0af" gives
    // one byte, and a pair that is not hex, such as "zz", gives a zero byte.
    const HexCase hexes[] = {
        {"0aff", QByteArray("\x0a\xff", 2)},
        {"0AfF", QByteArray("\x0a\xff", 2)},
        {"0af", QByteArray("\x0a", 1)},
        {"", QByteArray()},
        {"zz01", QByteArray("\x00\x01", 2)},
    };
    for (const HexCase &c : hexes) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(MyHelper::My16NSStringToNSData(c.hex), c.bytes);
    }

    struct IntCase { qint64 value; QByteArray bytes; };
    // Only the low 32 bits are kept, highest byte first: 4294967297 is 2^32 + 1 and leaves 1.
    const IntCase ints[] = {
        {4294967297LL, QByteArray("\x00\x00\x00\x01", 4)},
        {0x01020304, QByteArray("\x01\x02\x03\x04", 4)},
        {-1, QByteArray("\xff\xff\xff\xff", 4)},
    };
    for (const IntCase &c : ints) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MyHelper::intToBytes(c.value), c.bytes);
    }
    EXPECT_TRUE(MyHelper::stringIsNilOrEmpty(QString()));
    EXPECT_TRUE(MyHelper::stringIsNilOrEmpty(""));
    EXPECT_FALSE(MyHelper::stringIsNilOrEmpty(" "));
}

TEST(MyHelperBytes, PhotoIdentifiers)
{
    struct Case { const char *hex; std::optional<QString> uuid; };
    // 32 digits are grouped 8-4-4-4-12 in upper case, and 20 digits fill the first four groups and
    // end in a dash. The cases of up to 10 digits are padded with zeros on the left, while 11 and
    // 19 digits give no value.
    const Case cases[] = {
        {"0123456789abcdef0123456789abcdef", "01234567-89AB-CDEF-0123-456789ABCDEF"},
        {"0123456789abcdef0123", "01234567-89AB-CDEF-0123-"},
        {"1f", "00000000-0000-0000-0000-00000000001F"},
        {"abcde", "00000000-0000-0000-0000-0000000ABCDE"},
        {"", "00000000-0000-0000-0000-000000000000"},
        {"0123456789", "00000000-0000-0000-0000-000123456789"},
        {"0123456789a", std::nullopt},
        {"0123456789abcdef012", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(MyHelper::createPhotoUUID(c.hex), c.uuid);
    }
}

} // namespace

TEST(MyHelperNumbers, SumsSaturateAndRealsOutsideTheRangeAreRefused)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        // A result past either end stays at that end: 0 - min would be max + 1 and gives max.
        // In-range results of extreme operands stay exact, as in min + max = -1.
        qint64 a, b, sum, difference;
    } sums[] = {
        {1, 2, 3, -1},
        {max, 1, max, max - 1},
        {min, -1, min, min + 1},
        {max, max, max, 0},
        {min, max, -1, min},
        {0, min, min, max},
    };
    for (const auto &c : sums) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ(MyHelper::saturatingAdd(c.a, c.b), c.sum);
        EXPECT_EQ(MyHelper::saturatingSubtract(c.a, c.b), c.difference);
    }
    // Fractions are cut towards zero on both sides, not rounded down.
    EXPECT_EQ(MyHelper::wholeNumber(12.9), 12);
    EXPECT_EQ(MyHelper::wholeNumber(-12.9), -12);
    // -2^63 is exact as a double and still in range. 2^63, the first value below, is one more than
    // max, and max itself becomes 2^63 when converted to double, so an upper limit has to exclude
    // that value.
    EXPECT_EQ(MyHelper::wholeNumber(-9223372036854775808.0), min);
    for (double outside : {9223372036854775808.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(MyHelper::wholeNumber(outside).has_value());
    }
    // A time far outside any calendar still gives a date, without overflow.
    EXPECT_TRUE(MyHelper::getDateTimeFromTimeStamp2001(max).isValid());
    EXPECT_TRUE(MyHelper::getDateTimeFromTimeStamp2001(min).isValid());
}
