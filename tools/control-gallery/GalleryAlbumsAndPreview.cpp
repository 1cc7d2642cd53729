// The photo list, the albums page (sections, an opened album as grid and list, the bursts
// page) and the preview window, over made-up records.
#include "Gallery.h"
#include "GalleryPhotoRecords.h"

#include "AlbumsHost.h"
#include "GRVAlbumsMainViewController.h"
#include "GRVAlbumsViewController.h"
#include "GRVCameraRollViewController.h"
#include "GRVIKimageView.h"
#include "GRVPhotoRecords.h"
#include "GRVPhotosPreviewWindowController.h"
#include "PhotoTableModel.h"
#include "StringTable.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <map>

namespace {

class GalleryHost : public AlbumsHost
{
public:
    std::map<Control, QRect> frames;
    void setControlHidden(Control, bool) override {}
    // A control that was never placed gets a fixed rectangle. The count check is needed because
    // at() throws on a missing key, and operator[] cannot be used in a const method.
    QRect controlFrame(Control c) const override { return frames.count(c) ? frames.at(c) : QRect(20, 10, 16, 16); }
    void setControlFrame(Control c, const QRect &f) override { frames[c] = f; }
    // The same 830 by 520 that the page is resized to below; change both together.
    QRect topViewFrame() const override { return {0, 0, 830, 520}; }
    bool isListView() const override { return list; }
    void setCurentView(int) override {}
    void setQuickList(bool) override {}
    void removeSplitCollectionView() override {}
    void showQuickListView() override {}
    void changeSelectBtnCheckState(int) override {}
    void memuChangeSelectBtnCheckState(int) override {}
    void deleted() override {}
    void relodData() override {}
    void reloadData() override {}
    void exportToMac() override {}
    void convertToMac() override {}
    void toMac(const QString &, const GRVPhotoList &) override {}
    void showPhotoPreview(const GRVPhotoList &, const GRVPhotoEntityPtr &) override {}
    bool list = false;
};

// The key given here must also be the key its photos are inserted under in the matching
// dictionary, since the key links the two.
GRVPhotoEntityPtr albumRecord(int key, const QString &title, int type = 2, int subType = 0)
{
    auto a = std::make_shared<GRVPhotoEntity>();
    a->setAlbumZpk(key);
    a->setAlbumTitle(title);
    a->setAlbumType(type);
    a->setAlbumSubType(subType);
    return a;
}

// The new list holds the same record pointers, so a change to a record shows in every slice that
// contains it. There is no bounds check: from + count must stay within the list. The furthest
// slice used is 33 + 7 = 40, the number of records asked for.
GRVPhotoListPtr slice(const GRVPhotoListPtr &all, int from, int count)
{
    return std::make_shared<const GRVPhotoList>(all->begin() + from, all->begin() + from + count);
}

// Skips the loop when loading is already over, because a signal sent earlier would not come again
// and the wait would run the full five seconds. A timeout is not reported; the shot is then taken
// of whatever the page shows.
void waitLoaded(GRVAlbumsMainViewController &page)
{
    QEventLoop loop;
    QObject::connect(&page, &GRVAlbumsMainViewController::sectionsLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (page.isLoading())
        loop.exec();
    QApplication::processEvents();
}

// Every shape is placed in fractions of the size, so the picture keeps its composition at other
// sizes. At 2400 by 1600 the sun is centred at (1800, 320) with a radius of 133.
QImage landscape(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(120, 170, 230));
    sky.setColorAt(1, QColor(240, 200, 150));
    QPainter p(&image);
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(60, 90, 60));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(0, size.height()), QPoint(size.width() / 3, size.height() / 2),
                            QPoint(size.width() * 2 / 3, size.height() * 3 / 4), QPoint(size.width(), size.height() / 3),
                            QPoint(size.width(), size.height())}));
    p.setBrush(QColor(255, 240, 180));
    p.drawEllipse(QPoint(size.width() * 3 / 4, size.height() / 5), size.height() / 12, size.height() / 12);
    return image;
}

} // namespace

