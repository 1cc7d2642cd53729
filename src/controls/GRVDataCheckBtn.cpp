#include "GRVDataCheckBtn.h"

#include "ControlsLog.h"
#include "ImageStore.h"

#include <QPainter>

int GRVDataCheckBtn::stateAfterPress(int state)
{
    return state == 1 || state == -1 ? 0 : 1;
}

GRVDataCheckBtn::GRVDataCheckBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
{
}

GRVDataCheckBtn::GRVDataCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_checkImg(checkImg)
    , m_unCheckImg(unCheckImg)
{
}

void GRVDataCheckBtn::setCheckImageWithImageName(const QString &base)
{
    m_checkImg = ImageStore::shared().named(ImageStore::numberedName(base, 2));
    m_unCheckImg = ImageStore::shared().named(ImageStore::numberedName(base, 1));
    m_state = 1;
    update();
}

void GRVDataCheckBtn::setState(int state)
{
    if (m_shouldNotChangeState)
        qCDebug(lcControls) << "data check button: state set while marked unchangeable";
    m_state = state;
    update();
}

void GRVDataCheckBtn::paintEvent(QPaintEvent *)
{
    // The face is the check picture; the owner shows the selection with its own mark.
    QPainter painter(this);
    drawImageFitted(painter, rect(), m_checkImg);
}

void GRVDataCheckBtn::mousePressed(QMouseEvent *, int clickCount)
{
    m_clickTag = clickCount;
    m_state = stateAfterPress(m_state);
    update();
    if (firesOn(MouseAction::Press, true))
        sendAction();
}
