#include "GRVMainWindowController.h"

#include "GRVAbstractProgress.h"
#include "GRVBaseInfo.h"
#include "GRVDesktop.h"
#include "GRVInformation.h"
#include "GRVPageFactory.h"
#include "MyHelper.h"
#include "NotificationCenter.h"
#include "PhotoTransNotifications.h"
#include "ProcessMemory.h"
#include "ShellLog.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <tuple>

namespace {

constexpr int kSyncedAlbumType = 7;

QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

void logInfo(const char *line)
{
    qCInfo(lcShell) << line;
}

// The page's own action text, and what the button says in each page state.
QString actionTitleFor(GRVPageCode code, GRVPageState state)
{
    if (state == GRVPageState::Running)
        return localized("MainButton_Stop");
    if (state == GRVPageState::Finished)
        return localized("MainButton_Back");
    switch (code) {
    case GRVPageCode::Import:
        return localized("MainButton_Import");
    case GRVPageCode::Convert:
        return localized("MainButton_Convert");
    case GRVPageCode::PhotoJunk:
        return state == GRVPageState::Listed ? localized("MainButton_Clean") : localized("MainButton_Scan");
    case GRVPageCode::Photo:
        break;
    }
    return localized("MainButton_Export");
}

QString htmlPart(const QString &text, int pixelSize, const QColor &colour)
{
    return QStringLiteral("<span style=\"font-family:'Helvetica Neue'; font-size:%1px; color:%2\">%3</span>")
        .arg(pixelSize)
        .arg(colour.name(), text.toHtmlEscaped());
}

} // namespace

GRVMainWindowController::GRVMainWindowController(NotificationCenter &center, GRVShellDevices &devices,
                                                 GRVShellQuestions &questions, GRVDesktop &desktop,
                                                 const GRVPageFactory &pages, QObject *parent)
    : QObject(parent)
    , m_nc(center)
    , m_devices(devices)
    , m_questions(questions)
    , m_desktop(desktop)
    , m_pages(pages)
{
    // Devices come and go for as long as the window lives: what each one's load used must go
    // back to the system when it leaves.
    ProcessMemory::tuneAllocator();
    for (QObject *part : std::initializer_list<QObject *>{&m_signBtn, &m_popUpButton, &m_pupoBtnHeadTo,
                                                         &m_selectPhotoLabel, &m_trashTotalSizeTextField,
                                                         &m_qiuckListBtn})
        connect(part, SIGNAL(changed()), this, SIGNAL(changed()));
}

GRVMainWindowController::~GRVMainWindowController()
{
    for (quint64 token : std::as_const(m_observers))
        m_nc.removeObserver(token);
    // Pages first: their views may still sit in the window's widgets.
    for (GRVPage *page : std::initializer_list<GRVPage *>{m_importView.get(), m_backUpController.get(),
                                                         m_photoCleanController.get(), m_photoViewController.get()}) {
        if (page)
            page->teardown();
    }
}

void GRVMainWindowController::onMain(std::function<void()> fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void GRVMainWindowController::runOnWorker(std::function<void()> job)
{
    if (m_runWorker)
        m_runWorker(std::move(job));
    else
        QThreadPool::globalInstance()->start(std::move(job));
}

void GRVMainWindowController::awakeFromNib()
{
    m_trashTotalSizeTextField.setHidden(true);
    m_pupoBtnHeadTo.setText(localized("Main_PopUp_Head"));
    auto observe = [this](const QString &name, void (GRVMainWindowController::*handler)(const Notification &)) {
        m_observers << m_nc.addObserver(name, [this, handler](const Notification &note) { (this->*handler)(note); });
    };
    observe(GRVStatisticsNotification::Count, &GRVMainWindowController::setTheNumberOfStatistics);
    observe(GRVStatisticsNotification::Size, &GRVMainWindowController::setSizeOfStatistics);
    m_swicthView = GRVPageCode::Photo;
    observe(DeviceNotification::DeviceConnected, &GRVMainWindowController::deviceConnected);
    observe(DeviceNotification::DeviceDisConnected, &GRVMainWindowController::deviceDisconnected);
    observe(DeviceNotification::DevicePwdProtected, &GRVMainWindowController::devicePwdProtected);
    observe(DeviceNotification::DeviceSilentAtConnect, &GRVMainWindowController::deviceSilentAtConnect);
    observe(DeviceNotification::DeviceSilentAtConnectEnded, &GRVMainWindowController::deviceSilentAtConnectEnded);
    observe(DeviceNotification::DeviceStoppedAnswering, &GRVMainWindowController::deviceStoppedAnswering);
    observe(DeviceNotification::DeviceAnswersAgain, &GRVMainWindowController::deviceAnswersAgain);
    observe(DeviceNotification::LoadComplete, &GRVMainWindowController::ipodCreateComplete);
    observe(GRVTransferNotification::Complete, &GRVMainWindowController::transComplete);
    // Observers first: the pool may report devices already plugged in at once.
    m_devices.startListen();
    m_signBtn.setTitleStr(localized("MainButton_Export"));
    setNavigationDown(GRVPageCode::Photo);
    Q_EMIT changed();
}

// --- devices ------------------------------------------------------------------------------

void GRVMainWindowController::deviceConnected(const Notification &note)
{
    const auto entry = note.userInfo.value(DeviceNotification::DeviceInfo).value<std::shared_ptr<GRVBaseInfo>>();
    onMain([this, entry] {
        closeChooser();
        if (!entry || entry->uniqueKey.isEmpty())
            return;
        if (m_deviceList.add(entry)) {
            m_ring = Ring{localized("Left_Device_Free_Space"), QStringLiteral("..."), std::nullopt};
            Q_EMIT ringChanged();
            setWindowMode(WindowMode::Loading);
        }
        Q_EMIT changed();
        if (m_deviceList.takeLoadedBeforeArrival(entry->uniqueKey) && m_devices.isConnected(entry->uniqueKey))
            deviceLoaded(entry->uniqueKey);
    });
}

void GRVMainWindowController::ipodCreateComplete(const Notification &note)
{
    const QString key = note.userInfo.value(DeviceNotification::IPodUniqueKey).toString();
    onMain([this, key] {
        if (key.isEmpty())
            return;
        if (!m_deviceList.entryFor(key)) {
            m_deviceList.noteLoadedBeforeArrival(key);
            return;
        }
        deviceLoaded(key);
    });
}

void GRVMainWindowController::deviceLoaded(const QString &key)
{
    const auto entry = m_deviceList.entryFor(key);
    if (!entry || !m_devices.isConnected(key))
        return;
    if (entry->isSelected) {
        m_trashTotalSizeTextField.setHidden(true);
        m_popUpButton.setHidden(false);
        m_pupoBtnHeadTo.setHidden(false);
        m_cleanPageState = GRVPageState::Idle;
        m_deviceList.setShownKey(key);
        setDeviceButtonTitle(entry->deviceName);
    }
    loadImage(entry);
}

void GRVMainWindowController::loadImage(const std::shared_ptr<GRVBaseInfo> &entry)
{
    const QString key = entry->uniqueKey;
    GRVShellDevices *devices = &m_devices;
    QPointer<GRVMainWindowController> self(this);
    runOnWorker([self, devices, key, entry] {
        const GRVPhotoLoadResult result = devices->loadImage(key);
        if (!result.ok())
            qCWarning(lcShell) << "loading the photo library of" << key << "failed:" << result.message;
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, entry, result] {
                if (self)
                    self->modelLoaded(entry, result);
            }, Qt::QueuedConnection);
    });
}

