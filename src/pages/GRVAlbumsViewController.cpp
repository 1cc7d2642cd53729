/*
 * Draws one grid of album tiles and turns mouse presses and menu choices into check changes and
 * openings. Tiles enter through setTiles, which fills the model and then asks for their covers;
 * the delegate paints whatever the model's roles hold at that moment. Checks live in the model and
 * not in the view's selection, and checksChanged follows each change so that a listener can
 * recount. A double click goes through checkBtn, openAlbumAt and openingFor, which picks the
 * photos, the view code and the record to open. keyOf and rowOf find the same album again after
 * the tiles have been rebuilt.
 */
#include "GRVAlbumsViewController.h"

#include "GRVPhotoControllerHost.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <ImageStore.h>
#include <StringTable.h>

#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

QRect GRVICloudDriveCollectionViewItem::coverRect(const QRect &cell)
{
    return {cell.x() + 28, cell.y() + 22, 96, 96};
}

// Set 14 right of and 10 above the cover. In a cell at 0, 0 it spans x 42 to 132 and y 12 to 102,
// the cover x 28 to 124 and y 22 to 118, so a strip 8 wide on the right and 10 high on top stays
// in sight.
QRect GRVICloudDriveCollectionViewItem::secondRect(const QRect &cell)
{
    return {cell.x() + 42, cell.y() + 12, 90, 90};
}

// QRect::bottom() is the last row inside the rectangle, here 117 for a cell at 0, 0. The badge
// then covers rows 94 to 113 and leaves 4 below it, the same as on its left.
QRect GRVICloudDriveCollectionViewItem::badgeRect(const QRect &cell)
{
    const QRect c = coverRect(cell);
    return {c.left() + 4, c.bottom() - 23, 20, 20};
}

QRect GRVICloudDriveCollectionViewItem::titleRect(const QRect &cell)
{
    return {cell.x() + 8, cell.y() + 126, cell.width() - 16, 20};
}

QRect GRVICloudDriveCollectionViewItem::countRect(const QRect &cell)
{
    return {cell.x() + 8, cell.y() + 146, cell.width() - 16, 18};
}

// The same 4 pixels of margin as the badge, in the opposite corner: right() is 123 for a cell at
// 0, 0, so the mark covers columns 102 to 119.
QRect GRVICloudDriveCollectionViewItem::checkRect(const QRect &cell)
{
    const QRect c = coverRect(cell);
    return {c.right() - 21, c.top() + 4, 18, 18};
}

void GRVICloudDriveCollectionViewItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    // Only the corner is taken from the option; the size is fixed, so the rectangles above hold
    // whatever size the view passes.
    const QRect cell(option.rect.topLeft(), kCellSize);
    const QPixmap fallback = ImageStore::shared().named(QStringLiteral("albumBgImg"));
    auto picture = [&](int role, const QRect &rect) {
        QPixmap p = index.data(role).value<QPixmap>();
        if (p.isNull())
            p = fallback;
        // The white border reaches 2 pixels out on each side, 100 x 100 around the cover. A one
        // pixel pen draws a rectangle one wider and higher than its size, so the outline is
        // adjusted by 1 and not 2 to fall on the border's outermost pixels.
        painter->fillRect(rect.adjusted(-2, -2, 2, 2), Qt::white);
        painter->drawPixmap(rect, p);
        painter->setPen(QColor(204, 204, 204));
        painter->drawRect(rect.adjusted(-2, -2, 1, 1));
    };
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The second photo goes first, so that the cover and its white border lie over it.
    picture(AlbumTileModel::SecondRole, secondRect(cell));
    picture(AlbumTileModel::CoverRole, coverRect(cell));
    const QString badge = index.data(AlbumTileModel::BadgeRole).toString();
    if (!badge.isEmpty())
        painter->drawPixmap(badgeRect(cell), ImageStore::shared().named(badge));
    if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
        const QRect mark = checkRect(cell);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, 1.5));
        painter->setBrush(QColor(35, 138, 230));
        painter->drawEllipse(mark);
        painter->setPen(QPen(Qt::white, 2));
        painter->drawPolyline(QPolygonF({QPointF(mark.left() + 4.5, mark.center().y()),
                                         QPointF(mark.left() + 7.5, mark.bottom() - 4.5),
                                         QPointF(mark.right() - 3.5, mark.top() + 5.5)}));
    }
    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);
    painter->setPen(QColor(51, 51, 51));
    const QRect title = titleRect(cell);
    // The metrics are read after setFont, so the title is measured at the 13 pixels it is drawn
    // with. Eliding in the middle keeps the end of a long title, where numbered albums differ.
    painter->drawText(title, Qt::AlignHCenter | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideMiddle, title.width()));
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(QColor(102, 102, 102));
    painter->drawText(countRect(cell), Qt::AlignHCenter | Qt::AlignVCenter,
                      QString::number(index.data(AlbumTileModel::CountRole).toInt()));
    painter->restore();
}

