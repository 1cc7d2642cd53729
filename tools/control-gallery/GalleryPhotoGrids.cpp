// The photo grid and the quick-list strip with made-up records: thumbnails drawn here and put
// straight into the device's thumbnail cache, so nothing is read from a device.
#include "Gallery.h"

#include "GRVBlankDraggableCollectionView.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoRecords.h"
#include "GRVSplitCollectionViewController.h"
#include "PhotoGridModel.h"
#include "StringTable.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

namespace {

// Draws the picture from the index alone, so a given record looks the same in each run. The hue
// moves 37 degrees per index and wraps at 360: index 10 gives 370 % 360 = 10.
QPixmap thumbnail(int i)
{
    QImage image(140, 140, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, 140);
    sky.setColorAt(0, QColor::fromHsv((i * 37) % 360, 90, 235));
    sky.setColorAt(1, QColor::fromHsv((i * 37 + 40) % 360, 140, 150));
    QPainter p(&image);
    // The new image holds uninitialised pixels, so this fill has to cover the whole rectangle
    // before the shapes go on top.
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 255, 255, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(30 + (i * 23) % 80, 40), 14, 14);
    p.setBrush(QColor(40, 70, 50, 200));
    p.drawPolygon(QPolygon({QPoint(0, 140), QPoint(50 + i % 30, 70), QPoint(100, 140)}));
    return QPixmap::fromImage(image);
}

// Builds the records and fills the cache of the named device as a side effect. The caller has to
// use the same name as the key of its photo source and drop that cache when done.
GRVPhotoListPtr demoRecords(int count, const QString &device)
{
    auto list = std::make_shared<GRVPhotoList>();
    const auto cache = ThumbnailCache::forDevice(device);
    for (int i = 0; i < count; ++i) {
        auto e = std::make_shared<GRVPhotoEntity>();
        // Four digits padded with zeros, counted from one: index 0 becomes IMG_0001.JPG.
        e->setPhotoName(QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
        e->setPhotoPath(QStringLiteral("DCIM/100APPLE"));
        e->setAllPath(e->photoPath() + QLatin1Char('/') + e->photoName());
        // A few kinds, so every badge shows.
        const int type = i % 7 == 2 ? 2 : i % 7 == 3 ? 3 : i % 7 == 4 ? 4 : i % 7 == 5 ? 5 : i % 7 == 6 ? 6 : 1;
        // Remainders 0 and 1 both give type 1, so with 23 records each of the six types turns up
        // at least three times.
        e->setPhotoType(type);
        e->setPhotoKind(type == 2 || type == 5 || type == 6 ? 1 : 0);
        e->setAlbumType(e->photoKind() == 1 ? 9 : 0);
        if (i != 9)   // one still waiting for its thumbnail: the placeholder
            cache->insert(ThumbnailLoader::cacheKey(*e), thumbnail(i));
        list->push_back(e);
    }
    return list;
}

} // namespace

void Gallery::photoGrids()
{
    if (StringTable::currentLanguage().isEmpty())
        StringTable::loadLanguage(QStringLiteral("en"));
    const QString device = QStringLiteral("gallery-device");
    GRVPhotoSource source;
    source.uniqueKey = device;
    source.productVersion = QStringLiteral("9.3.5");
    // The index lists below are not range checked, so this count has to stay above 11.
    const GRVPhotoListPtr records = demoRecords(23, device);
    for (int i : {0, 4, 8, 11})
        GRVPhotoRecords::setChecked(*(*records)[i], true);

    GRVPhotoCollectionViewController grid(source, records, GRVViewCode::CameraRoll, nullptr);
    grid.resize(830, 560);
    grid.show();
    // Runs the pending layout and paint events before the picture is grabbed.
    QApplication::processEvents();
    shootImage(grid.grab().toImage(), QStringLiteral("GRVPhotoCollectionViewController-grid"));

    // Takes the checked records in reverse order; the entries point to the same records the grid
    // shows.
    GRVPhotoList chosen;
    for (int i : {11, 8, 4, 0})
        chosen.push_back((*records)[i]);
    GRVSplitCollectionViewController strip(source, chosen);
    strip.resize(800, 180);
    strip.show();
    QApplication::processEvents();
    shootImage(strip.grab().toImage(), QStringLiteral("GRVSplitCollectionViewController-strip"));

    QMenu *menu = grid.contextMenu();
    menu->adjustSize();
    shootImage(menu->grab().toImage(), QStringLiteral("GRVPhotoCollectionViewController-menu"));

    GRVPhotoCollectionViewController empty(source, std::make_shared<GRVPhotoList>(), GRVViewCode::PhotoLibrary, nullptr);
    empty.resize(830, 300);
    empty.show();
    QApplication::processEvents();
    shootImage(empty.grab().toImage(), QStringLiteral("GRVPhotoCollectionViewController-empty"));
    // The cache outlives the local widgets, so the made-up thumbnails are removed by key after the
    // last picture.
    ThumbnailCache::dropDevice(device);
}
