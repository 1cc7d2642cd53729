/*
 * Lays out a row of category tiles, each with a shadow and an optional name widget, and tells them
 * whether the pointer is over their column. Moves reach mouseMoved() from the view itself, from an
 * event filter on its descendants and from a notification; it turns the cursor position into a
 * point for hitTest(), which informs tiles and name widgets. Leaving the view calls hitTest() with
 * no point. m_pointerAway keeps the last known state, so a tile that finishes moving later can
 * still be put back.
 */
#include "GRVBackGroundView.h"

#include "GRVCameraRollBtn.h"
#include "GRVMyAlbumsBtn.h"
#include "GRVPhotoLibraryBtn.h"
#include "GRVPhotoStreamBtn.h"
#include "GRVTrackingBackView.h"
#include "ListenerCall.h"
#include "NotificationCenter.h"

#include <QChildEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace {

constexpr int kMarginX = 30;
constexpr int kGap = 40;
constexpr int kTileTop = 30; // room above for the lift
constexpr int kShadowHeight = 16;
constexpr int kNameHeight = 24;

// The soft shadow under a tile; it is drawn to its current size, so it narrows with it.
class TileShadow : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The floating-point rectangle matters for the scale below: 16 / 100 in integers would be
        // 0 and flatten the shadow to nothing.
        const QRectF r = rect();
        QRadialGradient gradient(r.center(), r.width() / 2);
        gradient.setColorAt(0, QColor(0, 0, 0, 70));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        // Squashes a circle as wide as the widget to its height: at 100 by 16 the factor is 0.16.
        painter.scale(1, r.height() / r.width());
        painter.drawEllipse(QRectF(0, 0, r.width(), r.width()));
    }
};

} // namespace

QRect GRVBackGroundView::tileRect(Category category)
{
    const QSize size = GRVCategoryTile::kTileSize;
    // The category's value is its column: with tiles 100 wide, value 2 starts at 30 + 2 * 140 =
    // 310.
    return {kMarginX + int(category) * (size.width() + kGap), kTileTop, size.width(), size.height()};
}

QRect GRVBackGroundView::shadowRect(Category category)
{
    const QRect tile = tileRect(category);
    // QRect::bottom() is the last row inside the tile, so the shadow overlaps the tile's lowest 9
    // rows and shows 7 below it.
    return {tile.x(), tile.bottom() - 8, tile.width(), kShadowHeight};
}

QRect GRVBackGroundView::nameButtonRect(Category category)
{
    const QRect tile = tileRect(category);
    return {tile.x(), shadowRect(category).bottom() + 6, tile.width(), kNameHeight};
}

QRect GRVBackGroundView::hoverArea(Category category)
{
    // The tile, its lifted place, its shadow and its name.
    const QRect tile = tileRect(category);
    const int top = tile.y() - GRVCategoryTile::kLift;
    // The 10 pixels added on each side leave 20 of the 40-pixel gap free, so neighbouring areas
    // never overlap.
    return {tile.x() - 10, top, tile.width() + 20, nameButtonRect(category).bottom() + 5 - top};
}

QSize GRVBackGroundView::preferredSize()
{
    // The size encloses the whole row only while MyAlbums has the highest Category value.
    const QRect last = nameButtonRect(MyAlbums);
    return {last.right() + 1 + kMarginX, last.bottom() + 1 + 16};
}

