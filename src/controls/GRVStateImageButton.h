#pragma once

#include "DrawnButton.h"

// A drawn button with a picture for each mouse state, a title and a down (selected) mark.
// Subclasses choose which picture shows and draw the face.
class GRVStateImageButton : public DrawnButton
{
    Q_OBJECT

public:
    enum class ImageRole { Enabled, Entered, Exited, Down };

    void setEnabledImage(const QPixmap &image);
    QPixmap enabledImage() const { return m_enabledImage; }
    void setMouseEnteredImage(const QPixmap &image);
    QPixmap mouseEnteredImage() const { return m_mouseEnteredImage; }
    void setMouseExitedImage(const QPixmap &image);
    QPixmap mouseExitedImage() const { return m_mouseExitedImage; }
    void setMouseDownImage(const QPixmap &image);
    QPixmap mouseDownImage() const { return m_mouseDownImage; }

    // The drawn title, also the accessible name; read back exactly as set.
    void setTitleStr(const QString &title);
    QString titleStr() const { return m_titleStr; }
    void setIsDown(bool down);
    bool isDown() const { return m_isDown; }

protected:
    GRVStateImageButton(FirePolicy policy, QWidget *parent);

    // The picture kept for a role.
    QPixmap imageOf(ImageRole role) const;

private:
    QPixmap m_enabledImage;
    QPixmap m_mouseEnteredImage;
    QPixmap m_mouseExitedImage;
    QPixmap m_mouseDownImage;
    QString m_titleStr;
    bool m_isDown = false;
};
