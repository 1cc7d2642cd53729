/*
 * Translates numeric codes of a device media library into texts and lists through fixed tables.
 * Category codes have two separate sets of names: the "Category_" key names, which can be turned
 * back into codes, and the display names, which have no inverse here. The functions keep no state
 * apart from constant tables built on first use. Unknown input does not fail: it falls back to a
 * default text, to code 1, or to no list.
 */
#include "GRVCommonEnum.h"

#include "StringTable.h"

#include <QHash>

namespace {

const QString kSummary = QStringLiteral("Category_Summary");

// Codes whose key name is not "Category_Summary"; the inverse lookup uses exactly these.
const QHash<int, QString> &keyNames()
{
    // The texts must stay distinct, because the inverse lookup walks this hash in no fixed order
    // and returns the first match. Codes without an entry, such as 8, 14 or 29, come out as the
    // summary key.
    static const QHash<int, QString> names{
        {1, kSummary},
        {2, QStringLiteral("Category_Playlist")},
        {3, QStringLiteral("Category_Music")},
        {4, QStringLiteral("Category_Movies")},
        {5, QStringLiteral("Category_TVShow")},
        {6, QStringLiteral("Category_MusicVideo")},
        {7, QStringLiteral("Category_Photos")},
        {9, QStringLiteral("Category_iBooks")},
        {10, QStringLiteral("Category_Audiobook")},
        {11, QStringLiteral("Category_Ringtone")},
        {12, QStringLiteral("Category_VoiceMemos")},
        {13, QStringLiteral("Category_FileSystem")},
        {15, QStringLiteral("Category_Storage")},
    };
    return names;
}

} // namespace

QString GRVCommonEnum::categoryNodesEnumToString(int code)
{
    return keyNames().value(code, kSummary);
}

