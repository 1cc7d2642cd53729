#pragma once
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QTimer>

class QGraphicsPixmapItem;

// The preview's picture view: zoom and quarter-turn rotation as one transform about the view's
// centre, so zooming keeps the point at the centre where it was; scroll bars appear only on
// the axes where the picture is larger than the view. Zoom stays within 1/64 .. 64.
class GRVIKimageView : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr double kMinZoom = 1.0 / 64;
    static constexpr double kMaxZoom = 64;
    static double clampZoom(double factor);

    // One axis of the kept-centre zoom: the view's extent, its scroll origin, the picture's
    // extent before and after.
    struct Axis
    {
        double offset = 0;        // new scroll origin
        bool showScroller = false;
        bool mustMove = false;    // false: the axis keeps its origin
    };
    static Axis keptCentre(double viewExtent, double visibleOrigin, double oldSize, double newSize);

    explicit GRVIKimageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    QSize imageSize() const { return m_image.size(); }
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double factor);
    double rotationAngle() const { return m_angle; }   // degrees, quarter turns
    void setRotationAngle(double degrees);
    void zoomImageToActualSize();
    void zoomImageToFit();
    // The picture (as rotated) is larger than the view on either axis.
    bool isLargerThanView() const;
    // Shows a host picture file; a GIF plays its frames, endlessly, a frame with no duration
    // for 0.05 s.
    bool setImageWithURL(const QString &path);
    static bool isGIF(const QString &path);
    static int frameDelayMs(int delayMs) { return delayMs < 1 ? 50 : delayMs; }
    // The largest pixel width and height among the file's images.
    static QSize getRealImageSize(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyTransform();
    void nextFrame();
    QSizeF shownSize(double zoom) const;

    QGraphicsPixmapItem *m_item;
    QImage m_image;
    double m_zoom = 1;
    double m_angle = 0;
    QList<QPixmap> m_frames;
    QList<int> m_delays;
    int m_frame = 0;
    QTimer m_player;

public:
    int frameCount() const { return int(m_frames.size()); }
    QList<int> frameDelays() const { return m_delays; }
};
