/*
 * Shows a list of photo records as a sortable table with a check on each record, and keeps the
 * checks, the table's row selection and the header box in step. setUp() builds the loader, model,
 * sort proxy and table and wires them; a list that starts empty gets only a notice, so later
 * methods test for the table or model first. The table and proxy count rows as shown, the model
 * counts them as stored, and shownRow() and modelRow() convert between the two. Changes go out as
 * notifications of counts, sizes and chosen records, while menu actions and previews go to the
 * host.
 */
#include "GRVCameraRollViewController.h"

#include "GRVNoDataView.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoControllerHost.h"
#include "GRVPhotoJunkScanResults.h"
#include "GRVPhotoRecords.h"
#include "PhotoGridModel.h"
#include "PhotoTableModel.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <GRVCustomHeaderCell.h>
#include <GRVCustomHeaderTableView.h>
#include <GRVImageTextFieldCell.h>
#include <ImageStore.h>
#include <NotificationCenter.h>
#include <OffGuiThread.h>
#include <StringTable.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace R = GRVPhotoRecords;

namespace {
constexpr int kRowHeight = 70;
} // namespace

// Null information is allowed: it gives an empty source and null items, which the next constructor
// turns into an empty list and so into the notice.
GRVCameraRollViewController::GRVCameraRollViewController(const std::shared_ptr<GRVInformation> &information,
                                                         GRVViewCode currentView, GRVPhotoControllerHost *delegate,
                                                         QWidget *parent)
    : GRVCameraRollViewController(information ? information->source() : GRVPhotoSource{},
                                  information ? GRVPhotoCollectionViewController::loadPhotosData(*information, currentView)
                                              : nullptr,
                                  currentView, delegate, {}, parent)
{
}

GRVCameraRollViewController::GRVCameraRollViewController(GRVPhotoSource source, GRVPhotoListPtr items, GRVViewCode currentView,
                                                         GRVPhotoControllerHost *delegate, ListMode mode, QWidget *parent)
    : GRVBaseViewController(std::move(source), currentView, delegate, parent)
    , m_mode(std::move(mode))
{
    setObjectName(QStringLiteral("GRVCameraRollViewController"));
    if (m_mode.isImportTableView) {
        setIsImportloadImg(true);
        // checkBoxClicked() and setAllselectState() write to this list without testing it, so an
        // import list must own one even when the caller gave none.
        if (!m_mode.importChangeAry)
            m_mode.importChangeAry = std::make_shared<QStringList>();
    }
    setUp(items ? std::move(items) : std::make_shared<const GRVPhotoList>());
}

GRVCameraRollViewController::~GRVCameraRollViewController()
{
    // The observer added in setUp() captures this and can be called from another thread, so it has
    // to be gone before the members are.
    NotificationCenter::defaultCenter().removeObservers(this);
}

GRVCameraRollViewController *GRVCameraRollViewController::importList(GRVPhotoListPtr items,
                                                                     std::shared_ptr<QStringList> importChangeAry,
                                                                     GRVPhotoControllerHost *delegate, QWidget *parent)
{
    return new GRVCameraRollViewController(GRVPhotoSource{}, std::move(items), kImportView, delegate,
                                           ListMode::import(std::move(importChangeAry)), parent);
}

GRVCameraRollViewController *GRVCameraRollViewController::photoJunkList(GRVPhotoSource source, GRVPhotoListPtr items,
                                                                        GRVPhotoJunkScanResults *results, QWidget *parent)
{
    return new GRVCameraRollViewController(std::move(source), std::move(items), kPhotoJunkView, nullptr,
                                           ListMode::photoJunk(results), parent);
}

