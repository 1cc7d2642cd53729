// The screens of the tour. Add a screen with one more tour.step(...).
#include "Tour.h"

#include "DeviceControls.h"
#include "GRVBaseInfo.h"
#include "GRVDesktop.h"
#include "GRVAlertOperationViewController.h"
#include "GRVDeviceView.h"
#include "GRVGRVShowAboutWindowController.h"
#include "GRVMainWindow.h"
#include "GRVMainWindowDialogs.h"
#include "GRVPhotoClassViewController.h"
#include "GRVPhotoCollectionViewController.h"
#include "GRVPhotoJunksCleanViewController.h"
#include "GRVPhotoTrashProgressView.h"
#include "GRVPopoverViewController.h"
#include "GRVProgressViewController.h"
#include "GRVUpdateInfo.h"
#include "GRVUpgradeWindowController.h"
#include "SimulatedDevice.h"
#include "Simulator.h"
#include "StringTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

using Mode = GRVMainWindowController::WindowMode;

// Answers the desktop calls of the windows the steps open without doing anything. openURL reports
// success and revealFile reports NotShown, so no browser or file manager can come up through it
// while the tour runs.
class QuietDesktop : public GRVDesktop
{
public:
    bool openURL(const QUrl &) override { return true; }
    Reveal revealFile(const QString &) override { return Reveal::NotShown; }
};

// Hands out one desktop, made on the first call and kept until the process ends. The windows that
// take it are locals of a step or helper, so it is still there whenever one of them uses it.
QuietDesktop &quietDesktop()
{
    static QuietDesktop desktop;
    return desktop;
}

// Tells when the device view is ready for its picture. The mode alone is not enough: the arc has
// no value until there is something to draw, and while the view animates the ring may be half
// drawn. All three conditions must hold in the same poll.
bool deviceShownWithRing(TourContext &t)
{
    auto &c = t.window.controller();
    return c.windowMode() == Mode::Device && c.ring().arc.has_value() && !t.window.deviceView()->isAnimating();
}

// Builds the release shown as a new version from constants, with one English entry of three log
// lines. The picture therefore needs no update server and does not change from run to run.
std::shared_ptr<GRVUpdateInfo> newRelease()
{
    auto info = std::make_shared<GRVUpdateInfo>();
    info->setVersion(QStringLiteral("1.1.0"));
    info->setBuildDate(QStringLiteral("20270115"));
    GRVUpdateLogDetail english;
    english.setLanguage(QStringLiteral("en"));
    english.setUpdateUrl(QStringLiteral("https://www.velnor.example/corvophoto/download"));
    english.setUpdateLogs({QStringLiteral("- Faster loading of large photo libraries"),
                           QStringLiteral("- Export keeps the pictures' dates"),
                           QStringLiteral("- Fixes for iPad devices on iOS 8")});
    info->setUpdateLogArray({english});
    return info;
}

// Shoots one state of the update window. The status is reported before show(), so the window first
// appears in its final state; with report false it gets no status at all and stays as built, which
// is the waiting picture. The window is a local, so it is gone when the helper returns and the
// next call starts with a new one.
void shootUpdateWindow(TourContext &t, const QString &name, int status, std::shared_ptr<GRVUpdateInfo> info,
                       bool report = true)
{
    GRVUpgradeWindowController window(quietDesktop(), &t.window);
    if (report)
        window.updaterStatus(status, info);
    window.show();
    t.shoot(name, &window);
}

// Switches the window to the photo page before asking for it, so a call changes what is on screen.
// The cast gives null when there is no controller or it is of another class, and callers must
// check for that before using the page.
GRVPhotoClassViewController *shownPhotoPage(TourContext &t)
{
    t.window.controller().signOneBtn();
    return dynamic_cast<GRVPhotoClassViewController *>(t.window.controller().photoViewController());
}

