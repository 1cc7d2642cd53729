#pragma once

#include <QString>

// Names and user-info keys of the notifications that the device layer posts, on the default
// notification centre unless a caller hands in another, on the thread that does the work.
// Observers that touch widgets hop to the main thread themselves. The transfer and photo-junk
// families are posted here (file copies, the camera-roll delete, the junk walk) and by the
// layers above (the transfer runs, the scanners), so their names live here, where all of them
// can see them.

// Devices coming and going.
//   "Device_Connected"      DeviceInfo: the short entry (std::shared_ptr<GRVBaseInfo>)
//   "ipod_load_complete"    IPodUniqueKey: the key of the loaded device
//   "Device_DisConnected"   object: the serial number of the device that went
//   "Device_Pwd_Protected"  object: the UDID of a device that is locked with a passcode
//   "Device_Silent_At_Connect"  object: the UDID of a device that did not answer while it was
//                           being connected (never told locked; it loads once it answers);
//                           DeviceName: its name, when it connected before
//   "Device_Silent_At_Connect_Ended"  object: the UDID of a device told so that connected since,
//                           or was unplugged: its notice goes
//   "Device_Stopped_Answering"  object: the serial number of a loaded device that stopped
//                           answering (it counts as silent until it answers again)
//   "Device_Answers_Again"  object: the serial number of a loaded device that counted as
//                           silent and answers again (it is used as before)
namespace DeviceNotification {
inline const QString DeviceConnected = QStringLiteral("Device_Connected");
inline const QString LoadComplete = QStringLiteral("ipod_load_complete");
inline const QString DeviceDisConnected = QStringLiteral("Device_DisConnected");
inline const QString DevicePwdProtected = QStringLiteral("Device_Pwd_Protected");
inline const QString DeviceStoppedAnswering = QStringLiteral("Device_Stopped_Answering");
inline const QString DeviceSilentAtConnect = QStringLiteral("Device_Silent_At_Connect");
inline const QString DeviceSilentAtConnectEnded = QStringLiteral("Device_Silent_At_Connect_Ended");
inline const QString DeviceAnswersAgain = QStringLiteral("Device_Answers_Again");

inline const QString DeviceInfo = QStringLiteral("DeviceInfo");
inline const QString IPodUniqueKey = QStringLiteral("IPodUniqueKey");
inline const QString DeviceName = QStringLiteral("DeviceName");

// One file copied between the computer and the device; object: the copier. Every notice carries
// all five keys, CurState repeating the notice's own name.
inline const QString AFCFileCopyBegin = QStringLiteral("AFCFileCopyBegin");
inline const QString AFCFileCopyProgress = QStringLiteral("AFCFileCopyProgress");
inline const QString AFCFileCopyDone = QStringLiteral("AFCFileCopyDone");

inline const QString Source = QStringLiteral("Source");                     // QString, when given
inline const QString Target = QStringLiteral("Target");                     // QString, when given
inline const QString FileSize = QStringLiteral("FileSize");                 // qint64
inline const QString CurCopiedSize = QStringLiteral("CurCopiedSize");       // int: this piece
inline const QString TotalCopiedSize = QStringLiteral("TotalCopiedSize");   // qint64: so far
inline const QString CurState = QStringLiteral("CurState");                 // the notice's name
} // namespace DeviceNotification

// Names and user-info keys of the transfer notifications. They are delivered on the run's
// worker thread; observers that touch widgets move that work to the main thread.
namespace GRVTransferNotification {
inline const QString Start = QStringLiteral("Trans_Start");
inline const QString CurrentMessage = QStringLiteral("Trans_Current_Message");
inline const QString CounterProgress = QStringLiteral("Trans_CounterProgress");
inline const QString FileProgress = QStringLiteral("Trans_FileProgress");
inline const QString Complete = QStringLiteral("Trans_Complete");
inline const QString Error = QStringLiteral("Trans_Error");

inline const QString CurItemIndex = QStringLiteral("CurItemIndex");
inline const QString TotalItemCount = QStringLiteral("TotalItemCount");
inline const QString TotalTime = QStringLiteral("TotalTime");
inline const QString SpendTime = QStringLiteral("SpendTime");
inline const QString CurProgress = QStringLiteral("CurProgress");
inline const QString TotalProgress = QStringLiteral("TotalProgress");
inline const QString SuccessNum = QStringLiteral("successNum");
inline const QString Type = QStringLiteral("type");
inline const QString ExportPath = QStringLiteral("ExprotPath");
inline const QString TransferType = QStringLiteral("transferType");
inline const QString TransFailed = QStringLiteral("transFaild");
// True in "Trans_Complete" when the user stopped the run before its last item.
inline const QString Stopped = QStringLiteral("stopped");
// In an export's "Trans_Complete": how many of the device's smaller renderings of camera
// photos were copied beside their originals.
inline const QString Renderings = QStringLiteral("renderings");
// In an import's "Trans_Complete": what was copied to the computer before the photo sync
// replaced it, and where (text for the user); and the album the pictures went into, by its
// title and its sync-list UUID (none for the photo library).
inline const QString RescueNote = QStringLiteral("rescueNote");
// In "Trans_Complete": each item the run left out, as "name: reason" from its result log.
inline const QString LeftOut = QStringLiteral("leftOut");
// In "Trans_Complete": why the run as a whole did not do its work (the items it left out for
// that reason name it too), in words; none when it did its work or had no such reason.
inline const QString FailureReason = QStringLiteral("failureReason");
inline const QString AlbumTitle = QStringLiteral("albumTitle");
inline const QString AlbumUUID = QStringLiteral("albumUUID");
// The key of the device a run works on, in the user info of every notification of a run made
// for a device.
inline const QString &IPodUniqueKey = DeviceNotification::IPodUniqueKey;
} // namespace GRVTransferNotification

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
//   "Photo_Junks_Progress_Clean"  Clean_Count, Clean_Size (bytes freed so far), Clean_Rate, Clean_Type,
//                                 Clean_Step (the photo clean's step: "validate", "stage", "transaction", "files")
//   "Photo_Junks_Complete_Clean"  Clean_Type, Clean_Rate (1.0), Clean_Success, Clean_Error,
//                                 Clean_Freed (bytes actually freed), Clean_Result (GRVCleanResultPtr)
//
// Every Start is followed by its Complete, also when the work failed or was stopped. The junk
// walk of the device's folders posts the scan progress itself.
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
inline const QString kCleanStep = QStringLiteral("Clean_Step");        // QString
inline const QString kCleanSuccess = QStringLiteral("Clean_Success");  // bool
inline const QString kCleanError = QStringLiteral("Clean_Error");      // QString, empty on success
inline const QString kCleanFreed = QStringLiteral("Clean_Freed");      // qint64
inline const QString kCleanResult = QStringLiteral("Clean_Result");    // GRVCleanResultPtr

} // namespace GRVCleanerNotifications
