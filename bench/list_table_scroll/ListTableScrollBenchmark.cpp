// list_table_scroll: scrolls a 50,000-row photo list from top to bottom through
// GRVCustomHeaderTableView with its cells (check box, image and text, centred text; stripes,
// selection fill, visible-row reports) and, in the same run, through a plain QTableView with
// Qt's own delegates on the same model, and prints the time of each and their ratio. Every
// step repaints the view at once and lets the event loop run (so the visible-row report
// goes out).
//
//   list_table_scroll [--rows N] [--step ROWS] [--rounds R]
//
// Run it with QT_QPA_PLATFORM=offscreen on a machine without a display.
#include "PairedRounds.h"
#include "GRVCenterTextFieldCell.h"
#include "GRVCustomHeaderTableView.h"
#include "GRVImageTextFieldCell.h"
#include "RowRange.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The photo list's columns over generated rows: check state, thumbnail, name, date, size.
class PhotoRows : public QAbstractTableModel
{
public:
    explicit PhotoRows(int rows)
        : m_rows(rows)
        , m_thumbnail(62, 62)
    {
        m_thumbnail.fill(QColor(120, 160, 200));
        QPainter painter(&m_thumbnail);
        painter.fillRect(10, 30, 42, 22, QColor(70, 120, 80));
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 5; }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row();
        switch (index.column()) {
        case 0:
            return role == Qt::CheckStateRole ? QVariant(row % 3 == 0 ? Qt::Checked : Qt::Unchecked) : QVariant();
        case 1:
            return role == Qt::DecorationRole && row % 2 == 0 ? QVariant(m_thumbnail) : QVariant();
        case 2:
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("IMG_%1.JPG").arg(row, 5, 10, QLatin1Char('0')))
                                           : QVariant();
        case 3:
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("2016-05-%1 10:%2:00").arg(row % 28 + 1).arg(row % 60))
                                           : QVariant();
        case 4:
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("%1 MB").arg(1.0 + (row % 97) / 10.0, 0, 'f', 2))
                                           : QVariant();
        }
        return {};
    }

private:
    int m_rows;
    QPixmap m_thumbnail;
};

// Receives the visible-row reports, as the page would.
class Listener : public QObject
{
    Q_OBJECT

public:
    int reports = 0;
    Q_INVOKABLE void loadingThumbnilImage(RowRange, RowRange) { ++reports; }
};

void layOut(QTableView &view)
{
    view.resize(800, 600);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(80);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    const int widths[] = {30, 300, 200, 160, 90};
    for (int column = 0; column < 5; ++column)
        view.horizontalHeader()->resizeSection(column, widths[column]);
    view.show();
}

// Milliseconds to scroll from the top to the bottom in steps of some rows.
double scrollThrough(QTableView &view, int stepRows)
{
    QScrollBar *bar = view.verticalScrollBar();
    const int step = stepRows * view.verticalHeader()->defaultSectionSize();
    bar->setValue(0);
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int value = 0; value <= bar->maximum(); value += step) {
        bar->setValue(value);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int rows = 50000;
    int step = 7;
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--step"))
            step = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
    }
    if (rows <= 0 || step <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: list_table_scroll [--rows N] [--step ROWS] [--rounds R]\n");
        return 2;
    }

    PhotoRows model(rows);

    GRVCustomHeaderTableView table;
    Listener listener;
    table.setModel(&model);
    table.setColumnIdentifiers({QStringLiteral("CheckCol"), QStringLiteral("Image"), QStringLiteral("Name"),
                                QStringLiteral("Time"), QStringLiteral("Size")});
    table.setListener(&listener);
    auto *imageCell = new GRVImageTextFieldCell(&table);
    imageCell->setImageSize(QSizeF(62, 62));
    imageCell->setMarginX(10);
    imageCell->setImage(QPixmap(62, 62));
    table.setItemDelegateForColumn(1, imageCell);
    for (int column = 2; column < 5; ++column)
        table.setItemDelegateForColumn(column, new GRVCenterTextFieldCell(&table));
    layOut(table);
    table.setUniformRowHeight(80);
    table.selectRowIndexes({1, 2, 3, 500, 40000}, false);

    QTableView plain;
    plain.setModel(&model);
    layOut(plain);
    plain.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(3, 4)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    PairedRounds timings;
    for (int round = 0; round < rounds; ++round) {
        const double b = scrollThrough(plain, step);
        timings.add(scrollThrough(table, step), b);
    }
    const double o = timings.medianSubject(), b = timings.medianBaseline();
    std::printf("rows %d, step %d rows, %d rounds (medians)\n", rows, step, rounds);
    std::printf("GRVCustomHeaderTableView: %.0f ms (%d visible-row reports)\n", o, listener.reports);
    std::printf("plain QTableView:         %.0f ms\n", b);
    timings.printRatio("list scroll", 1.5);
    return timings.meets(1.5) ? 0 : 2;
}

#include "ListTableScrollBenchmark.moc"
