#pragma once
#include <GRVPhotoEntity.h>

#include <QMetaType>

// Records travel in notification user info ("CurEntity", "CurSelectArray", "CurCancelArray",
// "ENTITY") as these two types.
Q_DECLARE_METATYPE(GRVPhotoEntityPtr)
Q_DECLARE_METATYPE(GRVPhotoList)

namespace GRVPhotoRecords {

// Keys and values of the selection notifications shared by the grids, lists and the strip.
inline const QString kInsertObjects = QStringLiteral("Insert_Objects");
inline const QString kStatisticsCount = QStringLiteral("Statistics_Count");
inline const QString kChangeCheckBox = QStringLiteral("Change_CheckBox");
inline const QString kOpenPhotoPreview = QStringLiteral("NOTIFY_OPEN_PHOTO_PREVIEW");
inline const QString kNotifyDone = QStringLiteral("notify_done");
inline const QString kMouseEnter = QStringLiteral("Import_MouseEnter");
inline const QString kMouseExit = QStringLiteral("Import_MouseExite");

inline const QString kViewPage = QStringLiteral("ViewPage");
inline const QString kCollectionViewPage = QStringLiteral("CollectionViewPage");
inline const QString kTableViewPage = QStringLiteral("TableViewPage");
inline const QString kAddType = QStringLiteral("AddType");
inline const QString kCurEntity = QStringLiteral("CurEntity");
inline const QString kCurSelectArray = QStringLiteral("CurSelectArray");
inline const QString kCurCancelArray = QStringLiteral("CurCancelArray");
inline const QString kTotalCount = QStringLiteral("TotalCount");
inline const QString kTagType = QStringLiteral("tagType");
inline const QString kCurCollectionView = QStringLiteral("CurCollectionView");
inline const QString kEntity = QStringLiteral("ENTITY");

enum AddType { AddOne = 1, Clear = 2, AddAndRemove = 3 };

// A record is chosen when its checkState is non-zero; isHiddenSelectImage is always its inverse.
inline bool isChecked(const GRVPhotoEntity &e) { return e.checkState() != 0; }
inline void setChecked(GRVPhotoEntity &e, bool checked)
{
    e.setCheckState(checked ? 1 : 0);
    e.setIsHiddenSelectImage(!checked);
}

} // namespace GRVPhotoRecords