void GRVMainWindowController::modelLoaded(const std::shared_ptr<GRVBaseInfo> &entry, const GRVPhotoLoadResult &result)
{
    const QString key = entry->uniqueKey;
    if (!m_deviceList.setLoadResult(entry, result)) {
        // The device left while its library loaded: the model just stored is stale.
        if (!m_deviceList.entryFor(key))
            m_devices.removeInformation(key);
        return;
    }
    Q_EMIT changed();
    if (entry->isSelected && m_windowMode != WindowMode::Device)
        presentShownDevice();
}

void GRVMainWindowController::presentShownDevice()
{
    const auto entry = m_deviceList.selectedEntry();
    if (!entry || !entry->isLoadingCompleted)
        return;
    const QString key = entry->uniqueKey;
    m_deviceList.setShownKey(key);
    m_deviceList.setUniqKey(key);
    setDeviceButtonTitle(entry->deviceName);
    const GRVPhotoLoadResult load = loadResult(key).value_or(GRVPhotoLoadResult{});
    if (m_photoViewController)
        m_photoViewController->retLoadNewDataiPod(m_devices.getIPodByKey(key), load);
    else
        m_photoViewController = m_pages.makePhotoPage(m_devices.getIPodByKey(key), load, this);
    const auto record = m_devices.information(key);
    m_qiuckListBtn.setState(record && record->isQuickList() ? 1 : 0);
    m_swicthView = GRVPageCode::Photo;
    setNavigationDown(GRVPageCode::Photo);
    m_signBtn.setTitleStr(localized("MainButton_Export"));
    m_selectPhotoLabel.setHidden(false);
    addMenuItemToPopUpBtn(0);
    setShownPage(m_photoViewController.get());
    m_signBtn.raise();
    setWindowMode(WindowMode::Device);
    QTimer::singleShot(m_timings.loadSizeAfterShow, this, [this, key] {
        if (key == shownKey())
            loadDeviceSize();
    });
    tellIfStoppedAnswering(key);
}

void GRVMainWindowController::deviceDisconnected(const Notification &note)
{
    const QString key = note.object.toString();
    onMain([this, key] {
        closeChooser();
        const bool anyListed = !m_deviceList.isEmpty();
        withdrawStoppedAnswering(key);
        m_silentKeys.remove(key);
        const GRVDeviceList::Removal removal = m_deviceList.remove(key);
        if (!anyListed)
            return;
        m_devices.removeInformation(key);
        if (!removal.entry)
            return;
        afterShownDeviceLeft(removal.wasShown, true);
        Q_EMIT changed();
    });
}

void GRVMainWindowController::afterShownDeviceLeft(bool wasShown, bool unplugged)
{
    if (!m_deviceList.isEmpty()) {
        if (!wasShown)
            return;
        tearDownSecondaryPages();
        resetToPhotoPage();
        // The list made its first remaining entry the shown one; the device button follows.
        isDisConnectedSwitchDevice();
        restoreBottomBar();
        const auto first = m_deviceList.selectedEntry();
        if (first->isLoadingCompleted && m_photoViewController) {
            loadDeviceSize();
            showPhotoPageOfNewDevice();
        } else if (first->isLoadingCompleted) {
            presentShownDevice();
        } else {
            // The next device's library is still loading: wait for it on the loading view
            // rather than show it as an empty library.
            releasePage(std::exchange(m_photoViewController, nullptr));
            setWindowMode(WindowMode::Loading);
        }
        return;
    }
    if (unplugged && m_importView)
        m_importView->disdevice();
    setDeviceButtonTitle(QString());
    tearDownSecondaryPages();
    resetToPhotoPage();
    restoreBottomBar();
    bringBackNoDeviceView();
}

void GRVMainWindowController::devicePwdProtected(const Notification &note)
{
    const QString udid = note.object.toString();
    onMain([this, udid] {
        if (udid.isEmpty())
            return;
        QPointer<GRVMainWindowController> self(this);
        m_questions.showUnlockAlert(udid, localized("Unlock_Device_Text"), [self, udid] {
            if (self)
                self->alertDidEnd(udid);
        });
    });
}