// Chooses every photo of the camera roll and starts their export over a slow cable; the
// progress view once it counts.
GRVProgressViewController *startSlowExport(TourContext &t, GRVPhotoClassViewController *page,
                                           devicesim::DeviceControls &controls)
{
    // The camera roll has to be opened before the ticks are set, since the choice is made on the
    // list that is shown.
    page->cameraClickBtn();
    // 1 ticks every photo; 0 clears the ticks again, as the stopped-export step does when it is
    // done.
    page->memuChangeSelectBtnCheckState(1);
    // Set before the export starts, so the run is still going when the caller stops or unplugs it.
    // The throttle is still on when this function returns; setThrottle(0) lifts it.
    controls.setThrottle(300 * 1024, std::chrono::milliseconds(20));
    t.window.controller().selectiveMode();   // Export
    GRVProgressViewController *progress = page->progressController();
    auto *counter = progress ? progress->findChild<QLabel *>(QStringLiteral("progressTag")) : nullptr;
    // Reads the first word of the counter as a number and waits for 3 or more, so a text starting
    // with "2 " keeps waiting and one starting with "3 " ends the wait. A first word that is no
    // number gives 0 and also keeps waiting. Without a progress view counter is null, and the test
    // stops before the wait.
    if (!counter || !t.waitUntil([&] { return counter->text().section(QLatin1Char(' '), 0, 0).toInt() >= 3; }, 60000))
        return nullptr;
    return progress;
}

// Unplugs phone (the shown device, key) and plugs it in again, and shoots its photo page's
// notice of what its runs left for it.
void shootNoticeAfterReplug(TourContext &t, devicesim::SimulatedDevice &phone, const QString &key, const QString &name)
{
    // The phone goes away before the throttle is lifted. In the other order a running export could
    // speed up and finish before the unplug, and the notice would tell of another end.
    phone.detach();
    phone.controls().setThrottle(0);
    // The window must let go of the old key first. Otherwise the later test for the shown key
    // could pass at once on the state from before the unplug.
    if (!t.waitUntil([&] { return t.window.controller().shownKey() != key; }, 60000))
        return t.fail(QStringLiteral("the window kept the unplugged device"));
    phone.attach();
    // Looks the device up afresh on each poll. While its key is not in the list the answer is
    // false, the same as for a device that is listed but still loading.
    const auto loaded = [&] {
        for (const auto &entry : t.window.controller().allDevice())
            if (entry->uniqueKey == key)
                return entry->isLoadingCompleted;
        return false;
    };
    if (!t.waitUntil(loaded, 60000))
        return t.fail(QStringLiteral("the device did not come back"));
    // The chooser refuses a click while the shown page is busy (still loading its library,
    // say), as it would the user's: click again until the device is shown.
    const bool chosen = t.waitUntil([&] {
        if (t.window.controller().shownKey() != key)
            t.window.controller().onItemClicked(key);
        // Asked again right after the click, so a switch that happens at once ends the wait in the
        // same poll. A refused click leaves the key different, and the next poll clicks again.
        return t.window.controller().shownKey() == key;
    }, 60000);
    if (!chosen)
        return t.fail(QStringLiteral("the device that came back could not be chosen"));
    // The page is fetched anew because the one from before the unplug belonged to the earlier
    // connection; a pointer kept from then must not be used here.
    GRVPhotoClassViewController *page = shownPhotoPage(t);
    if (!page || !t.waitUntil([&] { return page->operation1()->isShown(GRVAlertOperationViewController::Panel::Notice); }, 60000))
        return t.fail(QStringLiteral("the run's end was not told when the device came back"));
    // The notice counts as shown while it is still sliding in, so its animation is waited out
    // before the picture.
    t.waitUntil([&] { return !page->operation1()->isAnimating(); }, 60000);
    t.settle(300);
    t.shoot(name);
    // Confirms the notice and lets it slide away, so that it does not cover the page in the steps
    // that follow.
    page->okBtnOperation(page->operation1());
    t.waitUntil([&] { return !page->operation1()->isAnimating(); }, 60000);
}

