/*
 * Shows one picture in a modal dialog, either handed in directly or read from a device for an
 * entry in a photo list. Both constructors end in setUp(), the first showEvent() starts
 * loadPreviewPicture(), and each paging step moves m_current, refreshes title and buttons and
 * loads again. Reading and decoding run on a shared pool and come back through runOffGuiThread(),
 * with a ticket from m_reads telling the current read from outdated ones. showPhotos() ends a
 * load: it hides the spinner and emits pictureLoaded.
 */
#include "GRVPhotosPreviewWindowController.h"

#include "GRVIKimageView.h"
#include "PagesLog.h"

#include <DeviceNotifications.h>
#include <GRVDeviceFileAccess.h>
#include <GRVIndicatorView.h>
#include <ImageStore.h>
#include <NotificationCenter.h>
#include <OffGuiThread.h>
#include <PictureDecoder.h>
#include <StringTable.h>

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>

namespace {

const QString kMetadataFolder = QStringLiteral("PhotoData/Metadata/");
const QString kCameraFolder = QStringLiteral("DCIM/100APPLE");

// Reads and decodes one picture; runs on the preview's worker.
QImage readPicture(const GRVPhotoSource &source, const GRVPhotoEntity &record, const ThumbnailLimits &limits)
{
    // Each early exit returns a null image, which showPhotos() takes as "no picture".
    if (!source.files || record.photoKind() != 0)
        return {};
    GRVDeviceFileAccess &files = *source.files;
    const QString path = GRVPhotosPreviewWindowController::previewPath(
        record, [&files](const QString &p) { return files.fileExists(p); });
    // previewPath() tests only the metadata copy, so the plain path it falls back to is still
    // unchecked here.
    if (!files.fileExists(path))
        return {};
    std::optional<QByteArray> bytes = files.readWholeFile(path, limits.maxFileBytes);
    if (!bytes)
        return {};
    PictureDecoder::Request request;
    request.maxBytes = limits.maxDecodeBytes;
    return PictureDecoder::decode(*bytes, request);
}

// The preview's readers. Shared and never destroyed with a window, so closing one never waits
// for a device read; the window is modal, so one window at a time uses it.
QThreadPool &previewPool()
{
    // The lambda runs once, on the first call, so the width is set before a read is queued. The
    // pool is never deleted, as QThreadPool's destructor waits for its tasks.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(GRVPhotosPreviewWindowController::kReadWidth);
        return p;
    }();
    return *pool;
}

} // namespace

GRVPhotosPreviewWindowController::Paging GRVPhotosPreviewWindowController::pagingFor(int index, int count)
{
    // An index of -1 (current photo not in the list) turns both off. With 3 photos, index 0 gives
    // {false, true}, 1 gives {true, true} and 2 gives {true, false}; a single photo gives neither.
    return {index > 0, index >= 0 && index < count - 1};
}

QString GRVPhotosPreviewWindowController::previewPath(const GRVPhotoEntity &record,
                                                      const std::function<bool(const QString &)> &exists)
{
    const QString own = record.photoPath() + QLatin1Char('/') + record.photoName();
    if (record.photoPath() == kCameraFolder) {
        // The full device path is repeated below the metadata folder: IMG_1.JPG becomes
        // PhotoData/Metadata/DCIM/100APPLE/IMG_1.JPG.
        const QString copy = kMetadataFolder + own;
        if (exists(copy))
            return copy;
    }
    return own;
}

// If current is not in photoArray it is still read and shown, but currentIndex() is -1, so paging
// is off and the title is the product name alone.
GRVPhotosPreviewWindowController::GRVPhotosPreviewWindowController(GRVPhotoSource source, GRVPhotoList photoArray,
                                                                   GRVPhotoEntityPtr current, QWidget *parent)
    : QDialog(parent)
    , m_source(std::move(source))
    , m_photos(std::move(photoArray))
    , m_current(std::move(current))
{
    setUp();
}

