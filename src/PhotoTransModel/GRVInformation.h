#pragma once
#include "GRVPhotoEntity.h"
#include "GRVPhotoLoadResult.h"
#include "GRVPhotoSource.h"

#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class GRVIPod;
class GRVPhotoManager;

// Lists are never edited in place: a load or refresh builds new ones and swaps them in, so a
// reader holding a list keeps a consistent, older copy. "None" is a null pointer.
using GRVPhotoListPtr = std::shared_ptr<const GRVPhotoList>;
using GRVAlbumDictionary = QMap<int, GRVPhotoListPtr>;   // album key -> photos
using GRVAlbumDictionaryPtr = std::shared_ptr<const GRVAlbumDictionary>;

#define GRV_INFORMATION_LISTS(X)                                   \
    X(GRVPhotoListPtr, camerarollArray, setCamerarollArray)         \
    X(GRVPhotoListPtr, photostreamArray, setPhotostreamArray)       \
    X(GRVPhotoListPtr, photolibraryArray, setPhotolibraryArray)     \
    X(GRVPhotoListPtr, photoshareArray, setPhotoshareArray)         \
    X(GRVPhotoListPtr, photovideoArray, setPhotovideoArray)         \
    X(GRVPhotoListPtr, myAlbumsArray, setMyAlbumsArray)             \
    X(GRVPhotoListPtr, timelapseArray, setTimelapseArray)           \
    X(GRVPhotoListPtr, panoramasArray, setPanoramasArray)           \
    X(GRVPhotoListPtr, continuousShootingArray, setContinuousShootingArray) \
    X(GRVPhotoListPtr, slowMoveArray, setSlowMoveArray)             \
    X(GRVAlbumDictionaryPtr, albumsDic, setAlbumsDic)               \
    X(GRVAlbumDictionaryPtr, continuousShootingDic, setContinuousShootingDic) \
    X(GRVAlbumDictionaryPtr, shareAlbumDic, setShareAlbumDic)       \
    X(GRVPhotoListPtr, livePhotoArray, setLivePhotoArray)           \
    X(GRVPhotoListPtr, lostPhotos, setLostPhotos)

#define GRV_INFORMATION_VALUES(X)                                  \
    X(qint64, freeSize, setFreeSize, 0)                             \
    X(qint64, totalSize, setTotalSize, 0)                           \
    X(qint64, occupySize, setOccupySize, 0)                         \
    X(bool, isQuickList, setIsQuickList, false)                     \
    X(QString, defautExportPath, setDefautExportPath, QString())    \
    X(QString, saveExportPath, setSaveExportPath, QString())        \
    X(QString, defautImportPath, setDefautImportPath, QString())    \
    X(QString, currentExportPath, setCurrentExportPath, QString())  \
    X(QString, currentImportPath, setCurrentImportPath, QString())

// The photo model of one connected device: category lists, album records and album-key to
// photos dictionaries, space figures and the device's own settings file. Loads and refreshes
// run on worker threads; every accessor is safe from any thread.
class GRVInformation
{
public:
    static inline const QString kSettingsFileName = QStringLiteral("ziridezivevaduvo.plist");

    // configFolder: the folder holding one settings folder per device; empty means the
    // application's configuration folder.
    explicit GRVInformation(GRVPhotoSource source, QString configFolder = {});
    ~GRVInformation();

    // The model of a connected device (nothing read yet). The model holds the device weakly.
    static std::shared_ptr<GRVInformation> initWith(const std::shared_ptr<GRVIPod> &ipod, QString configFolder = {});
    // What the model reads of a device: key, version, session folder, files and disk figures.
    static GRVPhotoSource photoSourceOf(const std::shared_ptr<GRVIPod> &ipod);
    // The device's photo library read afresh into a folder of that name in its session folder,
    // apart from any model's own copy; none when it cannot be read.
    static GRVPhotoListPtr readPhotoLibraryApart(GRVPhotoSource source, const QString &folderName);

