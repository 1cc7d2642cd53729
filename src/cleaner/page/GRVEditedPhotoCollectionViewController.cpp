/*
 * Shows photos as pairs of original and edited thumbnails with a check box each, and keeps the
 * choices in the photo entities. Scrolling leads through showVisibleRextPhoto to the visible
 * range, which may append a page and queues reads on the pool; results come back by the photo's
 * mark. Choices go the other way: they are written to the entities, the boxes are refreshed from
 * them and the new total is signalled. Totals run over the whole photo list, including photos that
 * have no item yet.
 */
#include "GRVEditedPhotoCollectionViewController.h"

#include "MyHelper.h"
#include "OffGuiThread.h"
#include "PictureDecoder.h"
#include "StringTable.h"
#include "Theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QLabel *thumbLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(GRVEditedPhotoCollectionViewController::kThumbSize,
                        GRVEditedPhotoCollectionViewController::kThumbSize);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background:#f2f2f2; border:1px solid #e3e2e2;"));
    return label;
}

} // namespace

int GRVEditedPhotoCollectionViewController::nextPageSize(int shown, int total)
{
    // With 240 of 300 shown this gives 60; with everything shown it gives 0, so a further loadItem
    // adds nothing.
    return std::clamp(total - shown, 0, kPageSize);
}

RowRange GRVEditedPhotoCollectionViewController::rangeIndexAtVisibleRect(double y, double height, double itemHeight,
                                                                        int columns, int total)
{
    if (itemHeight <= 0 || columns <= 0 || total <= 0)
        return {};
    // With y 200, height 400, item height 170, 2 columns and 100 items, the first row is 1, so
    // location is 2. The bottom edge at 600 falls in row 3, so end is (3 + 1) * 2 = 8 and the
    // range holds 6 items.
    const int location = std::min(int(std::trunc(std::max(0.0, y) / itemHeight)) * columns, total);
    const int end = std::min((int(std::trunc((std::max(0.0, y) + height) / itemHeight)) + 1) * columns, total);
    return {location, std::max(0, end - location)};
}

QImage GRVEditedPhotoCollectionViewController::thumbnailFrom(const QByteArray &data, int size)
{
    PictureDecoder::Request request;
    request.coverSide = size;
    const QImage image = PictureDecoder::decode(data, request);
    if (image.isNull())
        return {};
    // createThumbnail hands back encoded bytes, so they are decoded once more to get an image. A
    // failure at either step gives a null image, which applyThumbnails takes as a side not read.
    const std::optional<QByteArray> jpeg = MyHelper::createThumbnail(image, size, size);
    QImage thumb;
    if (!jpeg || !thumb.loadFromData(*jpeg))
        return {};
    return thumb;
}

