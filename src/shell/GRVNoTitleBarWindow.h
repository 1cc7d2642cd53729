#pragma once

#include <QAbstractButton>
#include <QWidget>

class QMenu;

// A round window button (close, minimise, menu) drawn from one picture, with its own normal,
// hover and pressed looks.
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

Q_SIGNALS:
    // The close button; the owner decides whether the window closes.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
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
