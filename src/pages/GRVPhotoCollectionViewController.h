#pragma once
#include "GRVBaseViewController.h"
#include "GRVImageRefreshCollectionListener.h"

#include <NotificationCenter.h>

#include <QImage>

class GRVBlankDraggableCollectionView;
class GRVNoDataView;
class PhotoGridModel;
class QAction;
class QLabel;
class QMenu;
class ThumbnailLoader;

// The 5-column thumbnail grid of one category: camera roll (8), photo library (29), photo
// stream (6), the photos of an opened album (63, 14) or of a convert album (71).
//
// Records reach the grid in pages of 120 as the user scrolls near the end; thumbnails of the
// positions on screen are made by the controller's own ThumbnailLoader into the device's
// ThumbnailCache. Checks live in the records (PhotoGridModel); every change posts
// "Insert_Objects" for the quick-list strip, "Change_CheckBox" (which this grid turns into the
// page's select-all state) and "Statistics_Count" for the main window.
class GRVPhotoCollectionViewController : public GRVBaseViewController, public GRVImageRefreshCollectionListener
{
    Q_OBJECT

public:
    static constexpr int kMaxColumn = 5;
    static constexpr int kCellHeight = 170;

    // The records of a category of the device's model (by view code), or the given records.
    GRVPhotoCollectionViewController(const std::shared_ptr<GRVInformation> &information, GRVViewCode currentView,
                                     GRVPhotoControllerHost *delegate, QWidget *parent = nullptr);
    GRVPhotoCollectionViewController(GRVPhotoSource source, GRVPhotoListPtr items, GRVViewCode currentView,
                                     GRVPhotoControllerHost *delegate, QWidget *parent = nullptr);
    ~GRVPhotoCollectionViewController() override;

    // The model list of a view code: 6 photo stream, 29 photo library, 8 camera roll; none else.
    static GRVPhotoListPtr loadPhotosData(const GRVInformation &information, GRVViewCode currentView);
    // The line above a category's photos that counts them ("5 Photos, 2 Videos"), as the grid
    // and the list of the category show it.
    static QLabel *makeTitleLabel(QWidget *parent);
    // Paging trigger: the visible top is not 0 and within 2 pixels of the end.
    static bool shouldLoadNextPage(int y, int documentHeight, int clipHeight);
    // The drag picture: the dragged cells at a third of their size with a red count badge.
    static QImage dragBadgeImage(const QImage &itemsImage, int count);
    static int dragBadgeRadius(int count) { return count > 9 ? 8 : 10; }

    GRVBlankDraggableCollectionView *collectionView() const { return m_grid; }
    PhotoGridModel *model() const { return m_model; }
    ThumbnailLoader *loader() const { return m_loader; }
    QLabel *titleLabel() const { return m_title; }
    GRVNoDataView *noDataView() const { return m_noData; }
    QMenu *contextMenu() const { return m_menu; }

    // GRVBaseViewController
    void setItemArray(GRVPhotoListPtr items) override;
    GRVPhotoList selectedItems() const override;
    void setTableViewHeaderState() override;
    void changeTableViewCheckState(const GRVPhotoEntityPtr &record) override;

    // Select all (1) or deselect all (any other value), for the page's select-all box.
    void changeCollectionViewCheckState(int flag);
    // Reports the select-all state to the page; ignored during select all and for other grids.
    void changeCheckBtnState(const Notification &notification);
    void openPhotoPreview(const Notification &notification);
    // Context menu "Preview": the first checked record.
    void munePreview();
    // The drag-out's export: the records at the positions, ascending, to the page's toMac().
    void copymediaToMac(const QString &folder, const QList<int> &positions);

    // GRVImageRefreshCollectionListener
    void loadingCollectionThumbnilImage(GRVVisibleRange oldRange, GRVVisibleRange newRange) override;
    void thumbnailClicked(int position) override;
    void thumbnailDoubleClicked(int position) override;
    void blankPressed() override;
    void addImageToQuickList(const QList<int> &positions) override;
    void dragOutStarted(int position) override;

private:
    void setUp();
    void setUpMenu();
    void updateTitle();
    void postInsertObjects(int addType, const GRVPhotoList &added = {}, const GRVPhotoList &removed = {},
                           const GRVPhotoEntityPtr &one = nullptr);
    void postCounts();

    GRVBlankDraggableCollectionView *m_grid = nullptr;
    PhotoGridModel *m_model = nullptr;
    ThumbnailLoader *m_loader = nullptr;
    QLabel *m_title = nullptr;
    GRVNoDataView *m_noData = nullptr;
    QMenu *m_menu = nullptr;
    bool m_isCheckBtn = false;
};