GRVEditedPhotoCollectionViewController::GRVEditedPhotoCollectionViewController(GRVPhotoList photos, Reader reader,
                                                                               QWidget *parent)
    : QWidget(parent)
    , categoryArray_(std::move(photos))
    , reader_(std::move(reader))
{
    setObjectName(QStringLiteral("_filterCustomView"));
    queue_.setMaxThreadCount(kQueueWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("_filterScrollView"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    grid_ = new QWidget(scroll_);
    grid_->setObjectName(QStringLiteral("_filterCollectionView"));
    layout_ = new QGridLayout(grid_);
    layout_->setContentsMargins(10, 10, 10, 10);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll_->setWidget(grid_);
    outer->addWidget(scroll_);
    // Only a change of the scroll value arrives here; the first screen is started by showEvent.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { showVisibleRextPhoto(); });
    loadItem();
}

GRVEditedPhotoCollectionViewController::~GRVEditedPhotoCollectionViewController()
{
    // Drops the reads that have not started, then blocks until the running ones end, so none is
    // still at work when the members are destroyed. A slow device read delays the destructor by as
    // much.
    queue_.clear();
    queue_.waitForDone();
}

void GRVEditedPhotoCollectionViewController::loadItem()
{
    const int count = nextPageSize(currentIndex_, totalCount());
    // The index in categoryArray_ is also the place in the grid and in items_, so pages must be
    // appended in order and without gaps.
    for (int i = currentIndex_; i < currentIndex_ + count; ++i) {
        const GRVPhotoEntityPtr &photo = categoryArray_[i];
        auto *cell = new QWidget(grid_);
        cell->setObjectName(QStringLiteral("editedItem"));
        cell->setFixedHeight(kItemHeight);
        auto *box = new QGridLayout(cell);
        box->setContentsMargins(8, 8, 8, 8);
        Item item{photo, thumbLabel(cell), thumbLabel(cell), new QCheckBox(StringTable::localizedString("Clean_View_Txt10"), cell),
                  new QCheckBox(StringTable::localizedString("Clean_View_Txt11"), cell)};
        item.originalCheck->setObjectName(QStringLiteral("oriCheckBtn"));
        item.editedCheck->setObjectName(QStringLiteral("editedCheckBtn"));
        // The photo's file name, as the device has it: plain text, elided to the cell.
        const QString name = photo->photoName().isEmpty() ? QFileInfo(photo->originalFilePath()).fileName()
                                                          : photo->photoName();
        auto *mark = new QLabel(cell);
        mark->setObjectName(QStringLiteral("nameField"));
        mark->setTextFormat(Qt::PlainText);
        mark->setFont(Theme::helveticaNeue(11));
        // 220 pixels is the width of the two thumbnails side by side; the tooltip keeps the full
        // name.
        mark->setText(mark->fontMetrics().elidedText(name, Qt::ElideMiddle, 2 * 110));
        mark->setToolTip(name);
        box->addWidget(item.original, 0, 0);
        box->addWidget(item.edited, 0, 1);
        box->addWidget(item.originalCheck, 1, 0);
        box->addWidget(item.editedCheck, 1, 1);
        box->addWidget(mark, 2, 0, 1, 2, Qt::AlignLeft);
        // The handlers keep the mark, not the item, and setVersionState looks the photo up by it.
        // They listen to clicked, which setChecked does not emit, so refreshChecks cannot call
        // back into them.
        const int m = photo->mark();
        connect(item.originalCheck, &QCheckBox::clicked, this, [this, m](bool on) { setVersionState(m, true, on ? 1 : 0); });
        connect(item.editedCheck, &QCheckBox::clicked, this, [this, m](bool on) { setVersionState(m, false, on ? 1 : 0); });
        // Index 5 goes to row 2, column 1.
        layout_->addWidget(cell, i / kColumns, i % kColumns);
        items_.append(item);
    }
    currentIndex_ += count;
    refreshChecks();
}

void GRVEditedPhotoCollectionViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showVisibleRextPhoto();
}

void GRVEditedPhotoCollectionViewController::showVisibleRextPhoto()
{
    const QScrollBar *bar = scroll_->verticalScrollBar();
    // The rows start below the layout's top margin, so it is taken off the scroll value; within
    // the margin y stays 0. Zero spacing and the fixed cell height make kItemHeight the distance
    // between rows.
    const double y = std::max(0, bar->value() - layout_->contentsMargins().top());
    const RowRange range = rangeIndexAtVisibleRect(y, scroll_->viewport()->height(), kItemHeight, kColumns, shownCount());
    // Scrolling within the same rows starts no new work. An empty range is let through even when
    // it repeats.
    if (range == visibleRows_ && !range.isEmpty())
        return;
    const RowRange old = visibleRows_;
    visibleRows_ = range;
    loadingCollectionThumbnilImage(old, range);
}

void GRVEditedPhotoCollectionViewController::loadingCollectionThumbnilImage(RowRange oldRows, RowRange newRows)
{
    Q_UNUSED(oldRows)
    const QScrollBar *bar = scroll_->verticalScrollBar();
    // Within 2 pixels of the end: the next page.
    if (bar->value() != 0 && bar->value() > bar->maximum() - 2 && shownCount() < totalCount())
        loadItem();
    if (categoryArray_.empty())
        return;
    // Reads still queued belong to the former range and would hold up the new one; those already
    // running go on. A dropped photo was never marked as loaded, so it is asked for again when it
    // comes back into view.
    queue_.clear();
    for (int i = newRows.location; i < std::min(newRows.end(), totalCount()); ++i) {
        if (!categoryArray_[i]->loadingImage())
            loadImage(categoryArray_[i]);
    }
}

void GRVEditedPhotoCollectionViewController::loadImage(const GRVPhotoEntityPtr &photo)
{
    if (!reader_)
        return;
    // Paths and mark are copied before the work is handed over, so the pool thread uses these
    // copies and its own copy of the reader, not the photo entity.
    const QString originalPath = photo->originalFilePath();
    const QString editedPath = photo->editerFilePath();
    const int mark = photo->mark();
    runOffGuiThread(
        this, thumbnails_.current(),
        [reader = reader_, originalPath, editedPath] {
            auto read = [&reader](const QString &path) {
                const std::optional<QByteArray> data = reader(path);
                // A side without data becomes a null image, so the other side can still be shown.
                return data ? thumbnailFrom(*data) : QImage();
            };
            return std::pair(read(originalPath), read(editedPath));
        },
        [this, mark](const std::pair<QImage, QImage> &images) { applyThumbnails(mark, images.first, images.second); },
        &queue_);
}

void GRVEditedPhotoCollectionViewController::applyThumbnails(int mark, const QImage &original, const QImage &edited)
{
    for (Item &item : items_) {
        // The item is found by mark, and the first match ends the search, so marks must be unique
        // in the list.
        if (item.photo->mark() != mark)
            continue;
        if (!original.isNull()) {
            item.photo->setOriImage(original);
            item.original->setPixmap(QPixmap::fromImage(original));
        }
        if (!edited.isNull()) {
            item.photo->setEditedImage(edited);
            item.edited->setPixmap(QPixmap::fromImage(edited));
        }
        // A side that could not be read is tried again when it comes into view again.
        item.photo->setLoadingImage(!original.isNull() && !edited.isNull());
        // Sent even when neither side could be read: it tells that the attempt is over, not that
        // there is a picture.
        Q_EMIT thumbnailLoaded(mark);
        return;
    }
}

void GRVEditedPhotoCollectionViewController::refreshChecks()
{
    for (Item &item : items_) {
        // The entity holds the choice and the box only mirrors it; any state other than 1 shows as
        // unchecked.
        item.originalCheck->setChecked(item.photo->oriCheckState() == 1);
        item.editedCheck->setChecked(item.photo->editCheckState() == 1);
    }
}

qint64 GRVEditedPhotoCollectionViewController::checkedSize() const
{
    qint64 size = 0;
    for (const auto &photo : categoryArray_) {
        // The two versions count separately: an original of 3 MB and an edit of 2 MB, both
        // checked, add 5 MB.
        size += photo->oriCheckState() == 1 ? photo->originalFileSize() : 0;
        size += photo->editCheckState() == 1 ? photo->editerFileSize() : 0;
    }
    return size;
}

int GRVEditedPhotoCollectionViewController::checkedVersions() const
{
    int count = 0;
    for (const auto &photo : categoryArray_)
        count += (photo->oriCheckState() == 1 ? 1 : 0) + (photo->editCheckState() == 1 ? 1 : 0);
    return count;
}

int GRVEditedPhotoCollectionViewController::selectState() const
{
    const int checked = checkedVersions();
    // Three photos have six versions: six checked give 1, four give -1. The test for more than 0
    // makes an empty list give 0, although 0 equals 2 * 0.
    if (checked > 0 && checked == 2 * totalCount())
        return 1;
    return checked > 0 ? -1 : 0;
}

void GRVEditedPhotoCollectionViewController::choicesChanged()
{
    // The boxes are brought up to date before the signal, so a listener already finds them
    // matching the total.
    refreshChecks();
    Q_EMIT checksChanged(checkedSize());
}

void GRVEditedPhotoCollectionViewController::setVersionState(int mark, bool original, int state)
{
    const auto it = std::find_if(categoryArray_.begin(), categoryArray_.end(),
                                 [mark](const GRVPhotoEntityPtr &p) { return p->mark() == mark; });
    // An unknown mark changes nothing and sends no signal.
    if (it == categoryArray_.end())
        return;
    if (original)
        (*it)->setOriCheckState(state);
    else
        (*it)->setEditCheckState(state);
    // The overall state goes out before the new total that choicesChanged sends.
    Q_EMIT changeSelectBtnCheckState(selectState());
    choicesChanged();
}

void GRVEditedPhotoCollectionViewController::selectOriginalPhotos()
{
    for (const auto &photo : categoryArray_) {
        // Setting one version clears the other, so each photo keeps exactly one checked and
        // selectState() gives -1 for a list that is not empty. Only checksChanged is sent.
        photo->setOriCheckState(1);
        photo->setEditCheckState(0);
    }
    choicesChanged();
}

void GRVEditedPhotoCollectionViewController::selectFilteredPhotos()
{
    for (const auto &photo : categoryArray_) {
        // The reverse of selectOriginalPhotos: the edits are checked and the originals cleared.
        photo->setOriCheckState(0);
        photo->setEditCheckState(1);
    }
    choicesChanged();
}

void GRVEditedPhotoCollectionViewController::changePhotoCheckState(int state)
{
    for (const auto &photo : categoryArray_) {
        // The state is stored as given, but the counts, sizes and boxes take only 1 as checked.
        photo->setOriCheckState(state);
        photo->setEditCheckState(state);
    }
    choicesChanged();
}

void GRVEditedPhotoCollectionViewController::selectAllPhoto()
{
    // The total is sent first, then the overall state, the other way round from setVersionState.
    changePhotoCheckState(1);
    Q_EMIT changeSelectBtnCheckState(1);
}

void GRVEditedPhotoCollectionViewController::deselectAllPhoto()
{
    changePhotoCheckState(0);
    Q_EMIT changeSelectBtnCheckState(0);
}
