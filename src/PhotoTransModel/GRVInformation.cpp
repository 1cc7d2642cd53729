/*
 * Holds the photo, album and burst lists of one device together with its export and import
 * settings. A load or refresh opens a GRVPhotoManager of its own, reads the albums, gathers new
 * lists and swaps them into the members under m_mutex. Readers get shared pointers to constant
 * lists, so a list already handed out keeps its contents when a newer one replaces it. Read errors
 * collect in the manager's result(), which is therefore asked again after the reads. Check marks
 * sit on the photo records themselves, so all lists that share a record see the same mark.
 */
#include "GRVInformation.h"

#include "GRVAlbumSubType.h"
#include "GRVAlbumType.h"
#include "GRVFileSystemAccess.h"
#include "GRVPhotoManager.h"
#include "GRVRunNotices.h"
#include "GRVVirtualAlbumKey.h"
#include "PhotoTransModelLog.h"

#include <GRVDeviceBaseInfo.h>
#include <GRVFileSystem.h>
#include <GRVIPod.h>
#include <GRVSession.h>
#include <MyHelper.h>
#include <PropertyList.h>
#include <StringTable.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
// These spellings are part of the settings file. Values are looked up by them, so correcting one
// would send settings already saved under it back to their defaults.
const QString kQuickList = QStringLiteral("QuickList");
const QString kDefautExportPath = QStringLiteral("DefautExportPath");
const QString kDefautImporrtPath = QStringLiteral("DefautImporrtPath");
const QString kSaveExportPath = QStringLiteral("SaveExportPath");

// Moves a finished list into a shared constant one. After this it is replaced as a whole and not
// edited, which lets readers walk it without holding the lock.
GRVPhotoListPtr share(GRVPhotoList list)
{
    return std::make_shared<const GRVPhotoList>(std::move(list));
}

// Builds an album record that did not come from the manager: the panoramas, bursts and live photo
// entries of the "my albums" list.
GRVPhotoEntityPtr makeEntry(int key, int type, int subType, const QString &title, int count)
{
    auto entry = std::make_shared<GRVPhotoEntity>();
    entry->setAlbumZpk(key);
    entry->setAlbumType(type);
    entry->setAlbumSubType(subType);
    entry->setAlbumTitle(title);
    entry->setPhotoCounts(count);
    return entry;
}

GRVPhotoEntityPtr makeLivePhotoEntry(int count)
{
    auto entry = makeEntry(GRVVirtualAlbumKey::LivePhoto, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::LivePhotos,
                           QStringLiteral("Live Photo"), count);
    // makeEntry does not set the kind, so the live photo entry gets it here, with the same value
    // as its key.
    entry->setAlbumKind(GRVVirtualAlbumKey::LivePhoto);
    return entry;
}

bool is(const GRVPhotoEntityPtr &album, int type, int subType)
{
    return album->albumType() == type && album->albumSubType() == subType;
}

// An album's count is the length of the list it opens: counted from the list itself, the two
// cannot disagree whatever the version's queries leave out (trashed photos, videos, subtypes).
GRVPhotoListPtr readAlbumList(GRVPhotoManager &manager, const GRVPhotoEntityPtr &album)
{
    // The count is set before the album is published, so a reader never sees the record without
    // it. A failed query shows only in manager.result(), which callers have to check after this
    // call.
    auto photos = share(manager.getPhotoInfoByAlbum(album));
    album->setPhotoCounts(int(photos->size()));
    return photos;
}

} // namespace

GRVInformation::GRVInformation(GRVPhotoSource source, QString configFolder)
    : m_source(std::move(source))
    , m_configFolder(configFolder.isEmpty() ? MyHelper::getVelnorConfigPath() : std::move(configFolder))
{
}

GRVInformation::~GRVInformation() = default;

// Reads the photo library through a short-lived object that works in its own folder below the
// session folder, so the lists of existing objects stay untouched. Null means that the read failed
// or that there is no session folder.
GRVPhotoListPtr GRVInformation::readPhotoLibraryApart(GRVPhotoSource source, const QString &folderName)
{
    if (source.sessionFolderPath.isEmpty())
        return nullptr;
    source.sessionFolderPath = QDir(source.sessionFolderPath).filePath(folderName);
    GRVInformation fresh(std::move(source));
    if (!fresh.refreshPhotoLibrary().ok())
        return nullptr;
    // A read that succeeds without finding a photo library album may leave no list. An empty one
    // is returned then, so that null keeps meaning failure.
    const GRVPhotoListPtr photos = fresh.photolibraryArray();
    return photos ? photos : std::make_shared<const GRVPhotoList>();
}

