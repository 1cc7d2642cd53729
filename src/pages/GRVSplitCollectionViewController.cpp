/*
 * Keeps a strip of chosen photos in step with the page around it. What it shows lives in m_model:
 * insert notices and the close button edit the model, whose reset, insert and remove signals run
 * contentChanged() to refresh the view. The view reports its visible range back to this class as
 * its listener, and thumbnails are loaded for that range only. A photo taken out here is also
 * unchecked, reported to m_base and followed by a notice with the new total.
 */
#include "GRVSplitCollectionViewController.h"

#include "GRVBaseViewController.h"
#include "GRVBlankDraggableCollectionView.h"
#include "GRVPhotoRecords.h"
#include "GRVQuickListItem.h"
#include "QuickListModel.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <GRVWhiteView.h>

#include <QVBoxLayout>

namespace R = GRVPhotoRecords;

GRVSplitCollectionViewController::GRVSplitCollectionViewController(GRVPhotoSource source, GRVPhotoList sourceArray,
                                                                   QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_lineView(new GRVWhiteView(this))
    , m_view(new GRVBlankDraggableCollectionView(this))
    , m_model(new QuickListModel(this))
{
    setObjectName(QStringLiteral("GRVSplitCollectionViewController"));
    m_lineView->setObjectName(QStringLiteral("lineView"));
    m_lineView->setBackgroundColor(QColor(213, 213, 213));
    m_lineView->setFixedHeight(1);
    m_view->setObjectName(QStringLiteral("collectionView"));
    m_view->setIsShowBgVeiw(true);
    m_view->setColumn(kColumns);
    m_view->setSquareCells(true);
    // An item view does not own its delegate, so the parent given here is what deletes it.
    m_view->setItemDelegate(new GRVQuickListItem(m_view));
    m_view->setListener(this);

    ThumbnailContext context;
    context.files = m_source.files;
    context.ios7OrLater = ThumbnailContext::isIOS7OrLater(m_source.productVersion);
    m_loader = new ThumbnailLoader(context, ThumbnailCache::forDevice(m_source.uniqueKey), ThumbnailLoader::kStripWidth, this);
    m_model->setThumbnailLoader(m_loader);
    m_view->setModel(m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineView);
    layout->addWidget(m_view, 1);

    connect(m_view, &GRVBlankDraggableCollectionView::hoverPressed, this, [this](const QModelIndex &index, const QPoint &at) {
        // The press and the cell's frame are both relative to the visible part. Adding
        // visibleTop() turns the frame into content coordinates, so that indexOfCell() also counts
        // the rows scrolled out above.
        const QRect cell = m_view->cellRect(index);
        if (index.isValid() && GRVQuickListItem::closeRect(cell).contains(at))
            cancelSelectPhoto(cell.translated(0, m_view->visibleTop()));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &GRVSplitCollectionViewController::contentChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &GRVSplitCollectionViewController::contentChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &GRVSplitCollectionViewController::contentChanged);

    NotificationCenter::defaultCenter().addObserver(R::kInsertObjects,
                                                    [this](const Notification &n) { insertObjectToCollectionView(n); }, this);
    // Comes last, as the model's signals lead to contentChanged() and the view may then ask for
    // thumbnails, which needs m_loader and the connections above.
    m_model->replace(sourceArray);
}

GRVSplitCollectionViewController::~GRVSplitCollectionViewController()
{
    NotificationCenter::defaultCenter().removeObservers(this);
}

int GRVSplitCollectionViewController::indexOfCell(const QRect &cellFrame)
{
    // Guards the divisions below against an empty frame.
    if (cellFrame.width() <= 0 || cellFrame.height() <= 0)
        return -1;
    // Expects equal cells laid edge to edge from (0, 0): an 80 x 80 frame at (240, 160) is row 2,
    // column 3, so index 23.
    return (cellFrame.y() / cellFrame.height()) * kColumns + cellFrame.x() / cellFrame.width();
}

void GRVSplitCollectionViewController::setBaseViewController(GRVBaseViewController *controller)
{
    // Held in a QPointer, which turns null when the controller is deleted; cancelSelectPhoto()
    // tests it before use.
    m_base = controller;
}

GRVBaseViewController *GRVSplitCollectionViewController::baseViewController() const
{
    return m_base;
}

void GRVSplitCollectionViewController::addObjectToCollectionView(const GRVPhotoList &records)
{
    m_model->replace(records);
}

void GRVSplitCollectionViewController::insertObjectToCollectionView(const Notification &notification)
{
    const QVariantMap &info = notification.userInfo;
    if (info.isEmpty())
        return;
    const QString page = info.value(R::kViewPage).toString();
    // A table page sends its whole choice, which replaces the strip's content. A collection page
    // sends changes, told apart by kAddType below, and notices from other pages are ignored.
    if (page == R::kTableViewPage) {
        addObjectToCollectionView(info.value(R::kCurSelectArray).value<GRVPhotoList>());
        return;
    }
    if (page != R::kCollectionViewPage)
        return;
    switch (info.value(R::kAddType).toInt()) {
    // Inserts before it removes, so a photo named in both lists is taken out last.
    case R::AddAndRemove:
        m_model->insertAtFront(info.value(R::kCurSelectArray).value<GRVPhotoList>());
        m_model->remove(info.value(R::kCurCancelArray).value<GRVPhotoList>());
        break;
    case R::Clear:
        m_model->clear();
        break;
    case R::AddOne:
        if (const GRVPhotoEntityPtr e = info.value(R::kCurEntity).value<GRVPhotoEntityPtr>()) {
            // The record's own check state picks insert or remove, so the sender must set it
            // before posting the notice.
            if (R::isChecked(*e))
                m_model->insertAtFront({e});
            else
                m_model->remove({e});
        }
        break;
    default:
        break;
    }
}

void GRVSplitCollectionViewController::cancelSelectPhoto(const QRect &cellFrame)
{
    const int index = indexOfCell(cellFrame);
    const GRVPhotoEntityPtr record = m_model->entityAt(index);
    if (!record)
        return;
    // The record is unchecked before m_base hears of it, so the view above can read the new state.
    // The index was worked out before the removal shifts later rows, and the total is posted after
    // it: taking one of 12 photos out reports 11.
    R::setChecked(*record, false);
    m_model->removeAt(index);
    if (m_base)
        m_base->changeTableViewCheckState(record);
    NotificationCenter::defaultCenter().postNotification(
        R::kStatisticsCount, {}, {{R::kTotalCount, m_model->rowCount()}, {R::kTagType, QStringLiteral("other")}});
}

void GRVSplitCollectionViewController::loadingCollectionThumbnilImage(GRVVisibleRange, GRVVisibleRange newRange)
{
    // Loads still waiting for the earlier range are dropped first, so they do not hold up the
    // cells now in view. The range is cut to the row count: 20 up to 40 with 25 rows loads 20 to
    // 24.
    m_loader->cancelWaiting();
    for (int i = newRange.location; i < std::min(newRange.end(), m_model->rowCount()); ++i)
        m_loader->load(m_model->entityAt(i));
}

void GRVSplitCollectionViewController::contentChanged()
{
    // The new total goes in before the view is told to refresh and show its visible part, so
    // neither step works with the old count.
    m_view->setTotalCount(m_model->rowCount());
    m_view->setRefresh(true);
    m_view->showVisibleRextPhoto();
}