void GRVCameraRollViewController::setUp(GRVPhotoListPtr items)
{
    GRVBaseViewController::setItemArray(items);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Built before the empty case returns, so the menu exists for an empty list too, though only a
    // table opens it.
    setUpMenu();

    if (items->empty()) {
        // Left unwired: an empty list stays the notice for its lifetime.
        m_isFree = true;
        m_noData = new GRVNoDataView(this);
        m_noData->setObjectName(QStringLiteral("noDataView"));
        m_noData->setText(StringTable::localizedString(QStringLiteral("Show_NoPhotos_Txt")));
        layout->addWidget(m_noData);
        return;
    }

    // A category's or an album's list counts its photos as the grid of the same records does.
    if (!m_mode.isImportTableView && !m_mode.isPhotoJunks) {
        m_title = GRVPhotoCollectionViewController::makeTitleLabel(this);
        // The title has to read the list here, because the pointer is moved towards the model
        // below and may be empty afterwards.
        m_title->setText(PhotoGridModel::titleText(*items));
        layout->addWidget(m_title);
    }
    m_loader = new ThumbnailLoader(thumbnailContext(), ThumbnailCache::forDevice(uniqueKey()), ThumbnailLoader::kListWidth, this);
    m_model = new PhotoTableModel(this);
    m_model->setThumbnailLoader(m_loader);
    m_model->setItems(std::move(items));
    // Sorting happens in the proxy alone. The model keeps the order of the record list, so a model
    // row is also an index into items(), which changeChekState() relies on.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSortRole(PhotoTableModel::SortRole);
    m_proxy->setSourceModel(m_model);

    m_table = new GRVCustomHeaderTableView(this);
    m_table->setObjectName(QStringLiteral("itemTableView"));
    m_table->setModel(m_proxy);
    m_table->setColumnIdentifiers(PhotoTableModel::columnIdentifiers());
    m_table->setUniformRowHeight(kRowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *imageCell = new GRVImageTextFieldCell(m_table);
    imageCell->setImage(ImageStore::shared().named(QStringLiteral("photo_show")));
    imageCell->setImageSize(QSizeF(PhotoTableModel::kImageSide, PhotoTableModel::kImageSide));
    imageCell->setMarginX(10);
    m_table->setItemDelegateForColumn(PhotoTableModel::Image, imageCell);
    QHeaderView *header = m_table->horizontalHeader();
    // QHeaderView emits sectionClicked, which starts a sort, only while its sections are
    // clickable.
    header->setSectionsClickable(true);
    header->resizeSection(PhotoTableModel::CheckCol, 34);
    header->resizeSection(PhotoTableModel::Image, 86);
    header->resizeSection(PhotoTableModel::Name, 260);
    header->resizeSection(PhotoTableModel::Time, 170);
    header->setStretchLastSection(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_table);

    connect(header, &QHeaderView::sectionClicked, this, &GRVCameraRollViewController::didClickTableColumn);
    // The model reports its own row, but checkBoxClicked() expects a row as shown, so it is
    // converted on the way.
    connect(m_model, &PhotoTableModel::checkBoxClicked, this,
            [this](int row) { checkBoxClicked(shownRow(row)); });
    // Any change of the selection arrives here, including those this class makes through the
    // selection model, and it rewrites the checks of all records. m_syncing holds that back while
    // rows are only being reordered.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_syncing)
            changeChekState();
    });
    // A scroll area gives this point in viewport coordinates, so the viewport must map it; mapping
    // from the table would be off by the header's height.
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_table->viewport()->mapToGlobal(at)); });
    connect(m_table, &GRVCustomHeaderTableView::currentOpened, this,
            [this](const QModelIndex &current) { previewRow(current.row()); });
    // Every disconnection is heard, so the key decides whether it concerns this list. The reset is
    // queued to run on the loader's own thread.
    NotificationCenter::defaultCenter().addObserver(DeviceNotification::DeviceDisConnected, [this](const Notification &n) {
        // Posted on the thread that saw the device go: loads still under way are dropped.
        if (n.object.toString() == uniqueKey())
            QMetaObject::invokeMethod(m_loader, &ThumbnailLoader::reset, Qt::QueuedConnection);
    }, this);

    m_table->setListener(this);
    // These two lists take their header box from the checks the records arrive with, not from
    // selected rows, so it is worked out once here before the first show.
    if (m_mode.isImportTableView || m_mode.isPhotoJunks) {
        m_table->setCanSelect(false);
        setTableViewHeaderImport();
    }
    m_table->setRefresh(true);
    m_table->showVisibleRextPhoto();
}

