#pragma once
#include "ThumbnailMaker.h"

#include <GRVPhotoEntity.h>
#include <GRVPhotoSource.h>
#include <OffGuiThread.h>

#include <QDialog>
#include <QImage>
#include <QKeySequence>

#include <functional>
#include <memory>

class GRVIKimageView;
class GRVIndicatorView;
class QToolButton;

// The modal preview of one device photo at full size, with rotate, zoom and paging through
// the photos of the grid it was opened from. Keys: left and right page, Esc closes, + and -
// zoom about the view's centre, Ctrl with the wheel about the pointer. The picture is read and decoded on a worker
// (3 at most) under a spinner; paging on or closing drops the read in flight. Pictures are
// shown upright; files and pictures above the grid's limits are not decoded. Any device's
// "Device_DisConnected" closes the window.
class GRVPhotosPreviewWindowController : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kToolRowHeight = 54;
    static constexpr int kReadWidth = 3;
    static constexpr double kZoomStep = 1.414214;

    struct Paging
    {
        bool back = false;
        bool advance = false;
    };
    // Back is enabled after the first photo, advance before the last.
    static Paging pagingFor(int index, int count);
    // The device file shown for a photo: "<photoPath>/<photoName>", or its copy under
    // "PhotoData/Metadata/" when the photo lies in exactly "DCIM/100APPLE" and the copy exists.
    static QString previewPath(const GRVPhotoEntity &record, const std::function<bool(const QString &)> &exists);

    // initWithArray:withIpod:WithPhotoEntity: the photos to page through (no videos) and the one to show.
    GRVPhotosPreviewWindowController(GRVPhotoSource source, GRVPhotoList photoArray, GRVPhotoEntityPtr current,
                                     QWidget *parent = nullptr);
    // initWithPicture: a picture given directly; no paging.
    explicit GRVPhotosPreviewWindowController(const QImage &picture, QWidget *parent = nullptr);
    ~GRVPhotosPreviewWindowController() override;

    GRVIKimageView *imageView() const { return m_imageView; }
    GRVPhotoEntityPtr curPhotoEntity() const { return m_current; }
    int currentIndex() const;
    bool isLoading() const { return m_loading; }
    bool isMsgImage() const { return m_isMsgImage; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *advanceButton() const { return m_advance; }
    // Before the window is first shown.
    void setLimits(const ThumbnailLimits &limits) { m_limits = limits; }

    void rotateLeft();
    void rotateRight();
    // 0 zoom out, 1 fit, 2 zoom in, 3 actual size.
    void doZoom(int segment);
    // Tool modes: 0 move (the only one here; select, crop, rotate and annotate have no
    // counterpart); other values do nothing.
    void switchToolMode(int mode);
    void doNextButton();
    void doOnTheButton();
    void deviceDisconnected();

Q_SIGNALS:
    // A picture was read and shown (or could not be: shown is false).
    void pictureLoaded(bool shown);

protected:
    // The first showing reads the picture.
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp();
    // A tool button showing the image of its name, with the tool tip of the string-table key.
    QToolButton *addTool(const char *name, const char *tip, int x, std::function<void()> action);
    void addKeys(const QList<QKeySequence> &keys, std::function<void()> action);
    // "<file name> — <n> of <count> — <product>", or the product alone for a given picture.
    void updateTitle();
    void loadPreviewPicture();
    void showPhotos(const QImage &image);
    void updatePaging();

    GRVPhotoSource m_source;
    GRVPhotoList m_photos;
    GRVPhotoEntityPtr m_current;
    QImage m_picture;
    bool m_isMsgImage = false;
    bool m_loading = false;
    bool m_loadedOnce = false;
    WorkGeneration m_reads;
    ThumbnailLimits m_limits;
    QWidget *m_toolRow = nullptr;
    GRVIKimageView *m_imageView = nullptr;
    QWidget *m_loadingView = nullptr;
    GRVIndicatorView *m_indicator = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_advance = nullptr;
};
