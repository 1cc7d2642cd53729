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
    int cleanState = 0;
    bool busy = false;
    int deviceSizeLoads = 0;

    GRVBarButton *signBtn() override { return &sign; }
    GRVBarPopUp *getPopUpButton() override { return &popUp; }
    GRVBarLabel *getPupoBtnHeadTo() override { return &head; }
    GRVBarLabel *getSelectPhotoLabel() override { return &select; }
    GRVBarToggle *getQuickListBtn() override { return &quick; }
    GRVBarLabel *trashTotalSizeTextField() override { return &total; }
    void setHiddenQuickList(bool) override {}
    int toMacPageState() const override { return 0; }
    void setToMacPageState(int) override {}
    int importPageState() const override { return 0; }
    void setImportPageState(int) override {}
    int convertPageState() const override { return 0; }
    void setConvertPageState(int) override {}
    int cleanPageState() const override { return cleanState; }
    void setCleanPageState(int state) override { cleanState = state; }
    bool isCanTagAllBtn() const override { return busy; }
    void setIsCanTagAllBtn(bool b) override { busy = b; }
    int swicthView() const override { return 3; }
    void loadDeviceSize() override { ++deviceSizeLoads; }
    void addMenuItemToPopUpBtn(int) override {}
    void importBackMain() override {}
    void importJumpView(bool) override {}
};

