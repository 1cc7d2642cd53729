#pragma once
#include <QString>

// The photo database's queries and the choice among them by system version, album category
// and subcategory. The album-to-asset join table is named after Core Data entity numbers that
// differ between releases, so each release family ("branch") has its own texts.
class GRVPhotoQueries
{
public:
    enum class Branch {
        Unsupported,   // no query texts: the library cannot be read
        iOS4,
        iOS5,
        iOS6,
        iOS7,
        iOS8,          // 8.0-8.2, 9.0, 9.1
        iOS83,         // 8.3, 8.4
        iOS92,         // 9.2 and later 9.x
    };

    enum class Id {
        None,
        A0, A1,                                   // album list without / with the trashed test
        Q1, Q2, Q3, Q4, Q5, Q6, Q7, Q8, Q9, Q10,
        Q11, Q12, Q13, Q14, Q15, Q16, Q17, Q18, Q19,
        Q11NoMaster,                              // panoramas, 8.0-9.1, database without ZMASTER
        V1, V2, V3, V4,                           // videos of the virtual albums
        C1, C2, C3, C4, C5, C6, C7,               // album counts
        C7For83, C7For92,                         // album counts on the 8.3/8.4 and 9.2+ join tables
        B1, B2, L1, D1, M1,
        L1Trashed,                                // live photos, with the trashed state to leave them out
    };

    struct JoinTable
    {
        QString table;
        QString albumColumn;
        QString assetColumn;
    };

    static Branch branchForVersion(const QString &productVersion);
    static QString branchName(Branch branch);
    // First three characters of the version read as a number to one decimal; 5.0 when shorter.
    static double floatVersion(const QString &productVersion);

    static Id albumQuery(const QString &productVersion);
    static Id photoQuery(Branch branch, int albumKey, int albumType, int albumSubType, bool cloudMaster);
    static Id countQuery(Branch branch, int albumKey, int albumType);
    static JoinTable joinTable(Branch branch);
    static QString text(Id id);
    static QString idName(Id id);

    // 8.x and 9.x keep identifiers as text; earlier releases as 16-byte blobs.
    static bool uuidAsText(Branch branch);
    // 7.x and later have ZKINDSUBTYPE (panorama, time-lapse, slow motion).
    static bool hasKindSubtype(Branch branch);
    // 8.x and 9.x: trashed assets are skipped and virtual time-lapse / slow-motion albums exist.
    static bool isEightOrNine(Branch branch);
};