void GRVMainWindowController::deviceSilentAtConnect(const Notification &note)
{
    const QString udid = note.object.toString();
    const QString name = note.userInfo.value(DeviceNotification::DeviceName).toString();
    if (udid.isEmpty())
        return;
    onMain([this, udid, name] {
        // Named when it connected before: "<name> stopped answering"; else "The device you plugged in".
        const QString text = name.isEmpty() ? localized("Device_Silent_At_Connect_Text")
                                            : localized("Device_Stopped_Answering_Text").arg(name);
        if (const QString up = m_silentAtConnect.value(udid); !up.isEmpty() && up != text)
            m_questions.withdrawWarningAlert(up);
        m_silentAtConnect.insert(udid, text);
        showWarningAlert(text);
    });
}

void GRVMainWindowController::deviceSilentAtConnectEnded(const Notification &note)
{
    const QString udid = note.object.toString();
    onMain([this, udid] {
        const QString up = m_silentAtConnect.take(udid);
        if (!up.isEmpty())
            m_questions.withdrawWarningAlert(up);
    });
}

void GRVMainWindowController::deviceStoppedAnswering(const Notification &note)
{
    const QString key = note.object.toString();
    onMain([this, key] {
        if (key.isEmpty() || !m_deviceList.entryFor(key))
            return;
        m_silentKeys.insert(key);
        if (m_windowMode == WindowMode::Device && key == shownKey())
            tellIfStoppedAnswering(key);
    });
}

void GRVMainWindowController::deviceAnswersAgain(const Notification &note)
{
    const QString key = note.object.toString();
    onMain([this, key] {
        withdrawStoppedAnswering(key);
        m_silentKeys.remove(key);
    });
}

void GRVMainWindowController::withdrawStoppedAnswering(const QString &key)
{
    const auto entry = m_deviceList.entryFor(key);
    if (entry && m_silentKeys.contains(key))
        m_questions.withdrawWarningAlert(localized("Device_Stopped_Answering_Text").arg(entry->deviceName));
}

void GRVMainWindowController::pageStateChanged(GRVPageState state)
{
    if (state != GRVPageState::Running && !anyPageRunning())
        m_questions.withdrawCloseQuestion();
}

void GRVMainWindowController::tellIfStoppedAnswering(const QString &key)
{
    const auto entry = m_deviceList.entryFor(key);
    if (!entry || !m_silentKeys.contains(key))
        return;
    showWarningAlert(localized("Device_Stopped_Answering_Text").arg(entry->deviceName));
}

void GRVMainWindowController::alertDidEnd(const QString &udid)
{
    // The watcher ignores a UDID that is no longer attached.
    m_devices.resConnectDevice(udid);
}

void GRVMainWindowController::resCheckConnect(const QString &udid)
{
    m_ejectQuestionUp = false;
    m_devices.resConnectDevice(udid);
}

void GRVMainWindowController::isDisConnectedSwitchDevice()
{
    const auto first = m_deviceList.first();
    if (!first)
        return;
    m_deviceList.setUniqKey(first->uniqueKey);
    m_deviceList.setShownKey(first->uniqueKey);
    setDeviceButtonTitle(first->deviceName);
}

void GRVMainWindowController::changeDevice()
{
    if (navigationRefused())
        return;
    if (m_chooserShown) {
        closeChooser();
        return;
    }
    m_deviceList.setUniqKey(shownKey());
    setChooserShown(true);
}

void GRVMainWindowController::closeChooser()
{
    setChooserShown(false);
}

void GRVMainWindowController::onItemClicked(const QString &key)
{
    const auto entry = m_deviceList.entryFor(key);
    if (!entry || !entry->isLoadingCompleted)
        return;
    if (entry->isSelected) {
        closeChooser();
        return;
    }
    if (navigationRefused())
        return;
    m_deviceList.select(entry);
    setDeviceButtonTitle(entry->deviceName);
    tearDownSecondaryPages();
    resetToPhotoPage();
    loadDeviceSize();
    restoreBottomBar();
    closeChooser();
    if (m_photoViewController)
        showPhotoPageOfNewDevice();
    else
        presentShownDevice();
    Q_EMIT changed();
}

void GRVMainWindowController::backdrive(const QString &key)
{
    closeChooser();
    const auto entry = m_deviceList.entryFor(key);
    if (!entry)
        return;
    setIsCanTagAllBtn(true);
    m_deviceList.setPendingEject(entry);
    m_ejectQuestionUp = true;
    QPointer<GRVMainWindowController> self(this);
    m_questions.askToEject(localized("Show_Exit_Device_Text"), [self](bool yes) {
        if (!self)
            return;
        if (yes)
            self->cleanBtnOperation();
        else
            self->cancelBtnOperation();
    });
    m_signBtn.raise();
}

void GRVMainWindowController::cancelBtnOperation()
{
    m_ejectQuestionUp = false;
    m_deviceList.takePendingEject();
    setIsCanTagAllBtn(false);
}

void GRVMainWindowController::cleanBtnOperation()
{
    m_ejectQuestionUp = false;
    const auto entry = m_deviceList.takePendingEject();
    if (!m_deviceList.contains(entry)) {
        // Unplugged while the question was up: already gone.
        setIsCanTagAllBtn(false);
        return;
    }
    m_devices.removeInformation(entry->uniqueKey);
    afterShownDeviceLeft(m_deviceList.remove(entry).wasShown, false);
    setIsCanTagAllBtn(false);
    Q_EMIT changed();
}

// --- shared steps -------------------------------------------------------------------------

void GRVMainWindowController::releasePage(std::shared_ptr<GRVPage> page)
{
    if (!page)
        return;
    page->teardown();
    if (m_shownPage == page.get())
        setShownPage(nullptr);
    // Dropped on a later turn of the event loop: the page may be the caller of what led here.
    QTimer::singleShot(0, this, [page]() mutable {
        page.reset();
        // The page's device model and thumbnails were freed on worker threads: give their pages back.
        QThreadPool::globalInstance()->start(ProcessMemory::returnFreedMemory);
    });
}

void GRVMainWindowController::tearDownSecondaryPages()
{
    releasePage(std::exchange(m_backUpController, nullptr));
    releasePage(std::exchange(m_importView, nullptr));
    releasePage(std::exchange(m_photoCleanController, nullptr));
}

