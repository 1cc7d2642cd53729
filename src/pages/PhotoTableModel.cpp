/*
 * Serves a photo list as a table whose cells are read from the records on demand. Two values
 * arrive late: thumbnails, which the loader puts in its cache, and sizes that are still pending,
 * which a worker fetches. Asking for a pending size from data() queues askSizes(), and the
 * worker's answer comes back as a dataChanged that makes the view read the cell again. Both waits
 * are tracked by row number, so setItems() has to forget them together with the list.
 */
#include "PhotoTableModel.h"

#include "GRVPhotoRecords.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <MyHelper.h>
#include <OffGuiThread.h>

#include <algorithm>
#include <vector>

QStringList PhotoTableModel::columnIdentifiers()
{
    return {QStringLiteral("CheckCol"), QStringLiteral("Image"), QStringLiteral("Name"), QStringLiteral("Time"),
            QStringLiteral("Size")};
}

PhotoTableModel::PhotoTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

const GRVPhotoList &PhotoTableModel::items() const
{
    // Stands in while no list is set, so the returned reference is always valid and callers need
    // no null test.
    static const GRVPhotoList none;
    return m_items ? *m_items : none;
}

void PhotoTableModel::setItems(GRVPhotoListPtr items)
{
    beginResetModel();
    // Batches still out carry row numbers of the old list. Without this their answers would touch
    // whichever records now sit in those rows.
    m_sizeWork.invalidate();
    m_items = std::move(items);
    m_rowOfKey.clear();
    // m_sizeBatchDue keeps its value here: an askSizes() call already queued still runs, and it
    // either finds nothing wanted or serves rows of the new list.
    m_sizeRowsWanted.clear();
    m_sizeRowsAsked.clear();
    endResetModel();
}

GRVPhotoEntityPtr PhotoTableModel::entityAt(int row) const
{
    const GRVPhotoList &list = items();
    return row >= 0 && row < int(list.size()) ? list[size_t(row)] : nullptr;
}

int PhotoTableModel::rowOf(const GRVPhotoEntity *record) const
{
    const GRVPhotoList &list = items();
    // Compares by identity, not by content, and scans the list from the front, so the cost grows
    // with the list.
    const auto it = std::find_if(list.begin(), list.end(), [record](const auto &e) { return e.get() == record; });
    return it == list.end() ? -1 : int(it - list.begin());
}

void PhotoTableModel::setThumbnailLoader(ThumbnailLoader *loader)
{
    // The connections below are lambdas with this object as context. Unless they are cut here, a
    // replaced loader that lives on would keep reporting into m_rowOfKey.
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (!loader)
        return;
    connect(loader, &ThumbnailLoader::thumbnailReady, this, [this](const ThumbnailKey &key) {
        // A key nobody waits for, for instance after setItems() cleared the table, gives -1 and
        // causes no repaint.
        const int row = m_rowOfKey.value(key, -1);
        m_rowOfKey.remove(key);
        if (row >= 0 && row < rowCount()) {
            const QModelIndex i = index(row, Image);
            Q_EMIT dataChanged(i, i, {Qt::DecorationRole});
        }
    });
    connect(loader, &ThumbnailLoader::thumbnailFailed, this, [this](const ThumbnailKey &key) { m_rowOfKey.remove(key); });
}

void PhotoTableModel::requestThumbnail(int row)
{
    const GRVPhotoEntityPtr e = entityAt(row);
    if (!m_loader || !e)
        return;
    // Noted before the load starts, so the row is known when thumbnailReady names the key. Asking
    // again for the same key overwrites the row with the newer one.
    m_rowOfKey.insert(m_loader->keyOf(*e), row);
    m_loader->load(e);
}

void PhotoTableModel::checksChanged()
{
    // With an empty list the last row would be -1, which makes no valid index.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, CheckCol), index(rowCount() - 1, CheckCol), {Qt::CheckStateRole});
}

