#pragma once

#include <QTableView>

class GRVCheackBoxTableHeaderCell;
class GRVImageTableHeaderView;
class QCheckBox;

// A photo table with a tiled header: columns "chkbox", "image", "name", "time", "size", the
// first with a select-all box in its header, the others titled "Image", "Name", "Time",
// "Size". Selected rows are not highlighted; clickNum() is the click count of the last press.
class GRVImageTableView : public QTableView
{
    Q_OBJECT

public:
    explicit GRVImageTableView(QWidget *parent = nullptr);
    ~GRVImageTableView() override;

    // Names the columns; hasTitle tells, per column, whether the layout gave it a title.
    void setHeaderHeight(const QStringList &identifiers, const QList<bool> &hasTitle = {});
    int columnForIdentifier(const QString &identifier) const { return int(m_identifiers.indexOf(identifier)); }
    QString columnTitle(int column) const { return m_titles.value(column); }
    Qt::Alignment columnAlignment(int column) const;
    void setColumnAlignment(int column, Qt::Alignment alignment);

    GRVCheackBoxTableHeaderCell *checkBoxCell() const { return m_checkBoxCell; }
    QCheckBox *allCheckBox() const;
    void changeAllCheckBoxStatus(bool checked);
    GRVImageTableHeaderView *tableHeaderView() const { return m_header; }
    int clickNum() const { return m_clickNum; }
    void setClickNum(int clicks) { m_clickNum = clicks; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    GRVImageTableHeaderView *m_header;
    GRVCheackBoxTableHeaderCell *m_checkBoxCell = nullptr;
    QStringList m_identifiers;
    QStringList m_titles;
    QHash<int, Qt::Alignment> m_alignments;
    int m_clickNum = 0;
};
