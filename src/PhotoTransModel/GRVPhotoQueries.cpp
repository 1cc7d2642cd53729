/*
 * Chooses the SQL that reads a device's photo database and supplies its text. A version string is
 * first reduced to a Branch; photoQuery and countQuery combine that branch with an album's key and
 * type to pick an Id, and text turns the Id into SQL. albumQuery goes from the version string
 * straight to an Id. The split exists because the table joining albums to assets, and its columns,
 * are numbered differently from release to release, so a branch that does not match the database
 * yields SQL naming tables or columns it lacks. Nothing is kept between calls, and Id::None with
 * its empty text means there is no query to run.
 */
#include "GRVPhotoQueries.h"

#include "GRVAlbumSubType.h"
#include "GRVAlbumType.h"

#include <QVersionNumber>
#include <cmath>

// Works on the raw text, so "7.1.2" gives iOS7 from its first character alone. An empty string, or
// one starting with another character such as "10.2", falls through to Unsupported, for which the
// pickers below return Id::None.
GRVPhotoQueries::Branch GRVPhotoQueries::branchForVersion(const QString &v)
{
    // Prefix tests first, in this order; the float version splits 9.0/9.1 from 9.2 and later.
    if (v.startsWith(QLatin1Char('4')))
        return Branch::iOS4;
    if (v.startsWith(QLatin1Char('5')))
        return Branch::iOS5;
    if (v.startsWith(QLatin1Char('6')))
        return Branch::iOS6;
    if (v.startsWith(QLatin1Char('7')))
        return Branch::iOS7;
    if (v.startsWith(QLatin1Char('8')) || v.startsWith(QLatin1Char('9'))) {
        // 8.3 and 8.4 must be taken out before the numeric test: both are below 9.18 and would
        // otherwise land in iOS8, whose join table has another name.
        if (v.startsWith(QLatin1String("8.3")) || v.startsWith(QLatin1String("8.4")))
            return Branch::iOS83;
        // The limit lies between 9.1 and 9.2, so the tiny error left by floatVersion cannot change
        // the outcome. "9.1.2" becomes 9.1 and shares iOS8 with 8.0 to 8.2, while "9.3.5" becomes
        // 9.3 and gives iOS92.
        return floatVersion(v) >= 9.18 ? Branch::iOS92 : Branch::iOS8;
    }
    return Branch::Unsupported;
}

QString GRVPhotoQueries::branchName(Branch branch)
{
    switch (branch) {
    case Branch::Unsupported: return QStringLiteral("unsupported");
    case Branch::iOS4: return QStringLiteral("4");
    case Branch::iOS5: return QStringLiteral("5");
    case Branch::iOS6: return QStringLiteral("6");
    case Branch::iOS7: return QStringLiteral("7");
    case Branch::iOS8: return QStringLiteral("8");
    case Branch::iOS83: return QStringLiteral("8.3");
    case Branch::iOS92: return QStringLiteral("9.2");
    }
    return {};
}

// Reads major and minor version from the first three characters, so it suits versions with a
// one-digit major number: "9.2.1" is cut to "9.2". Anything after the third character has no
// effect.
double GRVPhotoQueries::floatVersion(const QString &v)
{
    // Too short to hold a minor version. A bare "9" therefore counts as 5.0, which is below the
    // 9.18 limit and leads branchForVersion to iOS8.
    if (v.size() < 3)
        return 5.0;
    bool ok = false;
    const double n = v.left(3).toDouble(&ok);
    if (!ok)
        return 0.0;
    // Rounds to one decimal place: 9.2 becomes 92 and then about 9.2. The product may differ from
    // the literal 9.2 in its last bits, so compare with a limit between two versions and not for
    // equality.
    return std::round(n * 10.0) * 0.1;
}

// Decides by the full version and not by Branch, because the limit falls inside iOS7: "7.1.2"
// gives A0, while "7.1.3" and "8.0" give A1.
GRVPhotoQueries::Id GRVPhotoQueries::albumQuery(const QString &productVersion)
{
    // Segments compare as numbers, so 7.1.10 ranks above 7.1.3, which a text comparison would get
    // wrong. Text without a leading number gives a null version, which ranks lowest and selects
    // A0.
    const QVersionNumber version = QVersionNumber::fromString(productVersion);
    return version >= QVersionNumber(7, 1, 3) ? Id::A1 : Id::A0;
}

