/*
 * Holds the state of a decorated panel as plain values that are read back at paint time. Setters
 * change that state and schedule a repaint, so several changes in a row can end in a single paint.
 */
#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

// A view with a fill colour or picture and per-side border lines, finished with a white
// rounded panel over the whole view, so the fill, picture and borders show only in the four
// corners outside it.
class GRVBackgroundBorderView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVBackgroundBorderView(QWidget *parent = nullptr);

    // An empty optional means no fill at all, which differs from a transparent colour only in that
    // the painting step is skipped.
    void setBackgroundColor(const std::optional<QColor> &colour);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundImage(const QPixmap &image);
    QPixmap backgroundImage() const { return m_backgroundImage; }
    void setTopBorderColor(const std::optional<QColor> &colour);
    std::optional<QColor> topBorderColor() const { return m_topBorderColor; }
    void setLeftBorderColor(const std::optional<QColor> &colour);
    std::optional<QColor> leftBorderColor() const { return m_leftBorderColor; }
    void setBottomBorderColor(const std::optional<QColor> &colour);
    std::optional<QColor> bottomBorderColor() const { return m_bottomBorderColor; }
    void setRightBorderColor(const std::optional<QColor> &colour);
    std::optional<QColor> rightBorderColor() const { return m_rightBorderColor; }
    // The flag and the colour of a side are independent: switching a border off keeps its colour
    // for later, and switching it on draws nothing until a colour is set.
    void setHasTopBorder(bool value);
    bool hasTopBorder() const { return m_hasTopBorder; }
    void setHasLeftBorder(bool value);
    bool hasLeftBorder() const { return m_hasLeftBorder; }
    void setHasBottomBorder(bool value);
    bool hasBottomBorder() const { return m_hasBottomBorder; }
    void setHasRightBorder(bool value);
    bool hasRightBorder() const { return m_hasRightBorder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Needs a painter in widget coordinates. With a picture set, the target should start
    // transparent, because existing pixels let the picture through.
    void paintFace(QPainter &painter) const;
    // Static, so the view to repaint is passed along with the field to change.
    static void change(std::optional<QColor> &field, const std::optional<QColor> &value, QWidget *view);
    static void change(bool &field, bool value, QWidget *view);

    std::optional<QColor> m_backgroundColor;
    std::optional<QColor> m_topBorderColor;
    std::optional<QColor> m_leftBorderColor;
    std::optional<QColor> m_bottomBorderColor;
    std::optional<QColor> m_rightBorderColor;
    bool m_hasTopBorder = false;
    bool m_hasLeftBorder = false;
    bool m_hasBottomBorder = false;
    bool m_hasRightBorder = false;
    // A null pixmap means no picture and selects direct painting.
    QPixmap m_backgroundImage;
};