// Registers three ways an export can end: stopped by the user, cut off by unplugging, and finished
// with its result never read. Nothing runs here; the lambdas are called later by Tour::run. The
// steps act on the shown page but throttle or unplug "iphone-9.3.5", so that phone has to be the
// shown device when they start.
void addExportEndSteps(Tour &tour)
{
    tour.step(QStringLiteral("21m-export-stopped"), [](TourContext &t) {
        GRVPhotoClassViewController *page = shownPhotoPage(t);
        if (!page)
            return t.fail(QStringLiteral("the photo page is not in the window"));
        devicesim::DeviceControls &controls = t.device(QStringLiteral("iphone-9.3.5")).controls();
        GRVProgressViewController *progress = startSlowExport(t, page, controls);
        if (!progress)
            return t.fail(QStringLiteral("the export did not start counting"));
        // selectiveMode() is the one main button, and what it does depends on the page's state. In
        // this step it is Export inside startSlowExport, then Stop here, then Back at the end, so
        // these calls cannot be reordered.
        t.window.controller().selectiveMode();   // Stop
        // Lifted only after Stop, so the run cannot finish at full speed first. What is still
        // under way can then end quickly.
        controls.setThrottle(0);
        if (!t.waitUntil([&] { return progress->state() == GRVProgressViewController::State::Result; }, 60000))
            return t.fail(QStringLiteral("the stopped export did not end"));
        t.settle(300);
        t.shoot(QStringLiteral("21m-export-stopped"));
        t.window.controller().selectiveMode();   // Back
        // Back leaves the photos ticked, so the ticks are cleared for the next step, which makes
        // its own choice.
        page->memuChangeSelectBtnCheckState(0);
    });

    tour.step(QStringLiteral("21n-export-unplugged"), [](TourContext &t) {
        GRVPhotoClassViewController *page = shownPhotoPage(t);
        if (!page)
            return t.fail(QStringLiteral("the photo page is not in the window"));
        devicesim::SimulatedDevice &phone = t.device(QStringLiteral("iphone-9.3.5"));
        // Read before the unplug, because the window shows another key, or none, afterwards. The
        // helper uses it to recognise the phone when it comes back.
        const QString key = t.window.controller().shownKey();
        if (!startSlowExport(t, page, phone.controls()))
            return t.fail(QStringLiteral("the export did not start counting"));
        shootNoticeAfterReplug(t, phone, key, QStringLiteral("21n-export-unplugged-message"));
    });

    tour.step(QStringLiteral("21o-export-result-unread"), [](TourContext &t) {
        GRVPhotoClassViewController *page = shownPhotoPage(t);
        if (!page)
            return t.fail(QStringLiteral("the photo page is not in the window"));
        devicesim::SimulatedDevice &phone = t.device(QStringLiteral("iphone-9.3.5"));
        const QString key = t.window.controller().shownKey();
        page->cameraClickBtn();
        GRVPhotoCollectionViewController *grid = page->cameraCollectionView();
        if (!grid)
            return t.fail(QStringLiteral("the camera roll is not shown"));
        // Picks only rows 0 to 3 and sets no throttle, so this export is short: here it has to
        // finish, not be interrupted.
        for (int row = 0; row < 4; ++row)
            grid->thumbnailClicked(row);
        t.window.controller().selectiveMode();   // Export
        GRVProgressViewController *progress = page->progressController();
        // Waits for the run's completion to be recorded and does not press Back. Leaving the
        // result unread is the point of the step, as this is what the next page of the device has
        // to tell.
        if (!progress || !t.waitUntil([&] { return progress->completion().has_value(); }, 60000))
            return t.fail(QStringLiteral("the export did not end"));
        // Unplugged before the result was read: the device's next page tells it.
        shootNoticeAfterReplug(t, phone, key, QStringLiteral("21o-export-result-unread"));
    });
}

} // namespace

