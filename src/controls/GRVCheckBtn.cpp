/*
 * A button that holds its check state as a number, draws the matching picture and reports presses.
 * A press runs through stateAfterPress and setState before sendAction, unless the button is in the
 * mode where it only reports. The static conversions are also usable without a button, for code
 * that works with Qt::CheckState.
 */
#include "GRVCheckBtn.h"

#include "ControlsLog.h"
#include "ImageStore.h"

#include <QEvent>
#include <QPainter>

GRVCheckBtn::ImageRole GRVCheckBtn::imageFor(int state)
{
    switch (state) {
    case 1:
        return ImageRole::On;
    case -1:
        return ImageRole::Mixed;
    // A number outside the three states is drawn as off, and toCheckState treats it the same way.
    default:
        return ImageRole::Off;
    }
}

int GRVCheckBtn::stateAfterPress(int state)
{
    // From mixed the presses give -1, 1, 0, 1 and so on: a press never leads back to mixed, only
    // setState does.
    return state == -1 ? 1 : (state == 1 ? 0 : 1);
}

Qt::CheckState GRVCheckBtn::toCheckState(int state)
{
    switch (state) {
    case 1:
        return Qt::Checked;
    case -1:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

int GRVCheckBtn::fromCheckState(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return -1;
    case Qt::Unchecked:
        break;
    }
    return 0;
}

GRVCheckBtn::GRVCheckBtn(QWidget *parent)
    : GRVCheckBtn(ImageStore::shared().named(QStringLiteral("box_select1")),
                  ImageStore::shared().named(QStringLiteral("box_default1")),
                  ImageStore::shared().named(QStringLiteral("box_mix_select1")), parent)
{
}

GRVCheckBtn::GRVCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, const QPixmap &mixImg, QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_checkImg(checkImg)
    , m_unCheckImg(unCheckImg)
    , m_mixImg(mixImg)
{
}

GRVCheckBtn::GRVCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent)
    : GRVCheckBtn(checkImg, unCheckImg, QPixmap(), parent)
{
    // The mixed picture is empty here, but it is never chosen, because setState turns -1 into 1
    // while this flag is false.
    m_allowsMixed = false;
}

void GRVCheckBtn::setCheckStateImage(const QString &base)
{
    // The mixed picture is left as it was.
    m_checkImg = ImageStore::shared().named(ImageStore::numberedName(base, 2));
    m_unCheckImg = ImageStore::shared().named(ImageStore::numberedName(base, 1));
    update();
}

void GRVCheckBtn::setState(int state)
{
    // Only -1 is adjusted; another number is stored unchanged and returned by state(). No action
    // is sent from here, so code can set the state without triggering a press.
    if (state == -1 && !m_allowsMixed)
        state = 1;
    m_state = state;
    update();
}

void GRVCheckBtn::setCheckImg(const QPixmap &image)
{
    m_checkImg = image;
    update();
}

void GRVCheckBtn::setUnCheckImg(const QPixmap &image)
{
    m_unCheckImg = image;
    update();
}

void GRVCheckBtn::setMixImg(const QPixmap &image)
{
    m_mixImg = image;
    update();
}

void GRVCheckBtn::setIsbackUpsettingBtn(bool value)
{
    m_isbackUpsettingBtn = value;
    // The two settings go together: this mode has to receive presses while the button is disabled,
    // and leaving it ends that.
    setReceivesEventsWhileDisabled(value);
}

QPixmap GRVCheckBtn::currentImage() const
{
    switch (imageFor(m_state)) {
    case ImageRole::On:
        return m_checkImg;
    case ImageRole::Off:
        return m_unCheckImg;
    case ImageRole::Mixed:
        return m_mixImg;
    }
    return {};
}

void GRVCheckBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    drawImageFitted(painter, rect(), currentImage());
}

void GRVCheckBtn::changeEvent(QEvent *event)
{
    // The picture is drawn at half opacity while disabled, so a change of the enabled state needs
    // a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    DrawnButton::changeEvent(event);
}

void GRVCheckBtn::mousePressed(QMouseEvent *, int)
{
    // In the report-only mode the enabled check is skipped on purpose, and whoever receives the
    // action decides about the state.
    if (!m_isbackUpsettingBtn) {
        if (!isEnabled())
            return;
        setState(stateAfterPress(m_state));
        qCDebug(lcControls) << "check button state" << m_state;
    }
    // Sent after the state change, so a receiver that reads state() during the action sees the new
    // value.
    sendAction();
}
