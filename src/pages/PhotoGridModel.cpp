/*
 * Serves a shared list of photo records to a view, showing only the first m_currentIndex of them.
 * setItems resets that count to zero and loadItem raises it a page at a time, so a page must be
 * loaded before rows appear. Check operations work on the whole list but signal only shown rows.
 * Thumbnails take a round trip: requestThumbnail notes the row under the record's key, and the
 * loader's signals lead back through that note to a repaint.
 */
#include "PhotoGridModel.h"

#include "GRVPhotoRecords.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <StringTable.h>

PhotoGridModel::PhotoGridModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// A null list reads as a static empty one, so the returned reference is valid either way.
const GRVPhotoList &PhotoGridModel::items() const
{
    static const GRVPhotoList none;
    return m_items ? *m_items : none;
}

void PhotoGridModel::setItems(GRVPhotoListPtr items)
{
    beginResetModel();
    m_items = std::move(items);
    m_currentIndex = 0;
    // The noted rows belong to the old list; a thumbnail arriving late for it now finds no row and
    // repaints nothing.
    m_rowOfKey.clear();
    endResetModel();
}

// Bounded by the whole list, not the shown rows, so checks can reach records not yet paged in.
GRVPhotoEntityPtr PhotoGridModel::entityAt(int index) const
{
    const GRVPhotoList &list = items();
    return index >= 0 && index < int(list.size()) ? list[index] : nullptr;
}

// Compares addresses, not contents; -1 when the record is not in this list.
int PhotoGridModel::indexOf(const GRVPhotoEntity *record) const
{
    // Rare (a preview request, the strip's close button): a scan keeps opening a large
    // category free of per-record bookkeeping.
    const GRVPhotoList &list = items();
    const auto it = std::find_if(list.begin(), list.end(), [record](const auto &e) { return e.get() == record; });
    return it == list.end() ? -1 : int(it - list.begin());
}

void PhotoGridModel::requestThumbnail(int row)
{
    const GRVPhotoEntityPtr e = entityAt(row);
    if (!m_loader || !e || row >= m_currentIndex)
        return;
    // Noted before load, so that the row is already known should the loader signal during the
    // call.
    m_rowOfKey.insert(m_loader->keyOf(*e), row);
    m_loader->load(e);
}

bool PhotoGridModel::loadItem()
{
    const int total = totalCount();
    if (m_currentIndex >= total)
        return false;
    // The last page may be short: 250 records show as 120, 240, then 250, the last step inserting
    // rows 240 to 249.
    const int count = std::min(kPageSize, total - m_currentIndex);
    beginInsertRows({}, m_currentIndex, m_currentIndex + count - 1);
    m_currentIndex += count;
    endInsertRows();
    return true;
}

bool PhotoGridModel::canFetchMore(const QModelIndex &) const
{
    return false;
}

// Qt's views ask canFetchMore first, so a page is added here only on a direct call.
void PhotoGridModel::fetchMore(const QModelIndex &)
{
    loadItem();
}

void PhotoGridModel::setThumbnailLoader(ThumbnailLoader *loader)
{
    // Without this a replaced loader would go on repainting rows of this model.
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (loader) {
        // The note is kept here, since the thumbnail itself may still arrive and need the row.
        connect(loader, &ThumbnailLoader::inCloudFound, this, [this](const ThumbnailKey &key) { repaintKey(key); });
        connect(loader, &ThumbnailLoader::thumbnailReady, this, [this](const ThumbnailKey &key) {
            // Repaint first: repaintKey finds the row through the note removed next.
            repaintKey(key);
            m_rowOfKey.remove(key);
        });
        connect(loader, &ThumbnailLoader::thumbnailFailed, this, [this](const ThumbnailKey &key) { m_rowOfKey.remove(key); });
    }
    // Setting the same list again drops notes made for the old loader and repaints everything, but
    // also returns paging to zero, so the caller must load a page again.
    setItems(m_items);
}

void PhotoGridModel::repaintKey(const ThumbnailKey &key)
{
    const int row = m_rowOfKey.value(key, -1);
    if (row >= 0 && row < m_currentIndex) {
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i, {ThumbnailRole, BadgeRole});
    }
}

int PhotoGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_currentIndex;
}

QVariant PhotoGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_currentIndex)
        return {};
    // The list is indexed unchecked, relying on m_currentIndex not exceeding its size; the list
    // must not shrink while it is set.
    return recordData(items()[index.row()], role, m_loader);
}

// The loader may be null: the thumbnail is then a null pixmap and the badge depends on the photo
// type alone.
QVariant PhotoGridModel::recordData(const GRVPhotoEntityPtr &e, int role, const ThumbnailLoader *loader)
{
    switch (role) {
    case Qt::CheckStateRole:
        return GRVPhotoRecords::isChecked(*e) ? Qt::Checked : Qt::Unchecked;
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return e->photoName();
    case EntityRole:
        return QVariant::fromValue(e);
    case ThumbnailRole:
        return loader ? loader->cache().object(loader->keyOf(*e)) : QPixmap();
    case BadgeRole:
        // The cloud badge wins over the kind badge: a record of type 2 shows "icloud" while in the
        // cloud, otherwise "Videos".
        if (loader && loader->isInCloud(loader->keyOf(*e)))
            return QStringLiteral("icloud");
        return badgeName(e->photoType());
    default:
        return {};
    }
}

