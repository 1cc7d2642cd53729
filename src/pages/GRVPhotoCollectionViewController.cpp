/*
 * Shows one view's photo records as a thumbnail grid, with a title above it and a "no photos"
 * panel in its place when there are none. A record list enters through setItemArray and goes to
 * the model; scrolling then asks the model for more items and for the thumbnails of the visible
 * cells. User actions change the checks in the model first and then go out as notifications, while
 * the host is told the select-all state and is asked for previews, exports and deletes. setUp must
 * run before setItemArray, which uses the grid, model and loader made there.
 */
#include "GRVPhotoCollectionViewController.h"

#include "GRVBlankDraggableCollectionView.h"
#include "GRVNoDataView.h"
#include "GRVPhotoCollectionViewItem.h"
#include "GRVPhotoControllerHost.h"
#include "GRVPhotoImageView.h"
#include "GRVPhotoRecords.h"
#include "PagesLog.h"
#include "PhotoGridModel.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <StringTable.h>
#include <Theme.h>

#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace R = GRVPhotoRecords;

// Null information gives an empty source and a null list, so the page still comes up, showing the
// "no photos" panel.
GRVPhotoCollectionViewController::GRVPhotoCollectionViewController(const std::shared_ptr<GRVInformation> &information,
                                                                   GRVViewCode currentView, GRVPhotoControllerHost *delegate,
                                                                   QWidget *parent)
    : GRVPhotoCollectionViewController(information ? information->source() : GRVPhotoSource{},
                                       information ? loadPhotosData(*information, currentView) : nullptr, currentView,
                                       delegate, parent)
{
}

GRVPhotoCollectionViewController::GRVPhotoCollectionViewController(GRVPhotoSource source, GRVPhotoListPtr items,
                                                                   GRVViewCode currentView, GRVPhotoControllerHost *delegate,
                                                                   QWidget *parent)
    : GRVBaseViewController(std::move(source), currentView, delegate, parent)
{
    setObjectName(QStringLiteral("GRVPhotoCollectionViewController"));
    setUp();
    // A null list becomes an empty one here, so the later steps can rely on a list being present.
    setItemArray(items ? std::move(items) : std::make_shared<const GRVPhotoList>());
}

GRVPhotoCollectionViewController::~GRVPhotoCollectionViewController()
{
    // The observers registered in setUp capture this object, so they have to go before it does;
    // otherwise a later notification would call into a destroyed controller.
    NotificationCenter::defaultCenter().removeObservers(this);
}

GRVPhotoListPtr GRVPhotoCollectionViewController::loadPhotosData(const GRVInformation &information, GRVViewCode currentView)
{
    // Only these three views find their list in the device information. Any other view,
    // ConvertAlbum for example, gets null and so an empty grid, and needs the constructor that
    // takes the list directly.
    switch (currentView) {
    case GRVViewCode::PhotoStream: return information.photostreamArray();
    case GRVViewCode::PhotoLibrary: return information.photolibraryArray();
    case GRVViewCode::CameraRoll: return information.camerarollArray();
    default: return nullptr;
    }
}

bool GRVPhotoCollectionViewController::shouldLoadNextPage(int y, int documentHeight, int clipHeight)
{
    // True within the last pixel or so of the scroll range: with a document of 1000 and a clip of
    // 400 the bottom is y = 600, and 599 and 600 load while 598 does not. The test for 0 keeps an
    // unscrolled grid from loading, even where the content is shorter than the clip and the second
    // test would hold.
    return y != 0 && y > documentHeight - clipHeight - 2;
}

QLabel *GRVPhotoCollectionViewController::makeTitleLabel(QWidget *parent)
{
    auto *title = new QLabel(parent);
    title->setObjectName(QStringLiteral("numberOfTitles"));
    Theme::setTextColour(title, Theme::rgb(102, 102, 102));
    title->setContentsMargins(20, 6, 0, 6);
    return title;
}

