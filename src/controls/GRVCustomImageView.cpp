/*
 * Shows a pixmap centred in the widget, with a close badge in the lower-left corner while the
 * entered flag is set. Enter and leave events drive that flag, and each real change repaints. The
 * badge's drawing and its click area come from two separate static functions, so moving one does
 * not move the other. A left release inside the click area emits clicked().
 */
#include "GRVCustomImageView.h"

#include "DrawnButton.h"
#include "ImageStore.h"

#include <QMouseEvent>
#include <QPainter>

QRect GRVCustomImageView::closeBadgeRect(const QSize &viewSize, const QSize &badgeSize)
{
    // The y is a top edge: a view 200 high with a badge 14 high gives 200 - 44 - 14 = 142.
    return {44, viewSize.height() - 44 - badgeSize.height(), badgeSize.width(), badgeSize.height()};
}

QRect GRVCustomImageView::closeHitRect(const QSize &viewSize)
{
    // 14 x 14, its lower edge 42 pixels above the bottom.
    return {44, viewSize.height() - 42 - 14, 14, 14};
}

GRVCustomImageView::GRVCustomImageView(QWidget *parent)
    : QWidget(parent)
{
}

void GRVCustomImageView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void GRVCustomImageView::setIsEntered(bool entered)
{
    if (m_isEntered == entered)
        return;
    m_isEntered = entered;
    update();
}

void GRVCustomImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_image.isNull()) {
        // Scaled down to fit when larger than the view, centred.
        const QSizeF natural = ImageStore::naturalSize(m_image);
        // Images are never enlarged. A 400 x 300 image in a 200 x 200 view becomes 200 x 150 and
        // is drawn at (0, 25).
        const QSizeF fitted = natural.width() > width() || natural.height() > height()
                                  ? natural.scaled(size(), Qt::KeepAspectRatio)
                                  : natural;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                           m_image, QRectF(m_image.rect()));
    }
    if (m_isEntered) {
        const QPixmap badge = ImageStore::shared().named(QStringLiteral("close"));
        // Without the badge picture nothing is drawn, but the click area still answers.
        if (!badge.isNull())
            DrawnButton::drawImage(painter, closeBadgeRect(size(), ImageStore::naturalSize(badge)).topLeft(), badge);
    }
}

void GRVCustomImageView::enterEvent(QEnterEvent *)
{
    setIsEntered(true);
}

void GRVCustomImageView::leaveEvent(QEvent *)
{
    setIsEntered(false);
}

void GRVCustomImageView::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the parent and brings the matching release here, even if
    // the pointer has moved away.
    event->accept();
}

void GRVCustomImageView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only the release point is tested, not where the press began.
    if (event->button() == Qt::LeftButton && closeHitRect(size()).contains(event->position().toPoint()))
        Q_EMIT clicked();
}
