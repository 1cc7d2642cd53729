/*
 * Paints one tile from stored state and asks for a repaint when its selection or picture is set.
 * Presses, the two notifications and outside callers all go through setIsDown(), and paintEvent()
 * later draws what m_isDown and m_picture hold. The observers added in the constructor capture
 * this, so the destructor must remove them.
 */
#include "GRVPictureView.h"

#include "GRVPhotoRecords.h"

#include <ImageStore.h>

#include <QMouseEvent>
#include <QPainter>

// A null record counts as kind 0, so no video mark is drawn for it.
GRVPictureView::GRVPictureView(const GRVPhotoEntityPtr &record, QWidget *parent)
    : QWidget(parent)
    , m_record(record)
    , m_photoKind(record ? record->photoKind() : 0)
{
    setFixedSize(kSide, kSide);
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.addObserver(GRVPhotoRecords::kAllSelectPhoto, [this](const Notification &n) { selectionNotice(n, true); }, this);
    nc.addObserver(GRVPhotoRecords::kClickView, [this](const Notification &n) { selectionNotice(n, false); }, this);
}

GRVPictureView::~GRVPictureView()
{
    NotificationCenter::defaultCenter().removeObservers(this);
}

QPoint GRVPictureView::pictureOrigin(const QSize &picture)
{
    // A 60 x 40 picture goes to (22, 32); one of 104 x 104 goes to (0, 0).
    return QPoint((kSide - picture.width()) / 2, (kSide - picture.height()) / 2);
}

void GRVPictureView::setIsDown(bool down)
{
    m_isDown = down;
    update();
}

void GRVPictureView::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void GRVPictureView::selectionNotice(const Notification &notification, bool down)
{
    if (!notification.userInfo.isEmpty() && notification.userInfo.value(GRVPhotoRecords::kWhich).toString() == m_mark)
        setIsDown(down);
}

void GRVPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    ImageStore &store = ImageStore::shared();
    const QPixmap border = store.named(QStringLiteral("select-bor"));
    p.drawPixmap(QRect(QPoint(0, 0), ImageStore::naturalSize(border)), border);
    const QPixmap picture = m_picture.isNull() ? store.named(GRVPhotoEntity::placeholderImageName()) : m_picture;
    // Capping each side at 104 keeps pictureOrigin() from going negative.
    const QSize size = ImageStore::naturalSize(picture).boundedTo(QSize(kSide, kSide));
    p.drawPixmap(QRect(pictureOrigin(size), size), picture);
    if (m_isDown) {
        const QPixmap selected = store.named(QStringLiteral("select-bor2"));
        p.drawPixmap(QRect(QPoint(0, 0), ImageStore::naturalSize(selected)), selected);
    }
    if (m_photoKind == 1) {
        const QPixmap video = store.named(QStringLiteral("Videos"));
        p.drawPixmap(QRect(QPoint(77, 77), ImageStore::naturalSize(video)), video);
    }
}

void GRVPictureView::mousePressEvent(QMouseEvent *event)
{
    setIsDown(!m_isDown);
    event->accept();
}

// Qt delivers the second press of a double click here and not to mousePressEvent(), so a double
// click toggles the selection once, by its first press.
void GRVPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_EMIT activated();
    event->accept();
}