void GRVPhotoCollectionViewController::setUp()
{
    m_title = makeTitleLabel(this);

    m_grid = new GRVBlankDraggableCollectionView(this);
    m_grid->setObjectName(QStringLiteral("collectionView"));
    m_grid->setColumn(kMaxColumn);
    m_grid->setCellHeight(kCellHeight);
    // The delegate gets the grid as its parent because setItemDelegate does not take ownership.
    m_grid->setItemDelegate(new GRVPhotoCollectionViewItem(m_grid));
    m_grid->setListener(this);
    // Without this policy Qt does not emit customContextMenuRequested, and the menu below would
    // not open.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    m_noData = new GRVNoDataView(this);
    m_noData->setObjectName(QStringLiteral("noDataView"));
    m_noData->setText(StringTable::localizedString(QStringLiteral("Show_NoPhotos_Txt")));
    m_noData->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_noData, 1);

    // The cache is chosen by device key. The loader has to exist before the model is given it, and
    // both before the first list arrives.
    m_loader = new ThumbnailLoader(thumbnailContext(), ThumbnailCache::forDevice(uniqueKey()), ThumbnailLoader::kGridWidth, this);
    m_model = new PhotoGridModel(this);
    m_model->setThumbnailLoader(m_loader);
    m_grid->setModel(m_model);

    setUpMenu();
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport and not through the grid itself.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    NotificationCenter &nc = NotificationCenter::defaultCenter();
    // These two notifications are broadcast, so the handlers check whether the grid named in them
    // is this one before they act.
    nc.addObserver(R::kOpenPhotoPreview, [this](const Notification &n) { openPhotoPreview(n); }, this);
    nc.addObserver(R::kChangeCheckBox, [this](const Notification &n) { changeCheckBtnState(n); }, this);
    nc.addObserver(DeviceNotification::DeviceDisConnected, [this](const Notification &n) {
        // Loads still under way for a device that left are dropped when they come back.
        if (n.object.toString() == uniqueKey())
            m_loader->reset();
    }, this);
}

void GRVPhotoCollectionViewController::setUpMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("contextMenu"));
    auto add = [this](const char *name, const QString &text, auto slot) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The host is looked up when an action fires, not when the menu is built, so a host that is
    // null by then makes the entry do nothing.
    auto host = [this] { return delegate(); };
    const GRVViewCode view = currentView();
    QAction *preview = add("munePreview", StringTable::localizedString(QStringLiteral("Menu_Preview")), [this] { munePreview(); });
    // The host has two differently spelled reload methods, and ConvertAlbum uses the other one.
    // They are not interchangeable: the photo page leaves reloadData and convertToMac empty, so a
    // swap would leave its menu entries without effect.
    QAction *refresh = add("refreshView", StringTable::localizedString(QStringLiteral("Menu_Refresh")), [this, host] {
        if (auto *h = host())
            currentView() == GRVViewCode::ConvertAlbum ? h->reloadData() : h->relodData();
    });
    QAction *exportItem = add("muneExport", StringTable::localizedString(view == GRVViewCode::ConvertAlbum ? QStringLiteral("Menu_Convert") : QStringLiteral("Menu_Export")), [this, host] {
        if (auto *h = host())
            currentView() == GRVViewCode::ConvertAlbum ? h->convertToMac() : h->exportToMac();
    });
    QAction *selectAll = add("muneSelectAll", StringTable::localizedString(QStringLiteral("Menu_SelectAll")), [host] {
        if (auto *h = host())
            h->memuChangeSelectBtnCheckState(1);
    });
    QAction *deselectAll = add("muneDeselectAll", StringTable::localizedString(QStringLiteral("Menu_DeselectAll")), [host] {
        if (auto *h = host())
            h->memuChangeSelectBtnCheckState(0);
    });
    QAction *deleteItem = add("menuDelete", StringTable::localizedString(QStringLiteral("Menu_Delete")), [host] {
        if (auto *h = host())
            h->deleted();
    });
    Q_UNUSED(refresh);
    Q_UNUSED(exportItem);
    Q_UNUSED(selectAll);
    // Entries are hidden, not left out: the photo stream loses "deselect all", ConvertAlbum loses
    // preview and delete, and other views keep all of them.
    switch (view) {
    case GRVViewCode::PhotoStream:
        deselectAll->setVisible(false);
        break;
    case GRVViewCode::ConvertAlbum:
        preview->setVisible(false);
        deleteItem->setVisible(false);
        break;
    default:
        break;
    }
}

