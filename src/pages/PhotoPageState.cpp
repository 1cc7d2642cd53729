/*
 * Decides what the photo page shows, as plain state and rectangles its widgets can follow. The
 * view code is the centre: tab clicks, refreshes and setCurentView change it, and the divider
 * limits and redraw answers are derived from it. The busy flag makes clickTab and beginRefresh
 * refuse, while the other setters ignore it. The tool bar functions are static: they take an
 * arrangement, change some fields and return it, leaving the rest as passed in.
 */
#include "PhotoPageState.h"

#include <algorithm>

bool PhotoPageState::isKnownView(GRVViewCode code)
{
    switch (code) {
    case kCameraRoll:
    case kBursts:
    case kBurst:
    case kPhotoLibrary:
    case kAlbums:
    case kAlbum:
        return true;
    default:
        return false;
    }
}

// Leaves the tab flags alone, so moving between albums and an opened album keeps the same tab
// down.
void PhotoPageState::setCurentView(GRVViewCode code)
{
    if (isKnownView(code))
        m_curentView = code;
}

bool PhotoPageState::isTabDown(Tab tab) const
{
    switch (tab) {
    case Tab::CameraRoll:
        return m_cameraDown;
    case Tab::PhotoLibrary:
        return m_libraryDown;
    case Tab::Albums:
        return m_albumsDown;
    }
    return false;
}

PhotoPageState::TabClick PhotoPageState::clickTab(Tab tab)
{
    TabClick click;
    if (m_busy)
        return click;   // the shown tab stays down, any other pops back up

    if (tab == Tab::Albums) {
        // Entering needs a photo tab to be down. Clicking Albums while its tab is already down
        // therefore leaves an opened album as it is, with no rebuild.
        if (m_curentView != kAlbums && (m_cameraDown || m_libraryDown)) {
            click.enterAlbums = true;
            // Must be read before the view code is overwritten below.
            click.keepListButton = m_curentView == kAlbum;
            click.rebuild = true;
            m_curentView = kAlbums;
        }
        m_cameraDown = false;
        m_libraryDown = false;
        m_albumsDown = true;
        click.accepted = true;
        click.hideQuickList = true;
        return click;
    }

    const GRVViewCode code = tab == Tab::CameraRoll ? kCameraRoll : kPhotoLibrary;
    m_cameraDown = tab == Tab::CameraRoll;
    m_libraryDown = tab == Tab::PhotoLibrary;
    m_albumsDown = false;
    click.accepted = true;
    click.relayPhotoToolBar = true;
    // Clicking the tab already shown is accepted and relays the tool bar, but rebuilds nothing.
    if (m_curentView != code) {
        m_curentView = code;
        click.rebuild = true;
    }
    return click;
}

PhotoPageState::ListSwitch PhotoPageState::setListView(bool list)
{
    // Stored for every view, even where nothing is redrawn now, so the choice holds for the next
    // view.
    m_isListView = list;
    if (m_curentView == kBurst || m_curentView == kAlbum)
        return ListSwitch::RedrawAlbum;
    if (isPhotoCategory(m_curentView))
        return ListSwitch::Rebuild;
    return ListSwitch::Nothing;
}

int PhotoPageState::dividerPosition() const
{
    if (m_curentView == kAlbums)
        return kDividerNoQuickList;
    return m_isQuickList ? kDividerQuickList : kDividerNoQuickList;
}

// With the quick list the divider ranges from 212 to 450; without it, or on the albums page, both
// limits are 490 and it cannot move.
int PhotoPageState::dividerMinimum() const
{
    if (m_curentView == kAlbums)
        return kDividerNoQuickList;
    return m_isQuickList ? kDividerSmallest : kDividerNoQuickList;
}

int PhotoPageState::dividerMaximum() const
{
    return dividerPosition();
}

int PhotoPageState::clampDivider(int position) const
{
    // std::clamp needs minimum <= maximum, which these constants satisfy. With the quick list
    // outside the albums page, 470 becomes 450 and 100 becomes 212.
    return std::clamp(position, dividerMinimum(), dividerMaximum());
}

