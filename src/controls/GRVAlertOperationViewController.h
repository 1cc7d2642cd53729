#pragma once

#include "GRVPanelCode.h"
#include "PanelKeyboard.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class GRVAnimateProgressBar;
class GRVBackgroundBorderView;
class GRVBorderRectAndColorView;
class GRVGeneralButton;
class QEventLoop;
class QLabel;
class QLineEdit;
class QWidget;

// The in-window dialog of the main window, the pages and the photo-sync runs. Its view is laid
// over a host widget and shows panels that slide down from the host's top edge and back up:
//
//   notice         alertOperationNoSelectBorderAndColor  a message and OK
//   confirmation   alertOperationBeforeBorderAndColor    a message, cancel and confirm
//   three-button   thereBtnBorderAndColor                a message and three buttons
//   progress       alertOperationDoingBorderAndColor     a title, the progress bar and stop
//   result         alertOperationAfterBorderAndColor     a message
//   new album      addNewAlbumView                       a prompt, a name field, OK and cancel
//
// Every widget carries its outlet name as object name. A holder makes its own dialog, sets
// itself as delegate, calls loadViewController(host, code) and fills the panel right after:
//
//   notice:        code 1, showNoSelectStatus(); the delegate's okBtnOperation answers with 2
//   confirmation:  code 3, showCleanBeforeStatus(); cancel and confirm answer with 6, or the
//                  confirmed work shows code 4 and showCleanDoingStatus(), and ends with 6
//   question:      code 3, showAlert(message, cancel, ok) blocks for the answer, then code 6
//   new album:     code 14, showAddNewAlbum() blocks, getAlbumNewName(), then code 15
//
// Panel codes: 0/1 notice in, 2 notice out; 3 confirmation in, 4 progress replaces it, 6/7
// confirmation out; 5 result shown for a second, then out; 12/13 three-button in/out; 14/15
// new album in/out. A slide takes 0.3 s. Every code first attaches the view to the host; each
// out code returns every panel to its hidden place and detaches the view when its slide ends.
// Other codes only attach.
//
// Delegate: any QObject, not owned (a destroyed delegate is simply gone). Each button press is
// an operation:
//   okBtnOperation, cancelBtnOperation, cleanBtnOperation, reinstallBtnOperation,
//   doingStopBtnOperation, beforeBtnOperation, afterBtnOperation, thereCancelBtnOperation,
//   completeBtnOperation, shareBtnOperation (with the dialog); removePhoto, uninstOneApp
//   (without).
// The holder wires the operations it answers to its own methods through the dialog's typed
// signals (okBtnOperationRequested, ..., removePhotoRequested), so a renamed method no longer
// compiles:
//   connect(dialog, &GRVAlertOperationViewController::removePhotoRequested, page, &Page::removePhoto);
// A press nothing is wired to is sent to the delegate by name when it has a slot or Q_INVOKABLE
// of that name, taking the dialog (GRVAlertOperationViewController *) or nothing; a press that
// finds neither is dropped with a warning. Setting another delegate (or none) also cuts what was
// wired to the one before.
//
// The keyboard: while a panel with buttons is shown (notice, confirmation, three-button, new
// album, progress), it has the keyboard. It takes the focus (its default button; the name field
// of the new-album panel), Return presses the default button, the one drawn blue (on the right;
// on a confirmation, whose confirm always destroys or abandons something, the answer that keeps
// everything: No, on the left, with the confirm plain), Esc the cancel button (No, Cancel, Stop; OK on a notice), Tab and Shift+Tab go round its buttons
// and Space presses the button Tab went to. No key reaches the host's widgets behind it, and the focus
// cannot be moved there while it is shown; when it goes, the focus returns to where it was (to
// the host when that widget is gone). Another dialog's panel shown on the same host (each dialog
// over a host is on its list, HostDialogs) waits out of sight meanwhile (a run's question over
// its progress), and comes back with the focus once this panel's slide out has ended.
//
// GUI thread only. Geometry rules are public pure functions in bottom-up coordinates
// (y grows upwards from the container's bottom edge), the dialog's own layout space; the
// widgets get them flipped once, by flip().
class GRVAlertOperationViewController : public QObject
{
    Q_OBJECT

public:
    enum class Panel { None, Notice, Confirmation, Progress, Result, ThreeButton, NewAlbum };
    // What a code does besides attaching the view.
    enum class Motion {
        AttachOnly,
        SlideIn,          // the panel slides to its shown place
        SlideOut,         // every panel slides to its hidden place, then the view detaches
        ConfirmIn,        // code 3: confirmation in, progress readied hidden behind it
        ProgressIn,       // code 4: progress shown in place of the confirmation
        ResultFlash,      // code 5: result fades in, holds a second, slides out, view detaches
    };
    struct CodePlan
    {
        Motion motion = Motion::AttachOnly;
        Panel panel = Panel::None;
    };
    enum class Ladder { One, Two, Three };

