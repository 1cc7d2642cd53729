/*
 * Table-driven checks of how an iOS version string and an album lead to a query id. A version is
 * first reduced to a branch, and that branch, together with the album key and type, selects the
 * photo or count query; photo queries also depend on the subtype and the master flag. The album
 * query is the exception, as it takes the version string itself. Ids are compared through their
 * names, so a mismatch prints readable text. The tests share no state and can run in any order.
 */
#include "GRVAlbumSubType.h"
#include "GRVAlbumType.h"
#include "GRVPhotoQueries.h"

#include <gtest/gtest.h>

using Q = GRVPhotoQueries;
using Id = GRVPhotoQueries::Id;

TEST(GRVPhotoQueries, BranchOfVersion)
{
    // Branches do not rise steadily with the version: 8.3 and 8.4.1 have their own branch, yet
    // 9.0.2 and 9.1 go back to iOS8 before 9.2 starts iOS92. Versions below 4 or from 10 up, and
    // an empty string, give Unsupported.
    const struct { const char *version; Q::Branch branch; } cases[] = {
        {"4.3.5", Q::Branch::iOS4}, {"5.1.1", Q::Branch::iOS5}, {"6.1.3", Q::Branch::iOS6},
        {"7.1.2", Q::Branch::iOS7}, {"8.0", Q::Branch::iOS8}, {"8.2", Q::Branch::iOS8},
        {"8.3", Q::Branch::iOS83}, {"8.4.1", Q::Branch::iOS83}, {"9.0.2", Q::Branch::iOS8},
        {"9.1", Q::Branch::iOS8}, {"9.2", Q::Branch::iOS92}, {"9.3.5", Q::Branch::iOS92},
        {"9", Q::Branch::iOS8},   // shorter than three characters: float version 5.0
        {"10.3", Q::Branch::Unsupported}, {"12.1", Q::Branch::Unsupported}, {"3.1.3", Q::Branch::Unsupported},
        {"", Q::Branch::Unsupported},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(Q::branchForVersion(QString::fromLatin1(c.version)), c.branch);
    }
}

TEST(GRVPhotoQueries, AlbumQueryTestsTrashFrom713)
{
    // The switch falls inside the iOS7 range, between 7.1.2 and 7.1.3, so a branch value alone
    // could not decide it. That is why the whole version string is passed.
    EXPECT_EQ(Q::albumQuery(QStringLiteral("7.1.2")), Id::A0);
    EXPECT_EQ(Q::albumQuery(QStringLiteral("7.1.3")), Id::A1);
    EXPECT_EQ(Q::albumQuery(QStringLiteral("8.0")), Id::A1);
    EXPECT_EQ(Q::albumQuery(QStringLiteral("6.1.3")), Id::A0);
}

