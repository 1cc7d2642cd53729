#pragma once
#include "ThumbnailKey.h"

#include <GRVInformation.h>
#include <GRVPhotoEntity.h>

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

class ThumbnailLoader;

// The records of one photo grid, handed to the view in pages of 120 (loadItem), with the
// records' own checkState as the one check source: the view paints it, clicks and select all
// write it (GUI thread only), and every count and selection is derived from it, so paging,
// select all and the strip can never disagree. Thumbnails are looked up in the loader's cache
// by key; a record carries no view state.
class PhotoGridModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 120;
    enum Role {
        EntityRole = Qt::UserRole + 1,   // GRVPhotoEntityPtr
        ThumbnailRole,                   // QPixmap, null until made
        BadgeRole,                       // image name of the kind badge or "icloud", empty for none
    };

    explicit PhotoGridModel(QObject *parent = nullptr);

    void setItems(GRVPhotoListPtr items);
    GRVPhotoListPtr itemArray() const { return m_items; }
    const GRVPhotoList &items() const;
    int totalCount() const { return int(items().size()); }
    GRVPhotoEntityPtr entityAt(int index) const;
    int indexOf(const GRVPhotoEntity *record) const;

    // Paging: the records shown are the first currentIndex() of the list.
    int currentIndex() const { return m_currentIndex; }
    // Adds the next page; false when every record is shown.
    bool loadItem();
    // The page follows the grid's own trigger (GRVPhotoCollectionViewController), never Qt's
    // "last row visible" rule, which would page a grid whose top is at y 0.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    void setThumbnailLoader(ThumbnailLoader *loader);
    // Asks the loader for the thumbnail of a shown row; its arrival repaints that row.
    void requestThumbnail(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The roles above (and check, name) of one record; shared with the strip's model.
    static QVariant recordData(const GRVPhotoEntityPtr &record, int role, const ThumbnailLoader *loader);
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Checks over the whole list, shown or not yet paged in.
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    QList<int> checkedIndexes() const;
    int checkedCount() const;
    GRVPhotoList checkedRecords() const;
    // Checks every record; returns those that were not checked, in order.
    GRVPhotoList checkAll();
    // Unchecks every record; returns those that were checked, in order.
    GRVPhotoList uncheckAll();
    // 1 all checked (also an empty list), -1 some, 0 none.
    int selectAllState() const;
    // Repaint a record whose check changed elsewhere (the strip).
    void recordChanged(const GRVPhotoEntity *record);

    // Badge image of a photo type: "Videos", "panoramic", "Bursts", "TIme_Lampes", "Slo_mo".
    static QString badgeName(int photoType);
    // The count line above the grid; empty for an empty list.
    static QString titleText(const GRVPhotoList &items);

private:
    void repaintKey(const ThumbnailKey &key);

    GRVPhotoListPtr m_items;
    QHash<ThumbnailKey, int> m_rowOfKey;   // rows asked for, until their thumbnail arrives
    int m_currentIndex = 0;
    QPointer<ThumbnailLoader> m_loader;
};