// m_isMsgImage must be set before setUp() runs, which leaves out the paging buttons because of it.
// m_photos stays empty, so currentIndex() is -1 throughout.
GRVPhotosPreviewWindowController::GRVPhotosPreviewWindowController(const QImage &picture, QWidget *parent)
    : QDialog(parent)
    , m_picture(picture)
    , m_isMsgImage(true)
{
    setUp();
}

GRVPhotosPreviewWindowController::~GRVPhotosPreviewWindowController()
{
    // The observer added in setUp() is registered under this and captures the window, so it has to
    // go when the window does.
    NotificationCenter::defaultCenter().removeObservers(this);
    // Reads under way finish on their own; their results find no window.
    previewPool().clear();
}

void GRVPhotosPreviewWindowController::setUp()
{
    setObjectName(QStringLiteral("GRVPhotosPreviewWindowController"));
    setModal(true);
    updateTitle();
    setStyleSheet(QStringLiteral("QDialog { background: rgb(128, 128, 128); }"));
    // The window is still hidden, so Qt holds the resize event back until it is shown; by then the
    // children that resizeEvent() places exist.
    resize(900, 680);

    m_toolRow = new QWidget(this);
    m_toolRow->setObjectName(QStringLiteral("toolRow"));
    m_toolRow->setStyleSheet(QStringLiteral("background: rgb(240, 240, 240);"));
    // With paging, the paging tools stand at 10 and 42, rotate at 98 and 130, zoom at 196, 228 and
    // 260. Without it the row closes up: rotate at 10 and 42, zoom at 98, 130 and 162.
    const bool paging = !m_photos.empty() && !m_isMsgImage;
    const int rotateX = paging ? 98 : 10;
    const int zoomX = paging ? 196 : 98;
    if (paging) {
        m_back = addTool("preview_back", "Tip_Preview_Back", 10, [this] { doOnTheButton(); });
        m_advance = addTool("preview_advance", "Tip_Preview_Advance", 42, [this] { doNextButton(); });
    }
    addTool("whirl_left", "Tip_Preview_RotateLeft", rotateX, [this] { rotateLeft(); });
    addTool("whirl_right", "Tip_Preview_RotateRight", rotateX + 32, [this] { rotateRight(); });
    addTool("reduce", "Tip_Preview_ZoomOut", zoomX, [this] { doZoom(0); });
    addTool("normal", "Tip_Preview_Fit", zoomX + 32, [this] { doZoom(1); });
    addTool("enlarge", "Tip_Preview_ZoomIn", zoomX + 64, [this] { doZoom(2); });

    m_imageView = new GRVIKimageView(this);
    // Ctrl and the wheel zoom, as the zoom tools do; the wheel alone scrolls.
    m_imageView->viewport()->installEventFilter(this);
    // The paging keys are added even without paging buttons; the handlers then find index -1 and
    // return.
    addKeys({QKeySequence(Qt::Key_Left)}, [this] { doOnTheButton(); });
    addKeys({QKeySequence(Qt::Key_Right)}, [this] { doNextButton(); });
    // Key_Equal lets the plus key zoom in without Shift on layouts where plus and equals share a
    // key.
    addKeys({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence::ZoomIn}, [this] { doZoom(2); });
    addKeys({QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut}, [this] { doZoom(0); });
    m_loadingView = new QWidget(this);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    m_indicator = new GRVIndicatorView(QRect(0, 0, 40, 40), m_loadingView);
    m_indicator->setObjectName(QStringLiteral("loadingIndicator"));
    m_loadingView->resize(40, 40);
    m_loadingView->hide();
    updatePaging();

    // The closing call is queued on qApp, not on the window, so it runs on the GUI thread even if
    // the window is deleted meanwhile; the QPointer is then null and nothing happens. The last
    // argument is the key that removeObservers() uses in the destructor.
    NotificationCenter::defaultCenter().addObserver(DeviceNotification::DeviceDisConnected, [self = QPointer(this)](const Notification &) {
        // Posted on the thread that saw the device go; the window closes on its own.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->deviceDisconnected();
        }, Qt::QueuedConnection);
    }, this);
}