GRVBackGroundView::GRVBackGroundView(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    m_tiles[CameraRoll] = new GRVCameraRollBtn(this);
    m_tiles[PhotoLibrary] = new GRVPhotoLibraryBtn(this);
    m_tiles[PhotoStream] = new GRVPhotoStreamBtn(this);
    m_tiles[MyAlbums] = new GRVMyAlbumsBtn(this);
    const char *names[] = {"cameraRollBtn", "photoLibBtn", "photoStrBtn", "myAlbumsBtn"};
    for (int c = 0; c < CategoryCount; ++c) {
        const auto category = Category(c);
        auto *shadow = new TileShadow(this);
        shadow->setGeometry(shadowRect(category));
        // Siblings stack in order of creation, so without this the shadow would cover its tile.
        shadow->lower();
        GRVCategoryTile *tile = m_tiles[c];
        tile->setObjectName(QLatin1String(names[c]));
        tile->setGeometry(tileRect(category));
        tile->setYingImageView(shadow);
        tile->awakeFromNib();
        // A tile that was still rising when the pointer left is put back once it is up.
        connect(tile, &GRVCategoryTile::moveFinished, this, [this] {
            if (m_pointerAway)
                hitTest(std::nullopt);
        });
    }
    NotificationCenter::defaultCenter().addObserver(
        GRVTrackingBackView::kMouseMoveOutNotification,
        [this](const Notification &) {
            // Runs at once when posted on the view's thread, otherwise it is queued to that
            // thread.
            QMetaObject::invokeMethod(this, &GRVBackGroundView::mouseMoved, Qt::AutoConnection);
        },
        this);
}

GRVBackGroundView::~GRVBackGroundView()
{
    // The observer's lambda captures this view, so it must not outlive it.
    NotificationCenter::defaultCenter().removeObservers(this);
}

GRVCameraRollBtn *GRVBackGroundView::cameraRollBtn() const
{
    // The cast relies on the constructor putting this type in this slot; change both together.
    return static_cast<GRVCameraRollBtn *>(m_tiles[CameraRoll]);
}

GRVPhotoLibraryBtn *GRVBackGroundView::photoLibBtn() const
{
    return static_cast<GRVPhotoLibraryBtn *>(m_tiles[PhotoLibrary]);
}

GRVPhotoStreamBtn *GRVBackGroundView::photoStrBtn() const
{
    return static_cast<GRVPhotoStreamBtn *>(m_tiles[PhotoStream]);
}

GRVMyAlbumsBtn *GRVBackGroundView::myAlbumsBtn() const
{
    return static_cast<GRVMyAlbumsBtn *>(m_tiles[MyAlbums]);
}

void GRVBackGroundView::setNameButton(Category category, QWidget *button)
{
    // A null button just empties the slot; the earlier widget keeps its parent and visibility.
    m_names[category] = button;
    if (!button)
        return;
    button->setParent(this);
    button->setGeometry(nameButtonRect(category));
    track(button);
    // setParent() hides a widget, so it has to be shown again.
    button->show();
}

void GRVBackGroundView::track(QWidget *widget)
{
    widget->setMouseTracking(true);
    // Qt keeps a filter object once per widget, so tracking a widget repeatedly still gives one
    // call per event.
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        track(child);
}

void GRVBackGroundView::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Children are followed once polished: when they are added they may not be built yet.
    if (event->polished() && event->child()->isWidgetType())
        track(static_cast<QWidget *>(event->child()));
}

bool GRVBackGroundView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        mouseMoved();
    return QWidget::eventFilter(watched, event);
}

void GRVBackGroundView::mouseMoveEvent(QMouseEvent *event)
{
    mouseMoved();
    QWidget::mouseMoveEvent(event);
}

void GRVBackGroundView::leaveEvent(QEvent *event)
{
    m_pointerAway = true;
    hitTest(std::nullopt);
    QWidget::leaveEvent(event);
}

void GRVBackGroundView::mouseMoved()
{
    // The global cursor is read because calls also come from children, with their own coordinates,
    // and from a notification without any.
    const QPoint point = mapFromGlobal(QCursor::pos());
    m_pointerAway = !rect().contains(point);
    hitTest(m_pointerAway ? std::nullopt : std::optional<QPoint>(point));
}

void GRVBackGroundView::hitTest(std::optional<QPoint> point)
{
    for (int c = 0; c < CategoryCount; ++c) {
        QPointer<GRVBackGroundView> self(this);
        const bool over = point && hoverArea(Category(c)).contains(*point);
        if (over)
            m_tiles[c]->excuteWhenMouseEntered();
        else
            m_tiles[c]->excuteWhenMouseExisted();
        // Sent on every hit test, not just on a change, so receivers must accept repeats.
        ListenerCall::invokeIfPresent(m_names[c].data(), over ? "enteredBtn" : "exitBtn");
        // A listener may delete this view, and then the loop must not touch its members again.
        if (!self)
            return;
    }
}