void GRVCameraRollViewController::setUpMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("contextMenu"));
    // Returns the action so that its visibility can be set once the view is known.
    auto add = [this](const char *name, const char *key, void (GRVCameraRollViewController::*slot)()) {
        QAction *a = m_menu->addAction(StringTable::localizedString(QLatin1String(key)));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const GRVViewCode view = currentView();
    QAction *refresh = add("refreshMenuItem", "Menu_Refresh", &GRVCameraRollViewController::menuRefresh);
    QAction *exportItem = add("exportMenuItem", view == GRVViewCode::ConvertAlbum ? "Menu_Convert" : "Menu_Export",
                              &GRVCameraRollViewController::menuExport);
    QAction *selectAllItem = add("selectAllMenuItem", "Menu_SelectAll", &GRVCameraRollViewController::menuselectAll);
    QAction *deselectAllItem = add("deselectAllMenuItem", "Menu_DeselectAll", &GRVCameraRollViewController::menuDeselectAll);
    QAction *deleteItem = add("deleteMenuItem", "Menu_Delete", &GRVCameraRollViewController::deleteMenu);
    using V = GRVViewCode;
    const bool browse = view == V::PhotoStream || view == V::CameraRoll || view == V::Burst || view == V::PhotoLibrary
                        || view == V::OpenedAlbum || view == V::ConvertAlbum;
    const bool import = view == kImportView;
    for (QAction *a : {refresh, exportItem, selectAllItem, deselectAllItem})
        a->setVisible(browse || !import);
    // Delete shows for the four named views and for views that are neither browsing nor importing.
    // PhotoStream, for example, counts as browsing but is not named here, so it keeps the other
    // items and loses this one.
    deleteItem->setVisible(view == V::CameraRoll || view == V::Burst || view == V::PhotoLibrary || view == V::OpenedAlbum
                           || !(browse || import));
}

// Gives -1 when there is no proxy or the row is out of range, since an invalid index maps to an
// invalid one. Callers must be ready for that.
int GRVCameraRollViewController::shownRow(int modelRow) const
{
    return m_proxy ? m_proxy->mapFromSource(m_model->index(modelRow, 0)).row() : -1;
}

int GRVCameraRollViewController::modelRow(int shownRow) const
{
    return m_proxy ? m_proxy->mapToSource(m_proxy->index(shownRow, 0)).row() : -1;
}

// Gives 1 when all rows count, -1 for some and 0 for none: of 3 rows, 3 gives 1, 2 gives -1 and 0
// gives 0. The test for rows > 0 keeps an empty table, where both numbers are 0, from showing a
// full check.
int GRVCameraRollViewController::headerFor(int count, int rows)
{
    if (rows > 0 && count == rows)
        return 1;
    return count > 0 ? -1 : 0;
}

// Counts the checks stored in the records, where headerFromSelection() counts selected rows; the
// two can differ while a change is half done.
int GRVCameraRollViewController::checkedCount() const
{
    const GRVPhotoList &list = m_model->items();
    return int(std::count_if(list.begin(), list.end(), [](const auto &e) { return R::isChecked(*e); }));
}

int GRVCameraRollViewController::headerFromSelection() const
{
    return headerFor(int(m_table->selectionModel()->selectedRows().size()), m_proxy->rowCount());
}

// The records come in the order shown, so a sort changes the order of the result. Without a table
// the result is empty.
GRVPhotoList GRVCameraRollViewController::selectedItems() const
{
    GRVPhotoList chosen;
    if (!m_proxy)
        return chosen;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const GRVPhotoEntityPtr e = m_model->entityAt(modelRow(row));
        if (e && R::isChecked(*e))
            chosen.push_back(e);
    }
    return chosen;
}

void GRVCameraRollViewController::postCount(int count)
{
    NotificationCenter::defaultCenter().postNotification(
        R::kStatisticsCount, {}, {{R::kTotalCount, count}, {R::kTagType, QStringLiteral("other")}});
}