void GRVPhotoCollectionViewController::setItemArray(GRVPhotoListPtr items)
{
    // The base class gets the list before it is moved into the model below; after that move the
    // local pointer is empty.
    GRVBaseViewController::setItemArray(items);
    // Thumbnail loads for the old list are dropped before the new records take over its positions.
    m_loader->reset();
    m_model->setItems(std::move(items));
    m_model->loadItem();
    m_grid->setTotalCount(m_model->totalCount());
    updateTitle();
    m_grid->setRefresh(true);
    m_grid->showVisibleRextPhoto();
}

void GRVPhotoCollectionViewController::updateTitle()
{
    const bool empty = m_model->totalCount() == 0;
    m_title->setText(PhotoGridModel::titleText(m_model->items()));
    m_title->setVisible(!empty);
    m_grid->setVisible(!empty);
    // The panel and the grid share the same stretch in the layout, and exactly one of them is
    // visible, so the shown one fills the page.
    m_noData->setVisible(empty);
}

GRVPhotoList GRVPhotoCollectionViewController::selectedItems() const
{
    return m_model->checkedRecords();
}

// The payload follows addType: AddOne carries the one record, AddAndRemove carries both lists
// (either may be empty), and Clear carries no records. Arguments that do not belong to the type
// are silently ignored.
void GRVPhotoCollectionViewController::postInsertObjects(int addType, const GRVPhotoList &added,
                                                         const GRVPhotoList &removed, const GRVPhotoEntityPtr &one)
{
    QVariantMap info{{R::kViewPage, R::kCollectionViewPage}, {R::kAddType, addType}};
    if (addType == R::AddOne)
        info.insert(R::kCurEntity, QVariant::fromValue(one));
    if (addType == R::AddAndRemove) {
        info.insert(R::kCurSelectArray, QVariant::fromValue(added));
        info.insert(R::kCurCancelArray, QVariant::fromValue(removed));
    }
    NotificationCenter::defaultCenter().postNotification(R::kInsertObjects, {}, info);
}

// The first notification also returns to this controller's own observer, which passes the new
// select-all state to the host; the second carries the number of checked records.
void GRVPhotoCollectionViewController::postCounts()
{
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.postNotification(R::kChangeCheckBox, {}, {{R::kCurCollectionView, QVariant::fromValue<QObject *>(m_grid)}});
    nc.postNotification(R::kStatisticsCount, {}, {{R::kTotalCount, m_model->checkedCount()}, {R::kTagType, QStringLiteral("other")}});
}

// A flag of 1 checks everything and any other value clears everything. An empty grid ignores the
// call and posts nothing.
void GRVPhotoCollectionViewController::changeCollectionViewCheckState(int flag)
{
    if (m_model->totalCount() == 0)
        return;
    // While this is set, changeCheckBtnState returns at once, so a check-box notification arriving
    // during the change does not send a button state back to the host.
    m_isCheckBtn = true;
    if (flag == 1) {
        const GRVPhotoList added = m_model->checkAll();
        if (!added.empty())
            postInsertObjects(R::AddAndRemove, added);
    } else {
        m_model->uncheckAll();
        postInsertObjects(R::Clear);
    }
    NotificationCenter::defaultCenter().postNotification(
        R::kStatisticsCount, {}, {{R::kTotalCount, m_model->checkedCount()}, {R::kTagType, QStringLiteral("other")}});
    m_isCheckBtn = false;
}

// Repaints the visible cells and reports the select-all state again, without changing any check.
// An empty grid leaves the host's button as it is.
void GRVPhotoCollectionViewController::setTableViewHeaderState()
{
    if (m_model->totalCount() == 0)
        return;
    m_grid->viewport()->update();
    if (auto *h = delegate())
        h->changeSelectBtnCheckState(m_model->selectAllState());
}

