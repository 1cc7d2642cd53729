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
    int toMacState = 0, importState = 0, convertState = 0, cleanState = 0;
    bool busy = false;
    std::vector<bool> quickListHidden;
    QStringList calls;

    GRVBarButton *signBtn() override { return &sign; }
    GRVBarPopUp *getPopUpButton() override { return &popUp; }
    GRVBarLabel *getPupoBtnHeadTo() override { return &headTo; }
    GRVBarLabel *getSelectPhotoLabel() override { return &selectLabel; }
    GRVBarToggle *getQuickListBtn() override { return &quickListBtn; }
    GRVBarLabel *trashTotalSizeTextField() override { return &trashLabel; }
    void setHiddenQuickList(bool hidden) override { quickListHidden.push_back(hidden); }
    int toMacPageState() const override { return toMacState; }
    void setToMacPageState(int state) override { toMacState = state; }
    int importPageState() const override { return importState; }
    void setImportPageState(int state) override { importState = state; }
    int convertPageState() const override { return convertState; }
    void setConvertPageState(int state) override { convertState = state; }
    int cleanPageState() const override { return cleanState; }
    void setCleanPageState(int state) override { cleanState = state; }
    bool isCanTagAllBtn() const override { return busy; }
    void setIsCanTagAllBtn(bool value) override { busy = value; }
    int swicthView() const override { return 0; }
    void loadDeviceSize() override { calls << QStringLiteral("loadDeviceSize"); }
    void addMenuItemToPopUpBtn(int mode) override { calls << QStringLiteral("addMenuItemToPopUpBtn %1").arg(mode); }
    void importBackMain() override { calls << QStringLiteral("importBackMain"); }
    void importJumpView(bool toPhotoLibrary) override
    {
        calls << QStringLiteral("importJumpView %1").arg(toPhotoLibrary ? "true" : "false");
    }
};

} // namespace pagestest
