#pragma once

#include "GRVStateImageButton.h"

#include <optional>

// The navigation buttons of the main window's left column, its bottom action button, the
// eject buttons of the device list and the pages' tool-bar buttons. Owners hand it its
// pictures, title and colours; its action goes out on a release inside while enabled, and
// marks the button down (selected) first.
class GRVSignOutButton : public GRVStateImageButton
{
    Q_OBJECT

public:
    // Interaction state: the last mouse event.
    enum ButtonType { Initial = 0, Entered = 1, Exited = 2, Released = 3, Pressed = 4 };
    struct Face
    {
        ImageRole image = ImageRole::Enabled;
        bool overlay = false; // the down-background picture stretched over the face
        bool operator==(const Face &) const = default;
    };
    // Which picture (and whether the overlay) a button shows.
    static Face faceFor(bool enabled, bool isleftBtn, bool isPhoto, bool isDown, int buttonType);
    // Where a title of the given measured size goes on a face of the given size.
    static QRectF titleRect(const QSizeF &text, const QSizeF &frame, bool isleftBtn);
    static qreal titlePixelSize(bool isleftBtn);
    static QColor titleColour(bool isleftBtn, bool isDown);

    explicit GRVSignOutButton(QWidget *parent = nullptr);
    explicit GRVSignOutButton(const QRect &frame, QWidget *parent = nullptr);

    void setIsDownBackgroundImg(const QPixmap &image);
    QPixmap isDownBackgroundImg() const { return m_isDownBackgroundImg; }

    // The title (titleStr) is read back exactly as set: the main window acts on it.
    void setButtonType(int type);
    int buttonType() const { return m_buttonType; }
    void setIsleftBtn(bool left);
    bool isleftBtn() const { return m_isleftBtn; }
    void setIsPhoto(bool photo);
    bool isPhoto() const { return m_isPhoto; }
    void setBackGroudCol(const std::optional<QColor> &colour);
    std::optional<QColor> backGroudCol() const { return m_backGroudCol; }

    // The picture the current face shows, and the overlay when there is one.
    QPixmap currentImage() const;
    QPixmap currentOverlay() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressed(QMouseEvent *event, int clickCount) override;
    void mouseReleased(QMouseEvent *event, bool inside) override;

private:
    QPixmap m_isDownBackgroundImg;
    int m_buttonType = Initial;
    bool m_isleftBtn = false;
    bool m_isPhoto = false;
    std::optional<QColor> m_backGroudCol;
};
