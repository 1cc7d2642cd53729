#pragma once
#include "GRVCameraRollViewController.h"
#include "GRVPhotoControllerHost.h"
#include "ImportWalk.h"

#include <GRVAlertOperationViewController.h>
#include <GRVInformation.h>
#include <GRVLeftOutFile.h>
#include <GRVPage.h>
#include <GRVProgressViewController.h>
#include <OffGuiThread.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class GRVAbstractProgress;
class GRVIndicatorView;
class GRVSignOutButton;
class QLabel;
class QMimeData;

// The import page's drop zone: takes drops of local files and folders only (a drag that
// promises files, a remote URL or anything else is refused).
class GRVImportDropZone : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // The local paths of a drop; empty when it carries anything that is not a local file.
    static QStringList localPaths(const QMimeData *mime);
    void setAccepting(bool accepting) { m_accepting = accepting; }
    // Whether a drop it would take is over it (the border turns blue).
    bool isHighlighted() const { return m_highlighted; }

Q_SIGNALS:
    void dropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Posts "Import_MouseEnter" and "Import_MouseExite" for the page.
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHighlighted(bool on);
    bool m_accepting = true;
    bool m_highlighted = false;
};

// The import page (main page 1): pictures from the computer into the device's photo library
// or an album, through the photo sync.
class GRVImportViewController : public QObject, public GRVImportPage, public GRVPhotoControllerHost
{
    Q_OBJECT

public:
    // Starts the import run (tests record instead).
    using RunStarter = std::function<void(const std::shared_ptr<GRVAbstractProgress> &run, const QStringList &paths,
                                          const GRVPhotoEntityPtr &album)>;

    GRVImportViewController(std::shared_ptr<GRVIPod> ipod, std::shared_ptr<GRVInformation> information,
                            GRVMainWindowDelegate *delegate, QObject *parent = nullptr);
    ~GRVImportViewController() override;

    static std::shared_ptr<GRVImportPage> make(const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate);
    // The notice for a choice that holds no pictures, naming the formats the import takes.
    static QString noPicturesText();

    void setProbe(ImportWalk::Probe probe) { m_probe = std::move(probe); }
    void setRunStarter(RunStarter starter) { m_startRun = std::move(starter); }

    // GRVPage
    QWidget *view() override { return m_rootView; }
    void backView(const std::optional<QString> &title) override;
    void stopbtn() override;
    void teardown() override;
    // GRVImportPage
    void addPhoto() override;
    void numberOfStatistics() override;
    void disdevice() override;

    // GRVPhotoControllerHost (the list in import mode)
    void changeSelectBtnCheckState(int) override {}
    void memuChangeSelectBtnCheckState(int) override {}
    void deleted() override {}
    void relodData() override {}
    void reloadData() override {}
    void exportToMac() override {}
    void convertToMac() override {}
    void toMac(const QString &, const GRVPhotoList &) override {}
    void showPhotoPreview(const GRVPhotoList &, const GRVPhotoEntityPtr &) override {}

    // Page controls.
    void addPhotoBtn();
    void closeAllPhoto();
    void disPlayView();
    void BackMainBtn();
    // Starts a walk over chosen paths; false (and nothing happens) while another walk runs.
    bool chooseItems(const QStringList &paths);
    // Stops a running walk: what it found is dropped and the page is ready for another.
    void stopWalk();
    // The pointer entered ("Import_MouseEnter") or left ("Import_MouseExite") the drop zone: the
    // close and view buttons show when no walk runs and pictures are chosen, and hide again.
    void collectionViewMouseEnter();
    void collectionViewMouseExite();

    bool isLoading() const { return m_isLoading; }
    QStringList chooseImageAry() const { return *m_chooseImageAry; }
    GRVPhotoList itemAry() const { return m_itemAry; }
    GRVImportDropZone *dropZone() const { return m_dropZone; }
    GRVSignOutButton *closeButton() const { return m_closeBtn; }
    GRVSignOutButton *viewButton() const { return m_viewBtn; }
    GRVAlertOperationViewController *operation() const { return m_operation; }
    GRVCameraRollViewController *camerRoll() const { return m_camerRoll; }
    GRVProgressViewController *progressController() const { return m_progressController; }
    QLabel *topImg() const { return m_topImg; }
    QLabel *bottomImg() const { return m_bottomImg; }
    GRVSignOutButton *addButton() const { return m_addBtn; }
    // The busy indicator of the list view, shown while a walk runs there.
    GRVIndicatorView *listLoadingView() const { return m_listLoadingView; }

Q_SIGNALS:
    void walkFinished();
    void previewsShown();

public:
    // The notice's OK, wired to the in-window dialog's operation.
    void okBtnOperation(GRVAlertOperationViewController *dialog);

private:
    void finishWalk(const ImportWalk::Result &result);
    void showPreviews();
    void showNotice(const QString &text);
    void setWalking(bool walking);
    // The room left in the chosen list: the list view keeps unticked files that may be ticked again.
    int chosenCount() const;
    void resetChooser();
    void raiseSignBtn();

    std::shared_ptr<GRVIPod> m_iPod;
    std::shared_ptr<GRVInformation> m_information;
    GRVMainWindowDelegate *m_delegate = nullptr;
    ImportWalk::Probe m_probe = ImportWalk::contentProbe();
    RunStarter m_startRun;
    WorkGeneration m_previews;   // of the preview pictures
    WorkGeneration m_walks;      // a stopped walk's result is dropped
    std::shared_ptr<std::atomic_bool> m_walkStop;
    bool m_closed = false;
    bool m_isLoading = false;
    bool m_walkFromDrop = false;

    std::shared_ptr<QStringList> m_chooseImageAry = std::make_shared<QStringList>();
    GRVPhotoList m_itemAry;
    // The chosen files the walks left out, and why: the import's result names them.
    QList<GRVLeftOutFile> m_leftOut;
    std::shared_ptr<GRVAbstractProgress> m_progress;

    QPointer<QWidget> m_rootView;
    QWidget *m_chooser = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subText = nullptr;
    GRVImportDropZone *m_dropZone = nullptr;
    QLabel *m_topImg = nullptr;
    QLabel *m_bottomImg = nullptr;
    GRVSignOutButton *m_addBtn = nullptr;
    GRVSignOutButton *m_closeBtn = nullptr;
    GRVSignOutButton *m_viewBtn = nullptr;
    GRVIndicatorView *m_loadingView = nullptr;
    GRVIndicatorView *m_listLoadingView = nullptr;
    QWidget *m_listHeader = nullptr;
    QPointer<GRVCameraRollViewController> m_camerRoll;
    QPointer<GRVAlertOperationViewController> m_operation;
    QPointer<GRVProgressViewController> m_progressController;
};
