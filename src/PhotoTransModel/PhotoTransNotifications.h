#pragma once

#include "DeviceNotifications.h"

#include <QString>

// Names and user-info keys of the notifications shared by the layers above the device: the
// pages, the photo-junk page and the main window all post the selection tallies that the
// window's bottom bar shows, so those names live here, in the lowest layer all of them see.

// The tallies of what a page has chosen, posted on the GUI thread and observed by the main
// window's summary labels.
//   "Statistics_Count"   TotalCount (int), tagType ("other", "album", ...)
//   "Statistics_Size"    TotalSize (qint64 bytes of the checked junk)
namespace GRVStatisticsNotification {
inline const QString Count = QStringLiteral("Statistics_Count");
inline const QString Size = QStringLiteral("Statistics_Size");

inline const QString TotalCount = QStringLiteral("TotalCount");
inline const QString TagType = QStringLiteral("tagType");
inline const QString TotalSize = QStringLiteral("TotalSize");
} // namespace GRVStatisticsNotification

namespace GRVTransferNotification {
// The photo-sync run's user kept the device's library as it is: the run's progress view and
// the page it asked over go back. Object: the page's view (QObject *), or none.
inline const QString BackView = QStringLiteral("backView");
} // namespace GRVTransferNotification
