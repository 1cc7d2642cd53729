/*
 * Stands in for the main window in tests: bar requests land in plain fields that a test can read,
 * and the clean state and busy flag are stored so that the page reads back what it set. The other
 * page states stay Idle whatever is set, and the remaining calls give fixed answers, do nothing or
 * are counted.
 */
#pragma once

// The main window as the photo-junk page sees it: the bar's objects and the page state.
#include "GRVMainWindowBar.h"
#include "GRVPage.h"

class FakeWindow : public GRVMainWindowDelegate {
public:
    GRVBarButton sign;
    GRVBarPopUp popUp;
    GRVBarLabel head, select, total;
    GRVBarToggle quick;
    GRVPageState cleanState = GRVPageState::Idle;
    bool busy = false;
    int deviceSizeLoads = 0;

    // The braces bind by position, in an order unlike the fields above: select comes second,
    // before popUp and head.
    void applyBar(const GRVBarRequest &r) override { applyBarRequest(r, {sign, select, popUp, head, quick, total}); }
    std::optional<GRVBarChoice> selectedPopUpChoice() const override { return std::nullopt; }
    GRVPageState toMacPageState() const override { return GRVPageState::Idle; }
    void setToMacPageState(GRVPageState) override {}
    GRVPageState importPageState() const override { return GRVPageState::Idle; }
    void setImportPageState(GRVPageState) override {}
    GRVPageState convertPageState() const override { return GRVPageState::Idle; }
    void setConvertPageState(GRVPageState) override {}
    GRVPageState cleanPageState() const override { return cleanState; }
    void setCleanPageState(GRVPageState state) override { cleanState = state; }
    bool isCanTagAllBtn() const override { return busy; }
    void setIsCanTagAllBtn(bool b) override { busy = b; }
    GRVPageCode swicthView() const override { return GRVPageCode::PhotoJunk; }
    void loadDeviceSize() override { ++deviceSizeLoads; }
    void addMenuItemToPopUpBtn(int) override {}
    void importBackMain() override {}
    void importJumpView(bool) override {}
};

