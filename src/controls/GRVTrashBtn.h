#pragma once

#include "DrawnButton.h"

// A junk-category button of the cleaner page: a centred title with a small picture 6 pixels
// to its right ("N1" normal, "N2" pressed). It acts on a release inside while enabled.
class GRVTrashBtn : public DrawnButton
{
    Q_OBJECT

public:
    struct Face
    {
        int imageDigit; // 0: no picture
        QColor titleColour;
        bool operator==(const Face &) const = default;
    };
    static Face faceFor(bool enabled, bool isClickBtn);
    static constexpr qreal titlePixelSize = 14;
    // Title and picture rectangles on a face of the given size.
    static QRectF titleRect(const QSizeF &text, const QSizeF &frame);
    static QPointF imageOrigin(const QSizeF &text, const QSizeF &image, const QSizeF &frame);

    explicit GRVTrashBtn(QWidget *parent = nullptr);
    GRVTrashBtn(const QRect &frame, const QString &btnName, const QString &imageName, QWidget *parent = nullptr);

    // Loads "N1" as the normal and "N2" as the pressed picture.
    void setExitedImageAndDownImage(const QString &base);
    void setMouseExitedImage(const QPixmap &image);
    QPixmap mouseExitedImage() const { return m_mouseExitedImage; }
    void setMouseDownImage(const QPixmap &image);
    QPixmap mouseDownImage() const { return m_mouseDownImage; }
    void setBtnName(const QString &name);
    QString btnName() const { return m_btnName; }
    bool isClickBtn() const { return m_isClickBtn; }

    Face currentFace() const { return faceFor(isEnabled(), m_isClickBtn); }
    QPixmap currentImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QPixmap m_mouseExitedImage;
    QPixmap m_mouseDownImage;
    QString m_btnName;
    bool m_isClickBtn = false;
};
