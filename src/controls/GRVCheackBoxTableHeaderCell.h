#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QCheckBox;
class QWidget;

// The select-all box in the header of an image table's "chkbox" column: a 16 x 16 check box,
// child of the header, placed over its section whenever the section moves. Pressing it calls
// the delegate's checkAll() or unCheckAll() (any QObject; only an operation it declares as a
// slot or Q_INVOKABLE is called).
class GRVCheackBoxTableHeaderCell : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBoxSide = 16;
    // The box's top-left corner over a section: centred, one pixel left of the middle.
    static QPoint boxOrigin(const QRect &section, const QSize &box);

    GRVCheackBoxTableHeaderCell(QWidget *header, QObject *parent = nullptr);
    ~GRVCheackBoxTableHeaderCell() override;

    QCheckBox *allCheckBox() const;
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    QObject *delegate() const { return m_delegate; }
    void placeBox(const QRect &section) const;

public Q_SLOTS:
    void changeSelectAll();

private:
    QPointer<QCheckBox> m_allCheckBox;
    QPointer<QObject> m_delegate;
};
