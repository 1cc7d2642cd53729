#pragma once

#include "DrawnButton.h"

#include <QPointer>

class QPropertyAnimation;

// One of the photo page's four category tiles (camera roll, photo library, photo stream, my
// albums): the category's background photo inside a frame picture, a glass overlay and a
// badge with the photo count. The tile does no hover tracking itself: its container reports
// whether the pointer is over the tile's area, and the tile rises by 15 pixels (0.2 s) while
// it is and sinks back (0.15 s) when it is not, its shadow narrowing and widening with it. A
// report that comes while the tile moves is dropped; the container repeats it on the next
// pointer move. A press sends the action at once; the release does nothing.
//
// The camera-roll and photo-stream tiles neither rise nor act while their count is 0. A tile
// whose count is 0 shows "default_image" as its photo from then on, until a photo is given
// with getImageAndCounts().
//
// Subclasses only choose their row of the per-tile table (Style).
class GRVCategoryTile : public DrawnButton
{
    Q_OBJECT

public:
    struct Style
    {
        QString framePicture;      // frame while the count is above 0
        QString emptyFramePicture; // frame while the count is 0
        bool reactsWhenEmpty;      // rises and acts with a count of 0
        bool defaultWithoutPhoto;  // "default_image" also when no photo was given
    };

    static constexpr QSize kTileSize{170, 160};
    static constexpr QRect kPhotoRect{15, 2, 140, 140};
    static constexpr QPoint kGlassOrigin{30, 31};
    static constexpr QPoint kBadgeOrigin{92, 20};
    static constexpr QRect kCountFrame{73, 0, 92, 64};
    static constexpr int kLift = 15;
    static constexpr int kLiftMs = 200;
    static constexpr int kDropMs = 150;

    // Where the count text of a measured size goes in its frame: centred (the frame's y does
    // not enter).
    static QRectF badgeTextRect(const QSizeF &text, const QRectF &frame);
    // The shadow while lifted: 10 pixels narrower on each side.
    static QRect narrowedShadow(const QRect &shadow);

    ~GRVCategoryTile() override;

    Style style() const { return m_style; }

    // Records the resting place of the tile and its shadow, as laid out now.
    void awakeFromNib();

    void getImageAndCounts(const QPixmap &image, int count);
    void setPhotoCounts(int count) { m_photoCounts = count; }
    int photoCounts() const { return m_photoCounts; }
    QPixmap bgPhotoImage() const { return m_bgPhotoImage; }
    // Whether the tile rises and acts with its current count.
    bool reacts() const;
    // The frame picture's name for the current count.
    QString framePictureName() const;

    // The container's reports: the pointer is, or is not, over the tile's area.
    void excuteWhenMouseEntered();
    void excuteWhenMouseExisted();
    // Moves the tile to a position and the shadow to a rectangle (a drop when shouldDrop).
    void dropToFrameOrigin(const QPoint &origin, const QRect &shadowRect, bool shouldDrop);
    bool isMoving() const;

    bool isEntered() const { return m_isEntered; }
    // The last started move was a lift.
    bool currentState() const { return m_currentState; }
    QPoint movedPoint() const { return m_movedPoint; }
    QPoint originalPoint() const { return m_originalPoint; }
    QRect shadowOriginalRect() const { return m_shadowOriginalRect; }
    QRect shadowScaledRect() const { return m_shadowScaledRect; }
    void setYingImageView(QWidget *shadow);
    QWidget *yingImageView() const { return m_shadow; }

    QSize sizeHint() const override { return kTileSize; }

Q_SIGNALS:
    // A lift or drop reached its end.
    void moveFinished();

protected:
    GRVCategoryTile(const Style &style, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void mousePressed(QMouseEvent *event, int clickCount) override;

private:
    // The photo to draw; a count of 0 switches to "default_image" for good.
    QPixmap photoToDraw();

    Style m_style;
    QPixmap m_bgPhotoImage;
    int m_photoCounts = 0;
    bool m_isEntered = false;
    bool m_currentState = false;
    QPoint m_movedPoint;
    QPoint m_originalPoint;
    QRect m_shadowOriginalRect;
    QRect m_shadowScaledRect;
    QPointer<QWidget> m_shadow;
    QPropertyAnimation *m_animation;
    QPropertyAnimation *m_shadowAnimation;
};
