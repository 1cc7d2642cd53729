#pragma once
#include "GRVImageRefreshCollectionListener.h"

#include <GRVPhotoEntity.h>
#include <GRVPhotoSource.h>
#include <NotificationCenter.h>

#include <QPointer>
#include <QWidget>

class GRVBaseViewController;
class GRVBlankDraggableCollectionView;
class GRVWhiteView;
class QuickListModel;
class ThumbnailLoader;

// The quick-list strip under a photo page's category: the chosen photos, 10 to a row, the
// cell under the pointer marked with a close button that takes the photo out of the choice.
// It follows "Insert_Objects" from the grids and lists and keeps the list or grid above it
// (baseViewController) in step when a photo is taken out here.
class GRVSplitCollectionViewController : public QWidget, public GRVImageRefreshCollectionListener
{
    Q_OBJECT

public:
    static constexpr int kColumns = 10;

    GRVSplitCollectionViewController(GRVPhotoSource source, GRVPhotoList sourceArray, QWidget *parent = nullptr);
    ~GRVSplitCollectionViewController() override;

    // Content index of a cell from its frame: (y / height) * 10 + x / width, whole numbers.
    static int indexOfCell(const QRect &cellFrame);

    void setBaseViewController(GRVBaseViewController *controller);
    GRVBaseViewController *baseViewController() const;

    // Shows exactly these records.
    void addObjectToCollectionView(const GRVPhotoList &records);
    void insertObjectToCollectionView(const Notification &notification);
    // The close button of the cell with this frame.
    void cancelSelectPhoto(const QRect &cellFrame);

    GRVBlankDraggableCollectionView *collectionView() const { return m_view; }
    QuickListModel *model() const { return m_model; }
    GRVWhiteView *getLineView() const { return m_lineView; }
    ThumbnailLoader *loader() const { return m_loader; }

    // GRVImageRefreshCollectionListener (the strip only loads what it shows)
    void loadingCollectionThumbnilImage(GRVVisibleRange oldRange, GRVVisibleRange newRange) override;
    void thumbnailClicked(int) override {}
    void thumbnailDoubleClicked(int) override {}
    void blankPressed() override {}
    void addImageToQuickList(const QList<int> &) override {}
    void dragOutStarted(int) override {}

private:
    void contentChanged();

    GRVPhotoSource m_source;
    GRVWhiteView *m_lineView;
    GRVBlankDraggableCollectionView *m_view;
    QuickListModel *m_model;
    ThumbnailLoader *m_loader;
    QPointer<GRVBaseViewController> m_base;
};