void GRVMainWindowController::releaseAllPages()
{
    tearDownSecondaryPages();
    releasePage(std::exchange(m_photoViewController, nullptr));
}

void GRVMainWindowController::resetToPhotoPage()
{
    m_isCanTagAllBtn = false;
    m_toMacPageState = m_importPageState = m_convertPageState = m_cleanPageState = GRVPageState::Idle;
    pageStateChanged(GRVPageState::Idle);
    m_signBtn.setEnabled(true);
    m_signBtn.setTitleStr(localized("MainButton_Export"));
    setNavigationDown(GRVPageCode::Photo);
    m_swicthView = GRVPageCode::Photo;
    m_isImportResultView = false;
}

void GRVMainWindowController::restoreBottomBar()
{
    setHiddenQuickList(false);
    m_popUpButton.setHidden(false);
    m_pupoBtnHeadTo.setHidden(false);
    m_selectPhotoLabel.setHidden(false);
    m_trashTotalSizeTextField.setHidden(true);
    m_chooseBtnHidden = true;
}

void GRVMainWindowController::showPhotoPageOfNewDevice()
{
    const QString key = shownKey();
    m_photoViewController->retLoadNewDataiPod(m_devices.getIPodByKey(key), loadResult(key).value_or(GRVPhotoLoadResult{}));
    addMenuItemToPopUpBtn(0);
    setShownPage(m_photoViewController.get());
    m_signBtn.raise();
    tellIfStoppedAnswering(key);
}

void GRVMainWindowController::bringBackNoDeviceView()
{
    setWindowMode(WindowMode::NoDevice);
    m_ring = Ring{};
    Q_EMIT ringChanged();
    QTimer::singleShot(m_timings.removeAfterSwap, this, [this] {
        if (m_windowMode == WindowMode::NoDevice)
            releaseAllPages();
    });
}

void GRVMainWindowController::setWindowMode(WindowMode mode)
{
    if (m_windowMode == mode)
        return;
    m_windowMode = mode;
    if (mode != WindowMode::Device)
        setShownPage(nullptr);
    Q_EMIT windowModeChanged(mode);
}

GRVPage *GRVMainWindowController::shownPage() const
{
    return m_shownPage;
}

void GRVMainWindowController::setShownPage(GRVPage *page)
{
    if (m_shownPage == page)
        return;
    m_shownPage = page;
    Q_EMIT shownPageChanged();
}

void GRVMainWindowController::setNavigationDown(GRVPageCode page)
{
    for (int i = 0; i < 4; ++i)
        m_navDown[i] = (i == static_cast<int>(page));
    Q_EMIT changed();
}

void GRVMainWindowController::setDeviceButtonTitle(const QString &title)
{
    m_deviceButtonTitle = title;
    Q_EMIT changed();
}

void GRVMainWindowController::setChooserShown(bool shown)
{
    if (m_chooserShown == shown)
        return;
    m_chooserShown = shown;
    Q_EMIT chooserShownChanged(shown);
}

void GRVMainWindowController::setIsCanTagAllBtn(bool busy)
{
    m_isCanTagAllBtn = busy;
    Q_EMIT changed();
}

bool GRVMainWindowController::anyPageRunning() const
{
    return m_toMacPageState == GRVPageState::Running || m_importPageState == GRVPageState::Running
        || m_convertPageState == GRVPageState::Running || m_cleanPageState == GRVPageState::Running;
}

bool GRVMainWindowController::navigationRefused() const
{
    return anyPageRunning() || m_isCanTagAllBtn;
}

bool GRVMainWindowController::isBusyWithWork() const
{
    return navigationRefused();
}

// --- navigation ---------------------------------------------------------------------------

void GRVMainWindowController::setActionTitleForState(GRVPageCode code, GRVPageState state)
{
    m_signBtn.setTitleStr(actionTitleFor(code, state));
}

void GRVMainWindowController::setDestinationHidden(bool hidden)
{
    m_selectPhotoLabel.setHidden(hidden);
    m_popUpButton.setHidden(hidden);
    m_pupoBtnHeadTo.setHidden(hidden);
}

bool GRVMainWindowController::switchRefused(bool alreadyShown)
{
    if (m_windowMode == WindowMode::Device && !alreadyShown && !navigationRefused())
        return false;
    Q_EMIT changed();   // a refused press loses its mark again
    return true;
}

void GRVMainWindowController::setHiddenQuickList(bool hidden)
{
    m_quickListLabelHidden = hidden;
    m_qiuckListBtn.setHidden(hidden);
    Q_EMIT changed();
}

void GRVMainWindowController::applyBar(const GRVBarRequest &request)
{
    applyBarRequest(request,
                    {m_signBtn, m_selectPhotoLabel, m_popUpButton, m_pupoBtnHeadTo, m_qiuckListBtn,
                     m_trashTotalSizeTextField},
                    [this](bool hidden) { setHiddenQuickList(hidden); });
}

std::optional<GRVBarChoice> GRVMainWindowController::selectedPopUpChoice() const
{
    return selectedBarChoice(m_popUpButton);
}

bool GRVMainWindowController::signOneBtn()
{
    logInfo("mouseDown exportBtn start");
    const bool shown = m_swicthView == GRVPageCode::Photo && m_shownPage && m_shownPage == m_photoViewController.get();
    if (!m_photoViewController || switchRefused(shown)) {
        logInfo("mouseDown exportBtn end");
        return shown;
    }
    addMenuItemToPopUpBtn(0);
    const bool finished = m_toMacPageState == GRVPageState::Finished;
    setHiddenQuickList(finished);
    setDestinationHidden(finished);
    m_trashTotalSizeTextField.setHidden(true);
    m_signBtn.setHidden(false);
    m_signBtn.setEnabled(true);
    setActionTitleForState(GRVPageCode::Photo, m_toMacPageState);
    m_chooseBtnHidden = true;
    setNavigationDown(GRVPageCode::Photo);
    m_swicthView = GRVPageCode::Photo;
    setShownPage(m_photoViewController.get());
    m_signBtn.raise();
    m_photoViewController->showQuickListView();
    m_photoViewController->changeBtnRext();
    logInfo("mouseDown exportBtn end");
    return true;
}

