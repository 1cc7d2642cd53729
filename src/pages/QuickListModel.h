#pragma once
#include "PhotoGridModel.h"

#include <GRVPhotoEntity.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

class ThumbnailLoader;

// The records of the quick-list strip in display order; a record is held at most once.
class QuickListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // PhotoGridModel's roles.

    explicit QuickListModel(QObject *parent = nullptr);

    void setThumbnailLoader(ThumbnailLoader *loader);

    const GRVPhotoList &records() const { return m_records; }
    GRVPhotoEntityPtr entityAt(int index) const;
    bool contains(const GRVPhotoEntity *record) const { return m_held.contains(record); }
    int indexOf(const GRVPhotoEntity *record) const;

    // Inserts the records not yet held at the front, keeping their order.
    void insertAtFront(const GRVPhotoList &records);
    void remove(const GRVPhotoList &records);
    void removeAt(int index);
    void replace(const GRVPhotoList &records);
    void clear() { replace({}); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    GRVPhotoList m_records;
    QSet<const GRVPhotoEntity *> m_held;
    QPointer<ThumbnailLoader> m_loader;
};
