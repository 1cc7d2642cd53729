/*
 * Declares a page object that is driven from several sides: the window through the page overrides,
 * the album views through AlbumsHost, and its dialog through the two answer methods. m_curentView
 * records whether the tiles or an opened album are shown. The widgets are reached from the one
 * root view that view() hands out, while the child controllers, the reload tickets and the running
 * conversion are held separately, so each can end before the page does.
 */
#pragma once
#include "AlbumsHost.h"
#include "GRVAlbumsMainViewController.h"
#include "GRVSplitCollectionViewController.h"
#include "PageWidgets.h"

#include <GRVAlertOperationViewController.h>
#include <GRVInformation.h>
#include <GRVMovFileConvert.h>
#include <GRVPage.h>
#include <GRVProgressViewController.h>
#include <OffGuiThread.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class GRVIndicatorView;
class GRVPhotoSplitView;
class GRVSelectedAllBtn;
class GRVSignOutButton;
class GRVWhiteView;

// The convert page (main page 2): the device's videos and live photos as album tiles (view
// code 70) or one opened album (71), converted to animated pictures on the computer.
class GRVExpressBackupViewController : public QObject, public GRVConvertPage, public AlbumsHost
{
    Q_OBJECT

public:
    static constexpr GRVViewCode kTiles = GRVViewCode::ConvertAlbums;
    static constexpr GRVViewCode kOpened = GRVViewCode::ConvertAlbum;

    // How a conversion starts: categorised on its own queue, flat on the thread pool; tests record.
    struct Runner
    {
        // Both functions receive the run as a shared pointer, so a queue or pool job that copies
        // it keeps the run alive even after the page has dropped m_progress.
        std::function<void(const std::shared_ptr<GRVMovFileConvert> &run)> startCategorised;
        std::function<void(const std::shared_ptr<GRVMovFileConvert> &run)> startFlat;
    };

    // The device and its information are shared, but the delegate is a plain pointer that is not
    // cleared when its object dies, so it has to outlive its use here.
    GRVExpressBackupViewController(std::shared_ptr<GRVIPod> ipod, std::shared_ptr<GRVInformation> information,
                                   GRVMainWindowDelegate *delegate, QObject *parent = nullptr);
    ~GRVExpressBackupViewController() override;

    // The result is owned by shared pointer, and the call takes no QObject parent: a parent would
    // delete the page a second time.
    static std::shared_ptr<GRVConvertPage> make(const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate);

    // Replaces both start functions at once. Fill in both members, since calling an empty
    // std::function throws.
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // GRVPage
    QWidget *view() override { return m_rootView; }
    GRVViewCode curentView() const override { return m_curentView; }
    void backView(const std::optional<QString> &title) override;
    void stopbtn() override;
    void teardown() override;
    // GRVConvertPage
    void convertToMac() override;
    void showQuickListView() override;
    void changeBtnRext() override;
    void hiddenQuickListVeiw(int state) override;

    // GRVPhotoControllerHost
    void changeSelectBtnCheckState(int state) override;
    void memuChangeSelectBtnCheckState(int state) override;
    // relodData and reloadData are separate overrides that differ by one letter: this page ignores
    // the first and implements the second.
    void deleted() override {}
    void relodData() override {}
    void reloadData() override;
    void exportToMac() override {}
    void toMac(const QString &folder, const GRVPhotoList &records) override;
    void showPhotoPreview(const GRVPhotoList &, const GRVPhotoEntityPtr &) override {}

    // AlbumsHost
    void setControlHidden(Control control, bool hidden) override;
    // Controls are named by a Control value, so the album side can read and move them without
    // holding pointers to this page's buttons.
    QRect controlFrame(Control control) const override;
    void setControlFrame(Control control, const QRect &frame) override;
    QRect topViewFrame() const override;
    bool isListView() const override { return m_isListView; }
    void setCurentView(GRVViewCode view) override;
    void setQuickList(bool hidden) override;
    void removeSplitCollectionView() override;

    void selectAllItem();
    void backBtn();
    void tolistView();
    void toCollectionView();

    // The conversion request of what is shown and chosen.
    GRVPhotoTracks conversionRequest() const;
    GRVAlbumsMainViewController *convertController() const { return m_convertController; }
    GRVSelectedAllBtn *selectAllBtn() const { return m_selectAllBtn; }
    GRVAlertOperationViewController *operation() const { return m_operation; }
    GRVProgressViewController *progressController() const { return m_progressController; }
    QWidget *loadingView() const { return m_loadingView; }
    GRVSplitCollectionViewController *splitCollectionView() const { return m_splitCollectionView; }
    int dividerPosition() const;

Q_SIGNALS:
    void reloaded();

public:
    // Dialog answers, wired to the in-window dialog's operations.
    void okBtnOperation(GRVAlertOperationViewController *dialog);
    void cancelBtnOperation(GRVAlertOperationViewController *dialog);

private:
    void loadData();
    PageWidgets::HostControls hostControls() const;
    void placeDivider(int position);
    void startRunView(const std::shared_ptr<GRVMovFileConvert> &run);
    QString exportFolder() const;
    GRVBaseViewController *openedController() const;
    // Gives the opened album's grid or list (else the page) the keys, unless a question has them.
    void focusShownView();

    std::shared_ptr<GRVIPod> m_iPod;
    std::shared_ptr<GRVInformation> m_information;
    GRVMainWindowDelegate *m_delegate = nullptr;
    Runner m_runner;
    GRVViewCode m_curentView = kTiles;
    bool m_isListView = false;
    bool m_quickListHidden = true;
    WorkGeneration m_loads;   // the reloads; a close drops them
    bool m_closed = false;

    // A QPointer turns null when the widget is destroyed, so view() then returns null instead of a
    // dangling address.
    QPointer<QWidget> m_rootView;
    // Unlike m_rootView, the plain pointers from here to m_indicator are not cleared when their
    // widgets are destroyed. Code that can run late needs another sign that they still exist.
    QWidget *m_contentView = nullptr;
    GRVWhiteView *m_topCustomView = nullptr;
    GRVSignOutButton *m_backBtn = nullptr;
    GRVSignOutButton *m_reloadBtn = nullptr;
    GRVSignOutButton *m_listViewBtn = nullptr;
    GRVSignOutButton *m_collectionVeiwBtn = nullptr;
    GRVSelectedAllBtn *m_selectAllBtn = nullptr;
    GRVWhiteView *m_backLineView = nullptr;
    GRVWhiteView *m_splitLineView = nullptr;
    GRVPhotoSplitView *m_splitView = nullptr;
    QWidget *m_topSplitView = nullptr;
    QWidget *m_bottomCustomView = nullptr;
    QWidget *m_loadingView = nullptr;
    GRVIndicatorView *m_indicator = nullptr;

    // These controllers are watched, not owned, through QPointer: each one reads as null once
    // destroyed, so test it before use.
    QPointer<GRVAlbumsMainViewController> m_convertController;
    QPointer<GRVSplitCollectionViewController> m_splitCollectionView;
    QPointer<GRVAlertOperationViewController> m_operation;
    // Shared with whatever the Runner handed the run to; resetting it releases only the page's own
    // hold.
    std::shared_ptr<GRVMovFileConvert> m_progress;
    QPointer<GRVProgressViewController> m_progressController;
};
