/*
 * Tells whether a widget stayed visible for one unbroken stretch of kReadMs. An event filter on it
 * starts and stops a single-shot timer, and the flag is set only when that runs out.
 */
#include "SeenOnScreen.h"

#include <QEvent>
#include <QWidget>

SeenOnScreen::SeenOnScreen(QObject *parent)
    : QObject(parent)
{
    m_onScreen.setSingleShot(true);
    m_onScreen.setInterval(kReadMs);
    connect(&m_onScreen, &QTimer::timeout, this, [this] {
        if (!m_widget || !m_widget->isVisible())
            return;
        m_seen = true;
        m_widget->removeEventFilter(this);
        m_widget = nullptr;
    });
}

void SeenOnScreen::watch(QWidget *widget)
{
    // Drops the earlier widget's filter, time and result, so watching the same widget again counts
    // from zero.
    forget();
    if (!widget)
        return;
    // A widget gets its show and hide events also when an ancestor (its page) shows or hides.
    m_widget = widget;
    widget->installEventFilter(this);
    if (widget->isVisible())
        m_onScreen.start();
}

void SeenOnScreen::forget()
{
    m_onScreen.stop();
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = nullptr;
    m_seen = false;
}

bool SeenOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        // A further Show while the timer runs does not restart the count.
        if (event->type() == QEvent::Show && m_widget->isVisible() && !m_onScreen.isActive())
            m_onScreen.start();
        else if (event->type() == QEvent::Hide)
            m_onScreen.stop();
    }
    return QObject::eventFilter(watched, event);
}