    // The answers of the blocking questions.
    static constexpr int Ok = 1;
    static constexpr int Cancel = -1;
    static constexpr int SlideMs = 300;
    static constexpr int ResultHoldMs = 1000;
    static constexpr double MessageWidth = 280;   // messages are laid out this wide
    static constexpr int DefaultButtonWidth = 80;

    static CodePlan planFor(GRVPanelCode code);
    // How far a message of this height raises the top of its text field (the field grows upwards
    // from the buttons' row, so a longer message starts higher).
    static double ladderRaise(Ladder ladder, double messageHeight);
    // Shared width of a panel's buttons: 80, or, when a title is wider than the threshold,
    // ceil(widest title + 20) (never narrower than 80, so no title is clipped).
    static int buttonWidth(const QList<double> &titleWidths, double threshold);
    // Button frames right to left: the rightmost at (R - 20 - W, 18), each next 10 to the left.
    static QList<QRectF> buttonFrames(double referenceWidth, int count, int width);
    // A panel of `size` centred on the host, hanging 7.5 from its top edge when shown, just above
    // it when hidden.
    static QRectF panelFrame(const QSizeF &host, const QSizeF &size, bool shown);
    // Shown frame of the confirmation panel; the main window's closing question puts it at 529.5.
    static QRectF confirmationShownFrame(const QSizeF &host, const QSizeF &size, bool isBackPhotoManage);
    // Bottom-up rectangle in a container of this height -> the widget's top-down rectangle.
    static QRect flip(const QRectF &bottomUp, double containerHeight);

    explicit GRVAlertOperationViewController(QObject *parent = nullptr);
    ~GRVAlertOperationViewController() override;

    // Not owned. Cuts the operations wired to the delegate before.
    void setDelegate(QObject *delegate);
    QObject *delegate() const { return m_delegate; }
    // The main window's closing question: the next code 3 slides the confirmation panel to
    // its closing-question place; cleared when that panel hides.
    void setIsBackPhotoManage(bool value) { m_isBackPhotoManage = value; }
    bool isBackPhotoManage() const { return m_isBackPhotoManage; }
    // For a dialog whose panels only inform (the window's notices of a device's state): while one
    // shows, the host's widgets beside it take clicks and the focus, and the panel takes the focus
    // as it comes (Return and Esc answer it) without holding it.
    void setLeavesHostUsable(bool value);
    bool leavesHostUsable() const { return m_leavesHostUsable; }
    void setDoingCancel(bool value) { m_doingCancel = value; }
    bool doingCancel() const { return m_doingCancel; }

    // Attaches the view over the host (a QMainWindow stands for its central widget) and runs
    // the code.
    void loadViewController(QWidget *host, GRVPanelCode code);