void GRVPhotoCollectionViewController::changeTableViewCheckState(const GRVPhotoEntityPtr &record)
{
    if (!record)
        return;
    m_model->recordChanged(record.get());
    // The handler is called directly with a notification naming this grid, so the host is updated
    // without a broadcast to other observers.
    changeCheckBtnState(Notification{R::kChangeCheckBox, {}, {{R::kCurCollectionView, QVariant::fromValue<QObject *>(m_grid)}}});
}

void GRVPhotoCollectionViewController::changeCheckBtnState(const Notification &notification)
{
    // A notification without a grid yields a null pointer here, which never equals this grid, so
    // it is ignored as well.
    if (m_isCheckBtn || notification.userInfo.value(R::kCurCollectionView).value<QObject *>() != m_grid)
        return;
    if (auto *h = delegate())
        h->changeSelectBtnCheckState(m_model->selectAllState());
}

void GRVPhotoCollectionViewController::openPhotoPreview(const Notification &notification)
{
    const GRVPhotoEntityPtr record = notification.userInfo.value(R::kEntity).value<GRVPhotoEntityPtr>();
    const GRVPhotoList &items = m_model->items();
    // Records of kind 1 have no preview. The test for an empty list must stay ahead of the album
    // comparison, which reads the first item.
    if (!record || items.empty() || record->photoKind() == 1)
        return;
    // A request names the grid it came from; one without a grid falls back to the album key.
    const QVariant from = notification.userInfo.value(R::kCurCollectionView);
    if (from.isValid() ? from.value<QObject *>() != m_grid : record->albumZpk() != items.front()->albumZpk())
        return;
    // A matching album key does not prove that the record is in this grid, so its presence is
    // checked separately.
    if (m_model->indexOf(record.get()) < 0)
        return;
    // The preview list leaves out kind 1, so its positions can differ from the grid's: three items
    // with a kind 1 in the middle give a list of two. The start is therefore passed as a record,
    // not as an index.
    GRVPhotoList photos;
    for (const auto &e : items)
        if (e->photoKind() != 1)
            photos.push_back(e);
    if (auto *h = delegate())
        h->showPhotoPreview(photos, record);
}

void GRVPhotoCollectionViewController::munePreview()
{
    // The first checked record in list order is the one previewed; with nothing checked, nothing
    // happens.
    for (const auto &e : m_model->items())
        if (R::isChecked(*e)) {
            openPhotoPreview(Notification{R::kOpenPhotoPreview, {},
                                          {{R::kEntity, QVariant::fromValue(e)},
                                           {R::kCurCollectionView, QVariant::fromValue<QObject *>(m_grid)}}});
            return;
        }
}

void GRVPhotoCollectionViewController::copymediaToMac(const QString &folder, const QList<int> &positions)
{
    // Positions are put into grid order before the lookup, so 7, 2, 5 is handed over as 2, 5, 7.
    // Positions without a record are skipped.
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    GRVPhotoList records;
    for (const int i : sorted)
        if (const GRVPhotoEntityPtr e = m_model->entityAt(i))
            records.push_back(e);
    if (auto *h = delegate())
        h->toMac(folder, records);
}

void GRVPhotoCollectionViewController::loadingCollectionThumbnilImage(GRVVisibleRange, GRVVisibleRange newRange)
{
    // loadItem runs only near the end of the document, and the grid's count changes only when it
    // reports success.
    if (shouldLoadNextPage(m_grid->visibleTop(), m_grid->documentHeight(), m_grid->viewport()->height())
        && m_model->loadItem())
        m_grid->setTotalCount(m_model->totalCount());
    if (m_model->totalCount() == 0)
        return;
    // Requests still waiting from the earlier scroll position are cancelled, so the cells now in
    // view do not queue behind them.
    m_loader->cancelWaiting();
    // The visible range may reach past the last row: a range from 40 to 60 with 52 rows asks for
    // 40 to 51.
    const int end = std::min(newRange.end(), m_model->rowCount());
    for (int i = newRange.location; i < end; ++i)
        m_model->requestThumbnail(i);
}