// Gathers what loading needs from the device object. Without a device the source stays at its
// defaults.
GRVPhotoSource GRVInformation::photoSourceOf(const std::shared_ptr<GRVIPod> &ipod)
{
    GRVPhotoSource source;
    if (!ipod)
        return source;
    source.uniqueKey = ipod->uniqueKey();
    source.productVersion = ipod->deviceInfo().productVersion();
    source.sessionFolderPath = ipod->session().sessionFolderPath().value_or(QString());
    // Shares the device object's lifetime: lookups after the device went get no answer.
    source.files = std::make_shared<GRVFileSystemAccess>(std::shared_ptr<GRVFileSystem>(ipod, &ipod->fileSystem()));
    // The disk usage callback is stored in the source and may be called long after the device
    // object is gone. A weak pointer lets the object go; the callback then returns a usage that
    // was never filled in.
    const std::weak_ptr<GRVIPod> weak = ipod;
    source.diskUsage = [weak] {
        GRVDiskUsage usage;
        if (const auto device = weak.lock()) {
            const GRVDeviceBaseInfo::DiskFigures figures = device->deviceInfo().diskFigures();
            usage.totalDiskCapacity = figures.totalDiskCapacity;
            usage.totalDataAvailable = figures.totalDataAvailable;
            usage.read = figures.read;
        }
        return usage;
    };
    return source;
}

std::shared_ptr<GRVInformation> GRVInformation::initWith(const std::shared_ptr<GRVIPod> &ipod, QString configFolder)
{
    auto information = std::make_shared<GRVInformation>(photoSourceOf(ipod), std::move(configFolder));
    // Only objects made here know their device. One built straight from a source, as in
    // readPhotoLibraryApart, has none, and isFor is false for every device.
    information->m_device = ipod;
    return information;
}

bool GRVInformation::isFor(const std::shared_ptr<GRVIPod> &ipod) const
{
    // By owner, not address: a later device object may sit where an earlier one was.
    return ipod && !m_device.owner_before(ipod) && !ipod.owner_before(m_device);
}

// Neither owner sorting before the other means that both are the same one. Two objects that have
// no device also compare equal this way.
bool GRVInformation::isForSameDeviceAs(const GRVInformation &other) const
{
    return !m_device.owner_before(other.m_device) && !other.m_device.owner_before(m_device);
}

// Defines the getter and setter of one list. The getter copies the shared pointer under the lock,
// so the caller can go through the list afterwards without it, even while a refresh puts a new
// list in place.
#define GRV_DEFINE_LIST(type, getter, setter)           \
    type GRVInformation::getter() const                 \
    {                                                   \
        std::lock_guard lock(m_mutex);                  \
        return m_##getter;                              \
    }                                                   \
    void GRVInformation::setter(type value)             \
    {                                                   \
        std::lock_guard lock(m_mutex);                  \
        m_##getter = std::move(value);                  \
    }
// One pair is defined for each row of the list table. clearChoices and checkedRecords walk the
// same table, so a list added there is covered by them at once, while clearLists and
// calulatePhotoSize name their lists by hand and must be extended separately.
GRV_INFORMATION_LISTS(GRV_DEFINE_LIST)
#undef GRV_DEFINE_LIST
#define GRV_DEFINE_VALUE(type, getter, setter, def)     \
    type GRVInformation::getter() const                 \
    {                                                   \
        std::lock_guard lock(m_mutex);                  \
        return m_##getter;                              \
    }                                                   \
    void GRVInformation::setter(const type &value)      \
    {                                                   \
        std::lock_guard lock(m_mutex);                  \
        m_##getter = value;                             \
    }
GRV_INFORMATION_VALUES(GRV_DEFINE_VALUE)
#undef GRV_DEFINE_VALUE

// ---- settings ------------------------------------------------------------------------------

QString GRVInformation::configurationFilePath() const
{
    // The device key comes from the device: it may only ever name one folder below ours.
    const auto folder = MyHelper::safePathComponent(m_source.uniqueKey);
    // An empty path means that the device key cannot serve as a folder name. Reading then uses the
    // defaults, and saving refuses.
    if (!folder)
        return {};
    return m_configFolder + QLatin1Char('/') + *folder + QLatin1Char('/') + kSettingsFileName;
}

// Starts from defaults and lets the file override them one by one. A missing or unreadable file is
// no error for the caller: the defaults are used.
void GRVInformation::parseConfigurationFile()
{
    bool quickList = false;
    QString exportPath = MyHelper::userFolder(QStandardPaths::PicturesLocation, QStringLiteral("Pictures"));
    QString importPath = StringTable::localizedString(QStringLiteral("Show_PhotoLibrary_Btn"));
    QString saveExport = GRVPhotoEntity::emptyText();

    const QString path = configurationFilePath();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QString error;
        const auto root = PropertyList::readFile(path, &error);
        if (!root || root->typeId() != QMetaType::QVariantMap) {
            qCWarning(lcPhotoModel) << "settings file" << path << "unreadable, using defaults:" << error;
        } else {
            const QVariantMap map = root->toMap();
            // Each value is taken only when it has the expected type. A file whose quick list
            // value is a string keeps false for it, yet its paths are still read.
            if (map.value(kQuickList).typeId() == QMetaType::Bool)
                quickList = map.value(kQuickList).toBool();
            if (map.value(kDefautExportPath).typeId() == QMetaType::QString)
                exportPath = map.value(kDefautExportPath).toString();
            if (map.value(kDefautImporrtPath).typeId() == QMetaType::QString)
                importPath = map.value(kDefautImporrtPath).toString();
            if (map.value(kSaveExportPath).typeId() == QMetaType::QString)
                saveExport = map.value(kSaveExportPath).toString();
        }
    }

    // The file is read before the lock is taken, so readers do not wait for the disk, and they see
    // the six values change together. The current paths start again from the default ones,
    // dropping whatever was chosen since the last load.
    std::lock_guard lock(m_mutex);
    m_isQuickList = quickList;
    m_defautExportPath = exportPath;
    m_defautImportPath = importPath;
    m_saveExportPath = saveExport;
    m_currentExportPath = exportPath;
    m_currentImportPath = importPath;
}