bool GRVMainWindowController::signTwoBtn()
{
    logInfo("mouseDown importBtn start");
    const bool shown = m_swicthView == GRVPageCode::Import && m_importView;
    if (switchRefused(shown))
        return shown;
    setHiddenQuickList(true);
    m_chooseBtnHidden = false;
    const bool finished = m_importPageState == GRVPageState::Finished;
    setDestinationHidden(finished);
    m_trashTotalSizeTextField.setHidden(true);
    m_signBtn.setHidden(false);
    m_signBtn.setEnabled(true);
    m_swicthView = GRVPageCode::Import;
    addMenuItemToPopUpBtn(1);
    setActionTitleForState(GRVPageCode::Import, m_importPageState);
    if (m_importView)
        m_importView->numberOfStatistics();
    else
        m_nc.postNotification(GRVStatisticsNotification::Count, {},
                              {{GRVStatisticsNotification::TotalCount, 0},
                               {GRVStatisticsNotification::TagType, QStringLiteral("other")}});
    setNavigationDown(GRVPageCode::Import);
    if (!m_importView)
        m_importView = m_pages.makeImportPage(m_devices.getIPodByKey(shownKey()), this);
    if (m_isImportResultView) {
        m_importView->backView(std::nullopt);
        m_isImportResultView = false;
    }
    setShownPage(m_importView.get());
    m_signBtn.raise();
    logInfo("mouseDown importBtn end");
    return true;
}

bool GRVMainWindowController::signThreeBtn()
{
    logInfo("mouseDown convertBtn start");
    const bool shown = m_swicthView == GRVPageCode::Convert && m_backUpController;
    if (switchRefused(shown))
        return shown;
    addMenuItemToPopUpBtn(2);
    m_swicthView = GRVPageCode::Convert;
    const bool finished = m_convertPageState == GRVPageState::Finished;
    setDestinationHidden(finished);
    m_signBtn.setHidden(false);
    m_signBtn.setEnabled(true);
    m_trashTotalSizeTextField.setHidden(true);
    m_chooseBtnHidden = true;
    setNavigationDown(GRVPageCode::Convert);
    setActionTitleForState(GRVPageCode::Convert, m_convertPageState);
    if (!m_backUpController)
        m_backUpController = m_pages.makeConvertPage(m_devices.getIPodByKey(shownKey()), this);
    setShownPage(m_backUpController.get());
    m_signBtn.raise();
    m_backUpController->showQuickListView();
    m_backUpController->changeBtnRext();
    logInfo("mouseDown convertBtn end");
    return true;
}

bool GRVMainWindowController::signFourBtn()
{
    logInfo("mouseDown photoJunkBtn start");
    const bool shown = m_swicthView == GRVPageCode::PhotoJunk && m_photoCleanController;
    if (switchRefused(shown))
        return shown;
    setHiddenQuickList(true);
    setDestinationHidden(true);
    m_signBtn.setHidden(false);
    m_chooseBtnHidden = true;
    m_swicthView = GRVPageCode::PhotoJunk;
    setNavigationDown(GRVPageCode::PhotoJunk);
    m_trashTotalSizeTextField.setHidden(true);
    setActionTitleForState(GRVPageCode::PhotoJunk, m_cleanPageState);
    if (m_cleanPageState == GRVPageState::Listed)
        m_trashTotalSizeTextField.setHidden(false);
    if (!m_photoCleanController)
        m_photoCleanController = m_pages.makePhotoJunkPage(m_devices.getIPodByKey(shownKey()), this);
    if (m_cleanPageState == GRVPageState::Listed)
        m_signBtn.setEnabled(m_photoCleanController->getCheckSize() > 0);
    setShownPage(m_photoCleanController.get());
    m_signBtn.raise();
    logInfo("mouseDown photoJunkBtn end");
    return true;
}

void GRVMainWindowController::selectiveMode()
{
    if (m_isCanTagAllBtn)
        return;
    const QString title = m_signBtn.titleStr();
    auto is = [&title](const char *key) { return title == localized(key); };
    const QString back = localized("MainButton_Back");
    switch (m_swicthView) {
    case GRVPageCode::Photo:
        if (!m_photoViewController)
            return;
        if (is("MainButton_Export")) {
            m_photoViewController->exportToMac();
        } else if (is("MainButton_Stop")) {
            m_photoViewController->stopbtn();
        } else if (is("MainButton_Back")) {
            if (m_photoViewController->curentView() != GRVViewCode::Albums)
                setHiddenQuickList(false);
            setDestinationHidden(false);
            m_photoViewController->backView(back);
        }
        return;
    case GRVPageCode::Import:
        if (!m_importView)
            return;
        if (is("MainButton_Import")) {
            m_importView->addPhoto();
        } else if (is("MainButton_Stop")) {
            m_importView->stopbtn();
        } else if (is("MainButton_Back")) {
            setDestinationHidden(false);
            m_importView->backView(back);
        }
        return;
    case GRVPageCode::Convert:
        if (!m_backUpController)
            return;
        if (is("MainButton_Convert")) {
            m_backUpController->convertToMac();
        } else if (is("MainButton_Stop")) {
            m_backUpController->stopbtn();
        } else if (is("MainButton_Back")) {
            setHiddenQuickList(m_backUpController->curentView() == GRVViewCode::ConvertAlbums);
            setDestinationHidden(false);
            m_backUpController->backView(back);
        }
        return;
    default:
        if (!m_photoCleanController)
            return;
        if (is("MainButton_Scan"))
            m_photoCleanController->scanPhotoTrash();
        else if (is("MainButton_Stop"))
            m_photoCleanController->stopScanPhotoTrash();
        else if (is("MainButton_Back"))
            m_photoCleanController->backView(back);
        else if (is("MainButton_Clean"))
            m_photoCleanController->cleanPhotoTrash();
        return;
    }
}

