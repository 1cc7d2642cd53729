/*
 * Presents junk files or photos as one table of check box, name and size. setFiles and setPhotos
 * turn either kind into rows that hold a name, a size and two functions to read and write the
 * check state, so the rest of the model need not know the kind. The state itself stays in the file
 * or photo; name and size are copies taken when the list is set. Edits through setData and
 * setAllselectState end in checksChanged, after which the counts can be read anew.
 */
#include "GRVJunkItemsModel.h"

#include "MyHelper.h"
#include "StringTable.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

QString GRVJunkItemsModel::sizeText(qint64 bytes)
{
    // Zero and negative sizes show the dash.
    return bytes > 0 ? MyHelper::getFileSizeString(bytes, 2) : QStringLiteral("     -");
}

GRVJunkItemsModel::GRVJunkItemsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void GRVJunkItemsModel::setFiles(const QList<GRVFileDataPtr> &files)
{
    beginResetModel();
    rows_.clear();
    for (const GRVFileDataPtr &file : files) {
        const QString name = file->fileName.isEmpty() ? QFileInfo(file->filePath).fileName() : file->fileName;
        // Both functions hold the file pointer, so a check made here is written to the file
        // itself, and a change made elsewhere is seen at the next read.
        rows_.append({name, file->fileSize, [file] { return file->checkState; },
                      [file](int state) { file->checkState = state; }});
    }
    endResetModel();
}

void GRVJunkItemsModel::setPhotos(const GRVPhotoList &photos)
{
    beginResetModel();
    rows_.clear();
    for (const GRVPhotoEntityPtr &photo : photos) {
        // The size is that of the original alone, and checkedSize adds up the same figure.
        rows_.append({QFileInfo(photo->allPath()).fileName(), photo->originalFileSize(),
                      [photo] { return photo->checkState(); }, [photo](int state) { photo->setCheckState(state); }});
    }
    endResetModel();
}

int GRVJunkItemsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int GRVJunkItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant GRVJunkItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &row = rows_.at(index.row());
    switch (index.column()) {
    case CheckCol:
        // Any state other than 1, a partial -1 included, shows as unchecked.
        if (role == Qt::CheckStateRole)
            return row.check() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return row.name;
        return {};
    case Size:
        if (role == Qt::DisplayRole)
            return sizeText(row.size);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant GRVJunkItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
        return {};
    return StringTable::localizedString(columnIdentifiers().at(section));
}

Qt::ItemFlags GRVJunkItemsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == CheckCol)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool GRVJunkItemsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() != CheckCol || role != Qt::CheckStateRole)
        return false;
    const int state = value.toInt() == Qt::Checked ? 1 : 0;
    Row &row = rows_[index.row()];
    // Setting the state a row already has counts as success but sends no signal, so listeners do
    // not recount for nothing.
    if (row.check() == state)
        return true;
    row.setCheck(state);
    // The first signal redraws the cell; the second is for those who keep totals.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT checksChanged();
    return true;
}

void GRVJunkItemsModel::sort(int column, Qt::SortOrder order)
{
    // The check column has no order of its own, so asking for it leaves the rows as they are.
    if ((column != Name && column != Size) || rows_.isEmpty())
        return;
    Q_EMIT layoutAboutToBeChanged();
    QCollator collator;
    // Digits compare as numbers: IMG_2 comes before IMG_10.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row &a, const Row &b) {
        const bool less = column == Name ? collator.compare(a.name, b.name) < 0 : a.size < b.size;
        // Descending order has its own strict comparison, because the negation of less would be
        // true for equal rows, which std::stable_sort does not allow. Rows that tie keep their
        // former order in both directions.
        const bool more = column == Name ? collator.compare(b.name, a.name) < 0 : b.size < a.size;
        return order == Qt::AscendingOrder ? less : more;
    });
    Q_EMIT layoutChanged();
}

void GRVJunkItemsModel::setAllselectState(int state)
{
    // Anything but 1 clears the rows, so passing the mixed state -1 unchecks them all.
    for (Row &row : rows_)
        row.setCheck(state == 1 ? 1 : 0);
    // index() needs an existing row, so an empty table skips the redraw; checksChanged is sent all
    // the same.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0, CheckCol), index(int(rows_.size()) - 1, CheckCol), {Qt::CheckStateRole});
    Q_EMIT checksChanged();
}

int GRVJunkItemsModel::checkedCount() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row &r) { return r.check() == 1; }));
}

int GRVJunkItemsModel::headerState() const
{
    const int checked = checkedCount();
    // Testing for 0 first keeps an empty table from counting as fully checked. Of five rows, five
    // checked give 1 and two give -1.
    if (rows_.isEmpty() || checked == 0)
        return 0;
    return checked == rows_.size() ? 1 : -1;
}

qint64 GRVJunkItemsModel::checkedSize() const
{
    qint64 size = 0;
    // Adds the raw sizes, so a negative size, though shown as a dash, would lower the total.
    for (const Row &row : rows_)
        size += row.check() == 1 ? row.size : 0;
    return size;
}