// Works in the order path, folder, values, file, and returns false at the first step that fails.
// The current export and import paths are not saved; only the default ones are.
bool GRVInformation::saveConfigurationFile()
{
    const QString path = configurationFilePath();
    if (path.isEmpty()) {
        qCWarning(lcPhotoModel) << "device key" << m_source.uniqueKey << "cannot name a settings folder";
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcPhotoModel) << "cannot create the settings folder of" << path;
        return false;
    }
    QVariantMap map;
    {
        // The values are copied into the map under the lock, and the lock is released before the
        // file is written.
        std::lock_guard lock(m_mutex);
        map.insert(kQuickList, m_isQuickList);
        map.insert(kDefautExportPath, m_defautExportPath.isNull() ? QString(QLatin1String("")) : m_defautExportPath);
        map.insert(kDefautImporrtPath, m_defautImportPath.isNull() ? QString(QLatin1String("")) : m_defautImportPath);
        map.insert(kSaveExportPath, m_saveExportPath.isNull() ? QString(QLatin1String("")) : m_saveExportPath);
    }
    // Replaced atomically: a failed write leaves the previous file whole.
    QString error;
    if (!PropertyList::writeFile(path, map, PropertyList::Format::Xml, &error)) {
        qCWarning(lcPhotoModel) << "cannot write the settings file" << path << error;
        return false;
    }
    return true;
}

// Returns false and keeps the previous figures when there is no usage callback or the device gave
// no figures. loadphotoData ignores that result, so photos load without them.
bool GRVInformation::loadFreeSize()
{
    if (!m_source.diskUsage)
        return false;
    const GRVDiskUsage usage = m_source.diskUsage();
    // Figures the device did not give are not known: the last ones read stay.
    if (!usage.read)
        return false;
    // The capacity type is a count of units of 2^30 bytes. A type of 64 gives 64 * 1073741824 =
    // 68719476736, too much for 32 bits, hence qint64 on both sides. With 21474836480 bytes
    // available, 47244640256 are counted as occupied.
    const qint64 total = qint64(MyHelper::getDeviceCapcityType(usage.totalDiskCapacity)) * (qint64(1) << 30);
    std::lock_guard lock(m_mutex);
    m_totalSize = total;
    m_freeSize = usage.totalDataAvailable;
    m_occupySize = MyHelper::saturatingSubtract(total, usage.totalDataAvailable);
    return true;
}

// ---- loading -------------------------------------------------------------------------------

void GRVInformation::clearLists()
{
    // Every list becomes empty rather than null, so after a failed load the getters return
    // something that can be walked. The lists can share one empty object because none is edited in
    // place.
    std::lock_guard lock(m_mutex);
    const auto empty = share({});
    const auto emptyDic = std::make_shared<const GRVAlbumDictionary>();
    m_camerarollArray = m_photostreamArray = m_photolibraryArray = m_photoshareArray = empty;
    m_photovideoArray = m_myAlbumsArray = m_timelapseArray = m_panoramasArray = empty;
    m_continuousShootingArray = m_slowMoveArray = m_livePhotoArray = empty;
    m_albumsDic = m_continuousShootingDic = m_shareAlbumDic = emptyDic;
}

// A manager that could not be set up is reported before any query is made. On failure, albums must
// not be used; callers return the result or clear the lists.
GRVPhotoLoadResult GRVInformation::readAlbums(GRVPhotoManager &manager, GRVPhotoList &albums)
{
    if (!manager.result().ok())
        return manager.result();
    // No count queries: every count is taken from the list the album opens.
    albums = manager.getAlbumsInfo();
    return manager.result();
}

