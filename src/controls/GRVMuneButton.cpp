#include "GRVMuneButton.h"

#include "DrawnButton.h"
#include "GRVFunctionButton.h"
#include "GRVMuneButtonCell.h"
#include "ImageStore.h"

#include <QMenu>
#include <QPainter>

GRVMuneButton::GRVMuneButton(const QRect &frame, const QString &function, const QString &imageName, QWidget *parent)
    : QPushButton(parent)
    , m_imageName(function)
{
    setGeometry(frame);
    setFlat(true);
    setFont(GRVFunctionButton::titleFont());
    auto *menu = new QMenu(this);
    m_item = menu->addAction(ImageStore::shared().named(imageName), function);
    setMenu(menu);
    setImageWithFunImageName(imageName);
}

void GRVMuneButton::setImageWithFunImageName(const QString &imageName)
{
    const ImageStore &images = ImageStore::shared();
    m_normal = images.named(imageName);
    m_hover = images.named(ImageStore::hoverName(imageName));
    m_pressed = images.named(ImageStore::clickName(imageName));
    update();
}

void GRVMuneButton::setIsEntered(bool entered)
{
    if (entered == m_isEntered)
        return;
    m_isEntered = entered;
    update();
}

void GRVMuneButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap picture = m_isEntered && !m_hover.isNull() ? m_hover : m_normal;
    const QSize pictureSize = ImageStore::naturalSize(picture);
    DrawnButton::drawImage(painter, QPointF(0, (height() - pictureSize.height()) / 2.0), picture);
    QRectF title = GRVMuneButtonCell::titleRect(rect());
    title.setLeft(pictureSize.width() + 4);
    painter.setFont(font());
    painter.setPen(GRVFunctionButton::titleColour(m_isEntered || isDown()));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_imageName);
}

void GRVMuneButton::enterEvent(QEnterEvent *event)
{
    setIsEntered(true);
    QPushButton::enterEvent(event);
}

void GRVMuneButton::leaveEvent(QEvent *event)
{
    setIsEntered(false);
    QPushButton::leaveEvent(event);
}

void GRVMuneButton::mousePressEvent(QMouseEvent *event)
{
    setIsEntered(false);
    QPushButton::mousePressEvent(event);
}
