/*
 * Stands in for the main window in page tests, keeping what a page sets in plain public members
 * that a test can preset or read. Bar requests are applied to the control members, and the pop-up
 * choice is read back from the same popUp, so a page meets the bar it has set up itself. Requests
 * that would only start work elsewhere are written to a list as text.
 */
#pragma once
#include <GRVMainWindowBar.h>
#include <GRVPage.h>

#include <QStringList>

#include <vector>

namespace pagestest {

// The main window as a page sees it: its bottom bar as state, the page states, the busy flag
// and a record of the calls that leave no state.
class FakeMainWindow : public GRVMainWindowDelegate
{
public:
    GRVBarButton sign;
    GRVBarPopUp popUp;
    GRVBarLabel headTo, selectLabel, trashLabel;
    GRVBarToggle quickListBtn;
    GRVPageState toMacState = GRVPageState::Idle, importState = GRVPageState::Idle, convertState = GRVPageState::Idle,
                 cleanState = GRVPageState::Idle;
    bool busy = false;
    // One entry for each time the bar hides or shows the quick list button, in order; the button
    // itself keeps only the latest value.
    std::vector<bool> quickListHidden;
    QStringList calls;

    void applyBar(const GRVBarRequest &r) override
    {
        // The controls are matched by position, not in the order they are declared above. Three of
        // them are labels of one type, so swapping two would still compile.
        applyBarRequest(r, {sign, selectLabel, popUp, headTo, quickListBtn, trashLabel}, [this](bool hidden) {
            quickListHidden.push_back(hidden);
            quickListBtn.setHidden(hidden);
        });
    }
    std::optional<GRVBarChoice> selectedPopUpChoice() const override { return selectedBarChoice(popUp); }
    GRVPageState toMacPageState() const override { return toMacState; }
    void setToMacPageState(GRVPageState state) override { toMacState = state; }
    GRVPageState importPageState() const override { return importState; }
    void setImportPageState(GRVPageState state) override { importState = state; }
    GRVPageState convertPageState() const override { return convertState; }
    void setConvertPageState(GRVPageState state) override { convertState = state; }
    GRVPageState cleanPageState() const override { return cleanState; }
    void setCleanPageState(GRVPageState state) override { cleanState = state; }
    bool isCanTagAllBtn() const override { return busy; }
    void setIsCanTagAllBtn(bool value) override { busy = value; }
    GRVPageCode swicthView() const override { return GRVPageCode::Photo; }
    void loadDeviceSize() override { calls << QStringLiteral("loadDeviceSize"); }
    void addMenuItemToPopUpBtn(int mode) override { calls << QStringLiteral("addMenuItemToPopUpBtn %1").arg(mode); }
    void importBackMain() override { calls << QStringLiteral("importBackMain"); }
    void importJumpView(bool toPhotoLibrary) override
    {
        calls << QStringLiteral("importJumpView %1").arg(toPhotoLibrary ? "true" : "false");
    }
};

} // namespace pagestest
