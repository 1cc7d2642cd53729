/*
 * Keeps a real check box over a header section and turns its clicks into calls on a delegate. The
 * owner calls placeBox when the section moves.
 */
#include "GRVCheackBoxTableHeaderCell.h"

#include "ListenerCall.h"

#include <QCheckBox>

QPoint GRVCheackBoxTableHeaderCell::boxOrigin(const QRect &section, const QSize &box)
{
    // In a section 40 x 20 a 16-pixel box sits at x = 12 - 1 = 11, y = 2.
    return section.topLeft() + QPoint((section.width() - box.width()) / 2 - 1, (section.height() - box.height()) / 2);
}

GRVCheackBoxTableHeaderCell::GRVCheackBoxTableHeaderCell(QWidget *header, QObject *parent)
    : QObject(parent)
    , m_allCheckBox(new QCheckBox(header))
{
    m_allCheckBox->setObjectName(QStringLiteral("allCheckBox"));
    m_allCheckBox->resize(kBoxSide, kBoxSide);
    // clicked is not emitted by setChecked, so setting the box from code does not call the
    // delegate.
    connect(m_allCheckBox, &QCheckBox::clicked, this, &GRVCheackBoxTableHeaderCell::changeSelectAll);
}

GRVCheackBoxTableHeaderCell::~GRVCheackBoxTableHeaderCell()
{
    // The header may have deleted its child already; the QPointer is then null and the delete does
    // nothing.
    delete m_allCheckBox.data();
}

QCheckBox *GRVCheackBoxTableHeaderCell::allCheckBox() const
{
    return m_allCheckBox;
}

void GRVCheackBoxTableHeaderCell::placeBox(const QRect &section) const
{
    if (!m_allCheckBox)
        return;
    m_allCheckBox->setVisible(section.width() >= kBoxSide);
    m_allCheckBox->move(boxOrigin(section, m_allCheckBox->size()));
}

void GRVCheackBoxTableHeaderCell::changeSelectAll()
{
    if (!m_allCheckBox)
        return;
    // The box has already toggled when clicked arrives, so isChecked gives the new state.
    ListenerCall::invokeIfPresent(m_delegate.data(), m_allCheckBox->isChecked() ? "checkAll" : "unCheckAll");
}