void GRVCameraRollViewController::postJunkSize()
{
    if (!m_mode.isPhotoJunks || !m_mode.junkResults)
        return;
    // The trash figure is this list's: recounted from every checked row, never adjusted.
    GRVPhotoList checked;
    bool asksTheDevice = false;
    for (const GRVPhotoEntityPtr &e : m_model->items()) {
        if (R::isChecked(*e)) {
            checked.push_back(e);
            asksTheDevice = asksTheDevice || e->isPhotoSizePending();
        }
    }
    // The lambda holds its own copy of the checked records, so a worker can add up their sizes
    // while the model is given another list.
    const auto sum = [checked] {
        qint64 trash = 0;
        for (const GRVPhotoEntityPtr &e : checked)
            trash += e->photoSize();
        return trash;
    };
    // A newer count supersedes one still under way.
    const WorkGeneration::Ticket ticket = m_junkSizeWork.next();
    // The ticket is drawn before this shortcut too. Otherwise a slow count started earlier could
    // finish later and overwrite the newer sum.
    if (!asksTheDevice) {
        applyJunkSize(sum());
        return;
    }
    // A size the database did not give is the file's length on the device: asked on a worker.
    runOffGuiThread(this, ticket, sum, [this](qint64 trash) { applyJunkSize(trash); });
}

// Only the photo trash figure is replaced, but the size posted is the total over all the results,
// so it has to be read after the new figure is set.
void GRVCameraRollViewController::applyJunkSize(qint64 trash)
{
    GRVPhotoJunkScanResults *results = m_mode.junkResults;
    results->setCheckFileSize(GRVPhotoJunkScanResults::PhotoTrashScan, trash);
    NotificationCenter::defaultCenter().postNotification(
        GRVStatisticsNotification::Size, {},
        {{GRVStatisticsNotification::TotalSize, QVariant::fromValue<qint64>(results->totalCheckFileSize())}});
}

// Null counts as an empty list. If the controller began empty there is no table, so only the
// stored array changes and the notice stays.
void GRVCameraRollViewController::reloadTableView(GRVPhotoListPtr items)
{
    if (!items)
        items = std::make_shared<const GRVPhotoList>();
    GRVBaseViewController::setItemArray(items);
    if (!m_table)
        return;
    // Loads asked for the old records are dropped before the rows get new ones.
    m_loader->reset();
    m_model->setItems(items);
    // setTableViewHeaderImport() returns early on an empty model and would leave the old state of
    // the box, so it is cleared directly.
    if (items->empty())
        m_table->changeHeaderCheckState(0);
    else
        setTableViewHeaderImport();
    m_table->setRefresh(true);
    m_table->showVisibleRextPhoto();
}

// Despite its name this serves a reload in every mode: it derives the header box from the records'
// checks.
void GRVCameraRollViewController::setTableViewHeaderImport()
{
    if (!m_table || m_model->rowCount() == 0)
        return;
    m_table->changeHeaderCheckState(headerFor(checkedCount(), m_model->rowCount()));
}

// The reverse of changeChekState(): reads the checks and selects the matching rows, numbered as
// shown because the table works on the proxy.
void GRVCameraRollViewController::setTableViewHeaderState()
{
    if (!m_table)
        return;
    QList<int> rows;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const GRVPhotoEntityPtr e = m_model->entityAt(modelRow(row));
        if (R::isChecked(*e))
            rows.append(row);
    }
    m_table->setClickCheckBox(false);
    m_table->selectRowIndexes(rows, false);
}