    // With linkText, its last occurrence in the message is a link: a click on it sends
    // noticeLinkActivated().
    void showNoSelectStatus(const QString &message, const QString &okTitle, const QString &linkText = {});
    void showCleanBeforeStatus(const QString &message, const QString &cancelTitle, const QString &cleanTitle);
    // As above for a question that says several things: its title in bold on a line of its own,
    // then each of the paragraphs, left-aligned.
    void showCleanBeforeStatus(const QString &title, const QStringList &paragraphs, const QString &cancelTitle,
                               const QString &cleanTitle);
    // As showCleanBeforeStatus; confirm sends reinstallBtnOperation, removePhoto or uninstOneApp.
    void showCleanBeforeStatus1(const QString &message, const QString &cancelTitle, const QString &cleanTitle);
    void showCleanBeforeStatus2(const QString &message, const QString &cancelTitle, const QString &cleanTitle);
    void showCleanBeforeStatus3(const QString &message, const QString &cancelTitle, const QString &cleanTitle);
    void showThereBtnBeforeStatus(const QString &message, const QString &cancelTitle, const QString &middleTitle,
                                  const QString &rightTitle);
    // The title and the stop button (hidden for an empty title); the other arguments are unused.
    void showCleanDoingStatus(const QString &title, GRVAnimateProgressBar *progressBar, const QString &warningText,
                              const QString &stopTitle, const QString &alertImage);
    void showCleanAfterStatus(const QString &message);
    GRVAnimateProgressBar *getProgressBar() const;
    // Takes every panel off the view.
    void removeAllAlertView();

    // Blocking questions: fill a panel that the caller has shown (code 3, 1 or 14), then wait,
    // with input to other windows refused and timers and queued work going on, until a button
    // answers. They return Ok or Cancel; a question that could not be answered (the modal run was
    // stopped, the window closed, the view or the dialog destroyed, no visible host) returns
    // Cancel, never an earlier answer. The question shows and hides nothing itself.
    int showAlert(const QString &message, const QString &cancelTitle, const QString &okTitle);
    int showAlert(const QString &message, const QString &okTitle);
    // The album name field keeps what was typed before; OK is enabled only for a non-blank name.
    int showAddNewAlbum(const QString &prompt, const QString &cancelTitle, const QString &okTitle);
    QString getAlbumNewName() const;
    int result() const { return m_result; }
    bool endRunloop() const { return m_endRunloop; }

    // The overlay; exists for the dialog's whole life unless its host destroyed it.
    QWidget *view() const;
    // Whether the widget is the view or lies in it (false while no view is built).
    bool viewHolds(const QWidget *widget) const;
    // Another dialog's panel takes the keys over the same host: this dialog's view, while it
    // shows a panel, waits out of sight (true) until uncover(), which shows it again when it is
    // still over its host.
    bool cover();
    void uncover();
    // A panel's widget (null for Panel::None) and whether it is at its shown place.
    QWidget *panel(Panel which) const;
    bool isShown(Panel which) const;
    // True while a slide or the result's hold runs.
    bool isAnimating() const;
    // The panel that has the keyboard; Panel::None when none has.
    Panel keyboardPanel() const { return m_keyboardPanel; }
    // The buttons Return and Esc press on that panel (null when it has none).
    QWidget *defaultKeyButton() const;
    QWidget *cancelKeyButton() const;
    // The panels and their top lines by outlet name.
    QWidget *alertOperationNoSelectBorderAndColor() const { return panel(Panel::Notice); }
    QWidget *alertOperationBeforeBorderAndColor() const { return panel(Panel::Confirmation); }
    QWidget *alertOperationDoingBorderAndColor() const { return panel(Panel::Progress); }
    QWidget *alertOperationAfterBorderAndColor() const { return panel(Panel::Result); }
    QWidget *topLine() const { return outlet("topLine"); }
    QWidget *beforeTopLine() const { return outlet("beforeTopLine"); }
    QWidget *doingTopLine() const { return outlet("doingTopLine"); }
    QWidget *afterTopLine() const { return outlet("afterTopLine"); }

public Q_SLOTS:
    // The button actions.
    void okBtnOperation();
    void cancelBtnOperation();
    void cleanBtnOperation();
    void reinstallAllApp();
    void removeOneApp();
    void uninApp();
    void doingStopBtnOperation();
    void beforeBtnOperation();
    void afterBtnOperation();
    void thereCancelBtnOperation();
    void completeBtnOperation();
    void shareBtnOperation();
    void oKAction();
    void cancelAction();

Q_SIGNALS:
    // After the end work of a code's animation (a slide-out's detach included); the code as its number.
    void codeFinished(int code);
    // The link of the notice's message was clicked.
    void noticeLinkActivated();