// Reads the burst covers and the photos behind each, and publishes both at once. With withEntry a
// tile is also added to the caller's lists; without it the two pointers are not touched and may be
// null.
void GRVInformation::readBursts(GRVPhotoManager &manager, bool withEntry, GRVPhotoList *myAlbums,
                                GRVAlbumDictionary *albumsDic)
{
    GRVPhotoList covers = manager.getContinuousShootingAlbum();
    GRVAlbumDictionary bursts;
    for (const auto &cover : covers) {
        // A cover whose photos cannot be given gets no dictionary entry, though it stays in the
        // cover list. Looking up its key then gives null.
        if (auto photos = manager.getContinuousShootings(cover))
            bursts.insert(cover->albumZpk(), share(std::move(*photos)));
    }
    auto coverList = share(std::move(covers));
    // The tile counts covers, not photos: three bursts of ten pictures each show 3. No tile is
    // made when there are no bursts.
    if (withEntry && !coverList->empty()) {
        myAlbums->push_back(makeEntry(GRVVirtualAlbumKey::Bursts, GRVAlbumType::None, GRVAlbumSubType::Bursts,
                                      QStringLiteral("ContinuousShooting"), int(coverList->size())));
        albumsDic->insert(GRVVirtualAlbumKey::Bursts, coverList);
    }
    std::lock_guard lock(m_mutex);
    m_continuousShootingArray = coverList;
    m_continuousShootingDic = std::make_shared<const GRVAlbumDictionary>(std::move(bursts));
}

// Adds the video, time-lapse, slow-motion and panorama lists to the camera roll. It reads them
// from the members, so the caller has to store those lists first.
void GRVInformation::appendVideoListsToCameraRoll(GRVPhotoList cameraRoll, const GRVPhotoEntityPtr &album)
{
    std::lock_guard lock(m_mutex);
    for (const auto &list : {m_photovideoArray, m_timelapseArray, m_slowMoveArray, m_panoramasArray}) {
        if (list && !list->empty())
            cameraRoll.insert(cameraRoll.end(), list->begin(), list->end());
    }
    // The album's count has to cover the appended records too. With 100 photos, 10 videos, 2
    // time-lapses, no slow-motion videos and 3 panoramas, it becomes 115.
    if (album)
        album->setPhotoCounts(int(cameraRoll.size()));
    m_camerarollArray = share(std::move(cameraRoll));
}

// Reads everything in one pass: settings, disk figures, albums, bursts and live photos. The
// settings are in place even when the photo database cannot be read. In that case the lists are
// emptied, so nothing of an earlier load remains on show.
GRVPhotoLoadResult GRVInformation::loadphotoData()
{
    parseConfigurationFile();
    (void)loadFreeSize();

    GRVPhotoManager manager(m_source);
    GRVPhotoList albums;
    if (const auto result = readAlbums(manager, albums); !result.ok()) {
        clearLists();
        return result;
    }

    // The camera roll is kept aside until the loop is over, because the lists that are appended to
    // it may come from albums later in the order. An empty optional means there was no such album,
    // which differs from an album without photos.
    std::optional<GRVPhotoList> cameraRoll;
    GRVPhotoEntityPtr cameraRollAlbum;
    GRVPhotoListPtr panoramas, photostream, photolibrary, photovideo, timelapse, slowmo;
    GRVPhotoList myAlbums, photoshare;
    GRVAlbumDictionary albumsDic, shareAlbumDic;

    for (const auto &album : albums) {
        const int type = album->albumType();
        const int sub = album->albumSubType();
        const int key = album->albumZpk();
        if (is(album, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll)) {
            cameraRoll = manager.getPhotoInfoByAlbum(album);
            cameraRollAlbum = album;
        } else if (is(album, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas)) {
            panoramas = readAlbumList(manager, album);
            albumsDic.insert(key, panoramas);
            // The album itself has the camera roll type, so its tile is a separate record with the
            // panoramas entry type. Both use the same key, and the key leads to the same list.
            myAlbums.push_back(makeEntry(key, GRVAlbumType::PanoramasEntry, GRVAlbumSubType::Panoramas,
                                         QStringLiteral("Panoramas"), int(panoramas->size())));
        } else if (type == GRVAlbumType::PhotoStream) {
            photostream = readAlbumList(manager, album);
            // Photo stream albums are shown among the shared ones, so their record and list go to
            // the share side and not to "my albums".
            photoshare.push_back(album);
            shareAlbumDic.insert(key, photostream);
        } else if (type == GRVAlbumType::PhotoLibrary) {
            photolibrary = readAlbumList(manager, album);
        } else if (type == GRVAlbumType::SyncedAlbum || type == GRVAlbumType::UserAlbum) {
            myAlbums.push_back(album);
            albumsDic.insert(key, readAlbumList(manager, album));
        } else if (type == GRVAlbumType::VirtualAlbum) {
            // Picks the variable that takes this virtual album's list, so the three kinds share
            // the code below. The camera roll subtype stands for the videos here because the album
            // type is the virtual one.
            GRVPhotoListPtr *target = sub == GRVAlbumSubType::CameraRoll   ? &photovideo
                                      : sub == GRVAlbumSubType::TimeLapse  ? &timelapse
                                      : sub == GRVAlbumSubType::SlowMotion ? &slowmo
                                                                           : nullptr;
            if (!target)
                continue;   // the live-photo album has a list of its own
            *target = readAlbumList(manager, album);
            // An empty video album gets no tile, but its empty list is still kept and published
            // below.
            if (!(*target)->empty()) {
                myAlbums.push_back(album);
                albumsDic.insert(key, *target);
            }
        } else if (type == GRVAlbumType::SharedAlbum) {
            photoshare.push_back(album);
            shareAlbumDic.insert(key, readAlbumList(manager, album));
        }
    }
    {
        // Stored before the camera roll is put together, since appendVideoListsToCameraRoll reads
        // these members. That method takes the lock itself, so this block has to end before it is
        // called.
        std::lock_guard lock(m_mutex);
        m_panoramasArray = panoramas;
        m_photostreamArray = photostream;
        m_photolibraryArray = photolibrary;
        m_photovideoArray = photovideo;
        m_timelapseArray = timelapse;
        m_slowMoveArray = slowmo;
        // If this load finds no camera roll album, the one from the previous load must not stay.
        m_camerarollArray.reset();
    }
    if (cameraRoll)
        appendVideoListsToCameraRoll(std::move(*cameraRoll), cameraRollAlbum);

    // The bursts and live photo tiles are added after the loop, so they follow all real albums in
    // the list.
    readBursts(manager, true, &myAlbums, &albumsDic);
    auto live = share(manager.getLivePhoto());
    myAlbums.push_back(makeLivePhotoEntry(int(live->size())));

    // One check covers all queries since the albums were read. Some lists are already published at
    // this point, and clearLists takes those back as well.
    if (!manager.result().ok()) {
        clearLists();
        return manager.result();
    }
    // Tiles and dictionaries change under one lock, so no reader catches the swap between them
    // halfway.
    std::lock_guard lock(m_mutex);
    m_myAlbumsArray = share(std::move(myAlbums));
    m_albumsDic = std::make_shared<const GRVAlbumDictionary>(std::move(albumsDic));
    m_photoshareArray = share(std::move(photoshare));
    m_shareAlbumDic = std::make_shared<const GRVAlbumDictionary>(std::move(shareAlbumDic));
    m_livePhotoArray = live;
    return GRVPhotoLoadResult::success();
}

