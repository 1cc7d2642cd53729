/*
 * Builds a button with a one-action menu and lays out its face: the picture at the left edge,
 * centred vertically, and the title to its right.
 */
#include "GRVMuneButton.h"

#include "GRVMuneButtonCell.h"
#include "ImageStore.h"

#include <QMenu>

GRVMuneButton::GRVMuneButton(const QRect &frame, const QString &function, const QString &imageName, QWidget *parent)
    : GRVFunctionButton(parent)
{
    setGeometry(frame);
    setFont(titleFont());
    setFunctionName(function);
    // The button is the menu's parent, so the menu and its action are destroyed with it.
    auto *menu = new QMenu(this);
    m_item = menu->addAction(ImageStore::shared().named(imageName), function);
    setMenu(menu);
    setImageWithFunImageName(imageName);
}

QPointF GRVMuneButton::pictureOrigin(const QPixmap &picture) const
{
    return {0, (height() - ImageStore::naturalSize(picture).height()) / 2.0};
}

QRectF GRVMuneButton::titleFrame(const QPixmap &picture) const
{
    QRectF title = GRVMuneButtonCell::titleRect(rect());
    // Only the left edge moves, so the title narrows and keeps its vertical offset; a picture 16
    // wide puts it at 20.
    title.setLeft(ImageStore::naturalSize(picture).width() + 4);
    return title;
}
