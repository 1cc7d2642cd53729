#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Whether the user saw a widget: it was on the screen (shown, in a shown window) at some moment
// since watch(). A result put on a page while another page shows is seen only once its page
// comes back; one whose page went with its device first never was.
//
// GUI thread only.
class SeenOnScreen : public QObject
{
    Q_OBJECT

public:
    explicit SeenOnScreen(QObject *parent = nullptr);

    // Watches `widget` from now on: seen at once when it is on the screen now, else once it shows.
    void watch(QWidget *widget);
    // Nothing is watched: not seen.
    void forget();
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    bool m_seen = false;
};
