/*
 * Turns mouse enter and leave into a hover flag and paints the hover picture from it; the hover
 * and click setters ask for a repaint only when their flag changes.
 */
#include "GRVAlbumView.h"

#include <ImageStore.h>

#include <QPainter>

GRVAlbumView::GRVAlbumView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GRVAlbumView"));
    setAttribute(Qt::WA_Hover);
}

void GRVAlbumView::setIsEntered(bool entered)
{
    if (m_isEntered == entered)
        return;
    m_isEntered = entered;
    update();
}

void GRVAlbumView::setIsClicked(bool clicked)
{
    if (m_isClicked == clicked)
        return;
    m_isClicked = clicked;
    update();
}

void GRVAlbumView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setIsEntered(true);
}

void GRVAlbumView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setIsEntered(false);
}

void GRVAlbumView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    update();
}

void GRVAlbumView::paintEvent(QPaintEvent *)
{
    // At rest nothing is drawn, so whatever lies behind the frame shows through.
    if (!m_isEntered)
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(3, 3), ImageStore::shared().named(QStringLiteral("categories_hover")));
}
