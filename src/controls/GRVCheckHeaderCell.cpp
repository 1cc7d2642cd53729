/*
 * Draws the header section of a check column and keeps a separate check button over it. Drawing
 * goes from drawWithFrame to drawInRect, which paints the fill, the outline and then the title;
 * the button is a widget and paints itself. placeCheckButton therefore has to be called apart from
 * drawing whenever the section's geometry changes.
 */
#include "GRVCheckHeaderCell.h"

#include "GRVCheckBtn.h"
#include "ImageStore.h"
#include "Theme.h"

#include <QPainter>

#include <cmath>

QPoint GRVCheckHeaderCell::checkButtonOrigin(const QRect &section, const QSize &button)
{
    // The 2 taken off and the 1 added cancel out, leaving half the spare width rounded up: a
    // 14-pixel button goes to x 13 in a section 40 wide and to x 14 in one 41 wide. The height is
    // rounded down.
    const int x = int(std::ceil((section.width() - 2 - button.width()) / 2.0)) + 1;
    const int y = (section.height() - button.height()) / 2;
    return section.topLeft() + QPoint(x, y);
}

GRVCheckHeaderCell::GRVCheckHeaderCell(const QString &title, QWidget *buttonHost, QObject *parent)
    : GRVCustomHeaderCell(title, parent)
{
    // These fields belong to the base class, so they are set in the body and replace what its
    // constructor chose.
    m_priority = 0;
    m_hasTitleBorderline = false;
    m_isShowTriangle = false;
    const ImageStore &images = ImageStore::shared();
    m_checkButton = new GRVCheckBtn(images.named(QStringLiteral("sel-true2")), images.named(QStringLiteral("sel-none2")),
                                    images.named(QStringLiteral("sel-half2")), buttonHost);
    m_checkButton->setObjectName(QStringLiteral("headerCheckButton"));
    m_checkButton->resize(kButtonSide, kButtonSide);
    m_checkButton->setState(0);
}

GRVCheckHeaderCell::~GRVCheckHeaderCell()
{
    // The button's parent is the host, which may have deleted it first; the QPointer is then null
    // and this does nothing.
    delete m_checkButton.data();
}

GRVCheckBtn *GRVCheckHeaderCell::checkButton() const
{
    return m_checkButton.data();
}

void GRVCheckHeaderCell::placeCheckButton(const QRect &section) const
{
    if (!m_checkButton)
        return;
    // A section narrower than the button hides it, so it does not cover the neighbouring sections.
    if (section.width() < kButtonSide) {
        m_checkButton->hide();
        return;
    }
    m_checkButton->move(checkButtonOrigin(section, m_checkButton->size()));
    m_checkButton->show();
}

void GRVCheckHeaderCell::drawBackgroundInRect(QPainter &painter, const QRect &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Theme::headerLine(), 1));
    // With a one-pixel pen drawRect reaches one pixel beyond the given width and height. A section
    // at x 100, y 0, 40 wide and 24 high gets its lines at x 99 and 139 and at y 0 and 23, so the
    // bottom line stays inside.
    painter.setBrush(Qt::NoBrush);
    // The outline starts one pixel into the section on the left, so it shares the line with
    // its neighbour.
    painter.drawRect(QRect(rect.x() - 1, rect.y(), rect.width(), rect.height() - 1));
    painter.restore();
    if (m_hasTitleBorderline)
        drawBorderLines(painter, rect, rect.x() - 1);
}

void GRVCheckHeaderCell::drawInRect(QPainter &painter, const QRect &rect) const
{
    // The fill must come first, as it would cover the outline and the title.
    painter.fillRect(rect, Qt::white);
    drawBackgroundInRect(painter, rect);
    drawTitle(painter, titleRect(rect, m_priority, !title().isEmpty(), textAlignment(), titleDrop()),
              Theme::helveticaNeue(14), Theme::rgb(0, 0, 0, 0.7));
}

void GRVCheckHeaderCell::drawWithFrame(QPainter &painter, const QRect &frame) const
{
    drawInRect(painter, frame);
}