QToolButton *GRVPhotosPreviewWindowController::addTool(const char *name, const char *tip, int x,
                                                       std::function<void()> action)
{
    auto *button = new QToolButton(m_toolRow);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(ImageStore::shared().named(QLatin1String(name))));
    button->setToolTip(StringTable::localizedString(QLatin1String(tip)));
    button->setAutoRaise(true);
    // Top 21 and height 24 end the button at 45 of the row's 54 pixels. Callers step x by 32, the
    // button width, so neighbours in a group touch.
    button->setGeometry(x, 6 + 15, 32, 24);
    connect(button, &QToolButton::clicked, this, std::move(action));
    return button;
}

void GRVPhotosPreviewWindowController::addKeys(const QList<QKeySequence> &keys, std::function<void()> action)
{
    // Window-wide: the picture view would otherwise take the arrows and the zoom keys.
    auto *keyAction = new QAction(this);
    keyAction->setShortcuts(keys);
    keyAction->setShortcutContext(Qt::WindowShortcut);
    connect(keyAction, &QAction::triggered, this, std::move(action));
    // A shortcut works only once its action belongs to a widget; added to the dialog, it covers
    // the whole window.
    addAction(keyAction);
}

bool GRVPhotosPreviewWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // A scroll area receives wheel events through its viewport, so that is the object to match,
    // and the filter sees them before the view can scroll.
    if (event->type() == QEvent::Wheel && m_imageView && watched == m_imageView->viewport()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // The point under the pointer stays under it.
            const int delta = wheel->angleDelta().y();
            // Only the sign counts, not the distance: each event is one step of about the square
            // root of two, so two steps up ask for about twice the zoom.
            if (delta != 0) {
                const double factor = delta > 0 ? kZoomStep : 1 / kZoomStep;
                m_imageView->setZoomFactor(m_imageView->zoomFactor() * factor, wheel->position().toPoint());
            }
            // Taken even when the vertical delta is 0, so a wheel event with Ctrl held never
            // scrolls the view.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void GRVPhotosPreviewWindowController::updateTitle()
{
    const QString product = StringTable::localizedString(QStringLiteral("Window_Title_Pro"));
    const int index = currentIndex();
    if (!m_current || index < 0) {
        setWindowTitle(product);
        return;
    }
    // The index is zero-based, so the third of 12 photos fills in 3 and 12; chained arg() calls
    // replace the lowest-numbered marker first.
    const QString position = StringTable::localizedString(QStringLiteral("Preview_Title_Position"))
                                 .arg(index + 1)
                                 .arg(m_photos.size());
    setWindowTitle(QStringList{m_current->photoName(), position, product}.join(QStringLiteral(" \u2014 ")));
}

void GRVPhotosPreviewWindowController::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when a window is hidden and reshown; the flag keeps that from
    // reading the picture twice.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        loadPreviewPicture();
    }
}

void GRVPhotosPreviewWindowController::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_toolRow->setGeometry(0, 0, width(), kToolRowHeight);
    m_imageView->setGeometry(0, kToolRowHeight, width(), height() - kToolRowHeight);
    const QRect area = m_imageView->geometry();
    // Centres the spinner in the picture area, not in the window: at 900 x 680 the area is 626
    // high from y 54, so the 40-pixel spinner goes to (430, 347).
    m_loadingView->move(area.x() + (area.width() - m_loadingView->width()) / 2,
                        area.y() + (area.height() - m_loadingView->height()) / 2);
}

int GRVPhotosPreviewWindowController::currentIndex() const
{
    // The position is searched for on each call and not stored, so m_current is the only paging
    // state to keep right.
    const auto it = std::find(m_photos.begin(), m_photos.end(), m_current);
    return it == m_photos.end() ? -1 : int(it - m_photos.begin());
}

void GRVPhotosPreviewWindowController::updatePaging()
{
    updateTitle();
    // setUp() creates both paging buttons or neither, so one test covers the two.
    if (!m_back)
        return;
    const Paging p = pagingFor(currentIndex(), int(m_photos.size()));
    m_back->setEnabled(p.back);
    m_advance->setEnabled(p.advance);
}