// ---- refresh -------------------------------------------------------------------------------

void GRVInformation::publishRefreshedAlbums(const std::vector<std::pair<GRVPhotoEntityPtr, GRVPhotoListPtr>> &refreshed)
{
    // Records and lists are shared with readers: build new ones and swap them in.
    std::lock_guard lock(m_mutex);
    // The outer lists are copied, changed and shared again; lists that readers already hold stay
    // as they are. The lock is held throughout, so no other update can slip in between the copy
    // and the swap and be lost.
    GRVPhotoList myAlbums = m_myAlbumsArray ? *m_myAlbumsArray : GRVPhotoList();
    GRVPhotoList photoshare = m_photoshareArray ? *m_photoshareArray : GRVPhotoList();
    GRVAlbumDictionary albumsDic = m_albumsDic ? *m_albumsDic : GRVAlbumDictionary();
    GRVAlbumDictionary shareAlbumDic = m_shareAlbumDic ? *m_shareAlbumDic : GRVAlbumDictionary();
    for (const auto &[fresh, photos] : refreshed) {
        const int key = fresh->albumZpk();
        const bool panoramas = is(fresh, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas);
        for (auto &entry : myAlbums) {
            if (entry->albumZpk() != key)
                continue;
            // The key alone is not enough, because an entry of another type may carry it too. A
            // panoramas album arrives with the camera roll type while its tile has the panoramas
            // entry type, so it gets a newly made tile. Only entries already in the list are
            // replaced; none is added here.
            if (entry->albumType() == fresh->albumType())
                entry = fresh;
            else if (panoramas && entry->albumType() == GRVAlbumType::PanoramasEntry)
                entry = makeEntry(key, GRVAlbumType::PanoramasEntry, GRVAlbumSubType::Panoramas,
                                  QStringLiteral("Panoramas"), int(photos->size()));
            else
                continue;
            albumsDic.insert(key, photos);
        }
        for (auto &entry : photoshare) {
            if (entry->albumZpk() == key && entry->albumType() == fresh->albumType()) {
                entry = fresh;
                shareAlbumDic.insert(key, photos);
            }
        }
    }
    m_myAlbumsArray = share(std::move(myAlbums));
    m_photoshareArray = share(std::move(photoshare));
    m_albumsDic = std::make_shared<const GRVAlbumDictionary>(std::move(albumsDic));
    m_shareAlbumDic = std::make_shared<const GRVAlbumDictionary>(std::move(shareAlbumDic));
}

