/*
 * Checks PropertyList in both encodings: values that must survive a round trip, dates at the
 * edges, broken input and input shaped to exhaust the reader. Binary lists that no normal writer
 * would produce are assembled by hand: arrayOf makes the body of an array, and binaryList joins
 * bodies and adds the offset table and trailer. Refusal looks different in each direction. The
 * encoder returns an empty byte array, while the decoder returns an empty optional and fills in a
 * reason. An optional that holds an invalid value is something else again: the input was read, but
 * its date counts as missing.
 */
#include "PropertyList.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// One value for each type and awkward edge: empty text and containers, both ends of the signed
// range, and an unsigned number too large for it. Integers are qlonglong or qulonglong because the
// round trip compares types as well. The byte array is given its length, since it holds a zero
// byte.
QVariantMap everyType()
{
    return {
        {QStringLiteral("string"), QStringLiteral("Grüße \u2603")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("int"), qlonglong(42)},
        {QStringLiteral("negative"), qlonglong(-7)},
        {QStringLiteral("min"), qlonglong(std::numeric_limits<qint64>::min())},
        {QStringLiteral("max"), qlonglong(std::numeric_limits<qint64>::max())},
        {QStringLiteral("unsigned"), qulonglong(std::numeric_limits<quint64>::max())},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("date"), QDateTime(QDate(2016, 8, 9), QTime(10, 11, 12), Qt::UTC)},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("list"), QVariantList{qlonglong(1), QStringLiteral("two"), QVariantList{}}},
        {QStringLiteral("dict"), QVariantMap{{QStringLiteral("nested"), QVariantMap{}}}},
    };
}

} // namespace

class PropertyListRoundTrip : public ::testing::TestWithParam<PropertyList::Format> {};

TEST_P(PropertyListRoundTrip, EveryTypeSurvives)
{
    const QVariantMap original = everyType();
    const QByteArray data = PropertyList::toData(original, GetParam());
    ASSERT_FALSE(data.isEmpty());
    // Only the binary encoding begins with this marker, so the comparison checks both formats at
    // once.
    EXPECT_EQ(data.startsWith("bplist00"), GetParam() == PropertyList::Format::Binary);

    const auto decoded = PropertyList::fromData(data);
    ASSERT_TRUE(decoded.has_value());
    const QVariantMap map = decoded->toMap();
    ASSERT_EQ(map.keys(), original.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Compared separately, because QVariant's equality converts between numeric types and
        // would let an integer pass for a real.
        EXPECT_EQ(map.value(it.key()).typeId(), it.value().typeId());
        EXPECT_EQ(map.value(it.key()), it.value());
    }
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, PropertyListRoundTrip,
                         ::testing::Values(PropertyList::Format::Xml, PropertyList::Format::Binary));