// Registers the steps in the order they run, and that order matters because they share one window
// and one simulator. Step 02 attaches the iPhone, 05 the iPad, 19 the iPod, and 20 detaches them
// all. A filter does not bring in the steps a chosen one builds on: with "07" alone no device has
// been attached, and the step ends with "needs two devices".
void addAllSteps(Tour &tour)
{
    tour.step(QStringLiteral("01-no-device"), [](TourContext &t) {
        t.window.show();
        t.shoot(QStringLiteral("01-no-device"));
    });

    tour.step(QStringLiteral("02-loading"), [](TourContext &t) {
        auto &phone = t.device(QStringLiteral("iphone-9.3.5"));
        // A slow link keeps the library loading long enough to be seen.
        phone.controls().setThrottle(2'000'000, std::chrono::milliseconds(40));
        // Attached only once the throttle is set, so that loading is slow from its first read.
        phone.attach();
        // Waits only until the window leaves NoDevice. It may already be past Loading by then,
        // which is why the mode is asked again before the picture.
        if (!t.waitUntil([&] { return t.window.controller().windowMode() != Mode::NoDevice; }))
            return t.fail(QStringLiteral("the device never arrived"));
        if (t.window.controller().windowMode() == Mode::Loading)
            t.shoot(QStringLiteral("02-loading"));
        else
            t.fail(QStringLiteral("the loading view was gone before its picture"));
        // Reached whether or not the loading view was caught, so the next step does not wait on a
        // slow link.
        phone.controls().setThrottle(0);
    });

    tour.step(QStringLiteral("03-device-photo-page"), [](TourContext &t) {
        if (!t.waitUntil([&] { return deviceShownWithRing(t); }, 60000))
            return t.fail(QStringLiteral("the device view with its ring never showed"));
        t.shoot(QStringLiteral("03-device-photo-page"));
    });

    tour.step(QStringLiteral("04-chooser-one-device"), [](TourContext &t) {
        t.window.controller().changeDevice();
        // The chooser may not exist yet just after changeDevice(), so the pointer is tested before
        // its visibility.
        if (!t.waitUntil([&] { return t.window.chooser() && t.window.chooser()->isVisible(); }, 60000))
            return t.fail(QStringLiteral("no chooser"));
        t.shoot(QStringLiteral("04-chooser-one-device"), t.window.chooser());
        t.window.controller().closeChooser();
    });

    tour.step(QStringLiteral("05-chooser-two-devices"), [](TourContext &t) {
        t.device(QStringLiteral("ipad-8.1.2")).attach();
        if (!t.waitUntil([&] {
                const auto all = t.window.controller().allDevice();
                // The size is tested first, which keeps all[1] in range. The iPad was attached
                // second and is expected at index 1.
                return all.size() == 2 && all[1]->isLoadingCompleted;
            }, 60000))
            return t.fail(QStringLiteral("the iPad never loaded"));
        t.window.controller().changeDevice();
        if (!t.waitUntil([&] { return t.window.chooser() && t.window.chooser()->isVisible(); }, 60000))
            return t.fail(QStringLiteral("no chooser"));
        t.shoot(QStringLiteral("05-chooser-two-devices"), t.window.chooser());
        t.window.controller().closeChooser();
    });

    tour.step(QStringLiteral("06-eject-question"), [](TourContext &t) {
        const auto all = t.window.controller().allDevice();
        if (all.size() < 2)
            return t.fail(QStringLiteral("needs two devices"));
        // Asks to eject the second device, which brings up the question instead of ejecting at
        // once.
        t.window.controller().backdrive(all[1]->uniqueKey);
        GRVAlertOperationViewController &dialog = t.window.dialogs().alertOperation();
        using Panel = GRVAlertOperationViewController::Panel;
        // A failure here does not return: the picture is still taken, and the question is still
        // declined below so it cannot stay open over later steps.
        if (!t.waitUntil([&] { return dialog.isShown(Panel::Confirmation) && !dialog.isAnimating(); }, 60000))
            t.fail(QStringLiteral("the eject question did not show"));
        t.shoot(QStringLiteral("06-eject-question"));
        dialog.cancelBtnOperation();
        t.waitUntil([&] { return !dialog.isAnimating(); }, 60000);
        // Despite its name, a true answer is taken here to mean that the window is still busy with
        // the eject.
        if (t.window.controller().isCanTagAllBtn())
            t.fail(QStringLiteral("declining the eject left the window busy"));
    });

    tour.step(QStringLiteral("07-switched-device"), [](TourContext &t) {
        const auto all = t.window.controller().allDevice();
        if (all.size() < 2)
            return t.fail(QStringLiteral("needs two devices"));
        t.window.controller().onItemClicked(all[1]->uniqueKey);
        // The key is tested together with the ring. The first device already satisfies
        // deviceShownWithRing(), so the ring alone would pass before the switch.
        if (!t.waitUntil([&] { return t.window.controller().shownKey() == all[1]->uniqueKey && deviceShownWithRing(t); }))
            return t.fail(QStringLiteral("the switch did not happen"));
        // The new device's space is read afresh; its arc draws in over a second.
        t.settle(400);
        t.waitUntil([&] { return !t.window.deviceView()->isAnimating(); }, 60000);
        t.shoot(QStringLiteral("07-switched-device"));
        // Goes back to the first device, since the export steps registered below work on the
        // iPhone's page.
        t.window.controller().onItemClicked(all[0]->uniqueKey);
        t.waitUntil([&] { return deviceShownWithRing(t); });
    });

    addPhotoBrowsingSteps(tour);
    addPageSteps(tour);
    addExportEndSteps(tour);

    tour.step(QStringLiteral("08-import-page"), [](TourContext &t) {
        t.window.controller().signTwoBtn();
        t.shoot(QStringLiteral("08-import-page"));
    });
    tour.step(QStringLiteral("09-convert-page"), [](TourContext &t) {
        t.window.controller().signThreeBtn();
        t.shoot(QStringLiteral("09-convert-page"));
    });
    tour.step(QStringLiteral("10-photo-junk-page"), [](TourContext &t) {
        t.window.controller().signFourBtn();
        t.shoot(QStringLiteral("10-photo-junk-page"));
        // Leaves the window on the photo page, so the next step does not start from the junk page.
        t.window.controller().signOneBtn();
    });

    // A scan stopped as the trashed photos' turn came: the edited photos found, the rest not
    // scanned; with nothing ticked, Clean waits and the page offers Back to Scan.
    tour.step(QStringLiteral("10-photo-junk-stopped"), [](TourContext &t) {
        GRVMainWindowController &c = t.window.controller();
        c.signFourBtn();
        auto *page = dynamic_cast<GRVPhotoJunksCleanViewController *>(c.photoCleanController());
        if (!page)
            return t.fail(QStringLiteral("no photo-junk page"));
        bool stopped = false;
        // Connected before Scan is pressed, so the start of the trash ring cannot be missed.
        const QMetaObject::Connection stopper =
            QObject::connect(&page->controller(), &GRVJunkRunController::ringStarted, page, [&](int category) {
                // Other categories pass through untouched, and the flag makes sure that Stop is
                // pressed only once even if the trash ring is announced again.
                if (stopped || category != int(GRVJunkCategory::Trash))
                    return;
                stopped = true;
                // Stop only brings up a question; the next call answers it with yes, so both have
                // to be made in this order.
                c.selectiveMode();           // Stop
                page->cleanBtnOperation();   // Yes
            });
        c.selectiveMode();   // Scan
        const bool listed = t.waitUntil([&] { return c.cleanPageState() == GRVPageState::Listed; }, 60000);
        // Cut before any return, because the slot holds references to locals of this step and must
        // not be called after it ends.
        QObject::disconnect(stopper);
        // Both are needed: a list without the flag means the scan ended with the trash ring never
        // caught, so the picture would not be of a stopped scan.
        if (!listed || !stopped)
            return t.fail(QStringLiteral("the stopped scan did not list the edited photos"));
        t.waitUntil([&] { return !page->dialog()->isAnimating(); }, 60000);
        t.settle(300);
        t.shoot(QStringLiteral("10-photo-junk-stopped-scan"));
        // Opens the edited photos, the one category this scan finished, unticks them all and goes
        // back, which leaves Clean with nothing to work on.
        page->enteredFilterDetails();
        page->pupoBtn(QStringLiteral("Deselect All"));
        page->backBtn();
        t.settle(300);
        t.shoot(QStringLiteral("10-photo-junk-stopped-nothing-ticked"));
        if (!page->backToScanButton() || !page->backToScanButton()->isVisible())
            return t.fail(QStringLiteral("no way back to Scan with nothing ticked"));
        // Takes the page back to its state before the scan; the next step begins by pressing Scan
        // on it.
        page->backToScanButton()->click();
        c.signOneBtn();
    });

    tour.step(QStringLiteral("10-photo-junk-run"), [](TourContext &t) {
        GRVMainWindowController &c = t.window.controller();
        c.signFourBtn();
        auto *page = dynamic_cast<GRVPhotoJunksCleanViewController *>(c.photoCleanController());
        if (!page)
            return t.fail(QStringLiteral("no photo-junk page"));
        c.selectiveMode();   // Scan
        // The result is not checked: a scan that is over too soon still goes on to the Listed test
        // below, which decides whether the step fails.
        t.waitUntil([&] { return page->ring(0)->isVisible(); }, 60000);
        t.settle(800);
        t.shoot(QStringLiteral("10a-photo-junk-scanning"));
        if (!t.waitUntil([&] { return c.cleanPageState() == GRVPageState::Listed; }, 60000))
            return t.fail(QStringLiteral("the junk scan found nothing on the demo device"));
        t.settle(300);
        t.shoot(QStringLiteral("10b-photo-junk-results"));
        // Pairs each details page with its picture's name. To add a page, add a row with the
        // method that opens it.
        const struct {
            void (GRVPhotoJunksCleanViewController::*open)();
            const char *name;
        } details[] = {
            {&GRVPhotoJunksCleanViewController::enteredFilterDetails, "10c-photo-junk-edited-photos"},
            {&GRVPhotoJunksCleanViewController::enteredPhotoTrashDetails, "10d-photo-junk-recently-deleted"},
            {&GRVPhotoJunksCleanViewController::enteredPhotoCachesDetails, "10e-photo-junk-caches"},
        };
        for (const auto &detail : details) {
            (page->*detail.open)();
            // The edited photos get 1500 ms before their picture, the other two pages 300 ms.
            t.settle(detail.open == &GRVPhotoJunksCleanViewController::enteredFilterDetails ? 1500 : 300);
            t.shoot(QString::fromLatin1(detail.name));
            page->backBtn();
        }
        // Clean does not start the work yet; it opens a question, which has to finish sliding in
        // before its picture.
        c.selectiveMode();   // Clean: the question
        t.waitUntil([&] { return !page->dialog()->isAnimating(); }, 60000);
        t.settle(200);
        t.shoot(QStringLiteral("10f-photo-junk-clean-question"));
        // Answers the question with yes, and the clean really runs on the simulated device. The
        // stopped-scan step needs the edited photos to be found, so it has to stay ahead of this
        // one.
        page->cleanBtnOperation();
        if (!t.waitUntil([&] { return c.cleanPageState() == GRVPageState::Finished; }, 60000))
            return t.fail(QStringLiteral("the clean did not end"));
        t.waitUntil([&] { return !page->dialog()->isAnimating(); }, 60000);
        t.settle(300);
        t.shoot(QStringLiteral("10g-photo-junk-after-clean"));
        c.selectiveMode();   // Back
        c.signOneBtn();
    });

    tour.step(QStringLiteral("11-destination-popup"), [](TourContext &t) {
        auto *popUp = t.window.findChild<QComboBox *>(QStringLiteral("_popUpButton"));
        if (!popUp)
            return t.fail(QStringLiteral("no pop-up"));
        popUp->showPopup();
        t.settle(300);
        // The open list is a window of its own and not part of the main window's picture, so the
        // window around the combo box's view is shot.
        t.shoot(QStringLiteral("11-destination-popup"), popUp->view()->window());
        popUp->hidePopup();
    });

    tour.step(QStringLiteral("12-menu"), [](TourContext &t) {
        QMenu *menu = t.window.menu();
        // popup() returns at once, while exec() would hold the step until the menu closed. The
        // point is the button's left edge, 18 pixels below its top, turned into screen
        // coordinates.
        menu->popup(t.window.menuButton()->mapToGlobal(QPoint(0, 18)));
        t.settle(300);
        t.shoot(QStringLiteral("12-menu"), menu);
        menu->hide();
    });

    tour.step(QStringLiteral("13-about"), [](TourContext &t) {
        GRVGRVShowAboutWindowController about(quietDesktop(), &t.window);
        about.show();
        t.shoot(QStringLiteral("13-about"), &about);
    });

    tour.step(QStringLiteral("14-update-states"), [](TourContext &t) {
        // With the last argument false nothing is reported, so the 0 has no effect here. The calls
        // below do report: 0 for up to date, 1 together with a release, and -1 when the check
        // failed.
        shootUpdateWindow(t, QStringLiteral("14-update-waiting"), 0, nullptr, false);
        shootUpdateWindow(t, QStringLiteral("15-update-up-to-date"), 0, nullptr);
        shootUpdateWindow(t, QStringLiteral("16-update-new-release"), 1, newRelease());
        shootUpdateWindow(t, QStringLiteral("17-update-cannot-check"), -1, nullptr);
    });

    tour.step(QStringLiteral("18-close-question"), [](TourContext &t) {
        GRVMainWindowController &controller = t.window.controller();
        GRVAlertOperationViewController &dialog = t.window.dialogs().alertOperation();
        // No transfer is running; the state is set by hand because a running page is what makes
        // closing the window ask. It is set back to Idle below so later steps do not meet the
        // question.
        controller.setToMacPageState(GRVPageState::Running);
        // The question blocks: the picture is taken, and the question answered, from inside it.
        QTimer::singleShot(GRVAlertOperationViewController::SlideMs + 400, &t.window, [&t, &dialog] {
            using Panel = GRVAlertOperationViewController::Panel;
            if (!dialog.isShown(Panel::Confirmation))
                t.fail(QStringLiteral("the close question did not show"));
            t.shoot(QStringLiteral("18-close-question"));
            // Declined even when the question was not seen, as closeWindow() does not return until
            // it has been answered.
            dialog.cancelAction();
        });
        // Called after the timer is set, because the timer is what ends this blocking call.
        // Declining has to make it return false.
        if (controller.closeWindow())
            t.fail(QStringLiteral("the window closed although the question was declined"));
        controller.setToMacPageState(GRVPageState::Idle);
        t.waitUntil([&] { return !dialog.isAnimating(); }, 60000);
    });

    tour.step(QStringLiteral("19-unlock-alert"), [](TourContext &t) {
        auto &pod = t.device(QStringLiteral("ipod-7.1.2"));
        // Set before attaching, so that the first pairing already meets the passcode.
        pod.controls().setPairingOutcome(devicesim::PairingOutcome::PasscodeSet, -1);
        pod.attach();
        QWidget *alert = nullptr;
        // Keeps the widget it finds, so the alert is at hand once the wait succeeds. The name is
        // matched by its beginning, which lets the part after the underscore differ.
        if (!t.waitUntil([&] { return (alert = t.topLevel(QStringLiteral("unlockAlert_"))) != nullptr; }))
            return t.fail(QStringLiteral("no unlock alert"));
        t.shoot(QStringLiteral("19-unlock-alert"), alert);
        // The device has to accept pairing before the button is clicked, or the new try would meet
        // the passcode again.
        pod.controls().setPairingOutcome(devicesim::PairingOutcome::Trusted, 1);
        auto *box = qobject_cast<QMessageBox *>(alert);
        if (box && box->defaultButton())
            box->defaultButton()->click();
        // Three are the iPhone and iPad from the earlier steps plus this iPod, so the count holds
        // only when those two are still attached.
        if (!t.waitUntil([&] { return t.window.controller().allDevice().size() == 3; }, 60000))
            t.fail(QStringLiteral("the unlocked device never arrived"));
    });

    tour.step(QStringLiteral("20-no-device-again"), [](TourContext &t) {
        // Goes through every device the simulator has, so a device added by another step needs no
        // mention here.
        for (devicesim::SimulatedDevice *device : t.simulator.devices())
            device->detach();
        if (!t.waitUntil([&] { return t.window.controller().windowMode() == Mode::NoDevice; }))
            return t.fail(QStringLiteral("the no-device view did not come back"));
        t.shoot(QStringLiteral("20-no-device-again"));
    });
}