// Rereads the albums of one type and hands each list to the given setter, then replaces their
// tiles. A negative subType accepts every subtype. When several albums match, the setter runs for
// each and the last list stays in the member, while every album still gets its own tile updated.
GRVPhotoLoadResult GRVInformation::refreshCategory(int type, int subType, void (GRVInformation::*setter)(GRVPhotoListPtr))
{
    GRVPhotoManager manager(m_source);
    GRVPhotoList albums;
    if (const auto result = readAlbums(manager, albums); !result.ok())
        return result;
    std::vector<std::pair<GRVPhotoEntityPtr, GRVPhotoListPtr>> refreshed;
    for (const auto &album : albums) {
        if (album->albumType() == type && (subType < 0 || album->albumSubType() == subType)) {
            auto photos = readAlbumList(manager, album);
            // Checked before the setter, so a list whose read failed never replaces a good one.
            // Albums read before the failure are still published, and the caller gets the error.
            if (!manager.result().ok())
                break;
            (this->*setter)(photos);
            refreshed.emplace_back(album, photos);
        }
    }
    publishRefreshedAlbums(refreshed);
    return manager.result();
}

// Rereads the camera roll together with the lists that are merged into it, so that the merged list
// and the single ones come from the same read. Other user and shared albums are not touched.
GRVPhotoLoadResult GRVInformation::refreshCameraRoll()
{
    GRVPhotoManager manager(m_source);
    GRVPhotoList albums;
    if (const auto result = readAlbums(manager, albums); !result.ok())
        return result;
    std::optional<GRVPhotoList> cameraRoll;
    GRVPhotoEntityPtr cameraRollAlbum;
    GRVPhotoListPtr panoramas, photovideo, timelapse, slowmo;
    std::vector<std::pair<GRVPhotoEntityPtr, GRVPhotoListPtr>> refreshed;
    for (const auto &album : albums) {
        GRVPhotoListPtr *target = nullptr;
        if (is(album, GRVAlbumType::CameraRoll, GRVAlbumSubType::CameraRoll)) {
            cameraRoll = manager.getPhotoInfoByAlbum(album);
            cameraRollAlbum = album;
        } else if (is(album, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas)) {
            target = &panoramas;
        } else if (is(album, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::CameraRoll)) {
            target = &photovideo;
        } else if (is(album, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::TimeLapse)) {
            target = &timelapse;
        } else if (is(album, GRVAlbumType::VirtualAlbum, GRVAlbumSubType::SlowMotion)) {
            target = &slowmo;
        }
        if (target) {
            *target = readAlbumList(manager, album);
            refreshed.emplace_back(album, *target);
        }
    }
    // Nothing has been published so far: a failed read leaves the previous lists as they were.
    if (!manager.result().ok())
        return manager.result();
    publishRefreshedAlbums(refreshed);
    {
        std::lock_guard lock(m_mutex);
        // A list is replaced only when its album was found. Otherwise the earlier one stays and is
        // the one merged into the camera roll below, which is why this block has to come first.
        if (panoramas)
            m_panoramasArray = panoramas;
        if (photovideo)
            m_photovideoArray = photovideo;
        if (timelapse)
            m_timelapseArray = timelapse;
        if (slowmo)
            m_slowMoveArray = slowmo;
    }
    if (cameraRoll)
        appendVideoListsToCameraRoll(std::move(*cameraRoll), cameraRollAlbum);
    return manager.result();
}

GRVPhotoLoadResult GRVInformation::refreshPhotoStream()
{
    return refreshCategory(GRVAlbumType::PhotoStream, -1, &GRVInformation::setPhotostreamArray);
}

GRVPhotoLoadResult GRVInformation::refreshPhotoLibrary()
{
    return refreshCategory(GRVAlbumType::PhotoLibrary, -1, &GRVInformation::setPhotolibraryArray);
}

// The videos are the virtual album with the camera roll subtype. Only the video list and its tile
// change here; the camera roll keeps its merged records until refreshCameraRoll or a full load.
GRVPhotoLoadResult GRVInformation::refreshVideoAlbum()
{
    return refreshCategory(GRVAlbumType::VirtualAlbum, GRVAlbumSubType::CameraRoll, &GRVInformation::setPhotovideoArray);
}

GRVPhotoLoadResult GRVInformation::refreshTimeLapse()
{
    return refreshCategory(GRVAlbumType::VirtualAlbum, GRVAlbumSubType::TimeLapse, &GRVInformation::setTimelapseArray);
}

GRVPhotoLoadResult GRVInformation::refreshSlowMove()
{
    return refreshCategory(GRVAlbumType::VirtualAlbum, GRVAlbumSubType::SlowMotion, &GRVInformation::setSlowMoveArray);
}

