/*
 * Pins down fixed lookup tables and small helpers: category, media type and device family codes,
 * byte reversal, and two plain records. The lookups differ in how they treat a code they do not
 * know, some falling back to a default and others returning an empty optional, and the tests fix
 * which does which. Everything runs on literal input with no shared state.
 */
#include "GRVBigEndianBitConverter.h"
#include "GRVCommonEnum.h"
#include "GRVParamsAssetEntity.h"
#include "GRVSyncDataEntiy.h"

#include <gtest/gtest.h>

namespace {

TEST(GRVCommonEnumTest, CategoryNames)
{
    // Key and name are separate mappings: code 8 has the key Category_Summary but the name
    // CameraRoll. Codes such as 20 and 99 get Category_Summary for both.
    const struct { int code; const char *key; const char *name; } cases[] = {
        {1, "Category_Summary", "Summary"},   {2, "Category_Playlist", "Playlist"},
        {7, "Category_Photos", "Category_Photos"}, {8, "Category_Summary", "CameraRoll"},
        {13, "Category_FileSystem", "FileSystem"}, {14, "Category_Summary", "MenuItem_id_11"},
        {15, "Category_Storage", "Storage"},  {20, "Category_Summary", "Category_Summary"},
        {29, "Category_Summary", "PhotoLibrary"}, {63, "Category_Summary", "Albums"},
        {99, "Category_Summary", "Category_Summary"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GRVCommonEnum::categoryNodesEnumToString(c.code), QString::fromLatin1(c.key));
        EXPECT_EQ(GRVCommonEnum::categoryNodesEnumToName(c.code), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(GRVCommonEnum::categoryNodesStringToEnum("Category_Photos"), 7);
    EXPECT_EQ(GRVCommonEnum::categoryNodesStringToEnum("Category_Storage"), 15);
    // Several codes share this key, so the way back is lossy: 8 becomes Category_Summary, which
    // becomes 1. An unknown key also gives 1, so the result cannot reveal a failed lookup.
    EXPECT_EQ(GRVCommonEnum::categoryNodesStringToEnum("Category_Summary"), 1);
    EXPECT_EQ(GRVCommonEnum::categoryNodesStringToEnum("nope"), 1);
}

TEST(GRVCommonEnumTest, MediaTypesAndFamilies)
{
    // List equality includes order, so reordering the types breaks this check. The outer
    // parentheses keep the preprocessor from splitting the macro argument at the commas inside the
    // braces.
    EXPECT_EQ(GRVCommonEnum::categoryNodeToMediaTyps(1), (QList<int>{1, 2, 96, 64, 32, 4, 6, 2097153, 2097154, 8}));
    EXPECT_EQ(GRVCommonEnum::categoryNodeToMediaTyps(9), (QList<int>{4194304, 8388608}));
    // A category without media types gives an empty optional, whereas the unknown type 77 below
    // falls back to Music.
    EXPECT_FALSE(GRVCommonEnum::categoryNodeToMediaTyps(2).has_value());
    const struct { int type; const char *name; } types[] = {
        {1, "Music"}, {2, "Movie"}, {6, "Podcast"}, {96, "TVShow"}, {2097152, "iTunesU"}, {8388608, "iBook"}, {77, "Music"},
    };
    for (const auto &t : types)
        EXPECT_EQ(GRVCommonEnum::mediaTypeEnumToString(t.type), QString::fromLatin1(t.name)) << t.type;
    EXPECT_EQ(GRVCommonEnum::IPodFamilyEnumToString(5), QStringLiteral("iPod Gen4"));
    EXPECT_EQ(GRVCommonEnum::IPodFamilyEnumToString(1003), QStringLiteral("iPod Touch 3"));
    EXPECT_EQ(GRVCommonEnum::IPodFamilyEnumToString(3006), QStringLiteral("iPad_Air2"));
    // 8 has no family entry, so the fallback text is returned.
    EXPECT_EQ(GRVCommonEnum::IPodFamilyEnumToString(8), QStringLiteral("Unknown Device"));
}

TEST(GRVBigEndianBitConverterTest, Reversal)
{
    const QByteArray bytes = QByteArray::fromHex("01020304");
    EXPECT_EQ(GRVBigEndianBitConverter::bigEndianBytes(bytes), QByteArray::fromHex("04030201"));
    // The arguments are start and length: from index 1, two bytes 02 03 are taken and come back as
    // 03 02.
    EXPECT_EQ(GRVBigEndianBitConverter::reverseBytes(bytes, 1, 2), QByteArray::fromHex("0302"));
    // A zero length gives no value, and so does a range past the end: start 3 plus length 2 is 5,
    // but there are only 4 bytes.
    EXPECT_FALSE(GRVBigEndianBitConverter::reverseBytes(bytes, 0, 0).has_value());
    EXPECT_FALSE(GRVBigEndianBitConverter::reverseBytes(bytes, 3, 2).has_value());
}

TEST(GRVSyncRecordsTest, FieldsStartEmptyAndKeepValues)
{
    GRVSyncDataEntiy data;
    // Read before any setter runs, since only a fresh record can show that the path starts empty.
    EXPECT_TRUE(data.targetRingtonPath().isEmpty());
    data.setTargetRingtonPath("/iTunes_Control/Ringtones/a.m4r");
    data.setCigName("a.cig");
    EXPECT_EQ(data.targetRingtonPath(), QStringLiteral("/iTunes_Control/Ringtones/a.m4r"));
    EXPECT_EQ(data.cigName(), QStringLiteral("a.cig"));
    GRVParamsAssetEntity asset;
    asset.setMediaTypeStr("Photo");
    asset.setAssetID("42");
    EXPECT_EQ(asset.assetID(), QStringLiteral("42"));
}

} // namespace
