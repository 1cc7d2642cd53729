/*
 * Table-driven checks of the ExtendTool helpers: version comparison, text search, digests and hex,
 * GUIDs, text encodings, file types and property lists. Each test lists inputs with their expected
 * results and runs the helpers over every row, with SCOPED_TRACE naming the row that failed. The
 * tests share no state. Where several helpers answer the same question, one table drives them all,
 * so a changed expectation moves them together. Several tables treat a missing value (nullopt) and
 * an empty one as different results.
 */
#include "ExtendTool.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(ExtendTool, VersionComparison)
{
    // Only the sign of order counts: 1 when r is the newer version, -1 when a is, 0 when they
    // match.
    struct Case { const char *r; const char *a; int order; };
    const Case cases[] = {
        {"8.1", "8.0", 1},
        {"10.0", "9.3", 1},
        {"8.0.2", "8.0", 1},
        {"9.0", "7", 1},
        {"7.1.2", "7.1.3", -1},
        {"8.0", "8.0.0", -1},
        {"8.0", "8.0", 0},
        {"7.1.2", "8.0", -1},
        {"10.3.1", "10.3", 1},
        {"12.9.9.99", "12.10", -1},
        {"Version 10.9.5 (Build 13F34)", "Version 10.11", -1},
        {"Version 10.11.2", "Version 10.11", 1},
        {"", "1", -1},
        {"", "", 0},
        {"99999999999999999999.1", "99999999999999999998.9", 1},
        {"8.0b", "8.0a", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.r) + " vs " + c.a);
        const int got = ExtendTool::compareVersion(c.r, c.a);
        // Reduces the result to -1, 0 or 1, so compareVersion may return any magnitude.
        EXPECT_EQ((got > 0) - (got < 0), c.order);
        // Despite the name, the whole version counts here: "7.1.2" against "7.1.3" must give false
        // although both start with 7.
        EXPECT_EQ(ExtendTool::isVersionMajorEqual(c.r, c.a), c.order >= 0);
        EXPECT_EQ(ExtendTool::isGreaterThanOrEqual(c.r, c.a), c.order >= 0);
        EXPECT_EQ(ExtendTool::isVersionAscending(c.r, c.a), c.order < 0);
        EXPECT_EQ(ExtendTool::isLessThan(c.r, c.a), c.order < 0);
        EXPECT_EQ(ExtendTool::isVersionAscendingOrEqual(c.r, c.a), c.order <= 0);
        EXPECT_EQ(ExtendTool::isVersionAscendingEqual(c.r, c.a), c.order <= 0);
        EXPECT_EQ(ExtendTool::isVersionLessEqual(c.r, c.a), c.order <= 0);
        EXPECT_EQ(ExtendTool::isLessThanOrEqual(c.r, c.a), c.order <= 0);
        EXPECT_EQ(ExtendTool::isGreaterThan(c.r, c.a), c.order > 0);
        // True when the first version is the greater one, as for "8.1" against "8.0"; isLessThan
        // gives false for the same pair, so the two are not interchangeable.
        EXPECT_EQ(ExtendTool::isVersionLess(c.r, c.a), c.order > 0);
    }
}

TEST(ExtendTool, TextTests)
{
    EXPECT_TRUE(ExtendTool::isNilOrEmpty(QString()));
    EXPECT_TRUE(ExtendTool::isNilOrEmpty(""));
    EXPECT_FALSE(ExtendTool::isNilOrEmpty("a"));

    struct Case { const char *r; const char *needle; unsigned options; bool contains; bool starts; };
    using namespace ExtendTool;
    // AnchoredSearch ties the match to the start of the text, and together with BackwardsSearch to
    // its end. That is why "Library" is found in "Photo Library" with both flags but not with the
    // anchor alone, and a match at the end still does not count as a start. An empty needle is
    // never found.
    const Case cases[] = {
        {"Photo Library", "Library", 0, true, false},
        {"Photo Library", "library", 0, false, false},
        {"Photo Library", "library", CaseInsensitiveSearch, true, false},
        {"Photo Library", "Photo", AnchoredSearch, true, true},
        {"Photo Library", "Library", AnchoredSearch, false, false},
        {"Photo Library", "Library", AnchoredSearch | BackwardsSearch, true, false},
        {"Photo Library", "", 0, false, false},
        {"", "a", 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.r) + " / " + c.needle);
        EXPECT_EQ(ExtendTool::containsString(c.r, c.needle, c.options), c.contains);
        EXPECT_EQ(ExtendTool::startWithString(c.r, c.needle, c.options), c.starts);
        // contains takes no options, so it can be held only against the rows that use none.
        if (c.options == 0) {
            EXPECT_EQ(ExtendTool::contains(c.r, c.needle), c.contains);
        }
    }
    EXPECT_FALSE(ExtendTool::contains("abc", QString()));

    using Range = std::optional<std::pair<qsizetype, qsizetype>>;
    // The last argument picks the occurrence, counted from 1; the result is position and length.
    // The second "-" of "a-b-c-d" is at index 3.
    EXPECT_EQ(ExtendTool::rangeOfString("a-b-c-d", "-", 2), Range(std::make_pair(3, 1)));
    // The search goes on behind the previous match: "aa" is found in "aaaa" at 0 and then at 2.
    // Counting overlaps would give 1 here and would also find a third match, which the next check
    // rules out.
    EXPECT_EQ(ExtendTool::rangeOfString("aaaa", "aa", 2), Range(std::make_pair(2, 2)));
    EXPECT_EQ(ExtendTool::rangeOfString("aaaa", "aa", 3), Range());
    EXPECT_EQ(ExtendTool::rangeOfString("a-b", "-", 0), Range());
}

