#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Whether the user saw a widget: it stayed on the screen (shown, in a shown window) for
// kReadMs at some time since watch(). A result put on a page while another page shows is seen
// only once its page comes back; one whose page went with its device first, or a moment after
// it showed, never was.
//
// GUI thread only.
class SeenOnScreen : public QObject
{
    Q_OBJECT

public:
    // Long enough to read a result's title and its first line.
    static constexpr int kReadMs = 2000;

    explicit SeenOnScreen(QObject *parent = nullptr);

    // Watches `widget` from now on (its time on the screen counts from now).
    void watch(QWidget *widget);
    // Nothing is watched: not seen.
    void forget();
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    QTimer m_onScreen;   // runs while the widget is on the screen
    bool m_seen = false;
};
