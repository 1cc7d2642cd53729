#pragma once

#include "GRVPhotoEntity.h"
#include "OffGuiThread.h"
#include "RowRange.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QScrollArea;

// The chooser of the edited-photo detail view: two columns of items, one per edited photo, each
// showing the original and the edited version side by side with a check box for each (checked
// = that version is cleaned). Items are appended 120 at a time as the user scrolls to the end;
// 110 x 110 thumbnails are read from the device for the visible items only, once per photo, on
// a pool of 8 workers, and set on the GUI thread. Every change of a choice is reported through
// checksChanged so the page can recount and post the total.
class GRVEditedPhotoCollectionViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 120;
    static constexpr int kThumbSize = 110;
    static constexpr int kColumns = 2;
    static constexpr int kItemHeight = 170;
    static constexpr int kQueueWidth = 8;
    // Reads a whole device file; called on the pool's threads.
    using Reader = std::function<std::optional<QByteArray>(const QString &path)>;

    // How many photos the next page appends after `shown` of `total`.
    static int nextPageSize(int shown, int total);
    // The items a visible rectangle covers: whole rows from the one at y to the one at y +
    // height, capped by the total count.
    static RowRange rangeIndexAtVisibleRect(double y, double height, double itemHeight, int columns, int total);
    // The centred square of an image's data, as a thumbnail of side size; null when it does not decode.
    static QImage thumbnailFrom(const QByteArray &data, int size = kThumbSize);

    GRVEditedPhotoCollectionViewController(GRVPhotoList photos, Reader reader, QWidget *parent = nullptr);
    ~GRVEditedPhotoCollectionViewController() override;

    // Appends the next page of items.
    void loadItem();
    int shownCount() const { return currentIndex_; }
    int totalCount() const { return int(categoryArray_.size()); }
    const GRVPhotoList &photos() const { return categoryArray_; }

    // Bulk choices over every photo.
    void selectOriginalPhotos();
    void selectFilteredPhotos();
    void selectAllPhoto();
    void deselectAllPhoto();
    void changePhotoCheckState(int state);
    // One version of the photo with this mark (the item's check box).
    void setVersionState(int mark, bool original, int state);

    // Checked bytes and checked versions over every photo.
    qint64 checkedSize() const;
    int checkedVersions() const;
    // 1 every version checked, -1 some, 0 none.
    int selectState() const;

    // The visible items changed: drop queued reads, read the new ones not yet loaded.
    void loadingCollectionThumbnilImage(RowRange oldRows, RowRange newRows);
    RowRange visibleRows() const { return visibleRows_; }
    // Waits for the thumbnail reads in flight (tests).
    bool waitForThumbnails(int timeoutMs) { return queue_.waitForDone(timeoutMs); }

Q_SIGNALS:
    // A choice changed; checkedSize is the edited category's new checked size.
    void checksChanged(qint64 checkedSize);
    // After a one-version change: 1, 0 or -1 as selectState().
    void changeSelectBtnCheckState(int state);
    void thumbnailLoaded(int mark);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Item {
        GRVPhotoEntityPtr photo;
        QLabel *original = nullptr;
        QLabel *edited = nullptr;
        QCheckBox *originalCheck = nullptr;
        QCheckBox *editedCheck = nullptr;
    };
    void showVisibleRextPhoto();
    void loadImage(const GRVPhotoEntityPtr &photo);
    void applyThumbnails(int mark, const QImage &original, const QImage &edited);
    void refreshChecks();
    void choicesChanged();

    GRVPhotoList categoryArray_;
    Reader reader_;
    int currentIndex_ = 0;
    RowRange visibleRows_;
    QList<Item> items_;
    QScrollArea *scroll_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *layout_ = nullptr;
    QThreadPool queue_;
    WorkGeneration thumbnails_;   // the thumbnail reads out
};