// The base is initialised before the members, so source() is read before information is moved
// away. Without information the grid works on an empty source.
GRVAlbumsViewController::GRVAlbumsViewController(std::shared_ptr<GRVInformation> information, GRVViewCode currentView,
                                                 GRVPhotoControllerHost *delegate, QWidget *parent)
    : GRVBaseViewController(information ? information->source() : GRVPhotoSource{}, currentView, delegate, parent)
    , m_information(std::move(information))
{
    setObjectName(QStringLiteral("GRVAlbumsViewController"));
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("collectionView"));
    m_view->setViewMode(QListView::ListMode);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setWrapping(true);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMovement(QListView::Static);
    m_view->setUniformItemSizes(true);
    m_view->setGridSize(GRVICloudDriveCollectionViewItem::kCellSize);
    // Checks are kept by the model; a selection in the view would be a second state beside them.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setItemDelegate(new GRVICloudDriveCollectionViewItem(m_view));
    // An item view gets its mouse events on the viewport, so the filter has to sit there and not
    // on the view.
    m_view->viewport()->installEventFilter(this);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    // The loader must exist before the model is given it, and the model must have it before
    // setTiles first asks for covers.
    m_loader = new ThumbnailLoader(thumbnailContext(), ThumbnailCache::forDevice(uniqueKey()), kCoverLoads, this);
    m_model = new AlbumTileModel(this);
    m_model->setThumbnailLoader(m_loader);
    m_view->setModel(m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setUpMenu();
    // For a scroll area the requested position is in viewport coordinates, hence the mapping
    // through the viewport.
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_view->viewport()->mapToGlobal(at)); });
}

GRVAlbumsViewController::~GRVAlbumsViewController() = default;

void GRVAlbumsViewController::setUpMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("contextMenu"));
    // Fixed when the menu is built: a later setCurrentView changes neither the export entry's text
    // nor which host calls are made.
    const bool convert = currentView() == GRVViewCode::ConvertAlbums;
    auto add = [this](const char *name, const char *key, auto slot) {
        QAction *a = m_menu->addAction(StringTable::localizedString(QLatin1String(key)));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    add("refreshMenuItem", "Menu_Refresh", [this, convert] {
        // The delegate is looked up when the entry is chosen, so a host set later is the one
        // called, and without a host the entry does nothing.
        if (GRVPhotoControllerHost *h = delegate())
            convert ? h->reloadData() : h->relodData();
    });
    add("exportMenuItem", convert ? "Menu_Convert" : "Menu_Export", [this, convert] {
        if (GRVPhotoControllerHost *h = delegate())
            convert ? h->convertToMac() : h->exportToMac();
    });
    // The bursts grid checks its own tiles. The other grids only ask, through the signal, because
    // their select all may reach beyond one grid.
    auto selectAll = [this](bool flag) {
        if (currentView() == GRVViewCode::Bursts)
            selectAllIte(flag);
        else
            Q_EMIT selectAllRequested(flag);
    };
    add("selectAllMenuItem", "Menu_SelectAll", [selectAll] { selectAll(true); });
    add("deselectAllMenuItem", "Menu_DeselectAll", [selectAll] { selectAll(false); });
}

void GRVAlbumsViewController::loadData()
{
    setTiles(m_information ? AlbumTileModel::buildTiles(*m_information, currentView()) : std::vector<GRVAlbumTile>{});
}

void GRVAlbumsViewController::setTiles(std::vector<GRVAlbumTile> tiles)
{
    // The order matters: the loader is reset while the old tiles are still in place, and covers
    // are requested once the new ones are in the model.
    m_loader->reset();
    m_model->setTiles(std::move(tiles));
    if (currentView() == GRVViewCode::ConvertAlbums)
        m_isNoPhoto = m_model->rowCount() == 0;
    m_model->requestCovers();
}

void GRVAlbumsViewController::selectAllIte(bool flag)
{
    // One signal after the whole change, so listeners recount once and not once per tile.
    m_model->setAllChecked(flag);
    Q_EMIT checksChanged();
}

void GRVAlbumsViewController::clearChecks()
{
    m_model->setAllChecked(false);
    Q_EMIT checksChanged();
}

