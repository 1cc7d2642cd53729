#pragma once

#include "GRVFileData.h"
#include "GRVPhotoEntity.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>

// The rows of a junk detail table: the cache files, or the trashed photos. Columns are
// "CheckCol" (the check box), "Name" and "Size". The model reads and writes the check states
// of the scan's own records, so the clean sees what the user chose.
class GRVJunkItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckCol = 0, Name = 1, Size = 2 };
    static QStringList columnIdentifiers() { return {QStringLiteral("CheckCol"), QStringLiteral("Name"), QStringLiteral("Size")}; }
    // The Size column's text: two decimals, or "     -" for an empty file.
    static QString sizeText(qint64 bytes);

    explicit GRVJunkItemsModel(QObject *parent = nullptr);

    void setFiles(const QList<GRVFileDataPtr> &files);
    void setPhotos(const GRVPhotoList &photos);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Sorts by the name shown or by size; the check column does not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Every row to state (1 or 0); the table's header check box calls it.
    Q_INVOKABLE void setAllselectState(int state);
    // 1 every row checked, -1 some, 0 none (also for an empty table).
    int headerState() const;
    qint64 checkedSize() const;
    int checkedCount() const;
    QString nameAt(int row) const { return rows_.value(row).name; }

Q_SIGNALS:
    // A check state changed (one row or all).
    void checksChanged();

private:
    struct Row {
        QString name;
        qint64 size = 0;
        std::function<int()> check;
        std::function<void(int)> setCheck;
    };
    QList<Row> rows_;
};