void GRVPhotosPreviewWindowController::loadPreviewPicture()
{
    // The new ticket outdates the earlier one, and clearing the pool drops reads that have not
    // started. A read already running finishes, but its result is ignored.
    const WorkGeneration::Ticket ticket = m_reads.next();
    previewPool().clear();
    m_loading = true;
    m_loadingView->show();
    m_loadingView->raise();
    m_indicator->startAnimating();
    // A given picture does not use the pool: showPhotos() runs at once, and pictureLoaded is
    // emitted before this call returns.
    if (m_isMsgImage) {
        showPhotos(m_picture);
        return;
    }
    // A read for a photo paged away from, or a window gone, is dropped.
    runOffGuiThread(
        this, ticket,
        [source = m_source, record = m_current, limits = m_limits] {
            // Works only on the captured copies, since m_current may change or the window may
            // close while this runs on the worker. A null record yields a null image.
            return record ? readPicture(source, *record, limits) : QImage();
        },
        [this](const QImage &image) { showPhotos(image); }, &previewPool());
}

void GRVPhotosPreviewWindowController::showPhotos(const QImage &image)
{
    if (!image.isNull()) {
        m_imageView->setImage(image);
        // Fitting is asked for only when the picture exceeds the view; a smaller one keeps the
        // zoom it has after setImage().
        if (m_imageView->isLargerThanView())
            m_imageView->zoomImageToFit();
    } else {
        qCInfo(lcPages) << "preview: no picture for" << (m_current ? m_current->photoName() : QString());
    }
    m_indicator->stopAnimating();
    m_loadingView->hide();
    // Cleared before the signal, so a slot on pictureLoaded already sees isLoading() as false.
    m_loading = false;
    Q_EMIT pictureLoaded(!image.isNull());
}

void GRVPhotosPreviewWindowController::rotateLeft()
{
    // From 0 a left turn asks for -90; the angle is not wrapped here. rotateRight() mirrors this
    // with +90.
    m_imageView->setRotationAngle(m_imageView->rotationAngle() - 90);
}

void GRVPhotosPreviewWindowController::rotateRight()
{
    m_imageView->setRotationAngle(m_imageView->rotationAngle() + 90);
}

// Zooming out divides by the step that zooming in multiplies by, so from 1.0 one step out asks for
// about 0.707 and one step in leads back. Other segment values change nothing.
void GRVPhotosPreviewWindowController::doZoom(int segment)
{
    switch (segment) {
    case 0: m_imageView->setZoomFactor(m_imageView->zoomFactor() / kZoomStep); break;
    case 1: m_imageView->zoomImageToFit(); break;
    case 2: m_imageView->setZoomFactor(m_imageView->zoomFactor() * kZoomStep); break;
    case 3: m_imageView->zoomImageToActualSize(); break;
    default: break;
    }
}

void GRVPhotosPreviewWindowController::switchToolMode(int mode)
{
    // ScrollHandDrag makes a drag with the left button pan the picture.
    if (mode == 0)
        m_imageView->setDragMode(QGraphicsView::ScrollHandDrag);
}

void GRVPhotosPreviewWindowController::doNextButton()
{
    const int i = currentIndex();
    // The arrow key calls this whatever the button's state, so the range is tested here too: an
    // unlisted photo (-1) and the last one stay put.
    if (i < 0 || i + 1 >= int(m_photos.size()))
        return;
    // m_current has to move first, as both calls below read it.
    m_current = m_photos[size_t(i + 1)];
    updatePaging();
    loadPreviewPicture();
}

void GRVPhotosPreviewWindowController::doOnTheButton()
{
    const int i = currentIndex();
    // Covers the first photo as well as -1 for one that is not in the list.
    if (i <= 0)
        return;
    m_current = m_photos[size_t(i - 1)];
    updatePaging();
    loadPreviewPicture();
}

void GRVPhotosPreviewWindowController::deviceDisconnected()
{
    // Outdates the running read before the dialog closes, so its late result is not shown; the
    // queued reads go next, and reject() ends the dialog as cancelled.
    m_reads.invalidate();
    previewPool().clear();
    reject();
}
