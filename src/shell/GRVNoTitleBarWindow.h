#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QMenu;

// A round window button (close, minimise, menu) drawn from one picture, with normal, hover and
// pressed looks. The buttons of a borderless window share one hover look: all of them show it
// while the pointer is over their row.
class GRVWindowButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { Normal, Hover, Pressed };

    GRVWindowButton(const QString &imageName, QWidget *parent = nullptr);
    Look look() const;
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_imageName;
    bool m_hover = false;
};

// The borderless, translucent main window: moved by dragging its background, with its own
// close, minimise and menu buttons (Linux has no menu bar for the application's commands).
class GRVNoTitleBarWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GRVNoTitleBarWindow(QWidget *parent = nullptr);

    QAbstractButton *closeButton() const { return m_closeButton; }
    QAbstractButton *minButton() const { return m_minButton; }
    QAbstractButton *menuButton() const { return m_menuButton; }
    // The row of window buttons, placed by the owner.
    QWidget *windowButtons() const { return m_buttons; }
    QMenu *menu() const { return m_menu; }

    void minWindow();
    // Whether the pointer is over the row of window buttons (every button draws its hover look).
    bool isButtonsHover() const { return m_buttonsHover; }
    void setButtonsHover(bool hover);

Q_SIGNALS:
    // The close button; the owner decides whether the window closes.
    void closeRequested();
    // A drag on the background handed the window to the window system to move.
    void systemMoveStarted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a press at pos (window coordinates) is on the window's background.
    bool isBackground(const QPoint &pos) const;
    void stopTrackingDrag();

    bool m_buttonsHover = false;
    // Where a press on the background went down (global), while its button is held.
    std::optional<QPointF> m_dragFrom;
    QWidget *m_buttons;
    GRVWindowButton *m_closeButton;
    GRVWindowButton *m_minButton;
    GRVWindowButton *m_menuButton;
    QMenu *m_menu;
};

// The light panel of a borderless window's content: a grey rounded strip on the left, white
// to the right and a grey line along the bottom; a 30-pixel-high view draws nothing.
class GRVNoTitleBarContentView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
