/*
 * A toggle that paints its own picture, m_shown, rather than choosing between the base class's two
 * at paint time. Presses go through setState, which swaps the picture and stores the state.
 */
#include "GRVPhotoCheckBtn.h"

#include "ControlsLog.h"
#include "ImageStore.h"

#include <QPainter>

QString GRVPhotoCheckBtn::imageNameForState(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("detail_box1");
    case 1:
        return QStringLiteral("detail_box2");
    default:
        return {};
    }
}

GRVPhotoCheckBtn::GRVPhotoCheckBtn(QWidget *parent)
    : GRVImageCheckButton(ImageStore::shared().named(QStringLiteral("sel2")),
                          ImageStore::shared().named(QStringLiteral("sel1")), 0, parent)
{
}

GRVPhotoCheckBtn::GRVPhotoCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent)
    : GRVImageCheckButton(checkImg, unCheckImg, 1, parent)
    , m_shown(checkImg)
{
}

void GRVPhotoCheckBtn::setCheckImageWithImageName(const QString &base)
{
    loadCheckImages(base);
    // Has to follow loadCheckImages, which replaces the picture read here.
    m_shown = checkImg();
    storeState(1);
    update();
}

void GRVPhotoCheckBtn::setState(int state)
{
    // Only logged: the state changes all the same.
    if (shouldNotChangeState())
        qCDebug(lcControls) << "photo check button: state set while marked unchangeable";
    const QString name = imageNameForState(state);
    // State -1 has no name, so the last picture stays while -1 is still stored.
    if (!name.isEmpty())
        m_shown = ImageStore::shared().named(name);
    storeState(state);
    update();
}

void GRVPhotoCheckBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawImageFitted(painter, rect(), m_shown);
}

void GRVPhotoCheckBtn::mousePressed(QMouseEvent *, int)
{
    // The state changes before the action goes out, so a receiver reading state() gets the new
    // value.
    setState(stateAfterPress(state()));
    if (firesOn(MouseAction::Press, true))
        sendAction();
}