TEST(PropertyList, DatesCountFrom2001)
{
    // Ten seconds after the start of 2001. If the count were mixed up with one from 1970, the
    // written year would be off by decades.
    const QByteArray xml = PropertyList::toData(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
    EXPECT_TRUE(xml.contains("<date>2001-01-01T00:00:10Z</date>")) << xml.constData();
}

// A binary property list holding one date: seconds from 2001 as a big-endian double.
QByteArray binaryDate(double seconds)
{
    quint64 bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    // The marker 0x33 stands for a date, with 2^3 = 8 bytes of payload. The header takes bytes 0
    // to 7 and the marker byte 8, so the double fills 9 to 16 and the offset table starts at 17.
    QByteArray out("bplist00\x33", 9);
    out.append(QByteArray(8, Qt::Uninitialized));
    qToBigEndian<quint64>(bits, out.data() + 9);
    out.append(char(8));                                   // offset table: the object at 8
    // The trailer ends in three big-endian numbers of eight bytes: object count, top object and
    // table offset. Small values therefore go into the last byte of each, at 15, 23 and 31; the
    // top object is 0 and needs no write.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;                                         // offset size
    trailer[7] = 1;                                         // object reference size
    trailer[15] = 1;                                        // one object
    trailer[31] = 17;                                       // offset table at 17
    return out + trailer;
}

// Placeholders such as "distant past" and "distant future" are not wrapped into a date of the
// last century: they count as no date.
TEST(PropertyList, DatesOutOfRangeCountAsMissing)
{
    struct Case {
        const char *xmlDate;
        // The same instant as xmlDate, counted from 2001. For 2060 that is 59 years with 14 leap
        // days, 21549 days of 86400 seconds, or 1861833600; 1940 lies before 2001 and is negative.
        double seconds;
        QDateTime expected;   // invalid: missing
    };
    const Case cases[] = {
        {"9999-12-31T23:59:59Z", 252423993599.0, QDateTime()},
        {"0001-01-01T00:00:00Z", -63113904000.0, QDateTime()},
        {"2016-08-09T10:11:12Z", 492430272.0, QDateTime(QDate(2016, 8, 9), QTime(10, 11, 12), Qt::UTC)},
        {"2060-01-01T00:00:00Z", 1861833600.0, QDateTime(QDate(2060, 1, 1), QTime(0, 0), Qt::UTC)},
        {"1940-01-01T00:00:00Z", -1925078400.0, QDateTime(QDate(1940, 1, 1), QTime(0, 0), Qt::UTC)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xmlDate);
        const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                          "<key>when</key><date>") + c.xmlDate + "</date><key>other</key><string>x</string></dict></plist>";
        const QVariantMap map = PropertyList::fromData(xml).value_or(QVariant()).toMap();
        // The neighbouring entry must still be read: a date out of range costs only its own key,
        // not the whole dictionary.
        EXPECT_EQ(map.value(QStringLiteral("other")), QVariant(QStringLiteral("x")));
        EXPECT_EQ(map.contains(QStringLiteral("when")), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(map.value(QStringLiteral("when")).toDateTime(), c.expected);
        }

        // Here the date is the top value and has no key to leave out. Decoding succeeds and gives
        // an invalid QVariant, which is not the same as the empty optional returned for malformed
        // data.
        const std::optional<QVariant> single = PropertyList::fromData(binaryDate(c.seconds));
        ASSERT_TRUE(single);
        EXPECT_EQ(single->isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(single->toDateTime(), c.expected);
        }
    }
}

