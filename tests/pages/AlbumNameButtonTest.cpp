/*
 * Checks the category buttons at two levels: the static rules for use, colour and icon names, then
 * live buttons driven by enteredBtn and exitBtn. The rules recognise a category by its displayed
 * title, so the tests mostly take titles from StringTable and do not spell them out.
 */
#include <GRVAlbumNameButton.h>
#include <ListenerCall.h>
#include <StringTable.h>

#include <gtest/gtest.h>

namespace {

QString text(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

TEST(AlbumNameButton, InUseRule)
{
    // The camera roll needs a count above zero, while the photo library and my albums are in use
    // even at 0. A count of -1 turns the library off too, and an empty title at 0 is not in use.
    struct Case
    {
        int counts;
        QString title;
        bool inUse;
    } cases[] = {
        {3, text("Show_CameraRoll_Btn"), true},
        {0, text("Show_CameraRoll_Btn"), false},
        {0, text("Show_PhotoLibrary_Btn"), true},
        {0, text("Show_MyAlbums_Btn"), true},
        {-1, text("Show_PhotoLibrary_Btn"), false},
        {0, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.counts << " " << c.title.toStdString());
        EXPECT_EQ(GRVAlbumNameButton::isInUse(c.counts, c.title), c.inUse);
    }
}

TEST(AlbumNameButton, TitleColours)
{
    using B = GRVAlbumNameButton;
    EXPECT_EQ(B::titleColour(true, text("Show_PhotoLibrary_Btn"), true), QColor(201, 133, 56));
    EXPECT_EQ(B::titleColour(true, QStringLiteral("Photo Stream"), true), QColor(107, 177, 27));
    EXPECT_EQ(B::titleColour(true, text("Show_CameraRoll_Btn"), true), QColor(83, 121, 189));
    EXPECT_EQ(B::titleColour(true, text("Show_MyAlbums_Btn"), true), QColor(211, 140, 19));
    // While lit, a title that has no colour of its own yields no colour at all. Unlit, the title
    // does not matter here: the last argument picks the darker or the lighter grey.
    EXPECT_FALSE(B::titleColour(true, QStringLiteral("Other"), true));
    EXPECT_EQ(B::titleColour(false, QStringLiteral("Other"), true), QColor(80, 80, 80));
    EXPECT_EQ(B::titleColour(false, QStringLiteral("Other"), false), QColor(173, 173, 173));
    const auto names = B::iconNames(QStringLiteral("car"));
    EXPECT_EQ(names.entered, QStringLiteral("carhover.png"));
    EXPECT_EQ(names.exit, QStringLiteral("carico.png"));
    EXPECT_EQ(names.down, QStringLiteral("cardefault.png"));
}

TEST(AlbumNameButton, EmptyCategoriesDoNotLightUp)
{
    // Entering a camera roll button with count 0 changes nothing: it stays unlit and keeps the
    // pale grey.
    GRVAlbumNameButton emptyCamera;
    emptyCamera.setImageAndAlbumName(QStringLiteral("car"), text("Show_CameraRoll_Btn"), 0);
    emptyCamera.enteredBtn();
    EXPECT_FALSE(emptyCamera.isLit());
    EXPECT_EQ(emptyCamera.currentTitleColour(), QColor(173, 173, 173));

    GRVAlbumNameButton library;
    library.setImageAndAlbumName(QStringLiteral("lib"), text("Show_PhotoLibrary_Btn"), 0);
    library.enteredBtn();
    EXPECT_TRUE(library.isLit());
    EXPECT_EQ(library.currentTitleColour(), QColor(201, 133, 56));
    library.exitBtn();
    EXPECT_EQ(library.currentTitleColour(), QColor(80, 80, 80));

    // A count of 2 is enough to light the button without a title.
    GRVAlbumNameButton untitled;
    untitled.setImageAndAlbumName(QStringLiteral("x"), QString(), 2);
    untitled.enteredBtn();
    EXPECT_TRUE(untitled.isLit());
    EXPECT_FALSE(untitled.currentTitleColour()) << "no title, no title colour";
}

TEST(AlbumNameButton, TheTileContainerReachesItByName)
{
    // GRVBackGroundView calls its name buttons through ListenerCall, by operation name.
    GRVAlbumNameButton albums;
    albums.setImageAndAlbumName(QStringLiteral("alb"), text("Show_MyAlbums_Btn"), 4);
    // The operation is named by a string, so the compiler would not notice a renamed method; the
    // isLit checks would.
    ListenerCall::invokeIfPresent(&albums, "enteredBtn");
    EXPECT_TRUE(albums.isLit());
    ListenerCall::invokeIfPresent(&albums, "exitBtn");
    EXPECT_FALSE(albums.isLit());
}

} // namespace
