#pragma once
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QTimer>

#include <optional>

class QGraphicsPixmapItem;

// The preview's picture view: zoom and quarter-turn rotation as one transform. Zooming and
// turning keep the point of the picture at the view's centre where it was (or, zooming about a
// point of the view, the point of the picture under it); scroll bars appear only on the axes
// where the picture is larger than the view. Zoom stays within 1/64 .. 64.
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
    // Zooms keeping the picture's point under `anchor` (viewport coordinates) where it is.
    void setZoomFactor(double factor, const QPoint &anchor);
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
    // Applies zoom and turn, then scrolls so that the picture's point that was under `anchor`
    // (viewport coordinates; none: the view's centre) is under it again.
    void applyTransform(const std::optional<QPointF> &anchor);
    QPointF viewCentre() const;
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
