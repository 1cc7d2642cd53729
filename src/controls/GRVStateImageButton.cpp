/*
 * Holds the pictures, title and selected flag that a derived button draws from. Each setter stores
 * its value and asks for a repaint; imageOf() maps a role to its stored picture, and choosing the
 * role is left to the derived class.
 */
#include "GRVStateImageButton.h"

GRVStateImageButton::GRVStateImageButton(FirePolicy policy, QWidget *parent)
    : DrawnButton(policy, parent)
{
}

void GRVStateImageButton::setEnabledImage(const QPixmap &image)
{
    m_enabledImage = image;
    update();
}

void GRVStateImageButton::setMouseEnteredImage(const QPixmap &image)
{
    m_mouseEnteredImage = image;
    update();
}

void GRVStateImageButton::setMouseExitedImage(const QPixmap &image)
{
    m_mouseExitedImage = image;
    update();
}

void GRVStateImageButton::setMouseDownImage(const QPixmap &image)
{
    m_mouseDownImage = image;
    update();
}

void GRVStateImageButton::setTitleStr(const QString &title)
{
    m_titleStr = title;
    // The title is painted, not a label's text, so assistive tools learn it only from here.
    setAccessibleName(title);
    update();
}

void GRVStateImageButton::setIsDown(bool down)
{
    m_isDown = down;
    update();
}

QPixmap GRVStateImageButton::imageOf(ImageRole role) const
{
    switch (role) {
    case ImageRole::Enabled:
        return m_enabledImage;
    case ImageRole::Entered:
        return m_mouseEnteredImage;
    case ImageRole::Exited:
        return m_mouseExitedImage;
    case ImageRole::Down:
        return m_mouseDownImage;
    }
    // A role without a case gives a null picture.
    return {};
}