TEST(GRVPhotoQueries, PhotoQueryChoice)
{
    // Short alias for the row whose type is None; its key of -100 matches no virtual album, so
    // that row expects no query.
    constexpr int T = GRVAlbumType::None;
    // Rows that differ in a single column show what that column decides. For 9.1 and the camera
    // roll, master true gives Q15 and false gives Q16, while 9.3 gives Q13 and Q14 for the same
    // pair. Negative keys with the VirtualAlbum type select the V queries by subtype. Key 0, an
    // unmatched negative key and an unsupported version all end in Id::None.
    const struct {
        const char *version; int key; int type; int sub; bool master; Id expected;
    } cases[] = {
        {"8.4", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, false, Id::Q12},
        {"9.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, true, Id::Q15},
        {"9.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, false, Id::Q16},
        {"9.3", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, false, Id::Q14},
        {"9.3", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, true, Id::Q13},
        {"9.2", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, true, Id::Q9},
        {"9.2", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, false, Id::Q10},
        {"8.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, true, Id::Q11},
        {"8.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, false, Id::Q11NoMaster},
        {"8.3", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, false, Id::Q8},
        {"7.1", 5, GRVAlbumType::UserAlbum, 0, false, Id::Q7},
        {"7.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, false, Id::Q6},
        {"7.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, false, Id::Q5},
        {"8.4", 5, GRVAlbumType::UserAlbum, 0, false, Id::Q17},
        {"9.2", 5, GRVAlbumType::SharedAlbum, 0, false, Id::Q18},
        {"8.2", 5, GRVAlbumType::PhotoStream, 0, false, Id::Q19},
        {"9.3", 5, GRVAlbumType::PhotoLibrary, 0, false, Id::Q1},
        {"4.2", 5, GRVAlbumType::UserAlbum, 0, false, Id::Q2},
        {"5.1", 5, GRVAlbumType::UserAlbum, 0, false, Id::Q3},
        {"6.1", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, false, Id::Q4},
        {"9.0", -6, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::LivePhotos, false, Id::V3},
        {"9.0", -2, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::TimeLapse, false, Id::V1},
        {"8.0", -3, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::SlowMotion, false, Id::V2},
        {"6.1", -1, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::CameraRoll, false, Id::V4},
        {"9.0", -100, T, GRVAlbumSubType::Bursts, false, Id::None},
        {"9.0", 0, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas, false, Id::None},
        {"10.3", 1, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll, false, Id::None},
    };
    for (const auto &c : cases) {
        // Many rows share a version, so the trace carries all the inputs; each arg call fills the
        // lowest marker left, which ties the call order to the text.
        SCOPED_TRACE(QStringLiteral("%1 key %2 type %3 sub %4 master %5")
                         .arg(QLatin1String(c.version)).arg(c.key).arg(c.type).arg(c.sub).arg(c.master).toStdString());
        EXPECT_EQ(Q::idName(Q::photoQuery(Q::branchForVersion(QLatin1String(c.version)), c.key, c.type, c.sub, c.master)),
                  Q::idName(c.expected));
    }
}

TEST(GRVPhotoQueries, CountQueryUsesTheBranchJoinTable)
{
    // User albums on the three 8.x and 9.x branches use the same kind of count but different join
    // tables: 9.1 reads Z_16ASSETS, 8.4 Z_17ASSETS and 9.3 Z_15ASSETS. A null table marks rows
    // where no table name is checked, such as virtual albums and the photo library.
    const struct { const char *version; int key; int type; Id expected; const char *table; } cases[] = {
        {"4.3", 3, GRVAlbumType::UserAlbum, Id::C3, "Z_6ASSETS"},
        {"5.1", 3, GRVAlbumType::UserAlbum, Id::C4, "Z_6ASSETS"},
        {"6.1", 3, GRVAlbumType::UserAlbum, Id::C5, "Z_8ASSETS"},
        {"7.1", 3, GRVAlbumType::UserAlbum, Id::C6, "Z_11ASSETS"},
        {"9.1", 3, GRVAlbumType::UserAlbum, Id::C7, "Z_16ASSETS"},
        {"8.4", 3, GRVAlbumType::UserAlbum, Id::C7For83, "Z_17ASSETS"},
        {"9.3", 3, GRVAlbumType::CameraRoll, Id::C7For92, "Z_15ASSETS"},
        {"9.3", -1, GRVAlbumType::VirtualAlbum, Id::C1, nullptr},
        {"9.3", 5, GRVAlbumType::PhotoLibrary, Id::C2, nullptr},
        {"10.2", 3, GRVAlbumType::UserAlbum, Id::None, nullptr},   // never the text of another album
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const auto branch = Q::branchForVersion(QLatin1String(c.version));
        const Id id = Q::countQuery(branch, c.key, c.type);
        EXPECT_EQ(Q::idName(id), Q::idName(c.expected));
        // Two independent sources must agree here: the table name inside the SQL text and the one
        // joinTable reports for the branch. Changing one without the other fails the row. The
        // guard also keeps a null pointer out of the comparisons.
        if (c.table) {
            EXPECT_TRUE(Q::text(id).contains(QLatin1String(c.table)));
            EXPECT_EQ(Q::joinTable(branch).table, QLatin1String(c.table));
        }
    }
}