bool GRVPhotoQueries::uuidAsText(Branch b)
{
    return isEightOrNine(b);
}

// Matches the branches whose album queries (Q5 to Q19) name ZKINDSUBTYPE. Q1 and V4 leave the
// column out even where this returns true, so a row from those two has no such value to read.
bool GRVPhotoQueries::hasKindSubtype(Branch b)
{
    return b == Branch::iOS7 || isEightOrNine(b);
}

// iOS83 also stands for 8.4, and iOS8 also covers 9.0 and 9.1, so these three values span every
// 8.x and 9.x version that branchForVersion accepts.
bool GRVPhotoQueries::isEightOrNine(Branch b)
{
    return b == Branch::iOS8 || b == Branch::iOS83 || b == Branch::iOS92;
}

// The checks run from the general to the specific: the sign of the key, then the library, then the
// branch with type and subtype. For example iOS92, key 5, a camera roll by both type and subtype
// and no ZMASTER column passes the first checks and ends at Q14.
GRVPhotoQueries::Id GRVPhotoQueries::photoQuery(Branch b, int key, int type, int sub, bool cloudMaster)
{
    if (b == Branch::Unsupported)
        return Id::None;
    // Negative keys belong to virtual albums, which have no row in the join table. Their V queries
    // select on asset columns and take no album key.
    if (key < 0) {
        if (type != GRVAlbumType::VirtualAlbum)
            return Id::None;
        // The earlier branches get one query for their virtual album, whatever the subtype,
        // because V4 does not mention ZKINDSUBTYPE, the column that V1 to V3 split on.
        if (!isEightOrNine(b))
            return Id::V4;
        if (sub == GRVAlbumSubType::TimeLapse)
            return Id::V1;
        if (sub == GRVAlbumSubType::SlowMotion)
            return Id::V2;
        return Id::V3;
    }
    if (key == 0)
        return Id::None;
    // Comes before the branch switch because Q1 selects by ZSAVEDASSETTYPE and never touches the
    // numbered join table, so one text serves every supported branch.
    if (type == GRVAlbumType::PhotoLibrary)
        return Id::Q1;

    // Both type and subtype must match. On the 8 and 9 branches a CameraRoll type with some other
    // subtype, panoramas aside, gets the ordinary album query, which leaves bursts and panoramas
    // in.
    const bool cameraRoll = type == GRVAlbumType::CameraRoll && sub == GRVAlbumSubType::CameraRoll;
    const bool panoramas = type == GRVAlbumType::CameraRoll && sub == GRVAlbumSubType::Panoramas;
    switch (b) {
    case Branch::iOS4: return Id::Q2;
    case Branch::iOS5: return Id::Q3;
    case Branch::iOS6: return Id::Q4;
    case Branch::iOS7:
        if (panoramas)
            return Id::Q5;
        // Here the type alone decides, unlike the later branches: a CameraRoll album of any
        // subtype but Panoramas gets Q6, which also returns ZAVALANCHEUUID.
        return type == GRVAlbumType::CameraRoll ? Id::Q6 : Id::Q7;
    // cloudMaster plays no part in this branch, since neither Q8 nor Q12 selects ZMASTER.
    case Branch::iOS83:
        if (panoramas)
            return Id::Q8;
        return cameraRoll ? Id::Q12 : Id::Q17;
    case Branch::iOS92:
        // cloudMaster must tell whether ZGENERICASSET really has a ZMASTER column. SQLite refuses
        // to prepare a statement that names a missing column, so a wrong true fails the whole
        // query, while a wrong false merely loses the value.
        if (panoramas)
            return cloudMaster ? Id::Q9 : Id::Q10;
        if (cameraRoll)
            return cloudMaster ? Id::Q13 : Id::Q14;
        return Id::Q18;
    case Branch::iOS8:
        // The panoramas text selects ZMASTER: without that column it cannot run at all.
        if (panoramas)
            return cloudMaster ? Id::Q11 : Id::Q11NoMaster;
        if (cameraRoll)
            return cloudMaster ? Id::Q15 : Id::Q16;
        return Id::Q19;
    case Branch::Unsupported:
        break;
    }
    return Id::None;
}