TEST(PropertyList, MalformedInputGivesNothingAndAReason)
{
    // From nothing at all to a plausible start: plain text, XML that breaks off, a binary header
    // too short for a trailer, and one followed by 40 bytes of 0xff, long enough for a trailer but
    // with absurd sizes and offsets in it.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a plist"),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),
        QByteArray("bplist00\xff\xff\xff", 11),
        QByteArray("bplist00").append(QByteArray(40, '\xff')),
    };
    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.toHex().toStdString());
        QString error;
        EXPECT_FALSE(PropertyList::fromData(data, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PropertyList, UnencodableValuesAreRefused)
{
    // An empty byte array is the sign of refusal. The second value is a const char pointer, a type
    // that property lists lack; one such entry makes the whole dictionary fail instead of being
    // left out.
    EXPECT_TRUE(PropertyList::toData(QVariant()).isEmpty());
    EXPECT_TRUE(PropertyList::toData(QVariantMap{{QStringLiteral("k"), QVariant::fromValue(QObject::staticMetaObject.className())}}).isEmpty());
}

TEST(PropertyList, FilesAreWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.plist"));
    const QVariantMap value{{QStringLiteral("ProductName"), QStringLiteral("CorvoPhoto")}};
    QString error;
    ASSERT_TRUE(PropertyList::writeFile(path, value, PropertyList::Format::Binary, &error)) << error.toStdString();
    EXPECT_EQ(PropertyList::readFile(path, &error).value_or(QVariant()).toMap(), value);

    EXPECT_FALSE(PropertyList::readFile(dir.filePath(QStringLiteral("missing.plist")), &error).has_value());
    // The reason names the file, so that a message can tell the user which one could not be read.
    EXPECT_TRUE(error.contains(QStringLiteral("missing.plist")));
    // Missing parent folders are not created. The error argument is optional and left out here.
    EXPECT_FALSE(PropertyList::writeFile(dir.filePath(QStringLiteral("no/such/folder/x.plist")), value));
}

// ---- hostile shapes ------------------------------------------------------------------------

namespace {

void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    // Goes from the highest byte of the width down to the lowest: the value 1 with width 4 gives
    // 00 00 00 01.
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A binary list of `count` objects built from each object's encoded body; references are
// 4 bytes wide, offsets 8.
QByteArray binaryList(const QList<QByteArray> &objects, quint64 top = 0)
{
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        // Offsets count from the start of the data, header included, so the first object is at 8.
        offsets.append(quint64(out.size()));
        out += object;
    }
    const quint64 table = quint64(out.size());
    for (quint64 offset : offsets)
        appendBigEndian(out, offset, 8);
    // The trailer is 32 bytes: six unused, the two sizes, then the object count, the index of the
    // top object and the position of the offset table in eight bytes each. The sizes must match
    // the widths used above and in arrayOf.
    out += QByteArray(6, '\0');
    out.append(char(8));   // offset size
    out.append(char(4));   // reference size
    appendBigEndian(out, quint64(objects.size()), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, table, 8);
    return out;
}

// An array holding the given references.
QByteArray arrayOf(const QList<quint64> &refs)
{
    QByteArray body;
    // The low half of the marker holds a count up to 14; the value 15 says that the count follows
    // as an integer object, here 0x13 for eight bytes. Three references give 0xA3 and 12 bytes; a
    // thousand give 0xAF, 0x13, the count and 4000 bytes.
    if (refs.size() < 15) {
        body.append(char(0xA0 | refs.size()));
    } else {
        body.append(char(0xAF));
        body.append(char(0x13));
        appendBigEndian(body, quint64(refs.size()), 8);
    }
    for (quint64 ref : refs)
        appendBigEndian(body, ref, 4);
    return body;
}

// `depth` arrays, each holding the next.
QByteArray nestedBinary(int depth)
{
    QList<QByteArray> objects;
    // Object i refers to object i + 1 and the last one is empty. A depth of 3 gives three objects:
    // an array holding 1, an array holding 2, and an empty array.
    for (int i = 0; i < depth; ++i)
        objects.append(i + 1 < depth ? arrayOf({quint64(i + 1)}) : arrayOf({}));
    return binaryList(objects);
}

QByteArray nestedXml(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(depth)
           + QByteArray("</array>").repeated(depth) + "</plist>";
}

} // namespace

TEST(PropertyListShape, DeepNestingIsRefusedBeforeParsingInBothEncodings)
{
    struct Case {
        const char *name;
        QByteArray data;
        bool accepted;
    };
    // The limit lies somewhere between 100 and 300 levels; the exact figure is not fixed here.
    const QList<Case> cases = {
        {"xml, 100 levels", nestedXml(100), true},
        {"binary, 100 levels", nestedBinary(100), true},
        {"xml, 300 levels", nestedXml(300), false},
        {"binary, 300 levels", nestedBinary(300), false},
        // Deep enough to overflow the stack inside libplist (binary reader, free).
        {"xml, a million levels", nestedXml(1000000), false},
        {"binary, 200000 levels", nestedBinary(200000), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto value = PropertyList::fromData(c.data, &error);
        EXPECT_EQ(value.has_value(), c.accepted);
        if (!c.accepted) {
            // The wording matters: it shows that the check of the nesting refused the data, not
            // some later parse error.
            EXPECT_TRUE(error.contains(QStringLiteral("nested deeper"))) << error.toStdString();
        }
    }
}

TEST(PropertyListShape, LibraryReadersRefuseDeepNestingToo)
{
    // libimobiledevice hands device replies straight to these.
    const QByteArray binary = nestedBinary(200000);
    // A value that is neither null nor a real node, so that finding null afterwards proves the
    // reader stored it. It must never be dereferenced or freed.
    plist_t node = reinterpret_cast<plist_t>(0x1);
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &node);
    EXPECT_EQ(node, nullptr);
    const QByteArray xml = nestedXml(1000000);
    node = reinterpret_cast<plist_t>(0x1);
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    EXPECT_EQ(node, nullptr);
    plist_from_memory(xml.constData(), uint32_t(xml.size()), &node);
    EXPECT_EQ(node, nullptr);

    // A shallow list must still be read, otherwise a reader that refused everything would pass the
    // checks above.
    const QByteArray fine = nestedBinary(10);
    plist_from_bin(fine.constData(), uint32_t(fine.size()), &node);
    PlistPtr owned(node);
    EXPECT_NE(owned, nullptr);
}

