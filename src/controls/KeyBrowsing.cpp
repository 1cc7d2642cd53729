/*
 * Turns key presses into moves of a view's current item or a toggle of it. handleKey tries
 * cursorAction first, then isToggle, and hands the resulting index to moveCurrent or to the
 * caller's toggle. isOpen is a separate test it does not make, so Return and Enter come back from
 * it as false.
 */
#include "KeyBrowsing.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace KeyBrowsing {

namespace {
// The protected enumeration, reached the way a view of our own reaches it.
struct Move : QAbstractItemView
{
    using QAbstractItemView::CursorAction;
    using enum QAbstractItemView::CursorAction;
};

// Down on the keypad counts as plain, Shift+Down does not.
bool plain(const QKeyEvent *event)
{
    // The keypad flag comes with the arrows of many keyboards.
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

std::optional<int> cursorAction(const QKeyEvent *event)
{
    if (!event || !plain(event))
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Up: return Move::MoveUp;
    case Qt::Key_Down: return Move::MoveDown;
    case Qt::Key_Left: return Move::MoveLeft;
    case Qt::Key_Right: return Move::MoveRight;
    case Qt::Key_PageUp: return Move::MovePageUp;
    case Qt::Key_PageDown: return Move::MovePageDown;
    case Qt::Key_Home: return Move::MoveHome;
    case Qt::Key_End: return Move::MoveEnd;
    default: return std::nullopt;
    }
}

bool isToggle(const QKeyEvent *event)
{
    return event && event->key() == Qt::Key_Space && plain(event);
}

bool isOpen(const QKeyEvent *event)
{
    return event && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain(event);
}

void moveCurrent(QAbstractItemView *view, const QModelIndex &index)
{
    if (!view || !index.isValid() || !view->selectionModel())
        return;
    // NoUpdate moves the current item alone; another flag could change the selection with it.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->scrollTo(index);
    view->viewport()->update();
}

bool handleKey(QAbstractItemView *view, QKeyEvent *event, const std::function<QModelIndex(int action)> &move,
               const std::function<void(const QModelIndex &current)> &toggle)
{
    if (const std::optional<int> action = cursorAction(event)) {
        // The event is taken even when move gives an invalid index; the current item then stays
        // where it was.
        moveCurrent(view, move(*action));
    } else if (isToggle(event)) {
        // Space with no current item calls nothing but is still accepted, and the caller gets
        // true.
        if (const QModelIndex current = view->currentIndex(); current.isValid())
            toggle(current);
    } else {
        return false;
    }
    event->accept();
    return true;
}

} // namespace KeyBrowsing
