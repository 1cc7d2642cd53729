/*
 * Checks how a choice of photos, albums, bursts or conversion tiles becomes a map from folder name
 * to the photos exported into it. The album and burst tests put photo lists into a Model under
 * integer keys, wrap them in a GRVInformation and pass tiles carrying the same keys; the
 * conversion test picks its lists by tile subtype instead. Throughout, clashing titles get
 * numbers, missing titles get a placeholder and sources without photos give no folder.
 */
#include <PhotoExportMap.h>

#include <gtest/gtest.h>

namespace {

GRVPhotoEntityPtr photo(int n)
{
    auto p = std::make_shared<GRVPhotoEntity>();
    p->setPhotoName(QStringLiteral("IMG_%1.JPG").arg(n));
    return p;
}

// The starting number marks where a list came from: photos(2, 20) holds IMG_20 and IMG_21, so the
// first name in a folder shows which album filled it.
GRVPhotoList photos(int count, int first)
{
    GRVPhotoList list;
    for (int i = 0; i < count; ++i)
        list.push_back(photo(first + i));
    return list;
}

// A tile carries its title in the photo name, while the burst records below carry theirs in the
// album title. Mixing the two up would leave a folder untitled.
GRVPhotoEntityPtr tile(int key, const QString &title, int type = 2)
{
    auto t = std::make_shared<GRVPhotoEntity>();
    t->setAlbumZpk(key);
    t->setPhotoName(title);
    t->setAlbumType(type);
    return t;
}

GRVPhotoEntityPtr burstRecord(int key, const QString &title)
{
    auto t = std::make_shared<GRVPhotoEntity>();
    t->setAlbumZpk(key);
    t->setAlbumTitle(title);
    return t;
}

// Sorted so that the expected lists do not depend on the order in which the map hands out its
// keys.
QStringList keysOf(const GRVPhotoTracks &map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

struct Model
{
    GRVAlbumDictionary albums, shares, bursts;

    // Copies the dictionaries, so the result is a snapshot: entries added to the model later show
    // up only after another call.
    std::shared_ptr<GRVInformation> make() const
    {
        auto info = std::make_shared<GRVInformation>(GRVPhotoSource{});
        info->setAlbumsDic(std::make_shared<const GRVAlbumDictionary>(albums));
        info->setShareAlbumDic(std::make_shared<const GRVAlbumDictionary>(shares));
        info->setContinuousShootingDic(std::make_shared<const GRVAlbumDictionary>(bursts));
        return info;
    }
    static GRVPhotoListPtr list(GRVPhotoList l) { return std::make_shared<const GRVPhotoList>(std::move(l)); }
};

TEST(PhotoExportMap, NameAlias)
{
    GRVPhotoTracks map;
    EXPECT_EQ(PhotoExportMap::getNameAlias(QStringLiteral("T"), map), QStringLiteral("T"));
    map.insert(QStringLiteral("T"), photos(1, 0));
    EXPECT_EQ(PhotoExportMap::getNameAlias(QStringLiteral("T"), map), QStringLiteral("T-1"));
    // The lowest free number wins, not the one after the highest: with T, T-1 and T-3 taken, the
    // next name is T-2.
    map.insert(QStringLiteral("T-1"), photos(1, 0));
    map.insert(QStringLiteral("T-3"), photos(1, 0));
    EXPECT_EQ(PhotoExportMap::getNameAlias(QStringLiteral("T"), map), QStringLiteral("T-2"));
}

TEST(PhotoExportMap, ChosenRecordsUnderOneKey)
{
    EXPECT_TRUE(PhotoExportMap::forChosen(QStringLiteral("CameraRoll"), {}).isEmpty());
    const GRVPhotoTracks map = PhotoExportMap::forChosen(QStringLiteral("CameraRoll"), photos(3, 0));
    ASSERT_EQ(keysOf(map), QStringList{QStringLiteral("CameraRoll")});
    EXPECT_EQ(map.value(QStringLiteral("CameraRoll")).size(), 3u);
    // The placeholder is compared with this exact spelling; the conversion test at the end expects
    // a capital K instead.
    EXPECT_EQ(PhotoExportMap::titleOrUnknown(QString()), QStringLiteral("unknow"));
}

TEST(PhotoExportMap, AlbumsWithTheSameOrNoTitleGetNumberedFolders)
{
    Model model;
    // Album 2 holds IMG_20 and IMG_21. Finding IMG_20 under T-1 shows that numbers are given in
    // the order the albums were chosen.
    for (int key = 1; key <= 5; ++key)
        model.albums.insert(key, Model::list(photos(2, key * 10)));
    const GRVPhotoList chosen{tile(1, QStringLiteral("T")), tile(2, QStringLiteral("T")), tile(3, QStringLiteral("T")),
                              tile(4, QString()), tile(5, QString())};
    const GRVPhotoTracks map = PhotoExportMap::forAlbums(chosen, {}, *model.make());
    EXPECT_EQ(keysOf(map), (QStringList{"T", "T-1", "T-2", "unknow", "unknow-1"}));
    EXPECT_EQ(map.value(QStringLiteral("T-1")).front()->photoName(), QStringLiteral("IMG_20.JPG"));
}

TEST(PhotoExportMap, AlbumsPageTakesMyAlbumsBurstFoldersAndSharedAlbums)
{
    Model model;
    model.albums.insert(1, Model::list(photos(2, 10)));
    // Tile 2 has type 4, so its records are looked up as bursts and each becomes its own folder:
    // 21 gives Burst A, 22 has no title and gives unknow, and 23 has no burst entry and gives
    // nothing.
    model.albums.insert(2, Model::list({burstRecord(21, QStringLiteral("Burst A")), burstRecord(22, QString()),
                                        burstRecord(23, QStringLiteral("Empty"))}));
    model.albums.insert(3, Model::list({}));   // an album without photos adds nothing
    model.bursts.insert(21, Model::list(photos(3, 210)));
    model.bursts.insert(22, Model::list(photos(1, 220)));
    model.shares.insert(7, Model::list(photos(2, 70)));
    const GRVPhotoTracks map =
        PhotoExportMap::forAlbums({tile(1, QStringLiteral("Trip")), tile(2, QStringLiteral("Bursts"), 4),
                                   tile(3, QStringLiteral("None"))},
                                  {tile(7, QStringLiteral("Trip"))}, *model.make());
    EXPECT_EQ(keysOf(map), (QStringList{"Burst A", "Trip", "Trip-1", "unknow"}));
    EXPECT_EQ(map.value(QStringLiteral("Burst A")).size(), 3u);
    EXPECT_EQ(map.value(QStringLiteral("Trip-1")).front()->photoName(), QStringLiteral("IMG_70.JPG"));
}

TEST(PhotoExportMap, BurstsWithoutPhotosAddNothing)
{
    Model model;
    // Burst 1 has an empty list and burst 2 has no entry at all; both count as having no photos.
    model.bursts.insert(1, Model::list({}));
    EXPECT_TRUE(PhotoExportMap::forBursts({tile(1, QStringLiteral("B")), tile(2, QStringLiteral("C"))}, *model.make())
                    .isEmpty());
    model.bursts.insert(2, Model::list(photos(4, 0)));
    const GRVPhotoTracks map =
        PhotoExportMap::forBursts({tile(1, QStringLiteral("B")), tile(2, QStringLiteral("C"))}, *model.make());
    EXPECT_EQ(keysOf(map), QStringList{QStringLiteral("C")});
}

} // namespace


namespace {

GRVPhotoEntityPtr convertTile(int subType, const QString &title)
{
    auto t = std::make_shared<GRVPhotoEntity>();
    t->setAlbumSubType(subType);
    t->setPhotoName(title);
    return t;
}

TEST(PhotoExportMap, ConvertRequestByTileKind)
{
    auto info = std::make_shared<GRVInformation>(GRVPhotoSource{});
    info->setLivePhotoArray(std::make_shared<const GRVPhotoList>(photos(2, 0)));
    info->setTimelapseArray(std::make_shared<const GRVPhotoList>(photos(1, 10)));
    info->setSlowMoveArray(std::make_shared<const GRVPhotoList>());
    info->setPhotovideoArray(std::make_shared<const GRVPhotoList>(photos(3, 20)));
    struct Case
    {
        const char *name;
        GRVPhotoList tiles;
        QStringList keys;
    } cases[] = {
        {"live and time-lapse: two folders", {convertTile(6, "Live"), convertTile(2, "Time-lapse")}, {"Live", "Time-lapse"}},
        {"same titles", {convertTile(6, "T"), convertTile(1, "T")}, {"T", "T-1"}},
        {"empty slow motion alone", {convertTile(5, "Slo-mo")}, {}},
        {"untitled and unknown kind", {convertTile(1, ""), convertTile(9, "Other")}, {"unKnow"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(PhotoExportMap::forConvertTiles(c.tiles, *info)), c.keys);
    }
}

} // namespace
