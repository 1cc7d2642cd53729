#include "SeenOnScreen.h"

#include <QEvent>
#include <QWidget>

SeenOnScreen::SeenOnScreen(QObject *parent)
    : QObject(parent)
{
}

void SeenOnScreen::watch(QWidget *widget)
{
    forget();
    if (!widget)
        return;
    if (widget->isVisible()) {
        m_seen = true;
        return;
    }
    // A widget gets its show event also when a hidden ancestor (its page) shows again.
    m_widget = widget;
    widget->installEventFilter(this);
}

void SeenOnScreen::forget()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = nullptr;
    m_seen = false;
}

bool SeenOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Show && m_widget->isVisible()) {
        m_seen = true;
        m_widget->removeEventFilter(this);
        m_widget = nullptr;
    }
    return QObject::eventFilter(watched, event);
}
