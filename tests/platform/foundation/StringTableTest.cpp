#include "StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, LooksUpTextsByKeyWithTheKeyAsFallback)
{
    ASSERT_TRUE(StringTable::loadLanguage(QStringLiteral("en-US")));
    EXPECT_EQ(StringTable::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(StringTable::localizedString(QStringLiteral("MainButton_Back")), QStringLiteral("Back"));
    EXPECT_EQ(StringTable::localizedString(QStringLiteral("No_Such_Key")), QStringLiteral("No_Such_Key"));
    EXPECT_FALSE(StringTable::loadLanguage(QStringLiteral("xx")));
    EXPECT_EQ(StringTable::currentLanguage(), QStringLiteral("en"));
}
