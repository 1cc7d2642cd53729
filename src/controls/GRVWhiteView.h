#pragma once

#include <QPixmap>
#include <QWidget>

#include <optional>

// The panel background of almost every page: a fill colour (white when none), optional grey
// edge lines, an optional white rounded panel and a background picture. It always draws
// against its whole rectangle, so partial repaints never leave lines in the middle.
class GRVWhiteView : public QWidget
{
    Q_OBJECT

public:
    explicit GRVWhiteView(QWidget *parent = nullptr);
    explicit GRVWhiteView(const QRect &frame, QWidget *parent = nullptr);

    void setBackgroundColor(const std::optional<QColor> &colour);
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    // Grey frame round the view.
    void setIsDrawFrame(bool value);
    bool isDrawFrame() const { return m_isDrawFrame; }
    // Grey line along the bottom edge.
    void setIsBommt(bool value);
    bool isBommt() const { return m_isBommt; }
    // White panel with rounded corners (radius 5) over the fill.
    void setIsRegistedTextView(bool value);
    bool isRegistedTextView() const { return m_isRegistedTextView; }
    // Grey line along the top edge.
    void setIsUpline(bool value);
    bool isUpline() const { return m_isUpline; }
    // Grey line along the right edge.
    void setIsRightLine(bool value);
    bool isRightLine() const { return m_isRightLine; }
    // A root view does not let a press in it move the window.
    void setIsrootView(bool value) { m_isrootView = value; }
    bool isrootView() const { return m_isrootView; }
    bool mouseDownCanMoveWindow() const { return !m_isrootView; }
    // Drawn over the whole view last, kept only where the view has drawn (source-in).
    void setBackgroundImage(const QPixmap &image);
    QPixmap backgroundImage() const { return m_backgroundImage; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &painter) const;

    std::optional<QColor> m_backgroundColor;
    bool m_isDrawFrame = false;
    bool m_isBommt = false;
    bool m_isRegistedTextView = false;
    bool m_isUpline = false;
    bool m_isRightLine = false;
    bool m_isrootView = false;
    QPixmap m_backgroundImage;
};
