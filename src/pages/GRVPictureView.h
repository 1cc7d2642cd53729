#pragma once
#include <GRVPhotoEntity.h>

#include <NotificationCenter.h>

#include <QPixmap>
#include <QWidget>

// A selectable 104-pixel picture tile of one record: its picture centred on "select-bor",
// "select-bor2" over it when selected, the "Videos" mark for a video. A press toggles the
// selection; a double click emits activated(). The notifications "All_Select_Photo" and
// "Click_View" select and deselect the tile whose mark equals their "Which". No page
// creates it.
class GRVPictureView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSide = 104;

    explicit GRVPictureView(const GRVPhotoEntityPtr &record, QWidget *parent = nullptr);
    ~GRVPictureView() override;

    // Where a picture of that size is drawn in the tile.
    static QPoint pictureOrigin(const QSize &picture);

    bool isDown() const { return m_isDown; }
    void setIsDown(bool down);
    GRVPhotoEntityPtr pictureBv() const { return m_record; }
    QString mark() const { return m_mark; }
    void setMark(const QString &mark) { m_mark = mark; }
    void setPicture(const QPixmap &picture);

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void selectionNotice(const Notification &notification, bool down);

    GRVPhotoEntityPtr m_record;
    QPixmap m_picture;
    int m_photoKind = 0;
    bool m_isDown = false;
    QString m_mark;
};
