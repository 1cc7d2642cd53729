#pragma once

#include <QPixmap>
#include <QWidget>

// A picture view that shows a "close" badge while the pointer is over it; a release on the
// badge sends clicked().
class GRVCustomImageView : public QWidget
{
    Q_OBJECT

public:
    // The badge's rectangle and the area that answers a release, in the view's (top-left)
    // coordinates: the badge's lower-left corner sits 44 pixels from the left and bottom edges.
    static QRect closeBadgeRect(const QSize &viewSize, const QSize &badgeSize);
    static QRect closeHitRect(const QSize &viewSize);

    explicit GRVCustomImageView(QWidget *parent = nullptr);

    void setImage(const QPixmap &image);
    QPixmap image() const { return m_image; }
    void setIsEntered(bool entered);
    bool isEntered() const { return m_isEntered; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_image;
    bool m_isEntered = false;
};
