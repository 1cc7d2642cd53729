/*
 * Keeps an ordered list of distinct records and tells views about each change. m_records holds the
 * order and m_held the same records as a set of pointers, for quick membership tests. Every edit
 * must change both between the begin and end calls of the model, or indexOf() and insertAtFront()
 * go wrong.
 */
#include "QuickListModel.h"

#include "GRVPhotoRecords.h"
#include "PhotoGridModel.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

QuickListModel::QuickListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void QuickListModel::setThumbnailLoader(ThumbnailLoader *loader)
{
    m_loader = loader;
    connect(loader, &ThumbnailLoader::thumbnailReady, this, [this](const ThumbnailKey &key) {
        // Runs through to the end because different records can share a key, as host files of the
        // same path do.
        for (int i = 0; i < int(m_records.size()); ++i)
            if (m_loader->keyOf(*m_records[i]) == key)
                Q_EMIT dataChanged(index(i), index(i), {PhotoGridModel::ThumbnailRole});
    });
}

GRVPhotoEntityPtr QuickListModel::entityAt(int index) const
{
    return index >= 0 && index < int(m_records.size()) ? m_records[index] : nullptr;
}

int QuickListModel::indexOf(const GRVPhotoEntity *record) const
{
    if (!contains(record))
        return -1;
    for (int i = 0; i < int(m_records.size()); ++i)
        if (m_records[i].get() == record)
            return i;
    return -1;
}

void QuickListModel::insertAtFront(const GRVPhotoList &records)
{
    GRVPhotoList fresh;
    QSet<const GRVPhotoEntity *> seen;
    // m_held filters records already listed, seen filters repeats within the argument. With A, B
    // held, inserting C, A, C, D adds C, D as rows 0 to 1 and gives C, D, A, B.
    for (const auto &e : records)
        if (e && !m_held.contains(e.get()) && !seen.contains(e.get())) {
            seen.insert(e.get());
            fresh.push_back(e);
        }
    if (fresh.empty())
        return;
    beginInsertRows({}, 0, int(fresh.size()) - 1);
    m_records.insert(m_records.begin(), fresh.begin(), fresh.end());
    m_held.unite(seen);
    endInsertRows();
}

void QuickListModel::remove(const GRVPhotoList &records)
{
    // The index is looked up afresh for each record because every removal shifts the rows behind
    // it. An absent record yields -1, which removeAt() ignores.
    for (const auto &e : records)
        if (e)
            removeAt(indexOf(e.get()));
}

void QuickListModel::removeAt(int index)
{
    if (index < 0 || index >= int(m_records.size()))
        return;
    beginRemoveRows({}, index, index);
    // Must precede the erase: afterwards this position holds the next record or none.
    m_held.remove(m_records[index].get());
    m_records.erase(m_records.begin() + index);
    endRemoveRows();
}

void QuickListModel::replace(const GRVPhotoList &records)
{
    beginResetModel();
    m_records.clear();
    m_held.clear();
    // Nulls are skipped and the first occurrence wins: A, null, B, A becomes A, B.
    for (const auto &e : records)
        if (e && !m_held.contains(e.get())) {
            m_held.insert(e.get());
            m_records.push_back(e);
        }
    endResetModel();
}

int QuickListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant QuickListModel::data(const QModelIndex &index, int role) const
{
    const GRVPhotoEntityPtr e = entityAt(index.row());
    if (!index.isValid() || !e)
        return {};
    return PhotoGridModel::recordData(e, role, m_loader);
}
