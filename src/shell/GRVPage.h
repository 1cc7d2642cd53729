#pragma once

// The contract between the main window and its four pages (photo, import, convert, photo junk).
// Header-only and free of shell widgets, so src/pages and src/cleaner implement it without
// depending on the window: a page gets a GRVMainWindowDelegate when it is made and calls the
// window only through it; the window calls the page only through the interfaces below.
//
// Lifetime: the window owns its pages (std::shared_ptr). Work a page starts (transfer runs,
// scans) must hold the page weakly (std::weak_ptr or a QPointer to its view). When the window
// lets a page go (device switched or gone, window closing) it first calls teardown(), then
// drops the page on a later turn of the event loop, never inside a call from the page.

#include "GRVPageCode.h"
#include "GRVPageState.h"
#include "GRVPhotoLoadResult.h"
#include "GRVViewCode.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QWidget;
class GRVIPod;
class GRVBarButton;
class GRVBarLabel;
class GRVBarPopUp;
class GRVBarToggle;

// What pages call on the main window (all on the GUI thread).
class GRVMainWindowDelegate
{
public:
    virtual ~GRVMainWindowDelegate() = default;

    // The bottom bar. Pages set the action button's title to exactly one of the "MainButton_*"
    // texts, change its enabled and hidden state and raise() it after showing a notice.
    virtual GRVBarButton *signBtn() = 0;
    virtual GRVBarPopUp *getPopUpButton() = 0;
    virtual GRVBarLabel *getPupoBtnHeadTo() = 0;
    virtual GRVBarLabel *getSelectPhotoLabel() = 0;
    virtual GRVBarToggle *getQuickListBtn() = 0;
    virtual GRVBarLabel *trashTotalSizeTextField() = 0;
    // Hides or shows the quick-list label and toggle together.
    virtual void setHiddenQuickList(bool hidden) = 0;

    // Page states and the busy flag (raised while a page loads or deletes: the action button
    // does nothing, navigation and the device chooser refuse).
    virtual GRVPageState toMacPageState() const = 0;
    virtual void setToMacPageState(GRVPageState state) = 0;
    virtual GRVPageState importPageState() const = 0;
    virtual void setImportPageState(GRVPageState state) = 0;
    virtual GRVPageState convertPageState() const = 0;
    virtual void setConvertPageState(GRVPageState state) = 0;
    virtual GRVPageState cleanPageState() const = 0;
    virtual void setCleanPageState(GRVPageState state) = 0;
    virtual bool isCanTagAllBtn() const = 0;
    virtual void setIsCanTagAllBtn(bool busy) = 0;
    virtual GRVPageCode swicthView() const = 0;

    // Re-reads the shown device's space and redraws the capacity ring (after a transfer,
    // a delete or a clean).
    virtual void loadDeviceSize() = 0;
    // Refills the destination pop-up: 0 or 2 export folders, 1 import albums.
    virtual void addMenuItemToPopUpBtn(int mode) = 0;
    // The photo page left the import result for its own view.
    virtual void importBackMain() = 0;
    // The import result's link: show the imported photos (true: photo library, false: album).
    virtual void importJumpView(bool toPhotoLibrary) = 0;
};

// What every page offers the window.
class GRVPage
{
public:
    virtual ~GRVPage() = default;

    // The page's view; the window places it in its right content area. Owned by the page.
    virtual QWidget *view() = 0;
    // The view code of what the page shows (photo and convert pages; 0 elsewhere).
    virtual GRVViewCode curentView() const { return GRVViewCode::PhotoJunkTrash; }
    // Back from the page's result to its start view; nullopt only on the import page
    // (drop the result view without a title).
    virtual void backView(const std::optional<QString> &title) = 0;
    // The action button's "Stop".
    virtual void stopbtn() = 0;

    // The window lets the page go: stop its work (threadBreak), mark its runs page-closed,
    // detach every callback into the page. Called once, before the page is dropped.
    virtual void teardown() = 0;
    // Waits at most timeoutMs for the page's work to reach a safe point (device sync lock
    // released, database write-back done); true when it did. Called after teardown().
    virtual bool waitUntilSafe(int timeoutMs) { Q_UNUSED(timeoutMs) return true; }
};

// The photo page: the shown device's library.
class GRVPhotoPage : public GRVPage
{
public:
    virtual void exportToMac() = 0;
    virtual void showQuickListView() = 0;
    virtual void changeBtnRext() = 0;
    virtual void hiddenQuickListVeiw(int state) = 0;
    // Another device is shown now: reload for it. load says whether its library could be read.
    virtual void retLoadNewDataiPod(const std::shared_ptr<GRVIPod> &ipod, const GRVPhotoLoadResult &load) = 0;
    // After an import: show the imported photos (true: photo library, false: album).
    virtual void jumpView(bool toPhotoLibrary) = 0;
};

// The import page: pictures from the computer into the device.
class GRVImportPage : public GRVPage
{
public:
    virtual void addPhoto() = 0;
    // Posts its own "Statistics_Count" again.
    virtual void numberOfStatistics() = 0;
    // The last device left while the page was shown.
    virtual void disdevice() = 0;
};

// The convert page: videos to animated pictures.
class GRVConvertPage : public GRVPage
{
public:
    virtual void convertToMac() = 0;
    virtual void showQuickListView() = 0;
    virtual void changeBtnRext() = 0;
    virtual void hiddenQuickListVeiw(int state) = 0;
};

// The photo-junk page: scan and clean.
class GRVPhotoJunkPage : public GRVPage
{
public:
    virtual void scanPhotoTrash() = 0;
    virtual void stopScanPhotoTrash() = 0;
    virtual void cleanPhotoTrash() = 0;
    // Bytes of the junk the user has checked.
    virtual qint64 getCheckSize() const = 0;
};
