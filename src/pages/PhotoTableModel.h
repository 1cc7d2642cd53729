#pragma once
#include "ThumbnailKey.h"

#include <GRVInformation.h>
#include <GRVPhotoEntity.h>
#include <OffGuiThread.h>

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>

class ThumbnailLoader;

// The rows of a photo list: check box, thumbnail, name, time, size of each record, in the
// order of the list given (a shared model list is never reordered: the list view sorts a proxy
// over this model). The records' own checkState is the check; a click on a row's box is only
// reported (checkBoxClicked), the list controller decides what it does in its mode.
class PhotoTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { CheckCol, Image, Name, Time, Size, ColumnCount };
    enum Role {
        EntityRole = Qt::UserRole + 1,   // GRVPhotoEntityPtr
        SortRole,                        // name, seconds or bytes; none for "CheckCol" and "Image"
    };
    static constexpr int kImageSide = 62;

    // "CheckCol", "Image", "Name", "Time", "Size".
    static QStringList columnIdentifiers();
    // True for the columns a header click sorts by.
    static bool isSortable(int column) { return column == Name || column == Time || column == Size; }

    explicit PhotoTableModel(QObject *parent = nullptr);

    void setItems(GRVPhotoListPtr items);
    GRVPhotoListPtr itemArray() const { return m_items; }
    const GRVPhotoList &items() const;
    GRVPhotoEntityPtr entityAt(int row) const;
    int rowOf(const GRVPhotoEntity *record) const;

    void setThumbnailLoader(ThumbnailLoader *loader);
    // Asks for the thumbnail of a row; its arrival repaints that row's picture only.
    void requestThumbnail(int row);
    // Repaints every check box (after checks changed in bulk).
    void checksChanged();
    void rowChanged(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void checkBoxClicked(int row);

private:
    // Sizes the database did not know are asked of the device on a worker, a batch at a time;
    // their cells stay empty (and sort as 0) until the answers come.
    void requestSize(int row) const;
    void askSizes();

    GRVPhotoListPtr m_items;
    mutable QSet<int> m_sizeRowsWanted;   // rows asked for, not yet sent to a worker
    QSet<int> m_sizeRowsAsked;            // rows a worker is finding the size of
    WorkGeneration m_sizeWork;            // the batches out; a new list drops them
    mutable bool m_sizeBatchDue = false;
    QHash<ThumbnailKey, int> m_rowOfKey;   // rows asked for, until their thumbnail arrives
    QPointer<ThumbnailLoader> m_loader;
};