TEST(ExtendTool, DigestsAndHex)
{
    struct Case { QString text; const char *sha1; };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // The UTF-8 bytes of the text are hashed, accented letters included.
        {QString::fromUtf8("caf\xc3\xa9"), "f424452a9673918c6f09b0cdd35b20be8e6ae7d7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ExtendTool::sha1(c.text).toHex(), QByteArray(c.sha1));
        EXPECT_EQ(ExtendTool::sha1(c.text.toUtf8()).toHex(), QByteArray(c.sha1));
    }

    // Hex output is upper case and keeps the leading zero of a byte.
    EXPECT_EQ(ExtendTool::dataToHex(QByteArray("\x0a\xff", 2)), "0AFF");
    EXPECT_EQ(ExtendTool::stringToHex("\x0a\xff", 2), "0AFF");
    EXPECT_EQ(ExtendTool::stringToHex(nullptr, 4), "");
    // Digits of either case are read in pairs, and an odd last digit is dropped: five digits give
    // two bytes.
    EXPECT_EQ(ExtendTool::hexToBytes("0aFf1"), QByteArray("\x0a\xff", 2));

    const QByteArray digest(20, '\x11');
    QByteArray afterZero = digest;
    afterZero[5] = '\0';
    // The two arrays agree up to and including the zero at index 5 and differ at index 6. A
    // comparison that stops at a zero byte, as strcmp does, would call them equal.
    QByteArray otherAfterZero = afterZero;
    otherAfterZero[6] = '\x12';
    struct EqCase { std::optional<QByteArray> a; std::optional<QByteArray> b; bool equal; };
    // No value equals only no value, while a null and an empty QByteArray count as the same.
    const EqCase eqs[] = {
        {std::nullopt, std::nullopt, true},
        {QByteArray(), std::nullopt, false},
        {std::nullopt, QByteArray(), false},
        {digest, digest, true},
        {afterZero, otherAfterZero, false},
        {QByteArray("abc"), QByteArray("abcd"), false},
        {QByteArray(), QByteArray(""), true},
    };
    for (size_t i = 0; i < std::size(eqs); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ExtendTool::bytesEqual(eqs[i].a, eqs[i].b), eqs[i].equal);
    }
}

TEST(ExtendTool, GuidsEncodingsAndPathTypes)
{
    const QString guid = ExtendTool::generateGUID();
    // 32 hex digits and four hyphens; surrounding braces would make it 38.
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_NE(guid, ExtendTool::generateGUID());

    const QString accented = QString::fromUtf8("caf\xc3\xa9");
    struct EncCase { QString text; const char *encoding; std::optional<QByteArray> bytes; };
    // A character the encoding lacks gives no value instead of a substitute, and so does an
    // unknown encoding name.
    const EncCase encs[] = {
        {"abc", "US-ASCII", QByteArray("abc")},
        {accented, "US-ASCII", std::nullopt},
        {accented, "UTF-8", QByteArray("caf\xc3\xa9")},
        {accented, "ISO-8859-1", QByteArray("caf\xe9")},
        {QString(QChar(0x20ac)), "ISO-8859-1", std::nullopt},
        {"abc", "no-such-encoding", std::nullopt},
    };
    for (const EncCase &c : encs) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(ExtendTool::toDataByEncoding(c.text, c.encoding), c.bytes);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString x = dir.path();
    QFile file(x + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::symlink("file", QFile::encodeName(x + "/link").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(x + "/fifo").constData(), 0600), 0);
    struct TypeCase { QString path; const char *code; };
    // The link points to a regular file yet must be reported as a link, so the type is that of the
    // path itself and not of its target.
    const TypeCase types[] = {
        {x + "/file", "regu"}, {x, "dire"}, {x + "/link", "link"}, {x + "/fifo", "fifo"},
        {"/dev/null", "char"}, {x + "/missing", "unkn"},
    };
    for (const TypeCase &c : types) {
        SCOPED_TRACE(c.code);
        const quint32 code = ExtendTool::typeOfPath(c.path);
        // The code packs four characters with the first in the highest byte; the closing 0 makes
        // them a C string.
        const char got[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
        EXPECT_STREQ(got, c.code);
    }
}

TEST(ExtendTool, PropertyListData)
{
    const QVariantMap dictionary = {{"Name", "CorvoPhoto"}, {"Count", qlonglong(3)}, {"On", true}};
    const std::optional<QByteArray> xml = ExtendTool::dictionaryToData(dictionary);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->startsWith("<?xml"));
    EXPECT_FALSE(ExtendTool::dictionaryToData(std::nullopt));

    struct Case { const char *name; QByteArray data; std::optional<QVariant> value; };
    // No format is passed, so XML and binary must be told apart from the bytes. An array root
    // comes back as a list, although the function's name speaks of a dictionary.
    const Case cases[] = {
        {"xml", *xml, QVariant(dictionary)},
        {"binary", PropertyList::toData(dictionary, PropertyList::Format::Binary), QVariant(dictionary)},
        {"array root", PropertyList::toData(QVariantList{"a", qlonglong(1)}), QVariant(QVariantList{"a", qlonglong(1)})},
        {"garbage", QByteArray("not a property list"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtendTool::dataToDictionary(c.data), c.value);
    }

    QVariantMap copy = ExtendTool::mutableDeepCopy(dictionary);
    copy.insert("Name", "changed");
    EXPECT_EQ(dictionary.value("Name"), "CorvoPhoto");
}

} // namespace