TEST(PropertyListShape, SharedReferencesThatUnfoldAreRefused)
{
    // 40 levels, each an array holding the next level twice: 2^40 values from 400 bytes.
    QList<QByteArray> objects;
    // Forty levels are well within the accepted depth, so the nesting check does not catch this.
    // The number of values doubles at each level as references are followed, and it is that total
    // which must be limited.
    for (int i = 0; i < 40; ++i)
        objects.append(i + 1 < 40 ? arrayOf({quint64(i + 1), quint64(i + 1)}) : arrayOf({}));
    QString error;
    EXPECT_FALSE(PropertyList::fromData(binaryList(objects), &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("too many values"))) << error.toStdString();

    // A string shared by many entries, as writers do with equal strings, is fine.
    QList<QByteArray> shared{QByteArray()};
    // A thousand references to object 1, the string added below. Each counts as a value of its
    // own, and a thousand is still accepted.
    QList<quint64> refs;
    for (int i = 0; i < 1000; ++i)
        refs.append(1);
    shared[0] = arrayOf(refs);
    // An ASCII string whose length follows as a one-byte integer: 0x20, or 32 characters.
    shared.append(QByteArray("\x5f\x10\x20", 3) + QByteArray(32, 'x'));
    const auto value = PropertyList::fromData(binaryList(shared), &error);
    ASSERT_TRUE(value.has_value()) << error.toStdString();
    EXPECT_EQ(value->toList().size(), 1000);

    // An array that holds itself.
    EXPECT_FALSE(PropertyList::fromData(binaryList({arrayOf({0})}), &error).has_value());
}

// The marker's low digit is the length: 0x53 is an ASCII string of three characters and 0x62 a
// UTF-16 string of two units. 0xd1 is a dictionary with one pair, here key object 1 and value
// object 2. The literals are split after "\x53" because the hex escape would otherwise take in the
// letter a that follows.
TEST(PropertyListShape, TextHoldingANulIsRefusedRatherThanAbortingLibplist)
{
    // libplist asserts that a string's length is its C length: found by fuzzing.
    const QList<QPair<const char *, QByteArray>> cases = {
        {"ASCII string", binaryList({QByteArray("\x53" "a\0b", 4)})},
        {"UTF-16 string", binaryList({QByteArray("\x62\x00\x41\x00\x00", 5)})},
        {"dictionary key", binaryList({QByteArray("\xd1\x00\x00\x00\x01\x00\x00\x00\x02", 9), QByteArray("\x52k\0", 3),
                                       QByteArray("\x51v", 2)})},
    };
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(PropertyList::fromData(data, &error).has_value());
        // The reason must mention the NUL, which shows that the text check refused the data and
        // not a mistake in the hand-built list.
        EXPECT_TRUE(error.contains(QStringLiteral("NUL"))) << error.toStdString();
    }
    // The same text without the NUL is read.
    const auto fine = PropertyList::fromData(binaryList({QByteArray("\x53" "a-b", 4)}));
    // Differs from the first case only in the middle byte, so the refusal there is due to the NUL
    // alone.
    ASSERT_TRUE(fine.has_value());
    EXPECT_EQ(fine->toString(), QStringLiteral("a-b"));
}