// Takes the record's row out of the selection without writing its check here. If the row was
// selected, the selection signal runs changeChekState(), which unchecks it. A record not in the
// list gives row -1, and then only the header box is worked out again.
void GRVCameraRollViewController::changeTableViewCheckState(const GRVPhotoEntityPtr &record)
{
    if (!m_table || !record)
        return;
    const int row = shownRow(m_model->rowOf(record.get()));
    if (row >= 0)
        m_table->selectionModel()->select(m_proxy->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_table->changeHeaderCheckState(headerFromSelection());
}

void GRVCameraRollViewController::checkBoxClicked(int row)
{
    const GRVPhotoEntityPtr r = m_model ? m_model->entityAt(modelRow(row)) : nullptr;
    if (!r)
        return;
    const bool checked = !R::isChecked(*r);
    // The check is flipped before the rows are gathered below, so checkedRows already includes or
    // leaves out the pressed row.
    R::setChecked(*r, checked);
    if (m_mode.isImportTableView) {
        // The path list follows each press: checking appends the path, unchecking removes every
        // copy of it.
        if (checked)
            m_mode.importChangeAry->append(r->allPath());
        else
            m_mode.importChangeAry->removeAll(r->allPath());
    }

    QList<int> checkedRows;
    for (int shown = 0; shown < m_proxy->rowCount(); ++shown) {
        if (R::isChecked(*m_model->entityAt(modelRow(shown))))
            checkedRows.append(shown);
    }
    // A press on the box itself is not a row selection; this one is the list's own.
    m_table->setClickCheckBox(false);
    // Checking hands over all checked rows: with 0 and 2 checked, a press on 4 passes 0, 2 and 4.
    // Unchecking only takes this row out and leaves the rest of the selection alone.
    if (checked)
        m_table->selectRowIndexes(checkedRows, false);
    else
        m_table->selectionModel()->select(m_proxy->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);

    if (m_mode.isImportTableView || m_mode.isPhotoJunks) {
        m_table->changeHeaderCheckState(headerFor(int(checkedRows.size()), m_proxy->rowCount()));
        if (m_mode.isImportTableView)
            postCount(int(checkedRows.size()));
        // Returns at once unless this is a clean's list with results, so the import list can pass
        // through here too.
        postJunkSize();
    } else {
        m_table->changeHeaderCheckState(headerFromSelection());
    }
    m_model->checksChanged();
}

// Here the selection decides: selected records become checked and all others unchecked, whatever
// they were before. The path list of an import is not touched, only checkBoxClicked() and
// setAllselectState() maintain it.
void GRVCameraRollViewController::changeChekState()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    QList<int> rows;
    rows.reserve(selected.size());
    for (const QModelIndex &i : selected)
        rows.append(i.row());
    // Qt promises no order for selectedRows(), so the rows are sorted to post the records as
    // shown.
    std::sort(rows.begin(), rows.end());

    // Flags are kept by model row so one pass can set every check. If shown rows 0 and 1 map to
    // model rows 4 and 2, flags 4 and 2 are set, and chosen holds record 4 and then record 2.
    std::vector<char> isSelected(m_model->items().size(), 0);
    GRVPhotoList chosen;
    for (int shown : rows) {
        const int source = modelRow(shown);
        if (source < 0)
            continue;
        isSelected[size_t(source)] = 1;
        chosen.push_back(m_model->entityAt(source));
    }
    const GRVPhotoList &list = m_model->items();
    for (size_t i = 0; i < list.size(); ++i)
        R::setChecked(*list[i], isSelected[i] != 0);
    m_model->checksChanged();
    m_table->changeHeaderCheckState(headerFor(int(rows.size()), m_proxy->rowCount()));

    NotificationCenter &nc = NotificationCenter::defaultCenter();
    // The whole current selection is sent, not just the rows that changed.
    nc.postNotification(R::kInsertObjects, {},
                        {{R::kCurSelectArray, QVariant::fromValue(chosen)},
                         {R::kAddType, int(R::AddAndRemove)},
                         {R::kViewPage, R::kTableViewPage}});
    postCount(int(rows.size()));
    postJunkSize();
}

// Only state 1 checks the records; 0 and the mixed state -1 both uncheck them. Selection and
// header box are left to the caller.
void GRVCameraRollViewController::setAllselectState(int state)
{
    if (!m_model)
        return;
    const bool checked = state == 1;
    QStringList paths;
    for (const GRVPhotoEntityPtr &e : m_model->items()) {
        R::setChecked(*e, checked);
        paths.append(e->allPath());
    }
    if (m_mode.isImportTableView) {
        // The list is changed in place, not replaced by a new one, so whoever shares the pointer
        // sees the new paths.
        m_mode.importChangeAry->clear();
        if (checked)
            *m_mode.importChangeAry = paths;
        postCount(checked ? m_model->rowCount() : 0);
    }
    postJunkSize();
    m_model->checksChanged();
}

void GRVCameraRollViewController::loadingThumbnilImage(RowRange, RowRange newRows)
{
    if (!m_loader)
        return;
    // Requests still waiting for rows that scrolled past are dropped first, so the rows now on
    // screen do not queue behind them. The loop also stops at the last row: a range of 10 to 20
    // over 14 rows asks for rows 10 to 13.
    m_loader->cancelWaiting();
    for (int row = newRows.location; row < newRows.end() && row < m_proxy->rowCount(); ++row)
        m_model->requestThumbnail(modelRow(row));
}

