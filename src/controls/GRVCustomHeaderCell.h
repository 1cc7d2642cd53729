#pragma once

#include <QGradientStops>
#include <QObject>
#include <QPixmap>
#include <QPolygon>
#include <QRect>
#include <QString>

class QPainter;

// The header cell of an ordinary list column: a white face with grey border lines, the
// column title at the left and a sort triangle at the right ("triangle" ascending,
// "triangle2" descending). The table's header view asks the cell to paint its section; the
// page flips the direction when the column is clicked and sorts its rows by it.
//
// Setters change the look only; changed() tells the header view to repaint.
class GRVCustomHeaderCell : public QObject
{
    Q_OBJECT

public:
    // Where the title goes in a section: priority 0 narrows the cell by 8 on the right (and by
    // 10 on the left when left-aligned); any other priority insets a left-aligned, non-empty
    // title by 10 on the left. The result is then moved down by drop pixels.
    static QRect titleRect(const QRect &cell, int priority, bool hasTitle, Qt::Alignment alignment, int drop);
    // The sort triangle's rectangle: centred 14 pixels plus half its width in from the right
    // edge, centred vertically.
    static QRect triangleRect(const QRect &cell, const QSize &imageSize);
    // The pressed-state sort indicator: a small triangle 4 to 12 pixels in from the right edge,
    // pointing up at the bottom for ascending, down at the top for descending.
    static QPolygon sortIndicator(const QRect &cell, bool ascending);

    explicit GRVCustomHeaderCell(const QString &title = {}, QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);

    bool isAscending() const { return m_isAscending; }
    void setIsAscending(bool ascending);
    bool isShowTriangle() const { return m_isShowTriangle; }
    void setIsShowTriangle(bool show);
    bool hasTitleBorderline() const { return m_hasTitleBorderline; }
    void setHasTitleBorderline(bool has);
    bool hasLeftTitleBorderLine() const { return m_hasLeftTitleBorderLine; }
    void setHasLeftTitleBorderLine(bool has);
    int priority() const { return m_priority; }
    void setPriority(int priority);
    void setSortAscending(bool ascending, int priority);
    // Stored for the page; not used in drawing.
    bool isLastColum() const { return m_isLastColum; }
    void setIsLastColum(bool last) { m_isLastColum = last; }
    // The face's vertical gradient (three white stops unless set).
    QGradientStops backgroundgradient() const { return m_gradient; }
    void setBackgroundgradient(const QGradientStops &stops);

    QPixmap ascendingImage() const { return m_ascendingImage; }
    QPixmap descendingImage() const { return m_descendingImage; }
    // The triangle shown now, or null when the triangle is hidden.
    QPixmap currentTriangle() const;

    // Paints the section at rest.
    virtual void drawWithFrame(QPainter &painter, const QRect &frame) const;
    // Paints the section while the mouse is held on it.
    virtual void highlight(QPainter &painter, const QRect &frame) const;

Q_SIGNALS:
    void changed();

protected:
    virtual void drawBackgroundInRect(QPainter &painter, const QRect &rect) const;
    // Background and title.
    virtual void drawInRect(QPainter &painter, const QRect &rect) const;
    // Pixels the title moves down from the section's top.
    virtual int titleDrop() const { return 2; }
    void drawBorderLines(QPainter &painter, const QRect &rect, int left) const;
    void drawTitle(QPainter &painter, const QRect &rect, const QFont &font, const QColor &colour) const;
    void fillGradient(QPainter &painter, const QRect &rect) const;

    bool m_isAscending = true;
    bool m_hasTitleBorderline = true;
    bool m_hasLeftTitleBorderLine = true;
    bool m_isShowTriangle = true;
    int m_priority = 1;

private:
    QString m_title;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_isLastColum = false;
    QGradientStops m_gradient;
    QPixmap m_ascendingImage;
    QPixmap m_descendingImage;
};
