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

int GRVPhotoCheckBtn::stateAfterPress(int state)
{
    return state == 1 || state == -1 ? 0 : 1;
}

GRVPhotoCheckBtn::GRVPhotoCheckBtn(QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_checkImg(ImageStore::shared().named(QStringLiteral("sel2")))
    , m_unCheckImg(ImageStore::shared().named(QStringLiteral("sel1")))
{
}

GRVPhotoCheckBtn::GRVPhotoCheckBtn(const QPixmap &checkImg, const QPixmap &unCheckImg, QWidget *parent)
    : DrawnButton(FirePolicy::OnPress, parent)
    , m_checkImg(checkImg)
    , m_unCheckImg(unCheckImg)
    , m_shown(checkImg)
    , m_state(1)
{
}

void GRVPhotoCheckBtn::setCheckImageWithImageName(const QString &base)
{
    m_checkImg = ImageStore::shared().named(ImageStore::numberedName(base, 2));
    m_unCheckImg = ImageStore::shared().named(ImageStore::numberedName(base, 1));
    m_shown = m_checkImg;
    m_state = 1;
    update();
}

void GRVPhotoCheckBtn::setState(int state)
{
    if (m_shouldNotChangeState)
        qCDebug(lcControls) << "photo check button: state set while marked unchangeable";
    const QString name = imageNameForState(state);
    if (!name.isEmpty())
        m_shown = ImageStore::shared().named(name);
    m_state = state;
    update();
}

void GRVPhotoCheckBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawImageFitted(painter, rect(), m_shown);
}

void GRVPhotoCheckBtn::mousePressed(QMouseEvent *, int)
{
    setState(stateAfterPress(m_state));
    if (firesOn(MouseAction::Press, true))
        sendAction();
}
