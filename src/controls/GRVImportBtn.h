#pragma once

#include "DrawnButton.h"

// The picture buttons of the import page (the large add-pictures button, the close button).
// It acts as soon as it is pressed.
class GRVImportBtn : public DrawnButton
{
    Q_OBJECT

public:
    enum class ImageRole { Enabled, Entered, Down };
    static ImageRole imageFor(int buttonType);
    // Part of the picture the add button shows: its 84 x 60 lower-left region.
    static QRectF addButtonSource(const QSizeF &imageSize);

    explicit GRVImportBtn(QWidget *parent = nullptr);
    explicit GRVImportBtn(const QRect &frame, QWidget *parent = nullptr);

    void setEnabledImage(const QPixmap &image);
    QPixmap enabledImage() const { return m_enabledImage; }
    void setMouseEnteredImage(const QPixmap &image);
    QPixmap mouseEnteredImage() const { return m_mouseEnteredImage; }
    void setMouseDownImage(const QPixmap &image);
    QPixmap mouseDownImage() const { return m_mouseDownImage; }
    void setIsAddBtn(bool add);
    bool isAddBtn() const { return m_isAddBtn; }
    int buttonType() const { return m_buttonType; }

    QPixmap currentImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QPixmap m_enabledImage;
    QPixmap m_mouseEnteredImage;
    QPixmap m_mouseDownImage;
    bool m_isAddBtn = false;
    int m_buttonType = 0;
};