// Builds the shared albums from nothing, so albums deleted on the device disappear. Only the
// shared album type is collected; photo stream albums, which a load lists here as well, are added
// by refreshMyAlbum.
GRVPhotoLoadResult GRVInformation::refreshPhotoShare()
{
    GRVPhotoManager manager(m_source);
    GRVPhotoList albums;
    if (const auto result = readAlbums(manager, albums); !result.ok())
        return result;
    GRVPhotoList photoshare;
    GRVAlbumDictionary shareAlbumDic;
    for (const auto &album : albums) {
        if (album->albumType() != GRVAlbumType::SharedAlbum)
            continue;
        photoshare.push_back(album);
        shareAlbumDic.insert(album->albumZpk(), readAlbumList(manager, album));
    }
    if (!manager.result().ok())
        return manager.result();
    std::lock_guard lock(m_mutex);
    m_photoshareArray = share(std::move(photoshare));
    m_shareAlbumDic = std::make_shared<const GRVAlbumDictionary>(std::move(shareAlbumDic));
    return manager.result();
}

// Updates the burst covers and their photos only. No entry is asked for, so the "my albums" tiles
// stay as they are.
GRVPhotoLoadResult GRVInformation::refreshcontinuousShootings()
{
    GRVPhotoManager manager(m_source);
    if (!manager.result().ok())
        return manager.result();
    readBursts(manager, false, nullptr, nullptr);
    return manager.result();
}

// Adds the panoramas tile and list to the caller's collections and publishes the panoramas list
// itself. The collections belong to the caller, who publishes them after checking the manager's
// result.
void GRVInformation::readPanoramas(GRVPhotoManager &manager, const GRVPhotoList &albums, GRVPhotoList *myAlbums,
                                   GRVAlbumDictionary *albumsDic)
{
    for (const auto &album : albums) {
        if (!is(album, GRVAlbumType::CameraRoll, GRVAlbumSubType::Panoramas))
            continue;
        auto panoramas = readAlbumList(manager, album);
        albumsDic->insert(album->albumZpk(), panoramas);
        myAlbums->push_back(makeEntry(album->albumZpk(), GRVAlbumType::PanoramasEntry, GRVAlbumSubType::Panoramas,
                                      QStringLiteral("Panoramas"), int(panoramas->size())));
        std::lock_guard lock(m_mutex);
        m_panoramasArray = panoramas;
    }
}

GRVPhotoLoadResult GRVInformation::refreshPanoramas()
{
    GRVPhotoManager manager(m_source);
    GRVPhotoList albums;
    if (const auto result = readAlbums(manager, albums); !result.ok())
        return result;
    GRVPhotoList myAlbums;
    GRVAlbumDictionary albumsDic;
    {
        std::lock_guard lock(m_mutex);
        if (m_myAlbumsArray)
            myAlbums = *m_myAlbumsArray;
        if (m_albumsDic)
            albumsDic = *m_albumsDic;
    }
    readPanoramas(manager, albums, &myAlbums, &albumsDic);
    if (!manager.result().ok())
        return manager.result();
    std::lock_guard lock(m_mutex);
    m_myAlbumsArray = share(std::move(myAlbums));
    m_albumsDic = std::make_shared<const GRVAlbumDictionary>(std::move(albumsDic));
    return manager.result();
}

// Rebuilds what the album page shows: shared albums, user albums, video albums, panoramas and
// bursts. The shared part is read and published first by refreshPhotoShare. The tiles and
// dictionaries gathered after it are published together at the end, once the manager reports no
// error.
GRVPhotoLoadResult GRVInformation::refreshMyAlbum()
{
    if (const auto result = refreshPhotoShare(); !result.ok())
        return result;
    // One copy serves the rest (bursts, albums, panoramas).
    GRVPhotoManager manager(m_source);
    GRVPhotoList albums;
    if (const auto result = readAlbums(manager, albums); !result.ok())
        return result;

    GRVPhotoList myAlbums;
    GRVAlbumDictionary albumsDic;

    GRVPhotoList photoshare;
    GRVAlbumDictionary shareAlbumDic;
    GRVPhotoListPtr photostream, photovideo, timelapse, slowmo;
    {
        std::lock_guard lock(m_mutex);
        // Works on copies of what refreshPhotoShare has just published. Those hold shared albums
        // only, so the photo stream albums can be added below without appearing twice.
        photoshare = m_photoshareArray ? *m_photoshareArray : GRVPhotoList();
        shareAlbumDic = m_shareAlbumDic ? *m_shareAlbumDic : GRVAlbumDictionary();
    }
    for (const auto &album : albums) {
        const int type = album->albumType();
        const int sub = album->albumSubType();
        if (type == GRVAlbumType::SyncedAlbum || type == GRVAlbumType::UserAlbum) {
            myAlbums.push_back(album);
            albumsDic.insert(album->albumZpk(), readAlbumList(manager, album));
        } else if (type == GRVAlbumType::VirtualAlbum) {
            GRVPhotoListPtr *target = sub == GRVAlbumSubType::CameraRoll   ? &photovideo
                                      : sub == GRVAlbumSubType::TimeLapse  ? &timelapse
                                      : sub == GRVAlbumSubType::SlowMotion ? &slowmo
                                                                           : nullptr;
            if (!target)
                continue;
            *target = readAlbumList(manager, album);
            // The same rule as in a full load: a video album without photos has its list kept but
            // gets no tile.
            if (!(*target)->empty()) {
                myAlbums.push_back(album);
                albumsDic.insert(album->albumZpk(), *target);
            }
        } else if (type == GRVAlbumType::PhotoStream) {
            photostream = readAlbumList(manager, album);
            photoshare.push_back(album);
            shareAlbumDic.insert(album->albumZpk(), photostream);
        }
    }
    readPanoramas(manager, albums, &myAlbums, &albumsDic);
    // The bursts entry comes where a load puts it, after the albums, so that its tile keeps
    // its place whichever read the page shows.
    readBursts(manager, true, &myAlbums, &albumsDic);
    if (!manager.result().ok())
        return manager.result();

    std::lock_guard lock(m_mutex);
    // Null means that the album was not found in this read. The list from before then stays
    // instead of being replaced by null.
    if (photostream)
        m_photostreamArray = photostream;
    if (photovideo)
        m_photovideoArray = photovideo;
    if (timelapse)
        m_timelapseArray = timelapse;
    if (slowmo)
        m_slowMoveArray = slowmo;
    m_photoshareArray = share(std::move(photoshare));
    m_shareAlbumDic = std::make_shared<const GRVAlbumDictionary>(std::move(shareAlbumDic));
    m_myAlbumsArray = share(std::move(myAlbums));
    m_albumsDic = std::make_shared<const GRVAlbumDictionary>(std::move(albumsDic));
    return manager.result();
}

