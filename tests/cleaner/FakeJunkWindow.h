#pragma once

// The main window as the photo-junk page sees it: the bar's objects and the page state.
#include "GRVMainWindowBar.h"
#include "GRVPage.h"
#include "StringTable.h"

class FakeWindow : public GRVMainWindowDelegate {
public:
    GRVBarButton sign;
    GRVBarPopUp popUp;
    GRVBarLabel head, select, total;
    GRVBarToggle quick;
    GRVPageState cleanState = GRVPageState::Idle;
    bool busy = false;
    int deviceSizeLoads = 0;

    void applyBar(const GRVBarRequest &r) override
    {
        if (r.actionTitleKey)
            sign.setTitleStr(StringTable::localizedString(*r.actionTitleKey));
        if (r.actionEnabled)
            sign.setEnabled(*r.actionEnabled);
        if (r.selectionHidden)
            select.setHidden(*r.selectionHidden);
        if (r.popUpHidden)
            popUp.setHidden(*r.popUpHidden);
        if (r.popUpEnabled)
            popUp.setEnabled(*r.popUpEnabled);
        if (r.popUpLabelHidden)
            head.setHidden(*r.popUpLabelHidden);
        if (r.quickListEnabled)
            quick.setEnabled(*r.quickListEnabled);
        if (r.quickListHidden)
            quick.setHidden(*r.quickListHidden);
        if (r.sizeSummaryText)
            total.setText(*r.sizeSummaryText);
        if (r.sizeSummaryHidden)
            total.setHidden(*r.sizeSummaryHidden);
        if (r.raiseAction)
            sign.raise();
    }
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