void GRVMainWindowController::transComplete(const Notification &note)
{
    logInfo("transComplete");
    const QString key = note.userInfo.value(GRVTransferNotification::IPodUniqueKey).toString();
    const QString type = note.userInfo.value(GRVTransferNotification::Type).toString();
    onMain([this, key, type] {
        QTimer::singleShot(m_timings.transComplete, this, [this, key, type] {
            // A run of a device that is no longer shown ends unseen.
            if (shownKey().isEmpty() || (!key.isEmpty() && key != shownKey()))
                return;
            GRVPageCode page = m_swicthView == GRVPageCode::Convert ? GRVPageCode::Convert
                             : m_swicthView == GRVPageCode::Photo   ? GRVPageCode::Photo
                                                                    : GRVPageCode::Import;
            if (type == QLatin1String("export")) {
                // Only the export the photo page runs now: one that ran before the device was
                // unplugged (the page has been reset since) ends unseen.
                if (m_toMacPageState != GRVPageState::Running)
                    return;
                page = GRVPageCode::Photo;
            }
            else if (type == QLatin1String("Convert"))
                page = GRVPageCode::Convert;
            else if (type == QLatin1String("import"))
                page = GRVPageCode::Import;
            if (page == GRVPageCode::Photo)
                setToMacPageState(GRVPageState::Finished);
            else if (page == GRVPageCode::Convert)
                setConvertPageState(GRVPageState::Finished);
            else
                setImportPageState(GRVPageState::Finished);
            loadDeviceSize();
            if (page != m_swicthView)
                return;
            m_signBtn.setTitleStr(localized("MainButton_Back"));
            m_signBtn.raise();
            m_popUpButton.setEnabled(true);
            m_pupoBtnHeadTo.setHidden(true);
            m_qiuckListBtn.setEnabled(true);
        });
    });
}

void GRVMainWindowController::isQiuckList()
{
    const int state = m_qiuckListBtn.state();
    if (m_swicthView == GRVPageCode::Convert && m_backUpController)
        m_backUpController->hiddenQuickListVeiw(state);
    else if (m_swicthView == GRVPageCode::Photo && m_photoViewController)
        m_photoViewController->hiddenQuickListVeiw(state);
    if (const auto record = m_devices.information(shownKey())) {
        if (!record->saveConfigurationFile())
            qCWarning(lcShell) << "cannot save the settings of" << shownKey();
    }
}

QString GRVMainWindowController::selectionSummary(int count, const QString &tagType)
{
    const QString first = count != 0 ? QString::number(count) : localized("Show_No_Selected");
    const bool albums = tagType == QLatin1String("album");
    const QString second = count < 2 ? (albums ? localized("Show_No_Album_Selected") : localized("Show_No_Photo_Selected"))
                                     : (albums ? localized("Show_Albums_Selected") : localized("Show_Photos_Selected"));
    return htmlPart(first, 14, QColor(49, 105, 187)) + htmlPart(second, 12, Qt::black);
}

QString GRVMainWindowController::sizeSummary(qint64 size)
{
    return htmlPart(MyHelper::getFileSizeString(size, 1), 14, QColor(49, 105, 187))
         + htmlPart(localized("Clean_View_Txt15"), 12, Qt::black);
}

void GRVMainWindowController::setTheNumberOfStatistics(const Notification &note)
{
    if (note.userInfo.isEmpty())
        return;
    const int count = note.userInfo.value(GRVStatisticsNotification::TotalCount).toInt();
    const QString tagType = note.userInfo.value(GRVStatisticsNotification::TagType).toString();
    onMain([this, count, tagType] { m_selectPhotoLabel.setText(selectionSummary(count, tagType)); });
}

void GRVMainWindowController::setSizeOfStatistics(const Notification &note)
{
    if (note.userInfo.isEmpty())
        return;
    const qint64 size = note.userInfo.value(GRVStatisticsNotification::TotalSize).toLongLong();
    onMain([this, size] {
        m_trashTotalSizeTextField.setText(sizeSummary(size));
        m_signBtn.setEnabled(size > 0);
    });
}

void GRVMainWindowController::showWarningAlert(const QString &message)
{
    m_questions.showWarningAlert(message);
}

// --- capacity ring --------------------------------------------------------------------------

void GRVMainWindowController::loadDeviceSize()
{
    const QString key = shownKey();
    if (key.isEmpty())
        return;
    logInfo("loadDeviceSize");
    GRVShellDevices *devices = &m_devices;
    QPointer<GRVMainWindowController> self(this);
    runOnWorker([self, devices, key] {
        const std::optional<GRVSpaceFigures> figures = devices->loadFreeSize(key);
        if (!figures || !self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, key, figures] {
            if (!self || key != self->shownKey() || self->m_windowMode == WindowMode::NoDevice)
                return;
            self->m_ring.arc = GRVDeviceArc::forSpace(figures->freeSize, figures->totalSize, figures->occupySize);
            self->m_ring.freeFieldStr = QStringLiteral("Free");
            self->m_ring.sizeFieldStr = MyHelper::getFileSizeString(figures->freeSize, 1);
            Q_EMIT self->ringChanged();
        }, Qt::QueuedConnection);
    });
}

// --- destination pop-up -------------------------------------------------------------------

int GRVMainWindowController::popUpTitleWidth(const QString &title)
{
    return int(MyHelper::calcuTextBounds(title, 12).width() + 30);
}