// Takes neither subtype nor cloudMaster: the count texts do not test ZKINDSUBTYPE or
// ZAVALANCHEPICKTYPE and select no ZMASTER.
GRVPhotoQueries::Id GRVPhotoQueries::countQuery(Branch b, int key, int type)
{
    if (b == Branch::Unsupported)
        return Id::None;
    if (key < 0 && type == GRVAlbumType::VirtualAlbum)
        return Id::C1;
    // Tested before the key check, so a library album is counted with C2 even when its key is 0.
    // C2 needs no album key.
    if (type == GRVAlbumType::PhotoLibrary)
        return Id::C2;
    if (key <= 0)
        return Id::None;
    switch (b) {
    case Branch::iOS4: return Id::C3;
    case Branch::iOS5: return Id::C4;
    case Branch::iOS6: return Id::C5;
    case Branch::iOS7: return Id::C6;
    case Branch::iOS8: return Id::C7;
    // Count on the same join table as the photo queries, so counts and lists agree.
    case Branch::iOS83: return Id::C7For83;
    case Branch::iOS92: return Id::C7For92;
    case Branch::Unsupported: break;
    }
    return Id::None;
}

// Gives the join table, its album column and its asset column, in that order. The same names are
// written out in the SQL of text(), so a change here must be made there too: for iOS6, Q4 and C5
// read Z_14ASSETS from Z_8ASSETS where Z_8ALBUMS is the album.
GRVPhotoQueries::JoinTable GRVPhotoQueries::joinTable(Branch b)
{
    switch (b) {
    // iOS4 and iOS5 share the table name Z_6ASSETS but not its columns, so the table's presence
    // alone does not tell the two layouts apart.
    case Branch::iOS4: return {QStringLiteral("Z_6ASSETS"), QStringLiteral("Z_5ALBUMS"), QStringLiteral("Z_5ASSETS")};
    case Branch::iOS5: return {QStringLiteral("Z_6ASSETS"), QStringLiteral("Z_6ALBUMS"), QStringLiteral("Z_11ASSETS")};
    case Branch::iOS6: return {QStringLiteral("Z_8ASSETS"), QStringLiteral("Z_8ALBUMS"), QStringLiteral("Z_14ASSETS")};
    case Branch::iOS7: return {QStringLiteral("Z_11ASSETS"), QStringLiteral("Z_11ALBUMS"), QStringLiteral("Z_17ASSETS")};
    case Branch::iOS8: return {QStringLiteral("Z_16ASSETS"), QStringLiteral("Z_16ALBUMS"), QStringLiteral("Z_23ASSETS")};
    // 8.4 shares the 8.3 table.
    case Branch::iOS83: return {QStringLiteral("Z_17ASSETS"), QStringLiteral("Z_17ALBUMS"), QStringLiteral("Z_24ASSETS")};
    case Branch::iOS92: return {QStringLiteral("Z_15ASSETS"), QStringLiteral("Z_15ALBUMS"), QStringLiteral("Z_22ASSETS")};
    case Branch::Unsupported: break;
    }
    // Unsupported, which has no join table, ends here with empty names; check for that before
    // building SQL from them.
    return {};
}

QString GRVPhotoQueries::idName(Id id)
{
    // Indexed by the numeric value of the Id, so the order must follow the enum exactly.
    // Q11NoMaster therefore stands after Q19, and L1Trashed last. A new Id needs its name at the
    // same position; there is no range check, and an Id without a name would read past the array.
    static const char *const names[] = {
        "None", "A0", "A1", "Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "Q8", "Q9", "Q10",
        "Q11", "Q12", "Q13", "Q14", "Q15", "Q16", "Q17", "Q18", "Q19", "Q11NoMaster",
        "V1", "V2", "V3", "V4", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C7For83", "C7For92",
        "B1", "B2", "L1", "D1", "M1", "L1Trashed"};
    return QString::fromLatin1(names[static_cast<int>(id)]);
}