std::optional<PhotoPageState::Category> PhotoPageState::beginRefresh()
{
    if (m_busy)
        return std::nullopt;
    // Stays set until endRefresh or setBusy(false), so a reload that fails must clear it too, or
    // tabs and refreshes remain refused.
    m_busy = true;
    if (m_curentView == kCameraRoll)
        return Category::CameraRoll;
    if (m_curentView == kPhotoLibrary)
        return Category::PhotoLibrary;
    // Only moves the view code back to the albums page; the reload itself is left to the caller.
    reloadAll();
    return Category::Albums;
}

void PhotoPageState::reloadAll()
{
    if (!isPhotoCategory(m_curentView))
        m_curentView = kAlbums;
}

PhotoPageState::ToolBar PhotoPageState::photoTabToolBar(ToolBar bar)
{
    bar.backHidden = true;
    bar.refreshHidden = false;
    bar.refresh = QRect(QPoint(20, bar.refresh.y()), kSmallButtonSize);
    bar.trashHidden = false;
    // QRect::right() is left + width - 1, hence the + 1. Refresh spans 20 to 33, so trash starts
    // at 42 and select all at 64; each must be placed before the next.
    bar.trash = QRect(QPoint(bar.refresh.right() + 1 + kGap, bar.selectAll.y()), kSmallButtonSize);
    bar.selectAll = QRect(QPoint(bar.trash.right() + 1 + kGap, bar.selectAll.y()), kSmallButtonSize);
    bar.listButtonsHidden = false;
    return bar;
}

PhotoPageState::ToolBar PhotoPageState::changeBtnRext(ToolBar bar, GRVViewCode view, bool list)
{
    // Moves the buttons without resizing them. With a back button 40 wide and a refresh button 14
    // wide, refresh lands at 48 and select all at 70.
    const auto afterBack = [&bar] {
        bar.backHidden = false;
        bar.back.moveTopLeft(QPoint(0, 0));
        bar.refreshHidden = false;
        bar.refresh.moveLeft(bar.back.right() + 1 + kGap);
        bar.selectAll.moveLeft(bar.refresh.right() + 1 + kGap);
    };
    switch (view) {
    case kBurst:
        afterBack();
        bar.trashHidden = true;
        bar.selectAllHidden = false;
        bar.listButtonsHidden = true;
        bar.lineViewHidden = false;
        bar.hideQuickList = true;
        break;
    case kAlbums:
        bar.backHidden = true;
        bar.refreshHidden = false;
        bar.refresh.moveLeft(20);
        bar.trashHidden = true;
        bar.selectAllHidden = true;
        // Positioned although hidden, so it is in place if shown later.
        bar.selectAll.moveLeft(bar.refresh.right() + 1 + kGap);
        bar.listButtonsHidden = true;
        bar.lineViewHidden = false;
        bar.hideQuickList = true;
        break;
    case kAlbum:
        afterBack();
        bar.trashHidden = true;
        // In an opened album, select all and the line view show only in grid mode.
        bar.selectAllHidden = list;
        bar.listButtonsHidden = false;
        bar.lineViewHidden = list;
        break;
    default:
        break;
    }
    return bar;
}

// Unlike changeBtnRext this also restores button sizes and handles kBursts. The two photo
// categories come back unchanged.
PhotoPageState::ToolBar PhotoPageState::backViewToolBar(ToolBar bar, GRVViewCode view)
{
    if (view == kBursts || view == kBurst || view == kAlbum) {
        bar.backHidden = false;
        bar.back = QRect(QPoint(0, bar.back.y()), kBackSize);
        bar.refreshHidden = false;
        bar.refresh = QRect(QPoint(bar.back.right() + 1 + kGap, bar.refresh.y()), kSmallButtonSize);
        bar.selectAll = QRect(QPoint(bar.refresh.right() + 1 + kGap, bar.selectAll.y()), kSmallButtonSize);
    } else if (view == kAlbums) {
        bar.backHidden = true;
        bar.refreshHidden = false;
        bar.refresh = QRect(QPoint(20, bar.refresh.y()), kSmallButtonSize);
        // 42 is the refresh button's left edge 20, plus its width 14, plus the gap 8.
        bar.selectAll = QRect(QPoint(42, bar.selectAll.y()), kSmallButtonSize);
    }
    return bar;
}
