/*
 * A three-state toggle drawn entirely from named pictures. A press sets the held flag, a release
 * clears it and may change the state, and each paint works out the picture name afresh from the
 * state and that flag.
 */
#include "GRVSelectedAllBtn.h"

#include "ImageStore.h"

#include <QPainter>

QString GRVSelectedAllBtn::highlightImageName(int state, bool held, const QString &emptyImgName,
                                              const QString &halfBtnImgName, const QString &selectedAllImgName)
{
    // A state other than 0 and -1 shows the all picture, not just 1.
    const QString base = state == 0 ? emptyImgName : (state == -1 ? halfBtnImgName : selectedAllImgName);
    // Without a base name there is nothing to number, so the result stays empty even while held.
    if (base.isEmpty())
        return {};
    return held ? ImageStore::numberedName(base, 2) : base;
}

int GRVSelectedAllBtn::stateAfterClick(int state)
{
    return state == 1 ? 0 : 1;
}

GRVSelectedAllBtn::GRVSelectedAllBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnReleaseInside, parent)
{
}

GRVSelectedAllBtn::GRVSelectedAllBtn(const QRect &frame, QWidget *parent)
    : GRVSelectedAllBtn(parent)
{
    setGeometry(frame);
}

void GRVSelectedAllBtn::setEmptyImgName(const QString &name)
{
    m_emptyImgName = name;
    update();
}

void GRVSelectedAllBtn::setHalfBtnImgName(const QString &name)
{
    m_halfBtnImgName = name;
    update();
}

void GRVSelectedAllBtn::setSelectedAllImgName(const QString &name)
{
    m_selectedAllImgName = name;
    update();
}

void GRVSelectedAllBtn::setButtonType(int state)
{
    m_buttonType = state;
    update();
}

QString GRVSelectedAllBtn::highlightImageName()
{
    const QString name =
        highlightImageName(m_buttonType, m_ishight, m_emptyImgName, m_halfBtnImgName, m_selectedAllImgName);
    // Each paint passes through here, so a picture given to setPhotoImage() lasts only until the
    // next one.
    m_photoImage = ImageStore::shared().named(name);
    return name;
}

void GRVSelectedAllBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    highlightImageName();
    drawImage(painter, QPointF(0, 0), m_photoImage);
}

void GRVSelectedAllBtn::mousePressed(QMouseEvent *, int)
{
    m_ishight = true;
    update();
}

void GRVSelectedAllBtn::mouseReleased(QMouseEvent *, bool inside)
{
    m_ishight = false;
    // The state follows the click only when the action goes out: a release outside would
    // otherwise leave the box showing a state its owner never heard of.
    const bool acts = firesOn(MouseAction::Release, inside);
    // The state moves before the action is sent, so the receiver reads the new one: from -1 it
    // finds 1. It moves even when no action is set.
    if (acts)
        m_buttonType = stateAfterClick(m_buttonType);
    update();
    if (acts && hasAction())
        sendAction();
}
