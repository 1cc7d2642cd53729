#include "PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <limits>

namespace {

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
    EXPECT_EQ(data.startsWith("bplist00"), GetParam() == PropertyList::Format::Binary);

    const auto decoded = PropertyList::fromData(data);
    ASSERT_TRUE(decoded.has_value());
    const QVariantMap map = decoded->toMap();
    ASSERT_EQ(map.keys(), original.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(map.value(it.key()).typeId(), it.value().typeId());
        EXPECT_EQ(map.value(it.key()), it.value());
    }
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, PropertyListRoundTrip,
                         ::testing::Values(PropertyList::Format::Xml, PropertyList::Format::Binary));

TEST(PropertyList, DatesCountFrom2001)
{
    const QByteArray xml = PropertyList::toData(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
    EXPECT_TRUE(xml.contains("<date>2001-01-01T00:00:10Z</date>")) << xml.constData();
}

TEST(PropertyList, MalformedInputGivesNothingAndAReason)
{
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
    EXPECT_TRUE(error.contains(QStringLiteral("missing.plist")));
    EXPECT_FALSE(PropertyList::writeFile(dir.filePath(QStringLiteral("no/such/folder/x.plist")), value));
}