// A row without a tile changes nothing and sends no signal. On the second press of a double click
// the check is flipped back and reported before the album opens, so the listener's count is
// settled by then.
void GRVAlbumsViewController::checkBtn(int row, int clickCount)
{
    if (!m_model->tileAt(row))
        return;
    m_model->setChecked(row, !m_model->isChecked(row));
    Q_EMIT checksChanged();
    if (clickCount == 2)
        openAlbumAt(row);
}

void GRVAlbumsViewController::openAlbumAt(int row)
{
    if (const std::optional<Opening> opening = openingFor(row))
        Q_EMIT openAlbum(*opening);
}

std::optional<GRVAlbumsViewController::Opening> GRVAlbumsViewController::openingFor(int row) const
{
    const GRVAlbumTile *tile = m_model->tileAt(row);
    if (!tile)
        return std::nullopt;
    const TileKey key = *keyOf(row);
    // The record handed on differs by section: my albums and the convert grid pass the tile's
    // record, shared albums and bursts its album.
    switch (currentView()) {
    case GRVViewCode::MyAlbums:
        // The bursts entry opens the bursts section, which reads its own bursts.
        if (tile->record->albumZpk() == AlbumTileModel::kBurstsKey)
            return Opening{std::make_shared<const GRVPhotoList>(), GRVViewCode::Bursts, tile->record, key};
        return Opening{tile->photos, GRVViewCode::OpenedAlbum, tile->record, key};
    case GRVViewCode::SharedAlbums: return Opening{tile->photos, GRVViewCode::SharedAlbums, tile->album, key};
    case GRVViewCode::Bursts: return Opening{tile->photos, GRVViewCode::Burst, tile->album, key};
    case GRVViewCode::ConvertAlbums: return Opening{tile->photos, GRVViewCode::ConvertAlbums, tile->record, key};
    default: return std::nullopt;
    }
}

std::optional<GRVAlbumsViewController::TileKey> GRVAlbumsViewController::keyOf(int row) const
{
    const GRVAlbumTile *tile = m_model->tileAt(row);
    if (!tile || !tile->record)
        return std::nullopt;
    // The burst identifier and the UUID come from the album object, so a tile without one is known
    // by key, kind and title only.
    TileKey key;
    if (tile->album) {
        key.burstId = tile->album->photoBurstsID();
        key.uuid = tile->album->albumUUIDString();
    }
    key.key = tile->record->albumZpk();
    key.type = tile->record->albumType();
    key.title = tile->record->photoName();
    return key;
}

// Two passes: the first looks for an identifier in every row, the second falls back on title and
// kind. A title match in row 0 therefore can't win over an identifier match in row 7. Among equal
// matches the first row is returned.
int GRVAlbumsViewController::rowOf(const TileKey &key) const
{
    // UUIDs are compared as their hexadecimal digits: the model keeps some without dashes.
    const auto digits = [](QString uuid) { return uuid.remove(QLatin1Char('-')).toUpper(); };
    const auto same = [&](const TileKey &tile) {
        if (!key.burstId.isEmpty())
            return tile.burstId == key.burstId;
        // When both sides have a UUID it decides alone: a tile with another UUID is refused even
        // if key and kind agree. "ab-12" and "AB12" count as equal.
        if (!key.uuid.isEmpty() && !tile.uuid.isEmpty())
            return digits(tile.uuid) == digits(key.uuid);
        // Tests that a key is present, not its value, so a key of 0 can match.
        return key.key && tile.key == key.key && tile.type == key.type;
    };
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        if (same(*keyOf(row)))
            return row;
    // A burst is found by its identifier or not at all; another burst with the same title must not
    // stand in for it.
    if (!key.burstId.isEmpty())
        return -1;
    for (int row = 0; row < rows; ++row) {
        const TileKey tile = *keyOf(row);
        if (tile.title == key.title && tile.type == key.type)
            return row;
    }
    return -1;
}

bool GRVAlbumsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons pass on to the view, which keeps the context menu working.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Qt delivers a double click as press, release, double click, release: the double click
        // stands for the second press. Like the first it flips the check, so the tile ends with
        // the check it had, and it opens the album.
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click on empty space needs nothing more, as its first press has already
            // cleared the checks.
            if (index.isValid())
                checkBtn(index.row(), 2);
        } else if (index.isValid()) {
            checkBtn(index.row(), 1);
        } else {
            clearChecks();
        }
        // Left presses end here, so the view's own press handling doesn't run on top of the check
        // change.
        return true;
    }
    return GRVBaseViewController::eventFilter(watched, event);
}