QList<GRVBarPopUp::Item> GRVMainWindowController::standardExportEntries()
{
    const std::tuple<int, QStandardPaths::StandardLocation, const char *> standard[] = {
        {GRVBarPopUp::kPictures, QStandardPaths::PicturesLocation, "Pictures"},
        {GRVBarPopUp::kDesktop, QStandardPaths::DesktopLocation, "Desktop"},
        {GRVBarPopUp::kDocuments, QStandardPaths::DocumentsLocation, "Documents"},
        {GRVBarPopUp::kMovies, QStandardPaths::MoviesLocation, "Videos"},
        {GRVBarPopUp::kDownloads, QStandardPaths::DownloadLocation, "Downloads"}};
    QList<GRVBarPopUp::Item> items;
    for (const auto &[tag, location, fallback] : standard) {
        const QString path = MyHelper::userFolder(location, QString::fromLatin1(fallback));
        items.append({tag, QFileInfo(path).fileName(), path});
    }
    return items;
}

void GRVMainWindowController::addMenuItemToPopUpBtn(int mode)
{
    m_popUpMode = mode;
    const auto record = m_devices.information(shownKey());
    QList<GRVBarPopUp::Item> items;
    int selected = -1;
    QString selectedTitle;
    if (mode == 0 || mode == 2) {
        items = standardExportEntries();
        items.append({GRVBarPopUp::kOther, QStringLiteral("Other"), QStringLiteral("Other")});
        const QString saved = record ? record->saveExportPath() : QString();
        if (!saved.isEmpty() && QFileInfo::exists(saved))
            items.append({GRVBarPopUp::kChosenFolder, QFileInfo(saved).fileName(), saved});
        // Chosen by path, never by title: a chosen folder may carry a standard folder's name.
        const QString current = record ? record->currentExportPath() : items.front().toolTip;
        for (int i = items.size() - 1; i >= 0 && selected < 0; --i) {
            if (items[i].tag != GRVBarPopUp::kOther && QDir::cleanPath(items[i].toolTip) == QDir::cleanPath(current))
                selected = i;
        }
        selectedTitle = selected >= 0 ? items[selected].title : QFileInfo(current).fileName();
    } else if (mode == 1) {
        const QString library = localized("Show_PhotoLibrary_Btn");
        items.append({GRVBarPopUp::kPhotoLibrary, library, library});
        items.append({GRVBarPopUp::kNewAlbum, QStringLiteral("New Album"), QStringLiteral("New Album")});
        const GRVPhotoListPtr albums = record ? record->myAlbumsArray() : nullptr;
        if (albums && !albums->empty()) {
            items.append({GRVBarPopUp::kSeparator, QString(), QString()});
            for (const auto &album : *albums) {
                if (album && album->albumType() == kSyncedAlbumType)
                    items.append({album->albumZpk(), album->albumTitle(), album->albumTitle()});
            }
        }
        // No import target yet means the photo library, the default target.
        const QString stored = record ? record->currentImportPath() : QString();
        const QString current = stored.isEmpty() ? library : stored;
        selectedTitle = current;
        if (current == library) {
            selected = 0;
        } else if (!current.isEmpty()) {
            for (int i = 2; i < items.size() && selected < 0; ++i) {
                if (items[i].tag > 0 && items[i].title == current)
                    selected = i;
            }
            if (selected < 0) {
                items.append({GRVBarPopUp::kNewAlbumName, current, current});
                selected = items.size() - 1;
            }
        }
    }
    m_popUpButton.setItems(items, selected);
    m_popUpButton.setWidth(std::min(popUpTitleWidth(selectedTitle), 180));
}

void GRVMainWindowController::selectPopUpEntry(int tag, const QString &title, int width)
{
    Q_UNUSED(title)
    m_popUpButton.selectIndex(m_popUpButton.indexOfTag(tag));
    m_popUpButton.setWidth(width);
}

void GRVMainWindowController::setNewAlbumQuestionUp(bool up)
{
    // While the question waits the window stays live: the busy flag keeps the device chooser
    // and navigation from pulling the import page away under it.
    setIsCanTagAllBtn(up);
    m_signBtn.setEnabled(!up);
    m_navigationEnabled = !up;
    m_deviceButtonDisabled = up;
    m_signBtn.raise();
    Q_EMIT changed();
}

void GRVMainWindowController::doPopUpBtn(int index)
{
    const QList<GRVBarPopUp::Item> items = m_popUpButton.items();
    if (index < 0 || index >= items.size() || items[index].tag == GRVBarPopUp::kSeparator)
        return;
    const GRVBarPopUp::Item item = items[index];
    m_popUpButton.setEnabled(false);
    m_popUpButton.selectIndex(index);
    m_popUpButton.setWidth(std::clamp(popUpTitleWidth(item.title), 50, 180));
    const QString key = shownKey();
    const auto record = m_devices.information(key);
    if (record) {
        if (m_swicthView == GRVPageCode::Import)
            choosePopUpEntryForImport(*record, item);
        else if (m_swicthView == GRVPageCode::Photo || m_swicthView == GRVPageCode::Convert)
            choosePopUpEntryForExport(*record, item);
    }
    m_popUpButton.setEnabled(true);
    m_signBtn.raise();
}

void GRVMainWindowController::choosePopUpEntryForImport(GRVInformation &record, const GRVBarPopUp::Item &item)
{
    if (item.tag != GRVBarPopUp::kNewAlbum) {
        record.setDefautImportPath(item.title);
        record.setCurrentImportPath(item.title);
        return;
    }
    const QString key = shownKey();
    setNewAlbumQuestionUp(true);
    const std::optional<QString> answer = m_questions.askNewAlbumName();
    setNewAlbumQuestionUp(false);
    if (key != shownKey() || m_swicthView != GRVPageCode::Import)
        return;   // the device or the page changed while the question waited
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty()) {
        // Cancelled, or nothing typed: the previous choice stays.
        addMenuItemToPopUpBtn(1);
        m_popUpButton.setWidth(std::clamp(popUpTitleWidth(record.currentImportPath()), 50, 180));
        return;
    }
    record.setCurrentImportPath(name);
    const int width = std::clamp(popUpTitleWidth(name), 50, 180);
    const QList<GRVBarPopUp::Item> items = m_popUpButton.items();
    for (int i = 0; i < items.size(); ++i) {
        // The name of an album already on the device selects that album.
        if (items[i].tag > 0 && items[i].title == name) {
            m_popUpButton.selectIndex(i);
            m_popUpButton.setWidth(width);
            return;
        }
    }
    const GRVBarPopUp::Item named{GRVBarPopUp::kNewAlbumName, name, name};
    const int existing = m_popUpButton.indexOfTag(GRVBarPopUp::kNewAlbumName);
    if (existing >= 0)
        m_popUpButton.setItem(existing, named);
    else
        m_popUpButton.appendItem(named);
    selectPopUpEntry(GRVBarPopUp::kNewAlbumName, name, width);
}

