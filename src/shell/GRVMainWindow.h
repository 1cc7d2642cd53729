#pragma once

#include "GRVMainWindowController.h"
#include "GRVNoTitleBarWindow.h"

#include <QPointer>

#include <memory>

class GRVBackgroundBorderView;
class GRVDesktop;
class GRVDeviceView;
class GRVGeneralButton;
class GRVIndicatorView;
class GRVMainWindowDialogs;
class GRVPageFactory;
class GRVPopoverViewController;
class GRVSelecedDeviceBtn;
class GRVSelectedAllBtn;
class GRVSignOutButton;
class GRVWhiteView;
class NotificationCenter;
class QAction;
class QComboBox;
class QLabel;

// The main window as the user sees it: it draws its controller's state (no-device view or
// device view, device panel with the capacity ring, navigation, the page of the moment, the
// bottom bar) and hands the user's clicks to it. The window's own dialogs answer the
// controller's questions unless others are given.
class GRVMainWindow : public GRVNoTitleBarWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 940;
    static constexpr int kHeight = 656;

    // The commands of the window's menu.
    enum class MenuCommand { About, CheckUpdates, SendLog, HomePage, ContactUs, Facebook };

    struct Services
    {
        NotificationCenter *center = nullptr;        // default centre when null
        GRVShellDevices *devices = nullptr;          // the device pool when null
        const GRVPageFactory *pages = nullptr;       // the shared factory when null
        GRVShellQuestions *questions = nullptr;      // the window's own dialogs when null
        GRVDesktop *desktop = nullptr;               // the system's desktop when null
    };

    explicit GRVMainWindow(QWidget *parent = nullptr);
    explicit GRVMainWindow(const Services &services, QWidget *parent = nullptr);
    ~GRVMainWindow() override;

    GRVMainWindowController &controller() { return *m_controller; }
    GRVMainWindowDialogs &dialogs() { return *m_dialogs; }
    // The seven menu titles: the product title, then one per command.
    void loadToolBarTitle(const QString &productTitle);
    // Animations of view changes (off in tests and the tour, which want the final state).
    void setAnimated(bool animated) { m_animated = animated; }

    GRVPopoverViewController *chooser() const;
    GRVSelecedDeviceBtn *deviceBtn() const { return m_deviceBtn; }
    GRVDeviceView *deviceView() const { return m_deviceView; }
    GRVSignOutButton *signBtnView() const { return m_signBtn; }
    GRVGeneralButton *toGuideBtn() const { return m_toGuideBtn; }
    QWidget *rightRootView() const { return m_rightRootView; }

Q_SIGNALS:
    void menuCommand(GRVMainWindow::MenuCommand command);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildNoDeviceView();
    void buildDeviceView();
    void buildBottomBar();
    void loadLeftBtn();
    void renderAll();
    void renderWindowMode(bool animate);
    void renderShownPage();
    void renderRing();
    void renderPopUp();
    void renderChooser(bool shown);
    void fadeIn(QWidget *view, double from, double to, int milliseconds);

    std::unique_ptr<GRVMainWindowDialogs> m_dialogs;
    std::unique_ptr<GRVDesktop> m_systemDesktop;
    GRVMainWindowController *m_controller = nullptr;
    bool m_animated = true;
    bool m_closing = false;

    GRVWhiteView *m_windowRootView = nullptr;
    GRVWhiteView *m_connectView = nullptr;
    GRVWhiteView *m_disConntectView = nullptr;
    QLabel *m_disConnectTextView = nullptr;
    GRVIndicatorView *m_loadingIndicator = nullptr;
    GRVGeneralButton *m_toGuideBtn = nullptr;
    GRVWhiteView *m_leftView = nullptr;
    GRVSelecedDeviceBtn *m_deviceBtn = nullptr;
    GRVDeviceView *m_deviceView = nullptr;
    GRVSignOutButton *m_swicth[4] = {};
    QWidget *m_rightRootView = nullptr;
    GRVWhiteView *m_buttnBottomView = nullptr;
    GRVSignOutButton *m_signBtn = nullptr;
    QLabel *m_pupoBtnHeadTo = nullptr;
    QComboBox *m_popUpButton = nullptr;
    QLabel *m_quickListLable = nullptr;
    GRVSelectedAllBtn *m_qiuckListBtn = nullptr;
    QLabel *m_selectPhotoLabel = nullptr;
    QLabel *m_trashTotalSizeTextField = nullptr;
    QPointer<QAction> m_quitAction;
    // Held as a QObject: its "destroyed" reaches the controller, which closes the chooser again,
    // while the object is no longer a GRVPopoverViewController; chooser() casts with qobject_cast.
    QPointer<QObject> m_chooser;
    QPointer<QWidget> m_shownView;
    bool m_renderingPopUp = false;
    QList<GRVBarPopUp::Item> m_shownPopUpItems;
};
