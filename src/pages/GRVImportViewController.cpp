/*
 * Runs the import page: pictures are dropped or picked in a dialog, previewed, listed and then
 * sent to the device. Both ways of choosing lead to chooseItems, which walks the paths on a
 * worker, and finishWalk merges the result on the GUI thread. m_itemAry holds the files found,
 * while m_chooseImageAry holds the paths still ticked, which addPhoto imports. m_isLoading keeps a
 * second walk or an import from starting during a walk, m_closed shuts out late callbacks after
 * teardown, and backView brings back the empty chooser.
 */
#include "GRVImportViewController.h"

#include "GRVPhotoRecords.h"
#include "PageWidgets.h"
#include "PagesLog.h"
#include "ThumbnailCache.h"
#include "ThumbnailLoader.h"

#include <GRVATHSync.h>
#include <GRVAirSyncGeneralImport.h>
#include <GRVIPodSyncDevice.h>
#include <GRVIndicatorView.h>
#include <GRVInformationManager.h>
#include <GRVOpenPanel.h>
#include <GRVRunNotices.h>
#include <GRVSignOutButton.h>
#include <GRVWhiteView.h>
#include <ImageStore.h>
#include <ImportPictureFormats.h>
#include <NotificationCenter.h>
#include <OffGuiThread.h>
#include <PictureDecoder.h>
#include <StringTable.h>
#include <UserDefaults.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace R = GRVPhotoRecords;
using PageWidgets::imageButton;
using PageWidgets::kPageHeight;
using PageWidgets::kPageWidth;
using PageWidgets::localized;