void GRVMainWindowController::choosePopUpEntryForExport(GRVInformation &record, const GRVBarPopUp::Item &item)
{
    if (item.tag != GRVBarPopUp::kOther) {
        record.setDefautExportPath(item.toolTip);
        record.setCurrentExportPath(item.toolTip);
        if (!record.saveConfigurationFile())
            qCWarning(lcShell) << "cannot save the settings of" << shownKey();
        return;
    }
    const QString key = shownKey();
    const QString start = record.currentExportPath();
    const std::optional<QString> chosen =
        m_questions.chooseFolder(QFileInfo(start).isDir() ? start : QDir::homePath());
    if (key != shownKey())
        return;
    if (!chosen || chosen->isEmpty()) {
        addMenuItemToPopUpBtn(m_popUpMode);
        m_popUpButton.setWidth(std::clamp(popUpTitleWidth(QFileInfo(record.currentExportPath()).fileName()), 50, 180));
        return;
    }
    const QString path = *chosen;
    const QString last = QFileInfo(path).fileName();
    // A chosen folder named like a standard entry takes that entry's place.
    int tag = GRVBarPopUp::kChosenFolder;
    for (const GRVBarPopUp::Item &standard : standardExportEntries()) {
        if (standard.title == last)
            tag = standard.tag;
    }
    const GRVBarPopUp::Item entry{tag, last, path};
    const int existing = m_popUpButton.indexOfTag(tag);
    if (existing >= 0)
        m_popUpButton.setItem(existing, entry);
    else
        m_popUpButton.appendItem(entry);
    selectPopUpEntry(tag, last, std::clamp(popUpTitleWidth(last), 50, 180));
    record.setSaveExportPath(path);
    record.setCurrentExportPath(path);
    if (!record.saveConfigurationFile())
        qCWarning(lcShell) << "cannot save the settings of" << shownKey();
}

// --- pages' calls ---------------------------------------------------------------------------

void GRVMainWindowController::importBackMain()
{
    if (!m_photoViewController)
        return;
    // The album grids and the albums page have no quick list.
    const GRVViewCode view = m_photoViewController->curentView();
    if (view != GRVViewCode::MyAlbums && view != GRVViewCode::Bursts && view != GRVViewCode::Albums)
        setHiddenQuickList(false);
    setDestinationHidden(false);
    m_photoViewController->backView(localized("MainButton_Back"));
    m_isImportResultView = true;
}

void GRVMainWindowController::importJumpView(bool toPhotoLibrary)
{
    // A refused switch leaves the import result as it is: the photo page is not told to show
    // anything it cannot show.
    if (!m_photoViewController || !signOneBtn())
        return;
    m_photoViewController->jumpView(toPhotoLibrary);
}

// --- window ----------------------------------------------------------------------------------

bool GRVMainWindowController::closeWindow()
{
    if (anyPageRunning() && !m_questions.askToCloseWhileRunning(localized("Confirm_Window_CancelSoft")))
        return false;
    if (navigationRefused()) {
        // Work runs: stop it and let it reach a safe point (sync lock released, database
        // written back) before the window goes.
        for (GRVPage *page : std::initializer_list<GRVPage *>{m_photoViewController.get(), m_importView.get(),
                                                             m_backUpController.get(), m_photoCleanController.get()}) {
            if (!page)
                continue;
            page->teardown();
            if (!page->waitUntilSafe(m_timings.safePointWait))
                qCWarning(lcShell) << "a page's work did not reach a safe point in time";
        }
    }
    Q_EMIT closeAccepted();
    return true;
}

QList<GRVPage *> GRVMainWindowController::livePages() const
{
    QList<GRVPage *> pages;
    for (GRVPage *page : std::initializer_list<GRVPage *>{m_photoViewController.get(), m_importView.get(),
                                                         m_backUpController.get(), m_photoCleanController.get()}) {
        if (page)
            pages << page;
    }
    return pages;
}

void GRVMainWindowController::stopWorkForQuit()
{
    for (GRVPage *page : livePages())
        page->teardown();
}

bool GRVMainWindowController::waitUntilWorkStopped(QDeadlineTimer deadline)
{
    bool stopped = true;
    for (GRVPage *page : livePages()) {
        const qint64 left = deadline.isForever() ? std::numeric_limits<int>::max()
                                                 : std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max());
        if (!page->waitUntilSafe(int(left))) {
            qCWarning(lcShell) << "quit: a page's work did not reach a safe point in time";
            stopped = false;
        }
    }
    return stopped;
}

GRVMainWindowController::LinkText GRVMainWindowController::noDeviceLinkText()
{
    const QString link = QStringLiteral("click here");
    LinkText result;
    result.text = localized("Connect_NoDevice_Txt").arg(link);
    const int at = result.text.indexOf(link);
    if (at >= 0) {
        result.linkStart = at;
        result.linkLength = link.size();
    }
    return result;
}

QUrl GRVMainWindowController::unrecognisedDeviceSupportUrl()
{
    return QUrl(QStringLiteral("https://www.velnor.example/corvophoto/device-not-recognized"));
}

void GRVMainWindowController::toguideBtn()
{
    m_desktop.openURL(QUrl(localized("url_corvo_guide")));
}

void GRVMainWindowController::textViewClickedOnLink()
{
    m_desktop.openURL(unrecognisedDeviceSupportUrl());
}