void PhotoTableModel::rowChanged(int row)
{
    // No roles are named, which tells views that everything in the row may have changed.
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int PhotoTableModel::rowCount(const QModelIndex &parent) const
{
    // Items have no children: a table model must report 0 rows below a valid parent.
    return parent.isValid() ? 0 : int(items().size());
}

int PhotoTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PhotoTableModel::data(const QModelIndex &index, int role) const
{
    const GRVPhotoEntityPtr e = entityAt(index.row());
    // Also covers an invalid index, whose row is -1.
    if (!e)
        return {};
    // Answered before the column is looked at, so any cell of a row hands out its record.
    if (role == EntityRole)
        return QVariant::fromValue(e);
    switch (index.column()) {
    case CheckCol:
        if (role == Qt::CheckStateRole)
            return GRVPhotoRecords::isChecked(*e) ? Qt::Checked : Qt::Unchecked;
        break;
    case Image:
        // The cell draws its own placeholder ("photo_show") while this is empty.
        if (role == Qt::DecorationRole && m_loader)
            return m_loader->cache().object(m_loader->keyOf(*e));
        break;
    case Name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == SortRole)
            return e->photoName();
        break;
    case Time:
        if (role == Qt::DisplayRole)
            return MyHelper::dateToString(e->photoDateData());
        // The raw value, not the formatted text, so sorting follows time and not the spelling of
        // the date.
        if (role == SortRole)
            return e->photoDateData();
        break;
    case Size:
        if (role != Qt::DisplayRole && role != SortRole)
            break;
        // Has to come before photoSize(), which for a pending record asks the device and would
        // block the GUI thread. The sort placeholder is a qint64 so that pending rows still
        // compare as numbers.
        if (e->isPhotoSizePending()) {
            requestSize(index.row());
            return role == SortRole ? QVariant(qint64(0)) : QVariant(QString());
        }
        if (role == Qt::DisplayRole)
            return MyHelper::getFileSizeString(e->photoSize(), 2);
        return e->photoSize();
    default:
        break;
    }
    return {};
}

void PhotoTableModel::requestSize(int row) const
{
    // A worker is already on this row; without the test each repaint in the meantime would ask for
    // it again.
    if (m_sizeRowsAsked.contains(row))
        return;
    m_sizeRowsWanted.insert(row);
    if (m_sizeBatchDue)
        return;
    // Painting or sorting asks row after row: one worker job for all of them.
    m_sizeBatchDue = true;
    // Queued, so it runs only after the current paint or sort has returned to the event loop and
    // all its rows are collected. Painting 20 pending rows makes 20 inserts but one askSizes()
    // call and one worker job. The cast is needed because data() is const.
    QMetaObject::invokeMethod(const_cast<PhotoTableModel *>(this), &PhotoTableModel::askSizes, Qt::QueuedConnection);
}

void PhotoTableModel::askSizes()
{
    // Cleared ahead of the early return below; if it stayed set, requestSize() would never queue
    // another batch.
    m_sizeBatchDue = false;
    std::vector<std::pair<int, GRVPhotoEntityPtr>> batch;
    for (int row : std::as_const(m_sizeRowsWanted)) {
        if (const GRVPhotoEntityPtr e = entityAt(row)) {
            batch.emplace_back(row, e);
            m_sizeRowsAsked.insert(row);
        }
    }
    m_sizeRowsWanted.clear();
    if (batch.empty())
        return;
    // A reset list (refresh, device gone) has other rows: its cells ask for themselves.
    runOffGuiThread(
        this, m_sizeWork.current(),
        [batch = std::move(batch)] {
            // The batch holds its own pointers, so the records outlive a list replaced meanwhile.
            // Only row numbers travel back, as the sizes stay in the records.
            std::vector<int> rows;
            for (const auto &[row, e] : batch) {
                e->photoSize();   // asks the device once; the record keeps the answer
                rows.push_back(row);
            }
            return rows;
        },
        [this](const std::vector<int> &rows) {
            for (int row : rows)
                m_sizeRowsAsked.remove(row);
            // The batch was not empty, so both iterators can be dereferenced. Rows 3, 7 and 40
            // give one signal for 3 to 40, which repaints the rows between as well.
            const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
            Q_EMIT dataChanged(index(*first, Size), index(*last, Size));
        });
}

bool PhotoTableModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (role != Qt::CheckStateRole || index.column() != CheckCol || !entityAt(index.row()))
        return false;
    // The value passed in is ignored and no dataChanged is sent: the box shows the record's state,
    // and checksChanged() or rowChanged() announces a change of it.
    Q_EMIT checkBoxClicked(index.row());
    return true;
}

Qt::ItemFlags PhotoTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Qt's standard delegate turns a click into setData() only for items with this flag.
    if (index.column() == CheckCol)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
