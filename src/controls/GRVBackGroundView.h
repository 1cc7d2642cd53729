#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class GRVCameraRollBtn;
class GRVCategoryTile;
class GRVMyAlbumsBtn;
class GRVPhotoLibraryBtn;
class GRVPhotoStreamBtn;

// The photo page's row of category tiles: camera roll, photo library, photo stream and my
// albums, each with its shadow, its hover area and (given by the page) its name button below.
//
// The container follows the pointer over itself and all its children. At every move it tests
// the pointer against the four hover areas and tells every tile whether the pointer is over
// its area (so at most the tile under the pointer is lifted), and calls the matching name
// button's enteredBtn() or exitBtn() (any QWidget; each is called only if it declares the
// operation as a slot or Q_INVOKABLE). When the pointer leaves the container every tile is
// told to rest, also one that was still rising then. It re-tests as well on every
// "mouse_move_out_back_view" notification (posted by GRVTrackingBackView).
class GRVBackGroundView : public QWidget
{
    Q_OBJECT

public:
    enum Category { CameraRoll, PhotoLibrary, PhotoStream, MyAlbums, CategoryCount };

    // Layout of the row, in the container's coordinates.
    static QRect tileRect(Category category);
    static QRect shadowRect(Category category);
    static QRect hoverArea(Category category);
    static QRect nameButtonRect(Category category);
    static QSize preferredSize();

    explicit GRVBackGroundView(QWidget *parent = nullptr);
    ~GRVBackGroundView() override;

    GRVCategoryTile *tile(Category category) const { return m_tiles[category]; }
    GRVCameraRollBtn *cameraRollBtn() const;
    GRVPhotoLibraryBtn *photoLibBtn() const;
    GRVPhotoStreamBtn *photoStrBtn() const;
    GRVMyAlbumsBtn *myAlbumsBtn() const;

    // The page's name buttons; each is moved under its tile.
    void setNameButton(Category category, QWidget *button);
    QWidget *nameButton(Category category) const { return m_names[category]; }
    void setCarNameBtn(QWidget *button) { setNameButton(CameraRoll, button); }
    void setLibNameBtn(QWidget *button) { setNameButton(PhotoLibrary, button); }
    void setStrNameBtn(QWidget *button) { setNameButton(PhotoStream, button); }
    void setAlbNameBtn(QWidget *button) { setNameButton(MyAlbums, button); }
    QWidget *carNameBtn() const { return m_names[CameraRoll]; }
    QWidget *libNameBtn() const { return m_names[PhotoLibrary]; }
    QWidget *strNameBtn() const { return m_names[PhotoStream]; }
    QWidget *albNameBtn() const { return m_names[MyAlbums]; }

    QSize sizeHint() const override { return preferredSize(); }

public Q_SLOTS:
    // Tests the pointer where it is now.
    void mouseMoved();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tells every tile and name button whether a point (none: the pointer is away) is over
    // its area.
    void hitTest(std::optional<QPoint> point);
    void track(QWidget *widget);

    GRVCategoryTile *m_tiles[CategoryCount];
    QPointer<QWidget> m_names[CategoryCount];
    bool m_pointerAway = true;
};