// Two placeholders occur: :albumZpk in Q2 to Q19, Q11NoMaster and C3 to C7For92, and :burstsID in
// B2. The other texts take no binding. Column order varies between texts, for instance column 1 is
// ZKIND in Q5, ZDATECREATED in Q6 and ZKINDSUBTYPE in Q12, so read columns by name.
QString GRVPhotoQueries::text(Id id)
{
    switch (id) {
    case Id::None:
        return {};
    case Id::A0:
        return QStringLiteral(
            "select Z_PK,ZKIND,ZCACHEDPHOTOSCOUNT,ZCACHEDVIDEOSCOUNT,ZTITLE,ZUUID FROM ZGENERICALBUM where zkind in (1000,1500,1505,1552,2,1550)");
    // A0 plus a trash filter. In SQL, NULL != 1 is not true, so an album whose ZTRASHEDSTATE is
    // NULL is left out as well.
    case Id::A1:
        return QStringLiteral(
            "select Z_PK,ZKIND,ZCACHEDPHOTOSCOUNT,ZCACHEDVIDEOSCOUNT,ZTITLE,ZUUID FROM ZGENERICALBUM where zkind in (1000,1500,1505,1552,2,1550) and ZTRASHEDSTATE!=1");
    // The left join keeps assets that have no attributes row; their ZORIGINAL columns come back
    // NULL. The NOT NULL tests drop assets from which no file path could be built. The album
    // queries below follow the same pattern.
    case Id::Q1:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.ZSAVEDASSETTYPE=256 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    case Id::Q2:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_5ASSETS FROM Z_6ASSETS WHERE Z_5ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    case Id::Q3:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_11ASSETS FROM Z_6ASSETS WHERE Z_6ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    case Id::Q4:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_14ASSETS FROM Z_8ASSETS WHERE Z_8ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    // ZKINDSUBTYPE=1 picks the panoramas, and Q6 and Q7 exclude that value, so a panorama appears
    // in one list and not in both. The column is selected twice, which shifts the positions of
    // those after it.
    case Id::Q5:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZKINDSUBTYPE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZKINDSUBTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET  as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_17ASSETS FROM Z_11ASSETS WHERE Z_11ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=1 ORDER BY ZDATECREATED DESC");
    // Burst photos stay in this list. ZAVALANCHEUUID comes along so that rows of the same burst
    // can be recognised; no other Q text returns it.
    case Id::Q6:
        return QStringLiteral(
            "select a.Z_PK,ZDATECREATED,a.ZKIND,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,a.ZKINDSUBTYPE,b.ZORIGINALWIDTH,ZAVALANCHEUUID FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_17ASSETS FROM Z_11ASSETS WHERE Z_11ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND a.ZKINDSUBTYPE!=1 order by ZDATECREATED DESC");
    case Id::Q7:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZKINDSUBTYPE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_17ASSETS FROM Z_11ASSETS WHERE Z_11ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND a.ZKINDSUBTYPE!=1 ORDER BY ZDATECREATED DESC");
    // ZTRASHEDSTATE is selected but not tested, here and in the later Q and V texts that carry it.
    // Trashed photos are among the rows, and whoever reads them has to look at that column.
    case Id::Q8:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZKINDSUBTYPE,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_24ASSETS FROM Z_17ASSETS WHERE Z_17ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=1 ORDER BY ZDATECREATED DESC");
    case Id::Q9:
        return QStringLiteral(
            "select a.Z_PK,a.ZMASTER,ZKIND,ZKINDSUBTYPE,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_22ASSETS FROM Z_15ASSETS WHERE Z_15ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=1 ORDER BY ZDATECREATED DESC");
    case Id::Q10:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZKINDSUBTYPE,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_22ASSETS FROM Z_15ASSETS WHERE Z_15ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=1 ORDER BY ZDATECREATED DESC");
    case Id::Q11:
        return QStringLiteral(
            "select a.Z_PK,a.ZMASTER,ZKIND,ZKINDSUBTYPE,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_23ASSETS FROM Z_16ASSETS WHERE Z_16ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=1 ORDER BY ZDATECREATED DESC");
    // Pick types 16 and 20 are kept out of the camera roll. A photo with 20 is found through B1
    // and B2 instead, one with 2 appears both here and there, and one with 16 in neither.
    case Id::Q12:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_24ASSETS FROM Z_17ASSETS WHERE Z_17ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND (a.ZAVALANCHEPICKTYPE!=16) AND (a.ZAVALANCHEPICKTYPE!=20) AND a.ZKINDSUBTYPE!=1 ORDER BY ZDATECREATED DESC");
    // Q14 with ZMASTER added; the filters and the order are the same, so an edit to one belongs in
    // the other. Q15 and Q16 form the same kind of pair for the iOS8 join table.
    case Id::Q13:
        return QStringLiteral(
            "select a.Z_PK,a.ZMASTER,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_22ASSETS FROM Z_15ASSETS WHERE Z_15ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND (a.ZAVALANCHEPICKTYPE!=16) AND (a.ZAVALANCHEPICKTYPE!=20) AND a.ZKINDSUBTYPE!=1 ORDER BY ZDATECREATED DESC");
    case Id::Q14:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_22ASSETS FROM Z_15ASSETS WHERE Z_15ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND (a.ZAVALANCHEPICKTYPE!=16) AND (a.ZAVALANCHEPICKTYPE!=20) AND a.ZKINDSUBTYPE!=1 ORDER BY ZDATECREATED DESC");
    case Id::Q15:
        return QStringLiteral(
            "select a.Z_PK,a.ZMASTER,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_23ASSETS FROM Z_16ASSETS WHERE Z_16ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND (a.ZAVALANCHEPICKTYPE!=16) AND (a.ZAVALANCHEPICKTYPE!=20) AND a.ZKINDSUBTYPE!=1 ORDER BY ZDATECREATED DESC");
    case Id::Q16:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_23ASSETS FROM Z_16ASSETS WHERE Z_16ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND (a.ZAVALANCHEPICKTYPE!=16) AND (a.ZAVALANCHEPICKTYPE!=20) AND a.ZKINDSUBTYPE!=1 ORDER BY ZDATECREATED DESC");
    // An ordinary album is listed as it stands: no test on ZKINDSUBTYPE or pick type, so panoramas
    // and burst photos in it are returned. Q18 and Q19 do the same on their own join tables.
    case Id::Q17:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_24ASSETS FROM Z_17ASSETS WHERE Z_17ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    case Id::Q18:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_22ASSETS FROM Z_15ASSETS WHERE Z_15ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    case Id::Q19:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_23ASSETS FROM Z_16ASSETS WHERE Z_16ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL ORDER BY ZDATECREATED DESC");
    // Must return the same rows in the same order as Q11, differing just in the absent ZMASTER
    // column.
    case Id::Q11NoMaster:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZKINDSUBTYPE,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZAVALANCHEPICKTYPE,a.ZHEIGHT,a.ZWIDTH, b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.Z_PK IN(select Z_23ASSETS FROM Z_16ASSETS WHERE Z_16ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=1 ORDER BY ZDATECREATED DESC");
    // V1, V2 and V3 divide the assets of ZKIND 1 by ZKINDSUBTYPE: 102 here, 101 in V2, other
    // values in V3. A NULL subtype satisfies none of the three conditions.
    case Id::V1:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.ZKIND = 1 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=102 ORDER BY ZDATECREATED DESC");
    case Id::V2:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.ZKIND = 1 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL and a.ZKINDSUBTYPE=101 ORDER BY ZDATECREATED DESC");
    // The ZSAVEDASSETTYPE!=4 test is made here and in V4 but not in V1 or V2, so an asset with
    // subtype 101 and saved type 4 is returned by V2 and by neither of these.
    case Id::V3:
        return QStringLiteral(
            "select a.Z_PK,ZKINDSUBTYPE,ZKIND,ZTRASHEDSTATE,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.ZKIND = 1 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND a.ZKINDSUBTYPE!=102 AND a.ZKINDSUBTYPE!=101 AND ZSAVEDASSETTYPE!=4 ORDER BY ZDATECREATED DESC");
    case Id::V4:
        return QStringLiteral(
            "select a.Z_PK,ZKIND,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,a.ZHEIGHT,a.ZWIDTH,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.ZADDITIONALATTRIBUTES=b.Z_PK where a.ZKIND = 1 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL AND ZSAVEDASSETTYPE!=4 ORDER BY ZDATECREATED DESC");
    // Like the other count texts, returns exactly one row, holding 0 when nothing matches, so an
    // empty count is not an empty result.
    case Id::C1:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.ZKIND = 1 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    // Has the same conditions as Q1, so the count equals the number of rows Q1 lists. Keep the two
    // in step.
    case Id::C2:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.ZSAVEDASSETTYPE=256 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    case Id::C3:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_5ASSETS FROM Z_6ASSETS WHERE Z_5ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    case Id::C4:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_11ASSETS FROM Z_6ASSETS WHERE Z_6ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    case Id::C5:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_14ASSETS FROM Z_8ASSETS WHERE Z_8ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    // Counts album members whatever their ZKINDSUBTYPE, whereas Q5 to Q7 divide them on that
    // column.
    case Id::C6:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_17ASSETS FROM Z_11ASSETS WHERE Z_11ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    // Shares its conditions with Q19, as C7For83 does with Q17 and C7For92 with Q18, so for
    // ordinary albums the count and the list match.
    case Id::C7:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_23ASSETS FROM Z_16ASSETS WHERE Z_16ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    case Id::C7For83:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_24ASSETS FROM Z_17ASSETS WHERE Z_17ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    case Id::C7For92:
        return QStringLiteral(
            "select Count(a.Z_PK) FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.Z_PK IN(select Z_22ASSETS FROM Z_15ASSETS WHERE Z_15ALBUMS=:albumZpk) AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL");
    // Returns a row per picked photo and not per burst: a burst with three such photos gives its
    // ZAVALANCHEUUID three times, and the reader has to merge them. Trash is judged here by
    // ZTRASHEDDATE, in B2 by ZTRASHEDSTATE.
    case Id::B1:
        return QStringLiteral(
            "select ZAVALANCHEUUID,ZDATECREATED from ZGENERICASSET where (ZAVALANCHEPICKTYPE=20 OR ZAVALANCHEPICKTYPE=2) AND ZTRASHEDDATE IS NULL");
    // Lists the picked photos of one burst, oldest first, the reverse of the album lists. It uses
    // the same pick types as B1, so an identifier from B1 leads back to the photos that produced
    // it.
    case Id::B2:
        return QStringLiteral(
            "select a.Z_PK,ZDATECREATED,ZFILENAME,ZUUID,ZDIRECTORY,ZSAVEDASSETTYPE,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH,ZAVALANCHEUUID FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where (ZAVALANCHEPICKTYPE=2 or ZAVALANCHEPICKTYPE=20) AND ZTRASHEDSTATE!=1 AND ZAVALANCHEUUID=:burstsID  order by ZDATECREATED");
    // ZFILENAME is that of the sidecar file, while ZDIRECTORY is the asset's. These are inner
    // joins: an asset without a sidecar or without an attributes row is absent, and one with two
    // sidecars appears twice.
    case Id::L1:
        return QStringLiteral(
            "select a.Z_PK,a.ZDATECREATED,a.ZUUID,a.ZDIRECTORY,a.ZSAVEDASSETTYPE,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH,a.ZAVALANCHEUUID,c.ZFILENAME FROM ZGENERICASSET  a, ZADDITIONALASSETATTRIBUTES b, ZSIDECARFILE as c WHERE  a.Z_PK=c.ZASSET AND a.zadditionalattributes=b.Z_PK");
    // L1 with ZTRASHEDSTATE as an extra column, so it needs a database that has it. Trashed assets
    // are still returned, marked by that value.
    case Id::L1Trashed:
        return QStringLiteral(
            "select a.Z_PK,a.ZDATECREATED,a.ZUUID,a.ZDIRECTORY,a.ZSAVEDASSETTYPE,b.ZORIGINALFILESIZE,b.ZORIGINALHEIGHT,b.ZORIGINALWIDTH,a.ZAVALANCHEUUID,c.ZFILENAME,a.ZTRASHEDSTATE FROM ZGENERICASSET  a, ZADDITIONALASSETATTRIBUTES b, ZSIDECARFILE as c WHERE  a.Z_PK=c.ZASSET AND a.zadditionalattributes=b.Z_PK");
    // Selects the same assets as Q1 but oldest first, and returns the recorded file size and
    // original name beside the path parts.
    case Id::D1:
        return QStringLiteral(
            "select a.ZMODIFICATIONDATE,ZDIRECTORY,ZFILENAME,b.ZORIGINALFILESIZE,b.ZORIGINALFILENAME FROM ZGENERICASSET as a left join ZADDITIONALASSETATTRIBUTES b ON a.zadditionalattributes=b.Z_PK where a.ZSAVEDASSETTYPE=256 AND ZDIRECTORY IS NOT NULL AND ZFILENAME IS NOT NULL order by ZDATECREATED");
    // Looks in the schema text and not in the table, so it runs whether or not the column exists.
    // A row means the CREATE statement mentions ZMASTER, which Q9, Q11, Q13 and Q15 need. LIKE
    // matches substrings, so a longer column name containing ZMASTER counts too.
    case Id::M1:
        return QStringLiteral(
            "select name from sqlite_master where name = 'ZGENERICASSET' and sql like '%ZMASTER%'");
    }
    // Every named Id returns above; this serves a value outside the enum. The switch has no
    // default, which lets the compiler warn when a new Id gets no text.
    return {};
}