namespace {

// Calls visit on a list, or on each list of an album dictionary.
template <typename Visit>
void forEachList(const GRVPhotoListPtr &list, const Visit &visit)
{
    // The list is passed on even when it is null, so the visitor has to check for that.
    visit(list);
}

// This overload is chosen by the pointer type, which lets one macro line handle plain lists and
// dictionaries alike. A null dictionary is skipped here; null lists inside it are left to the
// visitor.
template <typename Visit>
void forEachList(const GRVAlbumDictionaryPtr &albums, const Visit &visit)
{
    if (albums)
        for (const GRVPhotoListPtr &list : *albums)
            visit(list);
}

} // namespace

// Unchecks every record in every list and dictionary of the table. The method is const because the
// lists do not change, only the shared records they point to, so holders of an older list see
// these records unchecked too. A record in several lists is reset more than once, with the same
// outcome.
void GRVInformation::clearChoices() const
{
    const auto clear = [](const GRVPhotoListPtr &list) {
        if (!list)
            return;
        for (const auto &photo : *list) {
            if (photo) {
                photo->setCheckState(0);
                photo->setIsHiddenSelectImage(true);
            }
        }
    };
    std::lock_guard lock(m_mutex);
#define GRV_CLEAR_LIST(type, getter, setter) forEachList(m_##getter, clear);
    GRV_INFORMATION_LISTS(GRV_CLEAR_LIST)
#undef GRV_CLEAR_LIST
}

// Collects the checked records of all lists, in table order. The result holds shared pointers, so
// the records outlive a refresh that drops their lists.
GRVPhotoList GRVInformation::checkedRecords() const
{
    GRVPhotoList checked;
    QSet<const GRVPhotoEntity *> seen;
    const auto collect = [&](const GRVPhotoListPtr &list) {
        if (!list)
            return;
        for (const auto &photo : *list) {
            // One record can sit in several lists: a video is in the video list and also in the
            // camera roll it was appended to. Comparing addresses returns it once. Two separate
            // records for the same photo would both be returned.
            if (photo && photo->checkState() != 0 && !seen.contains(photo.get())) {
                seen.insert(photo.get());
                checked.push_back(photo);
            }
        }
    };
    std::lock_guard lock(m_mutex);
#define GRV_COLLECT_LIST(type, getter, setter) forEachList(m_##getter, collect);
    GRV_INFORMATION_LISTS(GRV_COLLECT_LIST)
#undef GRV_COLLECT_LIST
    return checked;
}

qint64 GRVInformation::calulatePhotoSize() const
{
    std::lock_guard lock(m_mutex);
    qint64 total = 0;
    for (const auto &list : {m_camerarollArray, m_photostreamArray, m_photolibraryArray, m_photovideoArray,
                             m_photoshareArray, m_panoramasArray, m_timelapseArray, m_slowMoveArray}) {
        if (list)
            for (const auto &photo : *list)
                total = MyHelper::saturatingAdd(total, photo->photoSize());
    }
    // The cover list holds one record per burst, so the sizes come from the photos behind each
    // cover. A cover without a dictionary entry yields null and adds nothing.
    if (m_continuousShootingArray && m_continuousShootingDic) {
        for (const auto &cover : *m_continuousShootingArray) {
            if (const auto photos = m_continuousShootingDic->value(cover->albumZpk()))
                for (const auto &photo : *photos)
                    total = MyHelper::saturatingAdd(total, photo->photoSize());
        }
    }
    return total;
}