void Gallery::albumsAndPreview()
{
    // Keeps a language that is already loaded and falls back to English only when there is none.
    if (StringTable::currentLanguage().isEmpty())
        StringTable::loadLanguage(QStringLiteral("en"));
    // This one key ties the source, the records and the thumbnail cache together, and the last
    // line of the method uses it to drop the cache again.
    const QString device = QStringLiteral("gallery-albums-device");
    GRVPhotoSource source;
    source.uniqueKey = device;
    source.productVersion = QStringLiteral("9.3.5");
    const GRVPhotoListPtr records = gallery::demoRecords(40, device);
    // Dates rise by three days per record, but sizes jump about so that sorting by size visibly
    // reorders the rows: records 0 to 3 get 1,200,000, 2,558,000, 3,916,000 and 2,267,000.
    for (int i = 0; i < int(records->size()); ++i) {
        (*records)[size_t(i)]->setPhotoDateData(500'000'000 + qint64(i) * 86'400 * 3);
        (*records)[size_t(i)]->setPhotoSize(1'200'000 + qint64((i * 7919) % 31) * 97'000);
    }

    {
        GRVCameraRollViewController list(source, slice(records, 0, 14), 8, nullptr);
        list.resize(830, 520);
        list.show();
        // Both ticks are made before the column click, so 1 and 4 refer to the order the list had
        // before it was sorted.
        list.checkBoxClicked(1);
        list.checkBoxClicked(4);
        list.didClickTableColumn(PhotoTableModel::Size);
        QApplication::processEvents();
        shootImage(list.grab().toImage(), QStringLiteral("GRVCameraRollViewController-sorted"));
    }
    // The albums below reuse these same records, so ticks left from the list would carry over into
    // their shots.
    for (const auto &e : *records)
        GRVPhotoRecords::setChecked(*e, false);

    auto info = std::make_shared<GRVInformation>(source);
    GRVPhotoList myAlbums, shared, bursts;
    GRVAlbumDictionary albumsDic, shareDic, burstsDic;
    const std::pair<const char *, int> albums[] = {{"Holiday", 6}, {"Family", 4}, {"Garden", 1}, {"Weekend", 5}};
    int next = 0;
    int key = 1;
    // next walks through the records so the albums do not overlap: Holiday takes 0 to 5, Family 6
    // to 9, Garden 10 and Weekend 11 to 15, under keys 1 to 4.
    for (const auto &[title, count] : albums) {
        myAlbums.push_back(albumRecord(key, QLatin1String(title)));
        albumsDic.insert(key++, slice(records, next, count));
        next += count;
    }
    myAlbums.push_back(albumRecord(-4, QStringLiteral("Selfies"), 8));
    albumsDic.insert(-4, slice(records, 20, 3));
    for (int b = 0; b < 3; ++b) {
        bursts.push_back(albumRecord(100 + b, QStringLiteral("Burst %1").arg(b + 1), 2, 4));
        burstsDic.insert(100 + b, slice(records, 24 + 3 * b, 3));
    }
    // The contents of this album are the burst records themselves, not photos. The list is copied
    // but its pointers are shared, so the names and paths given to the bursts later still reach
    // it.
    myAlbums.push_back(albumRecord(-100, QString(), 2, 4));
    albumsDic.insert(-100, std::make_shared<const GRVPhotoList>(bursts));
    for (int i = 0; i < 3; ++i)
        bursts[size_t(i)]->setPhotoName((*records)[size_t(24 + 3 * i)]->photoName());
    shared.push_back(albumRecord(50, QStringLiteral("Trip with friends")));
    shareDic.insert(50, slice(records, 33, 7));
    info->setMyAlbumsArray(std::make_shared<const GRVPhotoList>(myAlbums));
    info->setAlbumsDic(std::make_shared<const GRVAlbumDictionary>(albumsDic));
    info->setPhotoshareArray(std::make_shared<const GRVPhotoList>(shared));
    info->setShareAlbumDic(std::make_shared<const GRVAlbumDictionary>(shareDic));
    info->setContinuousShootingArray(std::make_shared<const GRVPhotoList>(bursts));
    info->setContinuousShootingDic(std::make_shared<const GRVAlbumDictionary>(burstsDic));
    // Burst covers are the bursts' first photos.
    const auto cache = ThumbnailCache::forDevice(device);
    // Path and name are filled in before cacheKey is given the record. The thumbnails 24, 27 and
    // 30 match the index at which each burst's slice begins.
    for (int b = 0; b < 3; ++b) {
        const GRVPhotoEntityPtr cover = bursts[size_t(b)];
        cover->setPhotoPath(QStringLiteral("DCIM/100APPLE"));
        cover->setAllPath(cover->photoPath() + QLatin1Char('/') + cover->photoName());
        cache->insert(ThumbnailLoader::cacheKey(*cover), gallery::thumbnail(24 + 3 * b));
    }

    // Declared outside the block so that it outlives the page, which is given a pointer to it.
    GalleryHost host;
    {
        GRVAlbumsMainViewController page(info, &host, 32);
        page.resize(830, 520);
        page.show();
        page.loadselfView();
        waitLoaded(page);
        page.albumViewController()->checkBtn(1, 1);
        QApplication::processEvents();
        shootImage(page.grab().toImage(), QStringLiteral("GRVAlbumsMainViewController-sections"));
        page.albumViewController()->checkBtn(1, 1);

        page.albumViewController()->checkBtn(0, 1);
        page.albumViewController()->checkBtn(0, 2);
        QApplication::processEvents();
        shootImage(page.grab().toImage(), QStringLiteral("GRVAlbumsMainViewController-album-grid"));
        page.swicthView(true, nullptr, true);
        QApplication::processEvents();
        shootImage(page.grab().toImage(), QStringLiteral("GRVAlbumsMainViewController-album-list"));
        page.backmainBtn();

        // 5 is the position of the burst album in myAlbums: the four named albums take 0 to 3 and
        // Selfies takes 4. Adding an album before it means changing this number.
        page.albumViewController()->checkBtn(5, 1);
        page.albumViewController()->checkBtn(5, 2);
        // The nested page has its own loading to wait for. If there is none, the shot is still
        // taken.
        if (GRVAlbumsMainViewController *nested = page.continuousShootingViewMainAlbum())
            waitLoaded(*nested);
        QApplication::processEvents();
        shootImage(page.grab().toImage(), QStringLiteral("GRVAlbumsMainViewController-bursts"));
    }

    {
        // The picture is much larger than the 900 by 640 window, so the first shot shows it fitted
        // and the second shows it after three zoom steps.
        GRVPhotosPreviewWindowController preview(landscape(QSize(2400, 1600)));
        preview.resize(900, 640);
        preview.show();
        QApplication::processEvents();
        shootImage(preview.grab().toImage(), QStringLiteral("GRVPhotosPreviewWindowController-fitted"));
        preview.doZoom(2);
        preview.doZoom(2);
        preview.doZoom(2);
        QApplication::processEvents();
        shootImage(preview.grab().toImage(), QStringLiteral("GRVPhotosPreviewWindowController-zoomed"));
    }
    // Runs after the blocks above have destroyed the pages that could draw from this cache.
    ThumbnailCache::dropDevice(device);
}
