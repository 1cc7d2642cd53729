#pragma once
#include "GRVBaseModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class GRVDeviceLookup;

// Text fields: a null QString stands for "none", an empty non-null one for "".
// X(type, getter, setter, default value). The reader fills the first group; the second (view,
// junk-cleaner and older-reader fields) lives in a part allocated on the first write, so a
// library of tens of thousands of photos stays small.
#define GRV_PHOTO_ENTITY_PROPERTIES(X) \
    X(bool, isSelected, setIsSelected, false) \
    X(int, albumZpk, setAlbumZpk, 0) \
    X(int, photoCounts, setPhotoCounts, 0) \
    X(int, albumKind, setAlbumKind, 0) \
    X(QString, albumTitle, setAlbumTitle, QString()) \
    X(QByteArray, albumUUID, setAlbumUUID, QByteArray()) \
    X(QString, albumUUIDString, setAlbumUUIDString, QString()) \
    X(int, albumType, setAlbumType, 0) \
    X(int, albumSubType, setAlbumSubType, 0) \
    X(int, photoAsset, setPhotoAsset, 0) \
    X(int, photoZpk, setPhotoZpk, 0) \
    X(int, photoHeight, setPhotoHeight, 0) \
    X(int, photoWidth, setPhotoWidth, 0) \
    X(int, photoKind, setPhotoKind, 0) \
    X(qint64, photoDateData, setPhotoDateData, 0) \
    X(QString, photoName, setPhotoName, QString()) \
    X(QString, photoPath, setPhotoPath, QString()) \
    X(QByteArray, photoUUID, setPhotoUUID, QByteArray()) \
    X(QString, photoUUIDString, setPhotoUUIDString, QString()) \
    X(QString, allPath, setAllPath, QString()) \
    X(QString, videoPath, setVideoPath, QString()) \
    X(int, photoType, setPhotoType, 1) \
    X(bool, loadingImage, setLoadingImage, false) \
    X(bool, isEditorPhoto, setIsEditorPhoto, false) \
    X(int, checkState, setCheckState, 0) \
    X(bool, isHiddenSelectImage, setIsHiddenSelectImage, true)

#define GRV_PHOTO_ENTITY_EXTRA_PROPERTIES(X) \
    X(QString, photoBurstsID, setPhotoBurstsID, QString()) \
    X(QDateTime, createdDate, setCreatedDate, QDateTime()) \
    X(int, photoKindSubtype, setPhotoKindSubtype, 0) \
    X(int, photoRiginal, setPhotoRiginal, 0) \
    X(QDateTime, photoDate, setPhotoDate, QDateTime()) \
    X(QString, photoTitle, setPhotoTitle, QString()) \
    X(QImage, photoImage, setPhotoImage, GRVPhotoEntity::placeholderImage()) \
    X(QImage, image, setImage, QImage()) \
    X(QByteArray, photoImageData, setPhotoImageData, QByteArray()) \
    X(QRectF, imageRect, setImageRect, QRectF()) \
    X(QByteArray, photoData, setPhotoData, QByteArray()) \
    X(QString, photoFilePath, setPhotoFilePath, QString()) \
    X(QString, srcFilePath, setSrcFilePath, QString()) \
    X(quint32, fileSize, setFileSize, 0) \
    X(QImage, frontImage, setFrontImage, QImage()) \
    X(QImage, markImage, setMarkImage, QImage()) \
    X(bool, isHisddenCloseBtn, setIsHisddenCloseBtn, true) \
    X(int, oriCheckState, setOriCheckState, 1) \
    X(int, editCheckState, setEditCheckState, 0) \
    X(int, mark, setMark, -1) \
    X(QImage, oriImage, setOriImage, QImage()) \
    X(QImage, editedImage, setEditedImage, QImage()) \
    X(QString, oriSizeStr, setOriSizeStr, GRVPhotoEntity::emptyText()) \
    X(QString, editedSizeStr, setEditedSizeStr, GRVPhotoEntity::emptyText()) \
    X(QString, oriPromptStr, setOriPromptStr, GRVPhotoEntity::emptyText()) \
    X(QString, editedPromptStr, setEditedPromptStr, GRVPhotoEntity::emptyText()) \
    X(int, zpk, setZpk, 0) \
    X(int, addtionZPK, setAddtionZPK, 0) \
    X(int, asset, setAsset, 0) \
    X(int, originalFileHeight, setOriginalFileHeight, 0) \
    X(int, originalFileWidth, setOriginalFileWidth, 0) \
    X(int, editerFileHeight, setEditerFileHeight, 0) \
    X(int, editerFileWidth, setEditerFileWidth, 0) \
    X(int, orientation, setOrientation, 0) \
    X(int, orientationEdit, setOrientationEdit, 0) \
    X(qint64, originalFileSize, setOriginalFileSize, 0) \
    X(qint64, editerFileSize, setEditerFileSize, 0) \
    X(QString, fileName, setFileName, GRVPhotoEntity::emptyText()) \
    X(QString, originalFilePath, setOriginalFilePath, GRVPhotoEntity::emptyText()) \
    X(QString, editerFilePath, setEditerFilePath, GRVPhotoEntity::emptyText()) \
    X(QImage, icloudImage, setIcloudImage, QImage()) \
    X(QString, icloudGuid, setIcloudGuid, QString()) \
    X(QString, icloudTiiier, setIcloudTiiier, QString()) \
    X(int, icloudZpk, setIcloudZpk, 0) \
    X(QString, icloudPath, setIcloudPath, QString())