void GRVPhotoCollectionViewController::thumbnailClicked(int position)
{
    const GRVPhotoEntityPtr record = m_model->entityAt(position);
    if (!record)
        return;
    // The check is flipped before anything is posted, so observers find the new state. AddOne goes
    // out for unchecking as well as for checking.
    m_model->setChecked(position, !R::isChecked(*record));
    postInsertObjects(R::AddOne, {}, {}, record);
    postCounts();
}

void GRVPhotoCollectionViewController::thumbnailDoubleClicked(int position)
{
    // The request is posted and comes back through this controller's own observer; the grid named
    // in it keeps other grids from answering.
    if (const GRVPhotoEntityPtr record = m_model->entityAt(position))
        NotificationCenter::defaultCenter().postNotification(
            R::kOpenPhotoPreview, {},
            {{R::kEntity, QVariant::fromValue(record)}, {R::kCurCollectionView, QVariant::fromValue<QObject *>(m_grid)}});
}

void GRVPhotoCollectionViewController::blankPressed()
{
    // A press on blank space with nothing checked ends here, without notifications.
    if (m_model->uncheckAll().empty())
        return;
    postInsertObjects(R::Clear);
    postCounts();
}

void GRVPhotoCollectionViewController::addImageToQuickList(const QList<int> &positions)
{
    GRVPhotoList added;
    // This only adds checks and never removes them. Records already checked are skipped, so
    // positions 3, 4, 5 with 4 checked announce just 3 and 5. The counts are posted even when
    // nothing was added.
    for (const int i : positions)
        if (const GRVPhotoEntityPtr e = m_model->entityAt(i); e && !R::isChecked(*e)) {
            m_model->setChecked(i, true);
            added.push_back(e);
        }
    if (!added.empty())
        postInsertObjects(R::AddAndRemove, added);
    postCounts();
}

QImage GRVPhotoCollectionViewController::dragBadgeImage(const QImage &itemsImage, int count)
{
    const int w = itemsImage.width();
    const int h = itemsImage.height();
    // Below 3 pixels a third of the side rounds down to 0, and there would be no picture to
    // return.
    if (w < 3 || h < 3)
        return {};
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before drawing.
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.drawImage(QRect(0, 0, w / 3, h / 3), itemsImage);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    const QString text = QString::number(count);
    const QRectF textBounds = QFontMetricsF(font).boundingRect(text);
    // The badge starts in the middle of the reduced picture. A 150 by 120 cell shrinks to 50 by 40
    // and the badge starts at 25, 20; being 20 high, it just reaches the lower edge. Whatever
    // extends beyond the reduced picture is cut off by the final copy.
    const QRectF badge(w / 6.0, h / 6.0, textBounds.width() + 8, 20);
    QPainterPath path;
    path.addRoundedRect(badge, dragBadgeRadius(count), dragBadgeRadius(count));
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, Qt::red);
    p.setPen(Qt::white);
    p.drawPath(path);
    p.drawText(badge, Qt::AlignCenter, text);
    p.end();
    return canvas.copy(0, 0, w / 3, h / 3);
}

void GRVPhotoCollectionViewController::dragOutStarted(int position)
{
    const QModelIndex index = m_model->index(position);
    if (!index.isValid())
        return;
    // A promised-file drop (the file manager telling us its folder) does not exist on Linux:
    // the drag carries only our own type, so no other program takes it.
    QImage cell(m_grid->cellRect(index).size(), QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the cell image is used for the drag picture.
        QPainter painter(&cell);
        GRVPhotoImageView view;
        view.thumbnail = index.data(PhotoGridModel::ThumbnailRole).value<QPixmap>();
        // The cell is drawn as checked whatever the record's own state.
        view.checked = true;
        view.paint(&painter, cell.rect());
    }
    auto *mime = new QMimeData;
    // Only the number of checked records travels, as decimal text; the records themselves are not
    // in the data.
    mime->setData(QStringLiteral("application/x-corvophoto-records"), QByteArray::number(m_model->checkedCount()));
    auto *drag = new QDrag(m_grid);
    drag->setMimeData(mime);
    // The badge shows at least 1, even when no record is checked.
    drag->setPixmap(QPixmap::fromImage(dragBadgeImage(cell, std::max(1, m_model->checkedCount()))));
    drag->exec(Qt::CopyAction);
}
