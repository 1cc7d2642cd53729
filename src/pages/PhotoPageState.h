#pragma once

#include "GRVViewCode.h"

#include <QRect>

#include <optional>

// What the photo page shows and whether it may change it, without any widget: the view code,
// the three category tabs, list or grid, the busy flag, the split view's divider limits and
// the tool bar's arrangement. The page's widgets follow what this decides.
class PhotoPageState
{
public:
    // View codes of the photo page. The page sets 8, 29 and 32; the albums page moves between
    // 32, 13 (bursts), 14 (one burst opened from 13) and 63 (an opened album).
    static constexpr GRVViewCode kCameraRoll = GRVViewCode::CameraRoll;
    static constexpr GRVViewCode kBursts = GRVViewCode::Bursts;
    static constexpr GRVViewCode kBurst = GRVViewCode::Burst;
    static constexpr GRVViewCode kPhotoLibrary = GRVViewCode::PhotoLibrary;
    static constexpr GRVViewCode kAlbums = GRVViewCode::Albums;
    static constexpr GRVViewCode kAlbum = GRVViewCode::OpenedAlbum;

    // Divider positions of the split view (from the top of the split view).
    static constexpr int kDividerQuickList = 450;
    static constexpr int kDividerNoQuickList = 490;
    static constexpr int kDividerSmallest = 212;

    enum class Tab { CameraRoll, PhotoLibrary, Albums };
    // The model reload a refresh runs.
    enum class Category { CameraRoll, PhotoLibrary, Albums };

    static bool isKnownView(GRVViewCode code);
    static bool isPhotoCategory(GRVViewCode code) { return code == kCameraRoll || code == kPhotoLibrary; }

    GRVViewCode curentView() const { return m_curentView; }
    // The albums page's view changes; codes the page does not know are ignored.
    void setCurentView(GRVViewCode code);
    bool isListView() const { return m_isListView; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    bool isQuickList() const { return m_isQuickList; }
    void setIsQuickList(bool on) { m_isQuickList = on; }
    bool isTabDown(Tab tab) const;

    // A click on a tab (the tab has already gone down under the mouse).
    struct TabClick
    {
        bool accepted = false;        // false: refused or ignored; the tabs show tabDown again
        bool rebuild = false;         // the view code changed: build the category view
        bool relayPhotoToolBar = false;   // camera roll or photo library: tool bar and divider
        bool enterAlbums = false;     // albums page entered: post the album count, hide buttons
        bool keepListButton = false;  // entering albums from 63 keeps the list button shown
        bool hideQuickList = false;   // the main window's quick-list label and toggle
    };
    TabClick clickTab(Tab tab);

    // The list or grid button. Returns what must be redrawn: the category view (8, 29) or the
    // opened album of the albums page (14, 63).
    enum class ListSwitch { Rebuild, RedrawAlbum, Nothing };
    ListSwitch setListView(bool list);

    // Divider: where it goes and how far the user may drag it.
    int dividerPosition() const;
    int dividerMinimum() const;
    int dividerMaximum() const;
    int clampDivider(int position) const;
    // The panes follow the split view's size, except on the albums page.
    bool panesResizeWithSplitView() const { return m_curentView != kAlbums; }

    // A refresh: refused (nullopt) while busy; otherwise the page is busy until endRefresh and
    // the answer says which model to reload. Outside the two photo categories the page returns
    // to the albums page.
    std::optional<Category> beginRefresh();
    // A reload of every category (after a delete): outside the two photo categories the page
    // returns to the albums page, which is rebuilt.
    void reloadAll();
    void endRefresh() { m_busy = false; }

    // The tool bar. Sizes come from the page's layout; the arrangements move and hide buttons.
    struct ToolBar
    {
        QRect back, refresh, trash, selectAll;
        bool backHidden = true;   // the back button and its separator
        bool refreshHidden = false;
        bool trashHidden = false;
        bool selectAllHidden = false;
        bool listButtonsHidden = false;
        bool lineViewHidden = false;
        bool hideQuickList = false;   // setQuickList(true) after the arrangement
    };
    static constexpr QSize kBackSize{40, 40};
    static constexpr QSize kSmallButtonSize{14, 14};
    static constexpr int kGap = 8;
    // After a click on the camera-roll or photo-library tab.
    static ToolBar photoTabToolBar(ToolBar bar);
    // changeBtnRext: the arrangement for the albums page's codes (14, 32, 63); others unchanged.
    static ToolBar changeBtnRext(ToolBar bar, GRVViewCode view, bool list);
    // Back from the export's progress view.
    static ToolBar backViewToolBar(ToolBar bar, GRVViewCode view);

private:
    GRVViewCode m_curentView = kCameraRoll;
    bool m_isListView = false;
    bool m_busy = false;
    bool m_isQuickList = false;
    bool m_cameraDown = true;
    bool m_libraryDown = false;
    bool m_albumsDown = false;
};