    const GRVPhotoSource &source() const { return m_source; }
    // True when the model was made (initWith) for this very device object, not for an earlier
    // attach of the same device: a model outlives neither its device object nor its connection.
    bool isFor(const std::shared_ptr<GRVIPod> &ipod) const;
    bool isForSameDeviceAs(const GRVInformation &other) const;

    // Settings, space figures, then the whole library from a fresh database copy. On failure the
    // lists are empty and the result says why (e.g. a system version that is not supported).
    GRVPhotoLoadResult loadphotoData();
    void parseConfigurationFile();
    [[nodiscard]] bool saveConfigurationFile();
    bool loadFreeSize();
    QString configurationFilePath() const;   // empty when the device key cannot name a folder

    GRVPhotoLoadResult refreshCameraRoll();
    GRVPhotoLoadResult refreshPhotoStream();
    GRVPhotoLoadResult refreshPhotoLibrary();
    GRVPhotoLoadResult refreshPhotoShare();
    GRVPhotoLoadResult refreshMyAlbum();
    GRVPhotoLoadResult refreshcontinuousShootings();
    GRVPhotoLoadResult refreshVideoAlbum();
    GRVPhotoLoadResult refreshTimeLapse();
    GRVPhotoLoadResult refreshSlowMove();
    GRVPhotoLoadResult refreshPanoramas();

    qint64 calulatePhotoSize() const;
    // Unchecks every record of every list (checkState 0, isHiddenSelectImage set).
    void clearChoices() const;
    // The checked records of every list, each once.
    GRVPhotoList checkedRecords() const;
    void photoWillLost() {}

#define GRV_DECLARE_LIST(type, getter, setter) \
    type getter() const;                       \
    void setter(type value);
    GRV_INFORMATION_LISTS(GRV_DECLARE_LIST)
#undef GRV_DECLARE_LIST
#define GRV_DECLARE_VALUE(type, getter, setter, def) \
    type getter() const;                             \
    void setter(const type &value);
    GRV_INFORMATION_VALUES(GRV_DECLARE_VALUE)
#undef GRV_DECLARE_VALUE

private:
    struct Albums;
    GRVPhotoLoadResult readAlbums(GRVPhotoManager &manager, GRVPhotoList &albums);
    void readBursts(GRVPhotoManager &manager, bool withEntry, GRVPhotoList *myAlbums, GRVAlbumDictionary *albumsDic);
    void readPanoramas(GRVPhotoManager &manager, const GRVPhotoList &albums, GRVPhotoList *myAlbums,
                       GRVAlbumDictionary *albumsDic);
    GRVPhotoLoadResult refreshCategory(int type, int subType, void (GRVInformation::*setter)(GRVPhotoListPtr));
    // Puts the camera roll's own videos, time-lapse, slow motion and panoramas after its photos;
    // album (may be null) then counts that whole list.
    void appendVideoListsToCameraRoll(GRVPhotoList cameraRoll, const GRVPhotoEntityPtr &album);
    // After a refresh of single albums: their new records (with the new counts) and lists
    // replace the old ones in My Albums and the shared albums.
    void publishRefreshedAlbums(const std::vector<std::pair<GRVPhotoEntityPtr, GRVPhotoListPtr>> &refreshed);
    void clearLists();

    GRVPhotoSource m_source;
    std::weak_ptr<GRVIPod> m_device;   // none for a model made from a source alone
    QString m_configFolder;
    mutable std::mutex m_mutex;
#define GRV_DECLARE_LIST_MEMBER(type, getter, setter) type m_##getter;
    GRV_INFORMATION_LISTS(GRV_DECLARE_LIST_MEMBER)
#undef GRV_DECLARE_LIST_MEMBER
#define GRV_DECLARE_VALUE_MEMBER(type, getter, setter, def) type m_##getter = def;
    GRV_INFORMATION_VALUES(GRV_DECLARE_VALUE_MEMBER)
#undef GRV_DECLARE_VALUE_MEMBER
};
