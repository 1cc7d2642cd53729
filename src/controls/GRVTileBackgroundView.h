#pragma once

#include <QPixmap>
#include <QWidget>

// A strip of one named picture repeated along the bottom edge at its own size.
class GRVTileBackgroundView : public QWidget
{
    Q_OBJECT

public:
    // x of each tile across a view of the given width: the next one at the whole part of
    // (x + picture width). Empty for a picture of no width.
    static QList<int> tileXs(int viewWidth, qreal imageWidth);

    explicit GRVTileBackgroundView(const QString &imageName, QWidget *parent = nullptr);

    QPixmap image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
};