TEST(PropertyListShape, InputsFuzzingFoundAreRefusedWithoutAborting)
{
    // Each made libplist abort (a string whose length is not its C length) before the check.
    const char *const found[] = {
        "YnBsaXN0MDDTAQMSAgQTV0NvbW1hbmRbU3luY0FsbG93ZWRWUIJIU1VhcmFtc9QFBwsQBggMEVVCeXRlc0MAAQJfEBBEYXRhY2xhc3NBbmNob3Jz0Q"
        "kKVU1lZGlhEABZU3luY1R5cGVzow0OD1VQaG90byJBSAAACVRXaGVuM0G9WeEgAAAAV1Nlc3Npb24QBwgPFyMqMzk9UFNZW2Vpb3R1eoOLAAAAAAAA"
        "AQEAAAAAAAAAFAAAAAAAAAAAAAAAAAAAAI0=",
        "YnBsaXN0MDDTAQMSAgQTV0NvbS5hkJCQkJCQkJCQkJCQkJCQkJCQkJCQbmRbUyd5bmNBbGxvd2VkVm5jaDwhW0NEQVRBW2RpYRAAWVN3bmNUeXBlc6"
        "MNDg9VUGhvdHAiQUgAAAlUV2hlvVluQTPhIAcAAFdTZXNzaW9uEAcIDxcjKjM5PVBTSAAACVRXaGVuM0G9WeEgAABAAFdTZXNzaVNZW2UJAAAAaW90"
        "dXqDiwAAAAAAAAEBmwAAAAAAAAAEAAAAAAAAAAAAAAAAAAAAjQ==",
        // XML with a raw NUL inside a string.
        "PD94bWwgdmVyc2lvbj0iMS4wIiBlbmNvZGluZz0iVVRGLTgiPz4KPCFET0NUWVBFIHBsCGlzdERURCBQTElTVCAxLjAvL0VOIiAiaHR0cGxp"
        "c3QgPS4wIj4KPGRpY3Q+Cgk8a2U9PmN0PgoJPGtleT5TZXNzaW9uPC9rZXk+dD4KCQk8a2V5PkJ5dGVzPC9rZXk+CgkJPGRhdGE+CglBQUVD"
        "CgkJPC9kYXRhPgoJCTxrZXk+RGF0YWNsYXNzQW5jaG9yczwva2V5PgoJCTxkaWN0PgoJCQk8a2V5Pk1lZGlhPC9rZXk+CgkJCTxpbnRlZ2Vy"
        "PjA8Ki9pbnRlZ2VyPgoJCTwvZGljdD4KCQk8a2V5PlN5bmNUeXBlczwva2V5PgoJCTxhcnJheT4KCQn8w4yLjZaRmD5QaG90bzwvc3RyaW5n"
        "PgoJCQk8cmVhbD4xMi41PC9yZT4KCQkJPHRydWUvPgoJCWJwbGlzdDAw0wEDEgIEE1dDb21tYW5kW1N5bmNBbGxvd2VkVlBhcmFtc9QFBwsQ"
        "BggMEVVCeXRlc0MAAQJfEPC7nodhY2xhc3NBbm9zY3Jo0QkKVU1lZGlhEABZU3luY1R5cGVzow0OD1VQaG90byJBAAAAPC9hcnJheT4KCQk8"
        "a2V5PldoZQBggAAAi9MAAAAAFABpb24QBwgPFyMqMzk9W248L2tleT4KCWRhdGU+Cgk8L2RpY3Q+Cgk8a2V5PlNlc3Npb248L2tleT4KCTxp"
        "bnRlZ2VyPjc8L2ludGVnZXI+SjwvZGljdD4KPC9wbGllb3RzaXQ+CnV6g4sAAAAAAAABAQAAAAAAAAAUAAAAAAAAAAAAAAAAAAAAjQ==",
    };
    for (const char *base64 : found) {
        QString error;
        // An abort in the library would end the whole test program, so getting past this call is
        // part of the check. The reason only has to be present; its wording is left open.
        EXPECT_FALSE(PropertyList::fromData(QByteArray::fromBase64(base64), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}
