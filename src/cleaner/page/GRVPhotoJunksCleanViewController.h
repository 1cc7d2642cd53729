#pragma once

#include "GRVJunkRunController.h"
#include "GRVPage.h"
#include "GRVPhotoJunkScanResults.h"
#include "GRVPhotoSource.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>

class GRVAlertOperationViewController;
class GRVCameraRollViewController;
class GRVCustomHeaderTableView;
class GRVEditedPhotoCollectionViewController;
class GRVJunkItemsModel;
class GRVPhotoTrashProgressView;
class GRVPopUpButton;
#include "GRVTrashBtn.h"
class QAbstractButton;
class SeenOnScreen;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

// The photo-junk page (main page code 3): three category tiles with a ring and a size each,
// the run's detail views (the edited-photo chooser, the trashed photos, the cache files), the
// cleaning notice and the completion view. It renders GRVJunkRunController, which owns the
// run, and carries the run's page state and action button over to the main window.
//
// The trashed photos are shown by the photo list in its photo-junk mode (thumbnails, dates):
// they are deleted for good, so the user sees each one. The list keeps the trash category's
// checked size through this page (GRVPhotoJunkScanResults).
class GRVPhotoJunksCleanViewController : public QObject, public GRVPhotoJunkPage, private GRVPhotoJunkScanResults {
    Q_OBJECT
public:
    // What the content area shows.
    enum class Content { Tiles, EditedDetail, TrashDetail, CacheDetail, Complete };

    GRVPhotoJunksCleanViewController(std::shared_ptr<GRVJunkRunEngine> engine, GRVMainWindowDelegate *delegate,
                                     GRVJunkRunController::Options options = {}, QObject *parent = nullptr);
    ~GRVPhotoJunksCleanViewController() override;
    // The page of a loaded device.
    static std::shared_ptr<GRVPhotoJunksCleanViewController> initWithIpod(const std::shared_ptr<GRVIPod> &ipod,
                                                                         GRVMainWindowDelegate *delegate);

    // The device the trashed photos' thumbnails are read from (a page without one shows
    // placeholders), and whose next page is told a clean's result this page could not show.
    void setPhotoSource(GRVPhotoSource source);

    // GRVPage
    QWidget *view() override;
    void backView(const std::optional<QString> &title) override;
    void stopbtn() override { stopScanPhotoTrash(); }
    void teardown() override;
    bool waitUntilSafe(int timeoutMs) override;
    // GRVPhotoJunkPage
    void scanPhotoTrash() override;
    void stopScanPhotoTrash() override;
    void cleanPhotoTrash() override;
    qint64 getCheckSize() const override;

    // Tiles and detail views.
    void enteredFilterDetails();
    void enteredPhotoTrashDetails();
    void enteredPhotoCachesDetails();
    void backBtn();
    // The selection menu of the edited-photo detail, by its item's title.
    void pupoBtn(const QString &title);

    GRVJunkRunController &controller() { return *controller_; }
    Content content() const { return content_; }
    bool isContentView() const { return content_ != Content::Tiles && content_ != Content::Complete; }
    GRVEditedPhotoCollectionViewController *filterController() const { return filterController_; }
    // The trashed photos' list, from the first visit of their detail view until Back.
    GRVCameraRollViewController *photoTrashList() const { return trashList_; }
    GRVJunkItemsModel *photoCachesModel() const { return cacheModel_; }
    GRVAlertOperationViewController *dialog() const { return operation_; }
    GRVPhotoTrashProgressView *ring(int category) const { return rings_[category]; }
    QLabel *sizeLabel(int category) const { return sizeLabels_[category]; }
    GRVTrashBtn *tileButton(int category) const { return tileButtons_[category]; }
    // The text of the clean question for a plan: one paragraph a line, under "Clean_Confirm_Title".
    static QString cleanQuestionText(const GRVJunkCleanPlan &plan);
    // The completion page's title for a report: complete only for a clean that went through.
    static QString completionTitle(const GRVJunkCleanReport &report);
    // The completion texts for a report.
    static QString completionText(const GRVJunkCleanReport &report);
    // What the device's next page says of a clean whose result this page did not show or the
    // user did not go back from; none where the repair on connect tells it (a clean the device
    // cut off is finished or undone there, and says so).
    static std::optional<QString> resultNotice(const GRVJunkCleanReport &report);
    // The found state's way back to Scan while nothing is ticked.
    QAbstractButton *backToScanButton() const { return backToScan_; }

public:
    // The dialog's buttons, wired to its operations.
    void cancelBtnOperation();
    void cleanBtnOperation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Question { None, Stop, Clean };
    // The detail view of a category the scan found something in.
    void openCategory(int category);
    void buildView();
    QWidget *buildTiles();
    QWidget *buildDetail(GRVCustomHeaderTableView **table, const QString &name);
    void bindController();
    void applyAction();
    void showContent(Content content);
    void setCategoryText(int category, const QString &text);
    void showTiles(qint64 total, qint64 checked);
    void choicesChanged();
    void showBackToScan();
    // A title makes the text's lines paragraphs under it.
    void askQuestion(Question question, const QString &text, const QString &cancel, const QString &confirm,
                     const QString &title = {});
    QWidget *detailHost();
    // GRVPhotoJunkScanResults
    qint64 checkFileSize(Scan scan) const override;
    void setCheckFileSize(Scan scan, qint64 bytes) override;

    std::shared_ptr<GRVJunkRunEngine> engine_;
    GRVMainWindowDelegate *delegate_;
    std::unique_ptr<GRVJunkRunController> controller_;
    QPointer<QWidget> rootView_;
    QStackedWidget *stack_ = nullptr;
    QWidget *tileView_ = nullptr;
    QWidget *topBar_ = nullptr;
    QLabel *titleTextField_ = nullptr;
    QPushButton *backButton_ = nullptr;
    GRVPopUpButton *popUpButton_ = nullptr;
    QWidget *filterHost_ = nullptr;
    QWidget *trashView_ = nullptr;
    QWidget *cachesView_ = nullptr;
    GRVCustomHeaderTableView *cachesTable_ = nullptr;
    GRVCameraRollViewController *trashList_ = nullptr;
    GRVJunkItemsModel *cacheModel_ = nullptr;
    GRVPhotoSource source_;
    GRVEditedPhotoCollectionViewController *filterController_ = nullptr;
    QWidget *completeView_ = nullptr;
    QLabel *completeTitle_ = nullptr;
    QLabel *completePrompt_ = nullptr;
    QLabel *likeLink_ = nullptr;
    QWidget *cleaningNotice_ = nullptr;
    QWidget *nothingTicked_ = nullptr;
    QLabel *nothingTickedText_ = nullptr;
    QAbstractButton *scanAgain_ = nullptr;
    QAbstractButton *scanAgainFound_ = nullptr;
    QAbstractButton *backToScan_ = nullptr;
    std::array<GRVPhotoTrashProgressView *, kJunkCategoryCount> rings_{};
    std::array<QLabel *, kJunkCategoryCount> sizeLabels_{};
    std::array<QPointer<GRVTrashBtn>, kJunkCategoryCount> tileButtons_{};
    std::array<QWidget *, kJunkCategoryCount> tiles_{};
    GRVAlertOperationViewController *operation_ = nullptr;
    Question question_ = Question::None;
    Content content_ = Content::Tiles;
    bool closed_ = false;
    // The clean's result while it is shown and the user has not gone back from it.
    QString unreadCompletion_;
    SeenOnScreen *completionSeen_ = nullptr;   // whether the result was read on the screen
};