    // The operations, for the holder to wire (see above).
    void okBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void cancelBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void cleanBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void reinstallBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void removePhotoRequested(GRVAlertOperationViewController *dialog);
    void uninstOneAppRequested(GRVAlertOperationViewController *dialog);
    void doingStopBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void beforeBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void afterBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void thereCancelBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void completeBtnOperationRequested(GRVAlertOperationViewController *dialog);
    void shareBtnOperationRequested(GRVAlertOperationViewController *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Ui;
    enum class Action;

    Ui &ui() const;
    QWidget *outlet(const char *name) const;
    void buildView();
    void viewDestroyed();
    void attach(QWidget *host);
    void detach();
    void placeAll();
    // With leavesHostUsable(), the view takes the mouse over its shown panels only.
    void updateMouseMask();
    void place(Panel which, bool shown);
    QRectF shownFrame(Panel which) const;
    QSizeF hostSize() const;
    void run(GRVPanelCode code);
    void slide(const QList<Panel> &panels, bool shown, GRVPanelCode code, std::function<void()> end);
    void flashResult(GRVPanelCode code);
    // A title makes the message its left-aligned paragraphs under that title (one per line).
    // The panel view a message field lies in (directly, or in its scroll area).
    QWidget *panelViewOf(QWidget *field) const;
    // The message at its bottom-up frame on its panel; scrolled within the panel's room when it
    // overflows (the window keeps the panel shorter than the message needs).
    void placeMessage(QLabel *field, QWidget *panel, const QRectF &frame, bool overflows);
    void setMessage(QLabel *field, const QRectF &savedFrame, const QString &message, std::optional<Ladder> ladder,
                    const QString &linkText = {}, const QString &title = {});
    void setPanelExtraHeight(QWidget *panelView, double extra);
    double panelBaseHeight(QWidget *panelView) const;
    void setButton(GRVGeneralButton *button, const QString &title, bool blue, Action action);
    void layoutButtons(const QList<GRVGeneralButton *> &rightToLeft, const QStringList &titles, double threshold,
                       double referenceWidth);
    void fillConfirmation(const QString &message, const QString &cancelTitle, const QString &cleanTitle,
                          Action confirm, Ladder ladder, Action cancel, const QString &title = {});
    void fillNotice(const QString &message, const QString &okTitle, double threshold, Action ok,
                    const QString &linkText = {});
    // The keyboard (see above).
    PanelKeyboard::Roles keyRoles(Panel which) const;
    void takeKeyboard(Panel which);
    void releaseKeyboard();
    void giveFocusBack();
    void coverOthers();
    void uncoverOthers();
    int ask();
    void answer(int value);
    using Operation = void (GRVAlertOperationViewController::*)(GRVAlertOperationViewController *);
    // Emits the operation's signal when it is wired, else calls the delegate's method of that name.
    void sendToDelegate(const char *operation, Operation wired, bool withDialog);
    void perform(Action action);

    std::unique_ptr<Ui> m_ui;
    QPointer<QObject> m_delegate;
    QPointer<QWidget> m_host;
    QEventLoop *m_question = nullptr;
    PanelKeyboard *m_keys = nullptr;
    Panel m_keyboardPanel = Panel::None;
    QList<QPointer<GRVAlertOperationViewController>> m_covered;   // hidden while this one has the keys
    bool m_isBackPhotoManage = false;
    bool m_doingCancel = false;
    bool m_leavesHostUsable = false;
    bool m_endRunloop = false;
    int m_result = 0;
};
