/*
 * Draws a frameless window with its own round buttons and lets the user move it by its background.
 * The hover state of the button row is kept in the window: a button's enter event or the event
 * filter on the row sets it, and look() reads it back when a button paints. A drag begins in
 * mousePressEvent, which notes the start point and installs an application-wide filter;
 * eventFilter then measures the travel and hands over to the window system. stopTrackingDrag must
 * run on each way out of that watch.
 */
#include "GRVNoTitleBarWindow.h"

#include "GRVWhiteView.h"
#include "ImageStore.h"
#include "StringTable.h"
#include "Theme.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

GRVWindowButton::GRVWindowButton(const QString &imageName, QWidget *parent)
    : QAbstractButton(parent)
    , m_imageName(imageName)
{
    setFixedSize(14, 14);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

GRVWindowButton::Look GRVWindowButton::look() const
{
    if (isDown())
        return Look::Pressed;
    // Inside a GRVNoTitleBarWindow the row's flag decides, so pointing at one button lights all
    // three; in another window the button falls back on its own m_hover. Pressed has already won
    // over both.
    const auto *owner = qobject_cast<const GRVNoTitleBarWindow *>(window());
    const bool hover = owner ? owner->isButtonsHover() : m_hover;
    return hover ? Look::Hover : Look::Normal;
}

void GRVWindowButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    // The pointer is over the row too, whichever way it came in.
    if (auto *owner = qobject_cast<GRVNoTitleBarWindow *>(window()))
        owner->setButtonsHover(true);
    update();
    QAbstractButton::enterEvent(event);
}

void GRVWindowButton::leaveEvent(QEvent *event)
{
    // Leaving a button for its neighbour keeps the row's hover; leaving the row ends it.
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GRVWindowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look current = look();
    painter.setOpacity(current == Look::Normal ? 0.55 : 1.0);
    painter.drawPixmap(rect(), ImageStore::shared().named(m_imageName));
    if (current == Look::Pressed) {
        painter.setOpacity(1.0);
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.setPen(Qt::NoPen);
        // The half-pixel inset turns the 14-pixel square into 0.5 to 13.5, which keeps the
        // antialiased edge of the shade within the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

GRVNoTitleBarWindow::GRVNoTitleBarWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_buttons(new QWidget(this))
    , m_closeButton(new GRVWindowButton(QStringLiteral("close"), m_buttons))
    , m_minButton(new GRVWindowButton(QStringLiteral("window_min"), m_buttons))
    , m_menuButton(new GRVWindowButton(QStringLiteral("window_menu"), m_buttons))
    , m_menu(new QMenu(this))
{
    // Needed for the rounded corners: what paintEvent leaves outside its path stays see-through
    // instead of being filled.
    setAttribute(Qt::WA_TranslucentBackground);
    m_buttons->setObjectName(QStringLiteral("windowButtons"));
    // Buttons 14 wide at 0, 20 and 40 leave gaps of 6 and end at 54. The gaps and the last 6
    // pixels belong to the row too, so crossing them keeps the hover look.
    m_buttons->resize(60, 14);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_minButton->setObjectName(QStringLiteral("minButton"));
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_closeButton->setToolTip(StringTable::localizedString(QStringLiteral("Tip_CloseWindow")));
    m_minButton->setToolTip(StringTable::localizedString(QStringLiteral("Tip_MinimizeWindow")));
    m_closeButton->move(0, 0);
    m_minButton->move(20, 0);
    m_menuButton->move(40, 0);
    m_buttons->installEventFilter(this);
    connect(m_closeButton, &QAbstractButton::clicked, this, &GRVNoTitleBarWindow::closeRequested);
    connect(m_minButton, &QAbstractButton::clicked, this, &GRVNoTitleBarWindow::minWindow);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height() + 4)));
    });
}

void GRVNoTitleBarWindow::minWindow()
{
    showMinimized();
}

void GRVNoTitleBarWindow::setButtonsHover(bool hover)
{
    // Both a button's enter event and the row's own can report the same change; the early return
    // avoids repainting three buttons for the repeat.
    if (m_buttonsHover == hover)
        return;
    m_buttonsHover = hover;
    for (QWidget *button : {static_cast<QWidget *>(m_closeButton), static_cast<QWidget *>(m_minButton),
                            static_cast<QWidget *>(m_menuButton)})
        button->update();
}

void GRVNoTitleBarWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by half a pixel so that the one-pixel outline is centred on the outermost pixels and
    // is not cut in half by the window's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, Qt::white);
    painter.setPen(Theme::rgb(200, 200, 200));
    painter.drawPath(path);
}

void GRVNoTitleBarWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isBackground(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The move starts only once the pointer has left the drag distance with the button still
    // held: a tap (press and release within milliseconds) handed to the window system as a
    // move would leave the window following the pointer until the next click.
    m_dragFrom = event->globalPosition();
    // If a press arrives while a drag is already watched, Qt moves the existing filter instead of
    // adding a second one, so one removal is enough.
    qApp->installEventFilter(this);
}

bool GRVNoTitleBarWindow::isBackground(const QPoint &pos) const
{
    // A press that reached the window went through its views; a root view keeps the window
    // where it is.
    for (QWidget *hit = childAt(pos); hit && hit != this; hit = hit->parentWidget()) {
        // One refusing view anywhere up the chain is enough to hold the window, and other widget
        // types are passed over. On a bare spot childAt() gives null, the loop does not run and
        // the press counts as background.
        if (auto *white = qobject_cast<GRVWhiteView *>(hit); white && !white->mouseDownCanMoveWindow())
            return false;
    }
    return true;
}

bool GRVNoTitleBarWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttons && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        setButtonsHover(event->type() == QEvent::Enter);
    // The moves go to whichever view took the press, so they are watched application-wide
    // while the button is held.
    if (m_dragFrom && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A move without the left button means its release was not seen here, so it ends the watch
        // just as a release does.
        if (event->type() == QEvent::MouseButtonRelease || !(mouse->buttons() & Qt::LeftButton)) {
            stopTrackingDrag();
        } else if ((mouse->globalPosition() - *m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            // The watch ends before the system move begins, so further moves cannot start a second
            // one. The distance is horizontal plus vertical travel: with a threshold of 10, 6 and
            // 3 make 9 and wait, while 6 and 4 start the move.
            stopTrackingDrag();
            if (QWindow *window = windowHandle())
                window->startSystemMove();
            Q_EMIT systemMoveStarted();
        }
    }
    // The base class returns false, so the events watched here still reach their own widgets.
    return QWidget::eventFilter(watched, event);
}

void GRVNoTitleBarWindow::stopTrackingDrag()
{
    m_dragFrom.reset();
    qApp->removeEventFilter(this);
}

void GRVNoTitleBarContentView::paintEvent(QPaintEvent *)
{
    const int h = height();
    if (h == 30)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(0, 0, 20, h), 5, 5);
    painter.fillPath(strip, Theme::rgb(234, 233, 234));
    QPainterPath panel;
    panel.addRoundedRect(QRectF(20, 0, width() - 20, h), 5, 5);
    painter.fillPath(panel, Qt::white);
    painter.setPen(QPen(Theme::panelLine(), 2));
    // The 2-pixel pen is centred on h - 1 and so covers the last two rows: at a height of 100 the
    // line lies at 99 and fills 98 to 100.
    painter.drawLine(QPointF(0, h - 1), QPointF(width(), h - 1));
}
