/*
 * Checks loading a language and looking up its texts, with state kept in static functions rather
 * than in an object.
 */
#include "StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, LooksUpTextsByKeyWithTheKeyAsFallback)
{
    // The region is dropped: en-US loads as en.
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en-US")));
    EXPECT_EQ(StringTable::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(StringTable::localizedString(QStringLiteral("MainButton_Back")), QStringLiteral("Back"));
    EXPECT_EQ(StringTable::localizedString(QStringLiteral("No_Such_Key")), QStringLiteral("No_Such_Key"));
    // The transfer result reasons the user sees have texts of their own.
    for (const char *key : {"MSG_TranResult_Failed_Copy", "MSG_TranResult_Failed_Convert",
                            "MSG_TranResult_Failed_Invalid_Name", "MSG_TranResult_Failed_Create_Folder"}) {
        SCOPED_TRACE(key);
        const QString text = StringTable::localizedString(QString::fromLatin1(key));
        EXPECT_FALSE(text.isEmpty());
        // A missing key comes back as itself, so a text that differs from its key proves that an
        // entry exists.
        EXPECT_NE(text, QString::fromLatin1(key));
    }
    // A failed load must leave the earlier language in place.
    EXPECT_FALSE(StringTable::loadLanguage(QStringLiteral("xx")));
    EXPECT_EQ(StringTable::currentLanguage(), QStringLiteral("en"));
}
