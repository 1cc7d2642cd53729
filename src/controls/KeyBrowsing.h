#pragma once

#include <QAbstractItemView>

#include <functional>
#include <optional>

class QKeyEvent;

// Browsing a photo grid or list by keys moves the current item only: the checks (what an
// export or a delete acts on) change by a click on a box or by Space on the current item.
namespace KeyBrowsing {

// The cursor move of a browsing key (arrows, Page Up/Down, Home, End) pressed without
// Ctrl, Shift or Alt, as the value of the view's protected CursorAction; nothing for any
// other key.
std::optional<int> cursorAction(const QKeyEvent *event);

// Space pressed by itself: the key that checks or unchecks the current item.
bool isToggle(const QKeyEvent *event);
// Return or Enter pressed by itself: the key that opens the current item (its preview).
bool isOpen(const QKeyEvent *event);

// Makes index the view's current item without touching the selection, and brings it into
// sight; an invalid index changes nothing.
void moveCurrent(QAbstractItemView *view, const QModelIndex &index);

// A view's key press: a browsing key makes move(its cursor action) the current item, Space
// calls toggle with the current item (when there is one); both are taken. False for any other
// key, which the view then handles as usual.
bool handleKey(QAbstractItemView *view, QKeyEvent *event, const std::function<QModelIndex(int action)> &move,
               const std::function<void(const QModelIndex &current)> &toggle);

} // namespace KeyBrowsing