// The one record for a photo (or video) and for an album. Shared between the model, the pages
// and the runs through std::shared_ptr. photoImage starts as the image named by
// placeholderImageName() (one shared copy, see placeholderImage()).
//
// thumbPath and photoSize may need the device (a folder listing, a file length). The database
// reader does not ask it while loading: it leaves the lookup pending and the first call of
// thumbPath()/photoSize() makes it, once, on the calling thread.
class GRVPhotoEntity : public GRVBaseModel
{
public:
    GRVPhotoEntity();
    ~GRVPhotoEntity() override;
    GRVPhotoEntity(const GRVPhotoEntity &) = delete;
    GRVPhotoEntity &operator=(const GRVPhotoEntity &) = delete;

    static QString emptyText() { return QStringLiteral(""); }   // "" (not none)
    static QString placeholderImageName() { return QStringLiteral("photo_show"); }
    // The picture of that name from the compiled-in images when the program carries them, else a
    // plain drawn one. Made once; safe from any thread.
    static QImage placeholderImage();

#define GRV_DECLARE_ACCESSORS(type, getter, setter, def) \
    type getter() const { return m_##getter; }           \
    void setter(const type &value) { m_##getter = value; }
    GRV_PHOTO_ENTITY_PROPERTIES(GRV_DECLARE_ACCESSORS)
#undef GRV_DECLARE_ACCESSORS
#define GRV_DECLARE_EXTRA_ACCESSORS(type, getter, setter, def) \
    type getter() const { return m_extra ? m_extra->getter : type(def); } \
    void setter(const type &value) { extra().getter = value; }
    GRV_PHOTO_ENTITY_EXTRA_PROPERTIES(GRV_DECLARE_EXTRA_ACCESSORS)
#undef GRV_DECLARE_EXTRA_ACCESSORS

    // Device path of the photo's thumbnail file, or none.
    QString thumbPath() const;
    void setThumbPath(const QString &value);
    // File size in bytes.
    qint64 photoSize() const;
    void setPhotoSize(qint64 value);

    // Lazy lookups, set by the database reader once photoPath and photoName are set. The thumbnail
    // is the first entry of "PhotoData/Thumbnails/V2/<photoPath>/<photoName>" (with stemJpg, of
    // ".../<photoName without extension>.JPG"); the size is the length of "<photoPath>/<photoName>".
    void setThumbPathLookup(std::shared_ptr<GRVDeviceLookup> lookup, bool stemJpg = false);
    void setPhotoSizeLookup(std::shared_ptr<GRVDeviceLookup> lookup);
    bool hasPendingLookups() const { return m_pending.load(std::memory_order_acquire) != 0; }
    // True while photoSize() would still ask the device (call it on a worker then).
    bool isPhotoSizePending() const { return m_pending.load(std::memory_order_acquire) & PendingSize; }

    // GRVBaseModel
    QString className() const override { return QStringLiteral("GRVPhotoEntity"); }
    bool hasAttribute(const QString &name) const override;
    bool setAttributeValue(const QString &name, const QVariant &value) override;
    QVariant attributeValue(const QString &name) const override;

private:
    enum Pending : quint8 { PendingThumb = 1, PendingSize = 2, ThumbFromStem = 4 };
    void resolve(Pending which) const;

    struct Extra
    {
#define GRV_DECLARE_EXTRA_MEMBER(type, getter, setter, def) type getter = def;
        GRV_PHOTO_ENTITY_EXTRA_PROPERTIES(GRV_DECLARE_EXTRA_MEMBER)
#undef GRV_DECLARE_EXTRA_MEMBER
    };
    Extra &extra();

#define GRV_DECLARE_MEMBER(type, getter, setter, def) type m_##getter = def;
    GRV_PHOTO_ENTITY_PROPERTIES(GRV_DECLARE_MEMBER)
#undef GRV_DECLARE_MEMBER

    mutable QString m_thumbPath;
    mutable qint64 m_photoSize = 0;
    mutable std::atomic<quint8> m_pending{0};
    std::shared_ptr<GRVDeviceLookup> m_lookup;
    std::unique_ptr<Extra> m_extra;
};

using GRVPhotoEntityPtr = std::shared_ptr<GRVPhotoEntity>;
using GRVPhotoList = std::vector<GRVPhotoEntityPtr>;
