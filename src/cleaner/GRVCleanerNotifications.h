#pragma once

#include <QString>

// The six notifications through which scanners report to the photo-junk page, and their
// user-info keys. Every scanner posts on its own notification centre (the default one unless a
// test hands in another), object none, on the thread that runs it; observers that touch widgets
// hop to the main thread themselves.
//
//   "Photo_Junks_Start_Scan"      Scan_Type
//   "Photo_Junks_Progress_Scan"   Scan_Count, Scan_Size, Scan_Rate, Scan_Type
//   "Photo_Junks_Complete_Scan"   Scan_Count, Scan_Size, Scan_Rate (1.0), Scan_Type, Scan_Error
//                                 (true when the scan could not run), Scan_Error_Text
//   "Photo_Junks_Start_Clean"     Clean_Type
//   "Photo_Junks_Progress_Clean"  Clean_Count, Clean_Size (bytes freed so far), Clean_Rate, Clean_Type
//   "Photo_Junks_Complete_Clean"  Clean_Type, Clean_Rate (1.0), Clean_Success, Clean_Error,
//                                 Clean_Freed (bytes actually freed), Clean_Result (GRVCleanResultPtr)
//
// Every Start is followed by its Complete, also when the work failed or was stopped.
namespace GRVCleanerNotifications {

inline const QString kStartScan = QStringLiteral("Photo_Junks_Start_Scan");
inline const QString kProgressScan = QStringLiteral("Photo_Junks_Progress_Scan");
inline const QString kCompleteScan = QStringLiteral("Photo_Junks_Complete_Scan");
inline const QString kStartClean = QStringLiteral("Photo_Junks_Start_Clean");
inline const QString kProgressClean = QStringLiteral("Photo_Junks_Progress_Clean");
inline const QString kCompleteClean = QStringLiteral("Photo_Junks_Complete_Clean");

inline const QString kScanType = QStringLiteral("Scan_Type");          // int
inline const QString kScanCount = QStringLiteral("Scan_Count");        // qint64: allCheckedFileCount
inline const QString kScanSize = QStringLiteral("Scan_Size");          // qint64: allCheckedFileSize
inline const QString kScanRate = QStringLiteral("Scan_Rate");          // float, 0.0 to 1.0
inline const QString kScanError = QStringLiteral("Scan_Error");        // bool
inline const QString kScanErrorText = QStringLiteral("Scan_Error_Text");   // QString

inline const QString kCleanType = QStringLiteral("Clean_Type");        // int
inline const QString kCleanCount = QStringLiteral("Clean_Count");      // int: 1-based position
inline const QString kCleanSize = QStringLiteral("Clean_Size");        // qint64: bytes freed so far
inline const QString kCleanRate = QStringLiteral("Clean_Rate");        // float
inline const QString kCleanSuccess = QStringLiteral("Clean_Success");  // bool
inline const QString kCleanError = QStringLiteral("Clean_Error");      // QString, empty on success
inline const QString kCleanFreed = QStringLiteral("Clean_Freed");      // qint64
inline const QString kCleanResult = QStringLiteral("Clean_Result");    // GRVCleanResultPtr

} // namespace GRVCleanerNotifications
