/*
 * Sets up a row-selecting table with its own header and holds the column data that header draws
 * from: identifiers, titles, alignments and the check box cell. setHeaderHeight rebuilds the first
 * two and the cell, then has the header place the box and repaint. Mouse presses only record their
 * click count before normal handling.
 */
#include "GRVImageTableView.h"

#include "GRVCheackBoxTableHeaderCell.h"
#include "GRVImageTableHeaderCell.h"
#include "GRVImageTableHeaderView.h"

#include <QCheckBox>
#include <QMouseEvent>

GRVImageTableView::GRVImageTableView(QWidget *parent)
    : QTableView(parent)
    , m_header(new GRVImageTableHeaderView(this))
{
    // The view takes over the header and drops its default one.
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // No highlight of its own: selected rows look like the others.
    QPalette pal = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, Qt::transparent);
        // With a transparent highlight, the usual highlighted text colour could be unreadable, so
        // selected text takes the normal text colour.
        pal.setColor(group, QPalette::HighlightedText, pal.color(group, QPalette::Text));
    }
    setPalette(pal);
}

GRVImageTableView::~GRVImageTableView() = default;

// Can be called again: the old cell and titles are replaced, while alignments stay, as they are
// keyed by column number.
void GRVImageTableView::setHeaderHeight(const QStringList &identifiers, const QList<bool> &hasTitle)
{
    delete m_checkBoxCell;
    m_checkBoxCell = nullptr;
    m_identifiers = identifiers;
    m_titles.clear();
    for (int column = 0; column < identifiers.size(); ++column) {
        const QString &identifier = identifiers.at(column);
        if (identifier == QLatin1String("chkbox")) {
            m_checkBoxCell = new GRVCheackBoxTableHeaderCell(m_header, this);
            m_titles.append(QString());
        } else {
            // A missing entry counts as titled, so an empty hasTitle gives every known identifier
            // its title.
            m_titles.append(GRVImageTableHeaderCell::titleForIdentifier(identifier, hasTitle.value(column, true)));
        }
    }
    // Comes after the identifiers and the cell are set, because the header looks up both to place
    // the box.
    m_header->placeCheckBox();
    m_header->viewport()->update();
}

Qt::Alignment GRVImageTableView::columnAlignment(int column) const
{
    return m_alignments.value(column, Qt::AlignLeft);
}

void GRVImageTableView::setColumnAlignment(int column, Qt::Alignment alignment)
{
    m_alignments.insert(column, alignment);
    m_header->viewport()->update();
}

QCheckBox *GRVImageTableView::allCheckBox() const
{
    return m_checkBoxCell ? m_checkBoxCell->allCheckBox() : nullptr;
}

void GRVImageTableView::changeAllCheckBoxStatus(bool checked)
{
    // Without a "chkbox" column there is no box and only the repaint happens.
    if (QCheckBox *box = allCheckBox())
        box->setChecked(checked);
    m_header->viewport()->update();
}

void GRVImageTableView::mousePressEvent(QMouseEvent *event)
{
    // Set before the base call, so slots run by the view's signals already see the new count. A
    // double click gives 1 on its first press, then 2.
    m_clickNum = 1;
    QTableView::mousePressEvent(event);
}

void GRVImageTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_clickNum = 2;
    QTableView::mouseDoubleClickEvent(event);
}
