/*
 * Checks the pure rules that decide which device paths the junk scans may work with, how paths of
 * edits are derived from an original's path, and how sizes, renderings and camera names are
 * classified. The tests need no device or fixture: each passes literal values to static functions.
 * Most are tables whose rows are traced by their input, so a failure names the row.
 */
#include "GRVEditerPhotoScan.h"
#include "GRVJunkPaths.h"
#include "GRVOtherPhotoScan.h"

#include <gtest/gtest.h>

TEST(GRVJunkPaths, OnlyRelativePathsWithoutDotsOrEmptyPartsAreSafe)
{
    const struct {
        const char *path;
        const char *normalized;   // nullptr: refused
    } cases[] = {
        {"DCIM/100APPLE/IMG_0001.JPG", "DCIM/100APPLE/IMG_0001.JPG"},
        {"/PhotoData/Backup/x.bin", "PhotoData/Backup/x.bin"},
        {"", nullptr},
        {"/", nullptr},
        {"//DCIM", nullptr},
        {"DCIM//IMG.JPG", nullptr},
        {"DCIM/./IMG.JPG", nullptr},
        {"DCIM/../IMG.JPG", nullptr},
        {"../..", nullptr},
        {"DCIM/", nullptr},
        {"DCIM\\IMG.JPG", nullptr},
        {"DCIM/IMG\n.JPG", nullptr},
        {"DCIM/...JPG", "DCIM/...JPG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto n = GRVJunkPaths::normalized(QString::fromUtf8(c.path));
        // Ends the test at the first row accepted or refused wrongly, so that below this line a
        // result means the row has an expected path as well.
        ASSERT_EQ(n.has_value(), c.normalized != nullptr);
        if (n) {
            EXPECT_EQ(*n, QString::fromUtf8(c.normalized));
        }
    }
}

TEST(GRVJunkPaths, PhotoPathNeedsASingleComponentName)
{
    EXPECT_EQ(GRVJunkPaths::photoPath("DCIM/100APPLE", "IMG_0001.JPG"), QString("DCIM/100APPLE/IMG_0001.JPG"));
    // Joined, this would be an acceptable path; it is refused because the name itself holds a
    // slash, which would place the file in another folder than the one given.
    EXPECT_FALSE(GRVJunkPaths::photoPath("DCIM/100APPLE", "sub/IMG_0001.JPG"));
    EXPECT_FALSE(GRVJunkPaths::photoPath("DCIM/100APPLE", ".."));
    // A good name does not make up for a bad folder: both parts have to pass.
    EXPECT_FALSE(GRVJunkPaths::photoPath("../..", "DCIM.JPG"));
    EXPECT_FALSE(GRVJunkPaths::photoPath("DCIM/100APPLE", ""));
}

TEST(GRVJunkPaths, AdjustmentFolderLiesStrictlyBelowMutations)
{
    // The folder is the photo's path without its extension, put under PhotoData/Mutations.
    EXPECT_EQ(GRVJunkPaths::adjustmentFolder("DCIM/100APPLE/IMG_0001.JPG"),
              QString("PhotoData/Mutations/DCIM/100APPLE/IMG_0001"));
    // A directory of ".." would make the folder "PhotoData/Mutations/../../DCIM".
    EXPECT_FALSE(GRVJunkPaths::adjustmentFolder("../../DCIM.JPG"));
    // One component below Mutations would be a whole folder of photos' edits.
    EXPECT_FALSE(GRVJunkPaths::adjustmentFolder("IMG_0001.JPG"));
    // A leading slash on the base makes no difference. The base itself does not count as below it,
    // and the match must end at a whole part: PhotoData/BackupX begins with the text
    // PhotoData/Backup but is a different folder.
    EXPECT_TRUE(GRVJunkPaths::isStrictlyBelow("PhotoData/Backup/sub/y.bin", "/PhotoData/Backup"));
    EXPECT_FALSE(GRVJunkPaths::isStrictlyBelow("PhotoData/Backup", "PhotoData/Backup"));
    EXPECT_FALSE(GRVJunkPaths::isStrictlyBelow("PhotoData/BackupX/y.bin", "PhotoData/Backup"));
}

TEST(GRVJunkPaths, OnlyPicturesAndVideosBelowDcimAreOriginals)
{
    // An original needs a folder between DCIM and the file, a name before the extension, and a
    // picture or video extension in either case, as .heic shows. The last row starts with DCIM but
    // climbs out of it, so a prefix test alone would wrongly accept it.
    const struct {
        const char *path;
        bool original;
    } cases[] = {
        {"DCIM/100APPLE/IMG_0001.JPG", true},
        {"/DCIM/100APPLE/IMG_0002.heic", true},
        {"DCIM/101APPLE/IMG_0010.PNG", true},
        {"DCIM/100APPLE/IMG_0005.MOV", true},
        {"DCIM/IMG_0001.JPG", false},                 // no camera folder
        {"DCIM/100APPLE/..JPG", false},               // no name before the extension
        {"DCIM/100APPLE/IMG_0001", false},
        {"DCIM/100APPLE/notes.txt", false},
        {"PhotoData/Photos.sqlite", false},
        {"PhotoData/Sync/100SYNCD/IMG_0001.JPG", false},
        {"iTunes_Control/iTunes/iTunesDB", false},
        {"Books/Purchases/book.epub", false},
        {"DCIM/../PhotoData/x.JPG", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GRVJunkPaths::isOriginalPhotoPath(QString::fromUtf8(c.path)), c.original);
    }
    // The flag picks between two layouts, and in both the full rendering comes before the lesser
    // one. Under Mutations the photo's name becomes a folder and the files have fixed .jpg names;
    // under Metadata the photo keeps its own name and extension, with .medium put before the
    // extension for the lesser file.
    EXPECT_EQ(GRVJunkPaths::renderingPaths("DCIM/100APPLE/IMG_0001.JPG", true),
              QStringList({"PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/FullSizeRender.jpg",
                           "PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/SubstandardFullSizeRender.jpg"}));
    EXPECT_EQ(GRVJunkPaths::renderingPaths("DCIM/100APPLE/IMG_0001.JPG", false),
              QStringList({"PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG",
                           "PhotoData/Metadata/DCIM/100APPLE/IMG_0001.medium.JPG"}));
    // A path that is not an original yields an empty list, so no rendering path is made up for the
    // database or for a nameless file.
    EXPECT_TRUE(GRVJunkPaths::renderingPaths("PhotoData/Photos.sqlite", true).isEmpty());
    EXPECT_TRUE(GRVJunkPaths::renderingPaths("DCIM/100APPLE/..JPG", true).isEmpty());
}

TEST(GRVEditerPhotoScan, OrientationsFiveToEightExchangeWidthAndHeight)
{
    // EXIF orientations run from 1 to 8, and 5 to 8 include a quarter turn. The loop also tries 0
    // and 9, just outside that range, which must leave the size alone. The sides differ, so an
    // exchange shows.
    for (int orientation = 0; orientation <= 9; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool turned = orientation >= 5 && orientation <= 8;
        EXPECT_EQ(GRVEditerPhotoScan::orientedSize(QSize(3264, 2448), orientation),
                  turned ? QSize(2448, 3264) : QSize(3264, 2448));
    }
}

TEST(GRVEditerPhotoScan, LesserRenderingsAreKnownByName)
{
    EXPECT_TRUE(GRVEditerPhotoScan::isLesserRendering(
        "PhotoData/Mutations/DCIM/100APPLE/IMG_0002/Adjustments/SubstandardFullSizeRender.jpg"));
    EXPECT_TRUE(GRVEditerPhotoScan::isLesserRendering("PhotoData/Metadata/DCIM/100APPLE/IMG_0002.medium.JPG"));
    EXPECT_FALSE(GRVEditerPhotoScan::isLesserRendering(
        "PhotoData/Mutations/DCIM/100APPLE/IMG_0001/Adjustments/FullSizeRender.jpg"));
    EXPECT_FALSE(GRVEditerPhotoScan::isLesserRendering("PhotoData/Metadata/DCIM/100APPLE/IMG_0001.JPG"));
}

TEST(GRVOtherPhotoScan, AppleDevicesAreNamedInTheHead)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"Apple", 1}, {"iPhone 6", 1}, {"IPAD", 1}, {"iPod", 1}, {"Canon", 2}, {"", 2}, {"NIKON", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The answer is 1 for a match and 2 for none, not a truth value: both are nonzero, so a
        // caller must compare the number. Case is ignored, as IPAD shows, and an empty text counts
        // as no match.
        EXPECT_EQ(GRVOtherPhotoScan::isContainsApple(QString::fromLatin1(c.text)), c.expected);
    }
}
