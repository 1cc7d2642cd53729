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
#include <utility>

class QWidget;
class GRVIPod;

// A change of the window's bottom bar as a page asks for it. Only the parts a request names
// change; the window applies them in its own fixed order, the action button's raise last.
// Build one from a named start and add parts:
//     GRVBarRequest::destinationHidden().withQuickListHidden(true)
struct GRVBarRequest
{
    // The action button: its title as one of the "MainButton_*" string keys (the window shows
    // the text of that key), its enabled state, and a redraw in front of whatever the page has
    // put over it.
    std::optional<QString> actionTitleKey;
    std::optional<bool> actionEnabled;
    bool raiseAction = false;
    // The selection summary, the destination pop-up and its label.
    std::optional<bool> selectionHidden;
    std::optional<bool> popUpHidden;
    std::optional<bool> popUpEnabled;
    std::optional<bool> popUpLabelHidden;
    // The quick-list toggle; hiding hides its label with it.
    std::optional<bool> quickListEnabled;
    std::optional<bool> quickListHidden;
    // The size summary of the photo-junk page (rich text).
    std::optional<QString> sizeSummaryText;
    std::optional<bool> sizeSummaryHidden;

    // The action button shows the key's title and is redrawn.
    static GRVBarRequest action(const QString &titleKey) { return GRVBarRequest().withActionTitle(titleKey).withRaise(); }
    // The action button is only brought to the front.
    static GRVBarRequest raise() { return GRVBarRequest().withRaise(); }
    // A run starts: "Stop" on the action button, the pop-up and the toggle refuse.
    static GRVBarRequest running() { return action(QStringLiteral("MainButton_Stop")).withChoicesEnabled(false); }
    // The selection summary, the pop-up and its label go while a run's view is shown.
    static GRVBarRequest destinationHidden()
    {
        return GRVBarRequest().withSelectionHidden(true).withPopUpHidden(true).withPopUpLabelHidden(true);
    }

    GRVBarRequest withActionTitle(const QString &key) const { return with(&GRVBarRequest::actionTitleKey, key); }
    GRVBarRequest withActionEnabled(bool enabled) const { return with(&GRVBarRequest::actionEnabled, enabled); }
    GRVBarRequest withRaise() const
    {
        GRVBarRequest r = *this;
        r.raiseAction = true;
        return r;
    }
    GRVBarRequest withSelectionHidden(bool hidden) const { return with(&GRVBarRequest::selectionHidden, hidden); }
    GRVBarRequest withPopUpHidden(bool hidden) const { return with(&GRVBarRequest::popUpHidden, hidden); }
    GRVBarRequest withPopUpEnabled(bool enabled) const { return with(&GRVBarRequest::popUpEnabled, enabled); }
    GRVBarRequest withPopUpLabelHidden(bool hidden) const { return with(&GRVBarRequest::popUpLabelHidden, hidden); }
    GRVBarRequest withQuickListEnabled(bool enabled) const { return with(&GRVBarRequest::quickListEnabled, enabled); }
    GRVBarRequest withQuickListHidden(bool hidden) const { return with(&GRVBarRequest::quickListHidden, hidden); }
    // The pop-up and the quick-list toggle together: the choices a run or a delete holds still.
    GRVBarRequest withChoicesEnabled(bool enabled) const { return withPopUpEnabled(enabled).withQuickListEnabled(enabled); }
    GRVBarRequest withSizeSummary(const QString &text) const { return with(&GRVBarRequest::sizeSummaryText, text); }
    GRVBarRequest withSizeSummaryHidden(bool hidden) const { return with(&GRVBarRequest::sizeSummaryHidden, hidden); }

private:
    template <typename T, typename V> GRVBarRequest with(std::optional<T> GRVBarRequest::*field, V &&value) const
    {
        GRVBarRequest r = *this;
        r.*field = std::forward<V>(value);
        return r;
    }
};

// The destination pop-up's selected entry, as a page reads it: its tag (a synced album's key,
// or one of the window's own entries) and its title.
struct GRVBarChoice
{
    int tag = 0;
    QString title;
};

// What pages call on the main window (all on the GUI thread).
class GRVMainWindowDelegate
{
public:
    virtual ~GRVMainWindowDelegate() = default;

    // The bottom bar belongs to the window: a page says what it needs changed.
    virtual void applyBar(const GRVBarRequest &request) = 0;
    // The destination pop-up's selected entry; nothing when none is selected.
    virtual std::optional<GRVBarChoice> selectedPopUpChoice() const = 0;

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
