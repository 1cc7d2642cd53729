/*
 * A check button that changes state on the press and draws only its check picture, whatever the
 * state. The press handler stores the click count and the new state before it sends the action, so
 * the receiver reads current values.
 */
#include "GRVDataCheckBtn.h"

#include "ControlsLog.h"

#include <QPainter>

GRVDataCheckBtn::GRVDataCheckBtn(QWidget *parent)
    : GRVImageCheckButton(QPixmap(), QPixmap(), 0, parent)
{
}

GRVDataCheckBtn::GRVDataCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent)
    : GRVImageCheckButton(checkImg, unCheckImg, 0, parent)
{
}

void GRVDataCheckBtn::setCheckImageWithImageName(const QString &base)
{
    loadCheckImages(base);
    storeState(1);
    update();
}

void GRVDataCheckBtn::setState(int state)
{
    // The mark only produces a log line; the state is stored either way.
    if (shouldNotChangeState())
        qCDebug(lcControls) << "data check button: state set while marked unchangeable";
    storeState(state);
    update();
}

void GRVDataCheckBtn::paintEvent(QPaintEvent *)
{
    // The face is the check picture; the owner shows the selection with its own mark.
    QPainter painter(this);
    drawImageFitted(painter, rect(), checkImg());
}

void GRVDataCheckBtn::mousePressed(QMouseEvent *, int clickCount)
{
    m_clickTag = clickCount;
    storeState(stateAfterPress(state()));
    update();
    // A press always starts inside the button, hence the fixed true.
    if (firesOn(MouseAction::Press, true))
        sendAction();
}