bool PhotoGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_currentIndex)
        return false;
    // Any state other than Qt::Checked, partial included, unchecks the record.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags PhotoGridModel::flags(const QModelIndex &index) const
{
    // Items are not selectable in Qt's sense; the check state is the selection.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

bool PhotoGridModel::isChecked(int index) const
{
    const GRVPhotoEntityPtr e = entityAt(index);
    return e && GRVPhotoRecords::isChecked(*e);
}

void PhotoGridModel::setChecked(int index, bool checked)
{
    const GRVPhotoEntityPtr e = entityAt(index);
    if (!e || GRVPhotoRecords::isChecked(*e) == checked)
        return;
    GRVPhotoRecords::setChecked(*e, checked);
    // A record beyond the shown rows is still changed, but has no row to announce.
    if (index < m_currentIndex) {
        const QModelIndex i = this->index(index);
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    }
}

// Positions are in the whole list, ascending, and may lie beyond the shown rows.
QList<int> PhotoGridModel::checkedIndexes() const
{
    QList<int> out;
    const GRVPhotoList &list = items();
    for (int i = 0; i < int(list.size()); ++i)
        if (GRVPhotoRecords::isChecked(*list[i]))
            out << i;
    return out;
}

int PhotoGridModel::checkedCount() const
{
    const GRVPhotoList &list = items();
    return int(std::count_if(list.begin(), list.end(), [](const auto &e) { return GRVPhotoRecords::isChecked(*e); }));
}

GRVPhotoList PhotoGridModel::checkedRecords() const
{
    GRVPhotoList out;
    for (const auto &e : items())
        if (GRVPhotoRecords::isChecked(*e))
            out.push_back(e);
    return out;
}

GRVPhotoList PhotoGridModel::checkAll()
{
    GRVPhotoList changed;
    for (const auto &e : items())
        if (!GRVPhotoRecords::isChecked(*e)) {
            GRVPhotoRecords::setChecked(*e, true);
            changed.push_back(e);
        }
    // One signal covers all shown rows rather than one per record. With no rows shown,
    // index(m_currentIndex - 1) would be invalid, hence the second test.
    if (!changed.empty() && m_currentIndex > 0)
        Q_EMIT dataChanged(index(0), index(m_currentIndex - 1), {Qt::CheckStateRole});
    return changed;
}

GRVPhotoList PhotoGridModel::uncheckAll()
{
    GRVPhotoList changed;
    for (const auto &e : items())
        if (GRVPhotoRecords::isChecked(*e)) {
            GRVPhotoRecords::setChecked(*e, false);
            changed.push_back(e);
        }
    if (!changed.empty() && m_currentIndex > 0)
        Q_EMIT dataChanged(index(0), index(m_currentIndex - 1), {Qt::CheckStateRole});
    return changed;
}

int PhotoGridModel::selectAllState() const
{
    const int checked = checkedCount();
    // Tested first, so an empty list (0 of 0) counts as all checked.
    if (checked == totalCount())
        return 1;
    return checked > 0 ? -1 : 0;
}

// The check is already written in the shared record; this only announces it, and ignores a record
// that is absent or not yet shown.
void PhotoGridModel::recordChanged(const GRVPhotoEntity *record)
{
    const int row = indexOf(record);
    if (row >= 0 && row < m_currentIndex) {
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    }
}

QString PhotoGridModel::badgeName(int photoType)
{
    switch (photoType) {
    case 2: return QStringLiteral("Videos");
    case 3: return QStringLiteral("panoramic");
    case 4: return QStringLiteral("Bursts");
    case 5: return QStringLiteral("TIme_Lampes");
    case 6: return QStringLiteral("Slo_mo");
    default: return {};
    }
}

QString PhotoGridModel::titleText(const GRVPhotoList &items)
{
    if (items.empty())
        return {};
    // Videos are told apart by the album type of their record, as the library marks them.
    const int videos = int(std::count_if(items.begin(), items.end(), [](const auto &e) { return e->albumType() == 9; }));
    const int photos = int(items.size()) - videos;
    if (photos > 0 && videos > 0) {
        // A two-"%d" format: filled in place, never handed to printf.
        QString text = StringTable::localizedString(QStringLiteral("Show_PhotosAndVideos_Txt"));
        // Photos fill the first "%d" and videos the next, so the localized text must name them in
        // that order. A missing placeholder is skipped.
        for (const int n : {photos, videos})
            if (const qsizetype at = text.indexOf(QStringLiteral("%d")); at >= 0)
                text.replace(at, 2, QString::number(n));
        return text;
    }
    if (videos > 0)
        return QStringLiteral("%1 %2").arg(videos).arg(StringTable::localizedString(QStringLiteral("Show_Videos_Txt")));
    return QStringLiteral("%1 %2").arg(photos).arg(StringTable::localizedString(QStringLiteral("Show_Photos_Txt")));
}