int GRVCommonEnum::categoryNodesStringToEnum(const QString &name)
{
    for (auto it = keyNames().cbegin(); it != keyNames().cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    // The same 1 that "Category_Summary" gives, so a caller cannot tell an unknown name from the
    // summary.
    return 1;
}

QString GRVCommonEnum::categoryNodesEnumToName(int code)
{
    // The results mix fixed English words with texts from the string table (14, 30 and 31), so
    // they are not suited as keys. Codes 32 and 63 share one name, and an unlisted code gives
    // "Category_Summary", not the "Summary" of code 1.
    switch (code) {
    case 1: return QStringLiteral("Summary");
    case 2: return QStringLiteral("Playlist");
    case 3: return QStringLiteral("Music");
    case 4: return QStringLiteral("Movies");
    case 5: return QStringLiteral("TVShow");
    case 6: return QStringLiteral("MusicVideo");
    case 7: return QStringLiteral("Category_Photos");
    case 8: return QStringLiteral("CameraRoll");
    case 9: return QStringLiteral("iBooks");
    case 10: return QStringLiteral("Audiobook");
    case 11: return QStringLiteral("Ringtone");
    case 12: return QStringLiteral("VoiceMemos");
    case 13: return QStringLiteral("FileSystem");
    case 14: return StringTable::localizedString(QStringLiteral("MenuItem_id_11"));
    case 15: return QStringLiteral("Storage");
    case 29: return QStringLiteral("PhotoLibrary");
    case 30: return StringTable::localizedString(QStringLiteral("MenuItem_id_25"));
    case 31: return StringTable::localizedString(QStringLiteral("MenuItem_id_24"));
    case 32:
    case 63: return QStringLiteral("Albums");
    default: return kSummary;
    }
}

std::optional<QList<int>> GRVCommonEnum::categoryNodeToMediaTyps(int code)
{
    switch (code) {
    // The summary's list is written out by hand rather than joined from the cases below: it holds
    // the types of codes 3 to 6 and 10, but not those of 9 and 11. A type added to a case below
    // does not appear here by itself.
    case 1: return QList<int>{1, 2, 96, 64, 32, 4, 6, 2097153, 2097154, 8};
    case 3: return QList<int>{1};
    case 4: return QList<int>{2};
    case 5: return QList<int>{96, 64};
    case 6: return QList<int>{32};
    case 9: return QList<int>{4194304, 8388608};
    case 10: return QList<int>{8};
    case 11: return QList<int>{16384};
    // Playlists (2) and photos (7) end here too; callers must test for a value before using the
    // list.
    default: return std::nullopt;
    }
}

QString GRVCommonEnum::mediaTypeEnumToString(int mediaType)
{
    // Whole values are compared, not single bits: 96 (64 + 32) is listed on its own, and an
    // unlisted combination such as 3 falls to "Music", as 1 does.
    switch (mediaType) {
    case 2: return QStringLiteral("Movie");
    case 4:
    case 6: return QStringLiteral("Podcast");
    case 8: return QStringLiteral("Audiobook");
    case 32: return QStringLiteral("MusicVideo");
    case 64:
    case 96: return QStringLiteral("TVShow");
    case 16384: return QStringLiteral("Ringtone");
    case 2097152:
    case 2097153:
    case 2097154: return QStringLiteral("iTunesU");
    case 4194304:
    case 8388608: return QStringLiteral("iBook");
    default: return QStringLiteral("Music");
    }
}

QString GRVCommonEnum::IPodFamilyEnumToString(int familyCode)
{
    // Codes 4 and 5 share a name, so a name does not lead back to one code. Gaps such as 8 give
    // "Unknown Device".
    static const QHash<int, QString> names{
        {1, QStringLiteral("iPod Gen1")},        {2, QStringLiteral("iPod Gen3")},
        {3, QStringLiteral("iPod Mini")},        {4, QStringLiteral("iPod Gen4")},
        {5, QStringLiteral("iPod Gen4")},        {6, QStringLiteral("iPod Gen5")},
        {7, QStringLiteral("iPod Nano 1")},      {9, QStringLiteral("iPod Nano 2")},
        {11, QStringLiteral("iPod Classic")},    {12, QStringLiteral("iPod Nano 3")},
        {15, QStringLiteral("iPod Nano 4")},     {16, QStringLiteral("iPod Nano 5")},
        {17, QStringLiteral("iPod Nano 6")},     {18, QStringLiteral("iPod Nano 7")},
        {128, QStringLiteral("iPod Shuffle 1")}, {130, QStringLiteral("iPod Shuffle 2")},
        {132, QStringLiteral("iPod Shuffle 3")}, {133, QStringLiteral("iPod Shuffle 4")},
        {1001, QStringLiteral("iPod Touch 1")},  {1002, QStringLiteral("iPod Touch 2")},
        {1003, QStringLiteral("iPod Touch 3")},  {1004, QStringLiteral("iPod Touch 4")},
        {1005, QStringLiteral("iPod Touch 5")},  {2001, QStringLiteral("iPhone")},
        {2002, QStringLiteral("iPhone 3G")},     {2003, QStringLiteral("iPhone 3GS")},
        {2004, QStringLiteral("iPhone 4")},      {2005, QStringLiteral("iPhone 4S")},
        {2006, QStringLiteral("iPhone 5")},      {2007, QStringLiteral("iPhone 5C")},
        {2008, QStringLiteral("iPhone 5S")},     {2009, QStringLiteral("iPhone 6")},
        {2010, QStringLiteral("iPhone 6 Plus")}, {3001, QStringLiteral("iPad 1")},
        {3002, QStringLiteral("iPad 2")},        {3003, QStringLiteral("The New iPad")},
        {3004, QStringLiteral("iPad 4")},        {3005, QStringLiteral("iPad Air")},
        {3006, QStringLiteral("iPad_Air2")},     {4001, QStringLiteral("iPad mini")},
        {4002, QStringLiteral("iPad mini 2")},   {4003, QStringLiteral("iPad mini 3")},
    };
    return names.value(familyCode, QStringLiteral("Unknown Device"));
}
