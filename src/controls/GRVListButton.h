#pragma once

#include "DrawnButton.h"

// A category row of a menu list: the category's picture, the album name and the count
// "(n)", coloured by category. The base picture name names the category ("menu-camera-roll",
// "menu-photo-stream", "menu-photo-library", "menu-albums"); an empty camera roll or photo
// stream shows "N-no" in grey, the owner's hover look "N-hover" on the "menu_bg"/"menu_sg"
// ground. Without an album name only the picture shows. It acts on the press.
class GRVListButton : public DrawnButton
{
    Q_OBJECT

public:
    static constexpr QRect kCountFrame{22, 0, 92, 172};

    // The colour of the title and count; invalid (the default text colour) for a hovered
    // category without its own colour.
    static QColor titleColour(bool hover, const QString &category, int count);

    explicit GRVListButton(QWidget *parent = nullptr);
    GRVListButton(const QRect &frame, const QString &imageName, const QString &albumName, int count,
                  QWidget *parent = nullptr);

    void setImageAndAlbumName(const QString &imageName, const QString &albumName, int count);
    void setImageWithPrefixImageName(const QString &imageName);
    void setIsHover(bool hover);
    bool isHover() const { return m_isHover; }
    QString albumName() const { return m_albumName; }
    int photoCounts() const { return m_photoCounts; }
    // The picture drawn now.
    QPixmap currentImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    QString m_imageName;
    QString m_albumName;
    int m_photoCounts = 0;
    bool m_isHover = false;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_empty;
};
