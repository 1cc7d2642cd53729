#pragma once

#include <QPointer>
#include <QScrollArea>

class EdgeLinesOverlay;

// A clear scroll area with an optional tiled background picture and grey borders. Whenever
// its visible part changes (scroll, resize) it tells the list or grid set with
// setCollectionView() through that view's showVisibleRextPhoto(), so the view can load the
// thumbnails that came into sight.
class GRVNoteScrollView : public QScrollArea
{
    Q_OBJECT

public:
    // Top-left corners of the tiles covering a view, in rows from the bottom edge up.
    static QList<QPoint> tileOrigins(const QSize &viewSize, const QSize &imageSize);

    explicit GRVNoteScrollView(QWidget *parent = nullptr);

    void setImageName(const QString &name);
    QString imageName() const { return m_imageName; }
    void setHastopBorder(bool top, bool left, bool bottom, bool right);
    // Not owned; it must have an invokable showVisibleRextPhoto().
    void setCollectionView(QObject *view) { m_collectionView = view; }
    QObject *collectionView() const { return m_collectionView; }
    void setDocumentView(QWidget *view);

Q_SIGNALS:
    void visibleAreaChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void visibleAreaMoved();

    QString m_imageName;
    QPointer<QObject> m_collectionView;
    EdgeLinesOverlay *m_borders;
};