namespace {

constexpr int kPreviewSide = 200;
// The folder the last chosen pictures came from: the chooser opens there next time.
const QString kLastImportFolder = QStringLiteral("LastImportFolder");
// The tag that means no album. addPhoto also falls back to it when the delegate gives no choice.
constexpr int kPhotoLibraryTag = -101;
// Used both to mark the record of a new album and to recognise an existing one, so the two uses in
// addPhoto must stay equal.
constexpr int kSyncedAlbumType = 7;



// A picture fitted into a square, read and scaled on a worker.
QImage scaledPreview(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    PictureDecoder::Request request;
    request.coverSide = kPreviewSide;
    const QImage image = PictureDecoder::decode(file.readAll(), request);
    if (image.isNull())
        return image;
    // A very long picture can round to nothing on its short side: 4000 by 10 scales to 200 by 0,
    // which expandedTo raises to 200 by 1. The scaling below ignores the aspect ratio because this
    // size already holds it; working it out again would bring the zero back.
    const QSize fitted = image.size().scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio).expandedTo({1, 1});
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Drop zone

QStringList GRVImportDropZone::localPaths(const QMimeData *mime)
{
    // Only files already on this computer: a drag of remote or promised items brings nothing to read.
    if (!mime || !mime->hasUrls())
        return {};
    // All or nothing: a single address that isn't a local file empties the whole answer, so a
    // mixed drag is refused instead of being taken in part.
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

void GRVImportDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    qCDebug(lcPages) << "Validate Drop";
    // Ignoring the enter event refuses the whole drag, as Qt then sends this widget no drop for
    // it. The zone does not accept while a walk runs.
    if (!m_accepting || localPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Forced to a copy, whatever the source proposed, so that a source offering a move does not
    // remove the user's originals afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setHighlighted(true);
}

void GRVImportDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void GRVImportDropZone::enterEvent(QEnterEvent *event)
{
    // The zone doesn't know the page: it posts to the notification centre, and the page's observer
    // answers by showing the close and view buttons.
    NotificationCenter::defaultCenter().postNotification(GRVPhotoRecords::kMouseEnter);
    QWidget::enterEvent(event);
}

void GRVImportDropZone::leaveEvent(QEvent *event)
{
    NotificationCenter::defaultCenter().postNotification(GRVPhotoRecords::kMouseExit);
    QWidget::leaveEvent(event);
}

void GRVImportDropZone::setHighlighted(bool on)
{
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    update();
}

void GRVImportDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_highlighted ? QColor(49, 105, 187) : QColor(200, 200, 200);
    if (m_highlighted)
        painter.fillRect(rect(), QColor(49, 105, 187, 18));
    QPen pen(colour, 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and lies half on each side of its line, so moving the rectangle in by 1
    // keeps the border inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void GRVImportDropZone::dropEvent(QDropEvent *event)
{
    // A drop ends the drag without a leave event, so the highlight has to be taken off here too.
    setHighlighted(false);
    // Asked again although the enter event was checked, because accepting can be switched off by a
    // walk that begins while the drag is already over the zone.
    const QStringList paths = m_accepting ? localPaths(event->mimeData()) : QStringList();
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT dropped(paths);
}

// ---------------------------------------------------------------------------------------------
// Page

GRVImportViewController::GRVImportViewController(std::shared_ptr<GRVIPod> ipod,
                                                 std::shared_ptr<GRVInformation> information,
                                                 GRVMainWindowDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_iPod(std::move(ipod))
    , m_information(std::move(information))
    , m_delegate(delegate)
{
    // The default start ignores the paths and the album, which the run already received when it
    // was built. They are passed for the sake of another starter put in its place.
    m_startRun = [](const std::shared_ptr<GRVAbstractProgress> &run, const QStringList &, const GRVPhotoEntityPtr &) {
        run->startProgress();
    };

    auto *root = new GRVWhiteView(QRect(0, 0, kPageWidth, kPageHeight));
    root->setObjectName(QStringLiteral("GRVImportViewController"));
    root->setIsRegistedTextView(true);
    m_rootView = root;

    // The chooser, the list header and the list are siblings under the root, so changing between
    // choosing, listing and running only shows and hides them and loses no state.
    m_chooser = new QWidget(root);
    m_chooser->setGeometry(0, 0, kPageWidth, kPageHeight);
    m_title = new QLabel(localized("Import_Prepare_Txt1"), m_chooser);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("font-size: 28pt; font-weight: 300;"));
    m_title->setGeometry(0, 40, kPageWidth, 50);
    const QString link = localized("Import_Add_Photo_Btn");
    m_subText = new QLabel(m_chooser);
    m_subText->setObjectName(QStringLiteral("subText"));
    m_subText->setAlignment(Qt::AlignCenter);
    m_subText->setTextFormat(Qt::RichText);
    // The link text is escaped because the label reads rich text: a & or < in a translation would
    // otherwise be taken as markup.
    m_subText->setText(localized("Import_Prepare_Txt2")
                           .arg(QStringLiteral("<a href=\"add\" style=\"color: rgb(49,105,187); text-decoration: none;\">%1</a>")
                                    .arg(link.toHtmlEscaped())));
    m_subText->setStyleSheet(QStringLiteral("color: rgb(115,115,115); font-size: 14pt;"));
    m_subText->setGeometry(0, 96, kPageWidth, 30);
    connect(m_subText, &QLabel::linkActivated, this, [this] { addPhotoBtn(); });

    m_dropZone = new GRVImportDropZone(m_chooser);
    m_dropZone->setObjectName(QStringLiteral("collectionView"));
    m_dropZone->setAcceptDrops(true);
    m_dropZone->setGeometry((kPageWidth - 390) / 2, 150, 390, 330);
    connect(m_dropZone, &GRVImportDropZone::dropped, this, [this](const QStringList &paths) {
        // The flag is set only if a walk really began. Set after a refused drop, it would stay for
        // a later walk, possibly one from the dialog, and show the hover buttons with no pointer
        // over the zone.
        qCInfo(lcPages) << "Collection Import draggingPhoto Start";
        if (chooseItems(paths))
            m_walkFromDrop = true;
        qCInfo(lcPages) << "Collection Import draggingPhoto end";
    });
    m_bottomImg = new QLabel(m_dropZone);
    m_bottomImg->setObjectName(QStringLiteral("bottomImg"));
    m_bottomImg->setGeometry(105, 55, kPreviewSide, kPreviewSide);
    m_bottomImg->setAlignment(Qt::AlignCenter);
    m_topImg = new QLabel(m_dropZone);
    m_topImg->setObjectName(QStringLiteral("topImg"));
    m_topImg->setGeometry(85, 75, kPreviewSide, kPreviewSide);
    m_topImg->setAlignment(Qt::AlignCenter);
    m_addBtn = imageButton(m_dropZone, QRect(152, 80, 84, 60), "addPhotoBtn", "AddPhoto", "AddPhoto2", "Tip_AddPhotos");
    connect(m_addBtn, &QAbstractButton::clicked, this, &GRVImportViewController::addPhotoBtn);
    m_closeBtn = imageButton(m_dropZone, QRect(350, 8, 24, 24), "closeBtn", "closeBtn", "closeBtn2", "Tip_ClearChosen");
    connect(m_closeBtn, &QAbstractButton::clicked, this, &GRVImportViewController::closeAllPhoto);
    m_viewBtn = imageButton(m_dropZone, QRect(320, 8, 24, 24), "disPlayView", "viewBtn", "viewBtn2", "Tip_ShowChosen");
    connect(m_viewBtn, &QAbstractButton::clicked, this, &GRVImportViewController::disPlayView);
    m_closeBtn->hide();
    m_viewBtn->hide();
    m_loadingView = new GRVIndicatorView(QRect(175, 145, 40, 40), m_dropZone);
    m_loadingView->hide();

    m_listHeader = new GRVWhiteView(QRect(0, 0, kPageWidth, 44), root);
    m_listHeader->setObjectName(QStringLiteral("topView"));
    auto *back = imageButton(m_listHeader, QRect(0, 2, 40, 40), "backBtn", "backAllBtn", "backAllBtn3", "Tip_Back");
    connect(back, &QAbstractButton::clicked, this, &GRVImportViewController::BackMainBtn);
    auto *header = new QLabel(m_listHeader);
    header->setObjectName(QStringLiteral("headerText"));
    header->setTextFormat(Qt::RichText);
    const auto anchor = [](const char *href, const QString &text) {
        return QStringLiteral("<a href=\"%1\" style=\"color: rgb(49,105,187); text-decoration: none;\">%2</a>")
            .arg(QString::fromLatin1(href), text.toHtmlEscaped());
    };
    // One arg call with three texts fills the places in a single pass, so a percent sign and digit
    // inside an inserted text is not replaced in turn.
    header->setText(localized("Import_PhotosList_Txt1")
                        .arg(anchor("add", localized("Import_AddPhotos_Btn")), localized("Import_PhotosList_Txt2"),
                             anchor("clean", localized("Import_CleanPhotos_Btn"))));
    header->setGeometry(50, 12, kPageWidth - 110, 20);
    // A walk started from the list's own "Add" link shows here: the drop zone's indicator is
    // hidden with the zone.
    m_listLoadingView = new GRVIndicatorView(QRect(kPageWidth - 50, 2, 40, 40), m_listHeader);
    m_listLoadingView->setObjectName(QStringLiteral("listLoadingView"));
    m_listLoadingView->hide();
    connect(header, &QLabel::linkActivated, this, [this](const QString &href) {
        if (href == QLatin1String("add")) {
            addPhotoBtn();
        } else if (href == QLatin1String("clean")) {
            // The list view works on a copy of the records, so emptying m_itemAry does not reach
            // it until it is reloaded with the now empty list.
            closeAllPhoto();
            if (m_camerRoll)
                m_camerRoll->reloadTableView(std::make_shared<const GRVPhotoList>(m_itemAry));
        }
    });
    m_listHeader->hide();

    m_operation = new GRVAlertOperationViewController(this);
    m_operation->setDelegate(this);
    connect(m_operation, &GRVAlertOperationViewController::okBtnOperationRequested, this,
            &GRVImportViewController::okBtnOperation);

    NotificationCenter::defaultCenter().addObserver(
        GRVPhotoRecords::kMouseEnter, [this](const Notification &) { collectionViewMouseEnter(); }, this);
    NotificationCenter::defaultCenter().addObserver(
        GRVPhotoRecords::kMouseExit, [this](const Notification &) { collectionViewMouseExite(); }, this);
    // The import run posts "backView" when the user keeps the device's library as it is. It
    // names the page its run asks over: another page's run (the photo page's delete) is not ours.
    NotificationCenter::defaultCenter().addObserver(
        GRVTransferNotification::BackView, [this](const Notification &n) {
            // The address is only compared, never followed. The queued call runs on the page's
            // thread after the poster has returned, since backView deletes the progress view and
            // lets go of the run. The conditions are tested inside it because the page may have
            // closed or changed by then.
            QObject *page = n.object.value<QObject *>();
            QMetaObject::invokeMethod(this, [this, page] {
                if (!m_closed && m_progress && page && page == m_rootView.data())
                    backView(std::nullopt);
            }, Qt::QueuedConnection);
        },
        this);
}

GRVImportViewController::~GRVImportViewController()
{
    // teardown comes first, while the widgets still exist. The observers capture this object and
    // so must be removed before it goes. The root view is deleted last, and if something else
    // already destroyed it the QPointer is null and the delete does nothing.
    teardown();
    NotificationCenter::defaultCenter().removeObservers(this);
    delete m_rootView.data();
}

std::shared_ptr<GRVImportPage> GRVImportViewController::make(const std::shared_ptr<GRVIPod> &ipod,
                                                             GRVMainWindowDelegate *delegate)
{
    const QString key = GRVInformation::photoSourceOf(ipod).uniqueKey;
    auto information = GRVInformationManager::shareInstance().information(key);
    return std::make_shared<GRVImportViewController>(ipod, information, delegate);
}

void GRVImportViewController::raiseSignBtn()
{
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest::raise());
}

void GRVImportViewController::showNotice(const QString &text)
{
    m_operation->showNoSelectStatus(text, QStringLiteral("OK"));
    m_operation->loadViewController(m_rootView, GRVPanelCode::NoticeIn);
    raiseSignBtn();
}

void GRVImportViewController::okBtnOperation(GRVAlertOperationViewController *)
{
    m_operation->loadViewController(m_rootView, GRVPanelCode::NoticeOut);
}

void GRVImportViewController::numberOfStatistics()
{
    // Counts the ticked paths, not the files listed: with 10 listed and 7 ticked the total posted
    // is 7.
    NotificationCenter::defaultCenter().postNotification(
        R::kStatisticsCount, {}, {{R::kTotalCount, int(m_chooseImageAry->size())}, {R::kTagType, QStringLiteral("other")}});
}

// ---------------------------------------------------------------------------------------------
// Choosing

void GRVImportViewController::addPhotoBtn()
{
    qCInfo(lcPages) << "Import AddPhotoBtn";
    if (m_isLoading)
        return;
    std::unique_ptr<GRVOpenPanel> panel = GRVOpenPanel::openPanel(m_rootView);
    panel->setWindowTitle(localized("OpenPanel_ImportPictures_Title"));
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(true);
    panel->setAllowedFileTypes(ImportPictureFormats::offeredExtensions(), localized("OpenPanel_ImportPictures_Filter"));
    const QString lastFolder = UserDefaults::standardUserDefaults().stringForKey(kLastImportFolder);
    // The remembered folder may have been removed or renamed since, so it is used only while it is
    // still a folder.
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
        panel->setDirectory(lastFolder);
    // m_closed is tested after the dialog because runModal processes events, and the page can be
    // torn down while the dialog is open.
    if (panel->runModal() != 1 || m_closed)
        return;
    QStringList paths;
    for (const QUrl &url : panel->URLs()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    chooseItems(paths);
}

void GRVImportViewController::setWalking(bool walking)
{
    m_isLoading = walking;
    m_dropZone->setAccepting(!walking);
    m_loadingView->setVisible(walking);
    m_listLoadingView->setVisible(walking);
    // The two directions are not mirror images. Starting a walk hides the pictures and the
    // buttons, while ending it brings back only the picture labels. Whoever ends a walk must then
    // decide about the add button, as stopWalk and finishWalk do.
    if (walking) {
        m_loadingView->startAnimating();
        m_listLoadingView->startAnimating();
        m_topImg->hide();
        m_bottomImg->hide();
        m_addBtn->hide();
        m_closeBtn->hide();
        m_viewBtn->hide();
    } else {
        m_loadingView->stopAnimating();
        m_listLoadingView->stopAnimating();
        m_topImg->show();
        m_bottomImg->show();
    }
}

void GRVImportViewController::collectionViewMouseEnter()
{
    // The list stays reachable while it holds files, ticked or not.
    if (m_closed || m_isLoading || m_itemAry.empty() || !m_dropZone->isVisible())
        return;
    m_closeBtn->show();
    m_viewBtn->show();
}

void GRVImportViewController::collectionViewMouseExite()
{
    if (m_closed)
        return;
    m_closeBtn->hide();
    m_viewBtn->hide();
}

int GRVImportViewController::chosenCount() const
{
    // Unticking removes a path but keeps its record, so the larger of the two counts is taken: 10
    // records with 7 ticked count as 10. The limit therefore covers unticked files too, and
    // ticking them again cannot exceed it.
    return int(std::max<qsizetype>(qsizetype(m_itemAry.size()), m_chooseImageAry->size()));
}

bool GRVImportViewController::chooseItems(const QStringList &paths)
{
    // One walk at a time: the lists belong to the GUI thread, which merges each walk's result.
    if (m_isLoading || m_closed || paths.isEmpty())
        return false;
    // Set before the worker starts, so a further drop or click is refused from this moment on.
    setWalking(true);
    // Remembers the folder that contains the first path. If that path is itself a folder, such as
    // /a/b, its parent /a is stored.
    UserDefaults::standardUserDefaults().setObject(QFileInfo(paths.first()).absolutePath(), kLastImportFolder);
    const int already = chosenCount();
    // Each walk gets its own flag. Clearing a shared one for the new walk could set an older walk
    // going again before it had noticed its stop. The worker's function holds a copy of the
    // pointer, so the flag lives as long as the job needs it.
    m_walkStop = std::make_shared<std::atomic_bool>(false);
    // A stopped walk's ticket is stale by the time it ends: its result is dropped.
    runOffGuiThread(
        this, m_walks.next(),
        [paths, already, probe = m_probe, stop = m_walkStop] { return ImportWalk::walk(paths, already, probe, stop.get()); },
        [this](const ImportWalk::Result &result) { finishWalk(result); });
    return true;
}

void GRVImportViewController::stopWalk()
{
    // Stopping takes two steps: the flag asks the worker to end early, and invalidating the ticket
    // drops whatever it still returns.
    if (m_walkStop)
        m_walkStop->store(true);
    m_walks.invalidate();
    // After a close only the flag and the ticket matter, so the widgets below are left alone. With
    // no walk running there is no display to restore.
    if (!m_isLoading || m_closed)
        return;
    qCInfo(lcPages) << "Import walk stopped";
    setWalking(false);
    m_addBtn->setVisible(m_chooseImageAry->isEmpty());
    showPreviews();
}

void GRVImportViewController::finishWalk(const ImportWalk::Result &result)
{
    // The list may have changed while the walk ran (files ticked again in the list view): the
    // limit holds for what the lists hold now.
    const qsizetype room = std::max(0, ImportWalk::kLimit - chosenCount());
    // With room for 3 and 5 files found, the first 3 are taken and the limit notice follows.
    // Records and paths run in parallel, so the same count is cut from both lists.
    const qsizetype taken = std::min<qsizetype>(room, result.paths.size());
    for (qsizetype i = 0; i < taken; ++i)
        m_itemAry.push_back(result.records.at(size_t(i)));
    *m_chooseImageAry << result.paths.mid(0, taken);
    for (const ImportWalk::LeftOut &file : result.leftOut) {
        const QString reason = localized(file.why == ImportWalk::LeftOut::Why::Link ? "Import_Left_Out_Link"
                                                                                    : "Import_Left_Out_Not_A_Picture");
        // Files left out gather over several walks, so a name already noted is not added again
        // when the user chooses the same folder twice.
        const bool named = std::any_of(m_leftOut.begin(), m_leftOut.end(),
                                       [&file](const GRVLeftOutFile &known) { return known.name == file.name; });
        if (!named)
            m_leftOut.push_back({file.name, reason});
    }
    if (m_camerRoll)
        m_camerRoll->reloadTableView(std::make_shared<const GRVPhotoList>(m_itemAry));
    numberOfStatistics();
    setWalking(false);
    // The limit notice comes first and also covers files cut off here, not just a limit met by the
    // walk. The other notice needs an empty result from a walk that ran to its end, since a
    // stopped walk says nothing about what the folder holds.
    if (result.hitLimit || taken < result.paths.size())
        showNotice(localized("Import_AddPhotos_Txt1"));
    else if (result.paths.isEmpty() && !result.stopped)
        showNotice(noPicturesText());
    m_addBtn->setVisible(m_chooseImageAry->isEmpty());
    // After a drop the pointer is over the zone: its buttons show as a hover would show them.
    if (std::exchange(m_walkFromDrop, false))
        collectionViewMouseEnter();
    showPreviews();
    Q_EMIT walkFinished();
}

QString GRVImportViewController::noPicturesText()
{
    return localized("Import_NoPictures_Txt").arg(ImportPictureFormats::offeredNames().join(QStringLiteral(", ")));
}

void GRVImportViewController::showPreviews()
{
    m_topImg->clear();
    m_bottomImg->clear();
    // The last two paths: with 5 the copy starts at index 3, and with 1 the start is held at 0.
    const QStringList paths = m_chooseImageAry->mid(std::max<qsizetype>(0, m_chooseImageAry->size() - 2));
    if (paths.isEmpty())
        return;
    runOffGuiThread(
        this, m_previews.next(),
        [paths] {
            // A file that can't be read still adds a null image, so there is one entry for each
            // path and the order holds.
            QList<QImage> images;
            for (const QString &path : paths)
                images << scaledPreview(path);
            return images;
        },
        [this](const QList<QImage> &images) {
            // The newest picture goes on top and the one before it underneath. paths was not
            // empty, so last() has an entry; with a single picture the bottom label stays clear.
            m_topImg->setPixmap(QPixmap::fromImage(images.last()));
            if (images.size() > 1)
                m_bottomImg->setPixmap(QPixmap::fromImage(images.first()));
            Q_EMIT previewsShown();
        });
}

void GRVImportViewController::closeAllPhoto()
{
    qCInfo(lcPages) << "Import CloseAllPhoto start";
    // Clearing during a walk stops it: nothing it finds is wanted any more.
    stopWalk();
    // A preview still loading would otherwise fill the labels again after they are cleared below.
    m_previews.invalidate();
    m_itemAry.clear();
    // Emptied in place, not replaced: the list view was given this same shared list and has to see
    // the change.
    m_chooseImageAry->clear();
    m_leftOut.clear();
    m_topImg->clear();
    m_bottomImg->clear();
    m_closeBtn->hide();
    m_viewBtn->hide();
    m_addBtn->show();
    numberOfStatistics();
    qCInfo(lcPages) << "Import CloseAllPhoto end";
}

void GRVImportViewController::disPlayView()
{
    qCInfo(lcPages) << "Import disPlayView";
    if (m_isLoading)
        return;
    if (m_delegate)
        m_delegate->setImportPageState(GRVPageState::Listed);
    m_listHeader->show();
    m_chooser->hide();
    // The records go over as a fixed copy, so later changes need reloadTableView. The ticked paths
    // are shared with the list instead, so both sides work on one list.
    auto items = std::make_shared<const GRVPhotoList>(m_itemAry);
    // The list view is made the first time it is asked for and afterwards only hidden and
    // refilled.
    if (m_camerRoll) {
        m_camerRoll->reloadTableView(items);
        m_camerRoll->setTableViewHeaderImport();
    } else {
        m_camerRoll = GRVCameraRollViewController::importList(items, m_chooseImageAry, this, m_rootView);
        m_camerRoll->setIsImportloadImg(true);
    }
    m_camerRoll->setGeometry(0, 44, kPageWidth, kPageHeight - 44);
    m_camerRoll->show();
}

void GRVImportViewController::BackMainBtn()
{
    qCInfo(lcPages) << "Import BackBtn";
    // Unticked files stay in the list, unticked, for the next time it is shown; only the
    // ticked ones (the path list) are imported.
    m_closeBtn->hide();
    // Hidden even if files remain: the pointer has to enter the drop zone again before the buttons
    // return.
    m_viewBtn->hide();
    // A walk started from the list goes on; its end sets the pictures and the add button.
    if (!m_isLoading) {
        m_addBtn->setVisible(m_chooseImageAry->isEmpty());
        showPreviews();
    }
    m_chooser->show();
    m_listHeader->hide();
    if (m_camerRoll)
        m_camerRoll->hide();
    // Ticks may have changed in the list, so the count is posted again on the way out.
    numberOfStatistics();
}

// ---------------------------------------------------------------------------------------------
// Import

void GRVImportViewController::addPhoto()
{
    qCInfo(lcPages) << "Collection Import photo start";
    // The checks from here to the album lookup each end in a notice and a return before the bar,
    // the views or the run are touched, so a refused import leaves the page and its choices as
    // they were.
    if (m_isLoading) {
        showNotice(localized("Import_Walk_Running_Txt"));
        return;
    }
    if (m_chooseImageAry->isEmpty()) {
        // Fixed texts: the notice predates the string table.
        showNotice(QStringLiteral("Please select at least one picture."));
        return;
    }
    // Without the host token the device refuses the sync: say what to set, keep the pictures.
    QString tokenError;
    if (!GRVATHSync::loadHostGrappa(&tokenError)) {
        qCWarning(lcPages).noquote() << "import refused:" << tokenError;
        showNotice(localized("Import_No_Host_Token_Txt"));
        return;
    }
    GRVPhotoEntityPtr album;
    const std::optional<GRVBarChoice> item = m_delegate ? m_delegate->selectedPopUpChoice() : std::nullopt;
    // The tag selects one of three cases. The library tag means no album. Another tag below 1
    // means a new album that takes the chosen title. A tag of 1 or more names an existing album,
    // so 12 looks for albumZpk 12 among the synced ones. The library test must come first, since
    // -101 is also below 1.
    const int tag = item ? item->tag : kPhotoLibraryTag;
    if (tag == kPhotoLibraryTag) {
        album = nullptr;
    } else if (tag < 1) {
        album = std::make_shared<GRVPhotoEntity>();
        album->setAlbumZpk(-4);
        album->setAlbumKind(1550);
        album->setAlbumType(kSyncedAlbumType);
        album->setAlbumTitle(item ? item->title : QString());
    } else {
        // Without the information or its album list the search finds nothing, which ends in the
        // same notice as an album that has gone.
        const GRVPhotoListPtr albums = m_information ? m_information->myAlbumsArray() : nullptr;
        if (albums) {
            for (const GRVPhotoEntityPtr &candidate : *albums) {
                if (candidate && candidate->albumType() == kSyncedAlbumType && candidate->albumZpk() == tag)
                    album = candidate;
            }
        }
        if (!album) {
            // The album is gone from the device: importing into the library instead would put
            // the pictures somewhere the user did not choose.
            showNotice(localized("Import_Album_Gone_Txt").arg(item ? item->title : QString()));
            return;
        }
    }
    if (m_delegate)
        m_delegate->applyBar(GRVBarRequest::destinationHidden());
    qCInfo(lcPages) << "_chooseImageAry count:" << m_chooseImageAry->size();
    // Stays empty when the page has no information. The progress view and the thumbnail cache
    // below are given this same key.
    const QString key = m_information ? m_information->source().uniqueKey : QString();
    // The page's own device when it has one; else the pool's device with that key.
    m_progress = m_iPod ? std::make_shared<GRVAirSyncGeneralImport>(GRVIPodSyncDevice::fromIPod(m_iPod), *m_chooseImageAry,
                                                                   album, m_rootView.data())
                        : std::make_shared<GRVAirSyncGeneralImport>(key, *m_chooseImageAry, album, m_rootView.data());
    // m_progress is held by its base type, so the import's own call needs the cast. The list is
    // handed over before the run starts.
    if (auto *run = dynamic_cast<GRVAirSyncGeneralImport *>(m_progress.get()))
        run->setLeftOut(m_leftOut);
    // Removes the view of an earlier run; on the first import the pointer is null and this does
    // nothing.
    delete m_progressController.data();
    m_progressController = PageWidgets::progressView(m_iPod, key, this, m_rootView);
    // The synced photos the sync put back as they were synced (changed on the device since)
    // look different now: their thumbnails go.
    connect(m_progressController, &GRVProgressViewController::resultShown, this, [this, key] {
        // Read when the result appears, not captured when connecting. If backView has dropped the
        // run by then, the cast gives null and the handler leaves.
        const auto *run = dynamic_cast<const GRVAirSyncGeneralImport *>(m_progress.get());
        if (!run)
            return;
        // A set, so a path shared by several records is dropped from the cache once. Null records
        // are skipped.
        QSet<QString> replaced;
        for (const GRVPhotoEntityPtr &record : run->lostPhotoAry()) {
            if (record)
                replaced.insert(ThumbnailLoader::devicePathOf(*record));
        }
        ThumbnailCache::forDevice(key)->dropPicturesAt(replaced);
    });
    // The result's "view the imported photos" goes to the window, which opens them on the photo page.
    connect(m_progressController, &GRVProgressViewController::importJumpRequested, this, [this](bool toPhotoLibrary) {
        if (m_delegate && !m_closed)
            m_delegate->importJumpView(toPhotoLibrary);
    });
    PageWidgets::showRunning(m_delegate);
    if (m_delegate)
        m_delegate->setImportPageState(GRVPageState::Running);
    m_chooser->hide();
    m_listHeader->hide();
    if (m_camerRoll)
        m_camerRoll->hide();
    m_progressController->show();
    // Started only now, with the handlers connected and the progress view on screen, so nothing
    // the run reports early is missed.
    m_startRun(m_progress, *m_chooseImageAry, album);
    raiseSignBtn();
    qCInfo(lcPages) << "Collection Import photo end";
}

void GRVImportViewController::stopbtn()
{
    qCInfo(lcPages) << "Import StopBtn";
    // Only asks the run to break off. The run and its progress view stay, and the chooser returns
    // when backView is called. A run of another type is asked through the base class.
    if (auto *run = dynamic_cast<GRVAirSyncGeneralImport *>(m_progress.get()))
        run->setThreadBreak(true);
    else if (m_progress)
        m_progress->setThreadBreak(true);
}

void GRVImportViewController::resetChooser()
{
    // This does not stop a walk, so the caller must do that first, or finishWalk would fill the
    // emptied lists again. The invalidation keeps late previews off the cleared labels.
    m_previews.invalidate();
    m_itemAry.clear();
    m_chooseImageAry->clear();
    m_leftOut.clear();
    m_topImg->clear();
    m_bottomImg->clear();
    m_addBtn->show();
    m_closeBtn->hide();
    m_viewBtn->hide();
    m_chooser->show();
    m_listHeader->hide();
    if (m_camerRoll)
        m_camerRoll->hide();
}

void GRVImportViewController::backView(const std::optional<QString> &)
{
    qCInfo(lcPages) << "Import backView GRVPhotoClassViewController";
    if (m_delegate) {
        m_delegate->setImportPageState(GRVPageState::Idle);
        m_delegate->applyBar(GRVBarRequest::action(QStringLiteral("MainButton_Import"))
                                 .withSelectionHidden(false)
                                 .withPopUpHidden(false)
                                 .withPopUpEnabled(true)
                                 .withPopUpLabelHidden(false));
    }
    // The order matters: stopping a walk can start a new preview load for the pictures chosen so
    // far, and resetChooser then drops that load along with the lists.
    stopWalk();
    resetChooser();
    delete m_progressController.data();
    // Gives up only the page's hold on the run. From here on the "backView" observer and stopbtn
    // find no run and do nothing.
    m_progress.reset();
    numberOfStatistics();
}

void GRVImportViewController::disdevice()
{
    // Only tells the run that its view is closing; the page's widgets and lists are not touched
    // here.
    if (m_progress)
        m_progress->setIsCloseView(true);
}

void GRVImportViewController::teardown()
{
    if (m_closed)
        return;
    // Set before stopWalk, which then leaves the widgets alone. It also makes the second call,
    // from the destructor, return at once.
    m_closed = true;
    m_previews.invalidate();
    // A walk over a large folder would otherwise go on reading it for a page that is gone.
    stopWalk();
    // Any run is told that its view is closing, but only an import is also broken off and asked
    // for a notice. No notice is left if the result was already on screen, or if there is no
    // information to supply the device's key.
    if (m_progress) {
        m_progress->setIsCloseView(true);
        if (auto *run = dynamic_cast<GRVAirSyncGeneralImport *>(m_progress.get())) {
            run->setThreadBreak(true);
            // The page goes (its device was unplugged) before it showed the import's result:
            // the device's next page says what became of the pictures.
            if (m_progressController && m_progressController->state() != GRVProgressViewController::State::Result
                && m_information)
                GRVRunNotices::singleton().leave(m_information->source().uniqueKey, run->noticeForNextPage());
        }
    }
    // The dialog controller is a child of this object and lives on after teardown, so it must
    // forget the page as its delegate.
    if (m_operation)
        m_operation->setDelegate(nullptr);
}
