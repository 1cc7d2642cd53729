#pragma once
#include <GRVPhotoEntity.h>
#include <PhotoTransNotifications.h>

#include <QMetaType>

// Records travel in notification user info ("CurEntity", "CurSelectArray", "CurCancelArray",
// "ENTITY") as these two types.
Q_DECLARE_METATYPE(GRVPhotoEntityPtr)
Q_DECLARE_METATYPE(GRVPhotoList)

namespace GRVPhotoRecords {

// Names, keys and values of the notifications the pages post among themselves: the selection
// notifications shared by the grids, lists and the strip, the import page's pointer notices and
// the picture tiles' selection. The tallies for the main window ("Statistics_Count",
// "Statistics_Size") are shared with the shell and the photo-junk page.
inline const QString kInsertObjects = QStringLiteral("Insert_Objects");
inline const QString &kStatisticsCount = GRVStatisticsNotification::Count;
inline const QString kChangeCheckBox = QStringLiteral("Change_CheckBox");
inline const QString kOpenPhotoPreview = QStringLiteral("NOTIFY_OPEN_PHOTO_PREVIEW");
inline const QString kNotifyDone = QStringLiteral("notify_done");
inline const QString kMouseEnter = QStringLiteral("Import_MouseEnter");
inline const QString kMouseExit = QStringLiteral("Import_MouseExite");
inline const QString kAllSelectPhoto = QStringLiteral("All_Select_Photo");   // Which: the tile's mark
inline const QString kClickView = QStringLiteral("Click_View");              // Which: the tile's mark

inline const QString kViewPage = QStringLiteral("ViewPage");
inline const QString kCollectionViewPage = QStringLiteral("CollectionViewPage");
inline const QString kTableViewPage = QStringLiteral("TableViewPage");
inline const QString kAddType = QStringLiteral("AddType");
inline const QString kCurEntity = QStringLiteral("CurEntity");
inline const QString kCurSelectArray = QStringLiteral("CurSelectArray");
inline const QString kCurCancelArray = QStringLiteral("CurCancelArray");
inline const QString &kTotalCount = GRVStatisticsNotification::TotalCount;
inline const QString &kTagType = GRVStatisticsNotification::TagType;
inline const QString kCurCollectionView = QStringLiteral("CurCollectionView");
inline const QString kEntity = QStringLiteral("ENTITY");
inline const QString kWhich = QStringLiteral("Which");

enum AddType { AddOne = 1, Clear = 2, AddAndRemove = 3 };

// A record is chosen when its checkState is non-zero; isHiddenSelectImage is always its inverse.
inline bool isChecked(const GRVPhotoEntity &e) { return e.checkState() != 0; }
inline void setChecked(GRVPhotoEntity &e, bool checked)
{
    e.setCheckState(checked ? 1 : 0);
    e.setIsHiddenSelectImage(!checked);
}

} // namespace GRVPhotoRecords