void GRVCameraRollViewController::didClickTableColumn(int column)
{
    if (!m_table || !PhotoTableModel::isSortable(column))
        return;
    GRVCustomHeaderCell *cell = m_table->headerCell(column);
    if (!cell)
        return;
    // The direction is flipped before the sort reads it, so a cell marked ascending sorts
    // descending on this click and ascending again on the next.
    cell->setIsAscending(!cell->isAscending());
    m_table->setSortedColumn(column);
    // Sorting re-lays the rows: the selection follows its records, so no check changes.
    m_syncing = true;
    m_proxy->sort(column, cell->isAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_syncing = false;
    // The same row numbers now hold other records, so the thumbnails on screen have to be asked
    // for again.
    m_table->setRefresh(true);
    m_table->showVisibleRextPhoto();
}

void GRVCameraRollViewController::selectAll()
{
    if (m_table)
        m_table->selectAll();
}

void GRVCameraRollViewController::deselectAll()
{
    if (m_table)
        m_table->clearSelection();
}

// The selection signal does not come when the rows are already selected, so the checks and the
// header box are also set directly. The selection goes first, so that any rewriting of checks it
// causes is over by then.
void GRVCameraRollViewController::menuselectAll()
{
    if (!m_table)
        return;
    selectAll();
    setAllselectState(1);
    m_table->changeHeaderCheckState(1);
}

// The same order as in menuselectAll(), for the same reason.
void GRVCameraRollViewController::menuDeselectAll()
{
    if (!m_table)
        return;
    deselectAll();
    setAllselectState(0);
    m_table->changeHeaderCheckState(0);
}

// Takes a row as shown; a row without a record ends here. Records of kind 1 can neither be opened
// nor appear among the photos handed over, which follow the current sort order.
void GRVCameraRollViewController::previewRow(int row)
{
    // Only the device's photos have a preview (not the import page's files, nor a clean's list).
    GRVPhotoControllerHost *h = delegate();
    const GRVPhotoEntityPtr record = m_model ? m_model->entityAt(modelRow(row)) : nullptr;
    if (!h || !record || record->photoKind() == 1 || m_mode.isImportTableView || m_mode.isPhotoJunks)
        return;
    GRVPhotoList photos;
    for (int shown = 0; shown < m_proxy->rowCount(); ++shown) {
        const GRVPhotoEntityPtr e = m_model->entityAt(modelRow(shown));
        if (e && e->photoKind() != 1)
            photos.push_back(e);
    }
    h->showPhotoPreview(photos, record);
}

void GRVCameraRollViewController::menuRefresh()
{
    GRVPhotoControllerHost *h = delegate();
    if (!h)
        return;
    switch (currentView()) {
    case GRVViewCode::CameraRoll:
    case GRVViewCode::PhotoLibrary:
    case GRVViewCode::Burst:
    // relodData() and reloadData() are two different calls of the host; the view decides which one
    // runs.
    case GRVViewCode::OpenedAlbum: h->relodData(); break;
    case GRVViewCode::ConvertAlbum: h->reloadData(); break;
    default: break;
    }
}

void GRVCameraRollViewController::menuExport()
{
    GRVPhotoControllerHost *h = delegate();
    if (!h)
        return;
    switch (currentView()) {
    case GRVViewCode::CameraRoll:
    case GRVViewCode::PhotoLibrary:
    case GRVViewCode::Burst:
    case GRVViewCode::OpenedAlbum: h->exportToMac(); break;
    // In this view setUpMenu() labels the same item Menu_Convert, so the two choices must stay in
    // step.
    case GRVViewCode::ConvertAlbum: h->convertToMac(); break;
    default: break;
    }
}

void GRVCameraRollViewController::deleteMenu()
{
    GRVPhotoControllerHost *h = delegate();
    if (!h)
        return;
    switch (currentView()) {
    case GRVViewCode::CameraRoll:
    case GRVViewCode::PhotoLibrary:
    case GRVViewCode::Burst:
    // ConvertAlbum has no case here, which matches setUpMenu() hiding the delete item for it.
    case GRVViewCode::OpenedAlbum: h->deleted(); break;
    default: break;
    }
}
