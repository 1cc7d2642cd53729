/*
 * Shows message panels that slide down from the top edge of a host widget, and waits for answers
 * to the questions among them. A caller fills a panel with a show function and calls
 * loadViewController() with a code; planFor() turns the code into a motion and a panel, and run()
 * plays it and ends with codeFinished. The blocking questions spin an event loop in ask() and need
 * their panel on screen first. Widgets and animation state live in Ui, which is rebuilt if a host
 * deletes the view. Frames are computed bottom-up and turned by flip() only when given to Qt.
 */
#include "GRVAlertOperationViewController.h"

#include "ControlsLog.h"
#include "GRVAnimateProgressBar.h"
#include "GRVBorderRectAndColorView.h"
#include "GRVGeneralButton.h"
#include "GRVWhiteView.h"
#include "HostDialogs.h"
#include "ModalRunRegistry.h"
#include "TextBreaks.h"
#include "TextMeasurer.h"
#include "Theme.h"

#include <QEvent>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMetaMethod>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <cmath>

using Panel = GRVAlertOperationViewController::Panel;
using Motion = GRVAlertOperationViewController::Motion;

// What a press means. The filling functions choose one for each button through setButton(), and
// perform() carries it out, so cleanBtn can stand for Clean, Reinstall, RemoveOneApp, UninApp or
// OkAnswer from one filling to the next.
enum class GRVAlertOperationViewController::Action {
    None,
    Ok,
    Cancel,
    Clean,
    Reinstall,
    RemoveOneApp,
    UninApp,
    DoingStop,
    Before,
    After,
    ThereCancel,
    OkAnswer,
    CancelAnswer,
};

namespace {

const QString SmallPrefix = QStringLiteral("btn_small");
const QString BluePrefix = QStringLiteral("btn_smallBlun");
constexpr double ButtonY = 18;
constexpr double ButtonHeight = 22;
// The message fields sit on the buttons' row and show their text from the top; raising a field
// moves its top edge up, so a longer message starts higher and still ends above the buttons.
constexpr double MessageFieldHeight = 62;
constexpr double MessageFieldY = 42;
constexpr double ShownOffset = 7.5;     // a shown panel's top hangs this far above the host's edge
constexpr double MessageMargin = 14;   // at least this between a long message and the buttons or the top line
constexpr double BackPhotoManageY = 529.5;

// How one panel is built: its key, object name, size in pixels and fill. The size becomes the base
// size from which a long message grows the panel.
struct PanelSpec
{
    Panel panel;
    const char *outlet;
    QSizeF size;
    QColor fill;
};

QColor panelGrey()
{
    // Opaque: a panel covers the page's title bar, which must not show through its message.
    return Theme::rgb(245, 245, 245);
}

// The order matters: buildView() walks this list in step with its array of top line names, so a
// panel added or moved here needs the same change there.
const QList<PanelSpec> &panelSpecs()
{
    // Sizes fit the longest texts of our own string tables.
    static const QList<PanelSpec> specs = {
        {Panel::Notice, "alertOperationNoSelectBorderAndColor", {370, 150}, panelGrey()},
        {Panel::Confirmation, "alertOperationBeforeBorderAndColor", {370, 150}, panelGrey()},
        {Panel::Progress, "alertOperationDoingBorderAndColor", {370, 120}, panelGrey()},
        {Panel::Result, "alertOperationAfterBorderAndColor", {370, 150}, Qt::white},
        {Panel::ThreeButton, "thereBtnBorderAndColor", {420, 150}, Qt::white},
        {Panel::NewAlbum, "addNewAlbumView", {370, 150}, panelGrey()},
    };
    return specs;
}

QFont messageFont()
{
    return Theme::helveticaNeue(14);
}

// Bottom-up frame of a message inside its panel, centred and floored to a whole pixel. It spans 42
// to 104 above the panel's lower edge, while the buttons take 18 to 40.
QRectF messageFrame(double panelWidth)
{
    return {std::floor((panelWidth - GRVAlertOperationViewController::MessageWidth) / 2), MessageFieldY,
            GRVAlertOperationViewController::MessageWidth, MessageFieldHeight};
}

} // namespace

// Everything that dies with the view. The widget pointers are plain because the view owns the
// widgets through Qt's parent chain; viewDestroyed() drops the whole struct before anyone can use
// them again.
struct GRVAlertOperationViewController::Ui
{
    struct PanelUi
    {
        GRVBorderRectAndColorView *view = nullptr;
        QWidget *topLine = nullptr;
        QSizeF baseSize;   // as built; a long message makes `size` taller for a while
        QSizeF size;
        // Where the panel belongs, not whether its widget is visible. It changes when a slide
        // starts, and it may be true for a hidden widget, as for the progress panel waiting behind
        // a confirmation.
        bool shown = false;
    };

    QWidget *view = nullptr;
    QMap<Panel, PanelUi> panels;

    QLabel *noSelectTextField = nullptr;
    QLabel *beforeTextField = nullptr;
    QLabel *doingTitleTextField = nullptr;
    QLabel *doingInfoTextField = nullptr;
    QLabel *afterTextField = nullptr;
    QLabel *thereTextField = nullptr;
    QLabel *newAlbumName = nullptr;
    QLineEdit *newAlbumNewName = nullptr;

    GRVGeneralButton *okBtn = nullptr;
    GRVGeneralButton *cancelBtn = nullptr;
    GRVGeneralButton *cleanBtn = nullptr;
    GRVGeneralButton *stopBtn = nullptr;
    GRVGeneralButton *thereBeforeBtn = nullptr;
    GRVGeneralButton *thereCancelBtn = nullptr;
    GRVGeneralButton *thereAfterBtn = nullptr;
    GRVGeneralButton *albumOkBtn = nullptr;
    GRVGeneralButton *albumCancelBtn = nullptr;
    GRVAnimateProgressBar *progressBar = nullptr;

    // Bottom-up frames of the message fields inside their panels, as built; every filling
    // starts from them.
    QHash<QLabel *, QRectF> savedFrames;
    // Written by setButton() and read at the moment of a click. A button with no entry does
    // nothing.
    QHash<GRVGeneralButton *, Action> actions;
    // Animations are started with DeleteWhenStopped, so this turns null by itself once one has
    // ended.
    QPointer<QAbstractAnimation> running;
    int runningCode = -1;
    // Kept so that the destructor can cut it before it deletes the view itself.
    QMetaObject::Connection destroyedConnection;
};

// ---- pure rules -------------------------------------------------------------------------

GRVAlertOperationViewController::CodePlan GRVAlertOperationViewController::planFor(GRVPanelCode code)
{
    // Several codes share one plan: the two notice codes slide the same panel in, and the two
    // confirmation codes slide the same one out. There is no default label, so a compiler can warn
    // when a new enumerator has no case.
    switch (code) {
    case GRVPanelCode::NoticeInAlt:
    case GRVPanelCode::NoticeIn:
        return {Motion::SlideIn, Panel::Notice};
    case GRVPanelCode::NoticeOut:
        return {Motion::SlideOut, Panel::Notice};
    case GRVPanelCode::ConfirmationIn:
        return {Motion::ConfirmIn, Panel::Confirmation};
    case GRVPanelCode::ProgressIn:
        return {Motion::ProgressIn, Panel::Progress};
    case GRVPanelCode::ResultFlash:
        return {Motion::ResultFlash, Panel::Result};
    case GRVPanelCode::ConfirmationOut:
    case GRVPanelCode::ConfirmationOutAlt:
        return {Motion::SlideOut, Panel::Confirmation};
    case GRVPanelCode::ThreeButtonIn:
        return {Motion::SlideIn, Panel::ThreeButton};
    case GRVPanelCode::ThreeButtonOut:
        return {Motion::SlideOut, Panel::ThreeButton};
    case GRVPanelCode::NewAlbumIn:
        return {Motion::SlideIn, Panel::NewAlbum};
    case GRVPanelCode::NewAlbumOut:
        return {Motion::SlideOut, Panel::NewAlbum};
    }
    // Reached by a code without a case above: the view is put over the host and no panel moves.
    return {Motion::AttachOnly, Panel::None};
}

double GRVAlertOperationViewController::ladderRaise(Ladder ladder, double messageHeight)
{
    // Gives the pixels by which a message field grows upwards for a measured text height. Up to 60
    // the ladders agree: 39 gives 0 and 59 gives 8. Above that a height of 100 gives 18 on One, 28
    // on Two and 18 on Three, which reaches 28 only at 116.
    if (messageHeight < 40)
        return 0;
    if (messageHeight < 60)
        return 8;
    switch (ladder) {
    case Ladder::One:
        return 18;
    case Ladder::Two:
        return messageHeight < 80 ? 18 : 28;
    case Ladder::Three:
        return messageHeight < 116 ? 18 : 28;
    }
    return 0;
}

int GRVAlertOperationViewController::buttonWidth(const QList<double> &titleWidths, double threshold)
{
    // The widest title decides for the whole row, so its buttons stay equal. With a threshold of
    // 76, titles of 60 and 90 ask for 90 + 20 = 110; titles of 60 and 76 keep the default width.
    // The result is never below the default.
    const double widest = titleWidths.isEmpty() ? 0 : *std::max_element(titleWidths.begin(), titleWidths.end());
    if (widest <= threshold)
        return DefaultButtonWidth;
    return std::max(DefaultButtonWidth, int(std::ceil(widest + 20)));
}

QList<QRectF> GRVAlertOperationViewController::buttonFrames(double referenceWidth, int count, int width)
{
    QList<QRectF> frames;
    // Frames run from right to left, 20 from the right edge and 10 apart. For a reference width of
    // 370 and buttons 80 wide, x is 270, then 180. Callers must therefore list their buttons
    // starting with the rightmost.
    double x = referenceWidth - 20 - width;
    for (int i = 0; i < count; ++i) {
        frames.append(QRectF(x, ButtonY, width, ButtonHeight));
        x -= 10 + width;
    }
    return frames;
}

QRectF GRVAlertOperationViewController::panelFrame(const QSizeF &host, const QSizeF &size, bool shown)
{
    // Bottom-up, so y is the lower edge. On a host of 800 by 600 a panel of 370 by 150 has x 215;
    // shown, y is 457.5 and its top reaches 607.5, just past the host's edge; hidden, y is 600, so
    // it lies wholly above the host.
    const double x = std::floor((host.width() - size.width()) / 2);
    const double y = shown ? host.height() - size.height() + ShownOffset : host.height();
    return {x, y, size.width(), size.height()};
}

QRectF GRVAlertOperationViewController::confirmationShownFrame(const QSizeF &host, const QSizeF &size,
                                                               bool isBackPhotoManage)
{
    QRectF frame = panelFrame(host, size, true);
    // In a bottom-up frame moveTop() sets the lower edge. The fixed value is the one panelFrame()
    // gives a panel 150 high on a host 672 high: 672 - 150 + 7.5 = 529.5. It does not follow the
    // host's height.
    if (isBackPhotoManage)
        frame.moveTop(BackPhotoManageY);
    return frame;
}

QRect GRVAlertOperationViewController::flip(const QRectF &bottomUp, double containerHeight)
{
    // Bottom-up to Qt's top-down, rounded to whole pixels. A button at y 18 and 22 high in a panel
    // of 150 gets its top at 150 - 18 - 22 = 110. The container height must be the current one, so
    // a panel is resized before its content is placed.
    return QRectF(bottomUp.x(), containerHeight - bottomUp.y() - bottomUp.height(), bottomUp.width(),
                  bottomUp.height())
        .toRect();
}

// ---- building -----------------------------------------------------------------------------

GRVAlertOperationViewController::GRVAlertOperationViewController(QObject *parent)
    : QObject(parent)
    , m_keys(new PanelKeyboard(&HostDialogs::inDialogView, this))
{
    // Comes after m_keys is made, because building hands the key handler its widgets.
    buildView();
}

GRVAlertOperationViewController::~GRVAlertOperationViewController()
{
    // A question may still be waiting in ask(), further up the call stack. This tells its loop to
    // end; ask() then sees that the object is gone and returns without touching it.
    if (m_question)
        m_question->exit(Cancel);
    releaseKeyboard();
    if (!m_covered.isEmpty())
        giveFocusBack();
    if (m_host)
        HostDialogs::leave(m_host, this);
    if (m_ui) {
        // Otherwise deleting the view below would call viewDestroyed() on an object that is being
        // destroyed.
        disconnect(m_ui->destroyedConnection);
        if (m_host)
            m_host->removeEventFilter(this);
        delete m_ui->view;
    }
}

GRVAlertOperationViewController::Ui &GRVAlertOperationViewController::ui() const
{
    // A host may have deleted the view since the last call, so const accessors can build a new one
    // too. A reference to Ui must not be kept across anything that can delete the host.
    if (!m_ui)
        const_cast<GRVAlertOperationViewController *>(this)->buildView();
    return *m_ui;
}

QWidget *GRVAlertOperationViewController::view() const
{
    return ui().view;
}

QWidget *GRVAlertOperationViewController::panel(Panel which) const
{
    // value() gives an empty PanelUi for Panel::None or an unknown key, so the result is null
    // then. isShown() relies on the same and answers false.
    return ui().panels.value(which).view;
}

QWidget *GRVAlertOperationViewController::outlet(const char *name) const
{
    return ui().view->findChild<QWidget *>(QLatin1String(name));
}

bool GRVAlertOperationViewController::isShown(Panel which) const
{
    return ui().panels.value(which).shown;
}

bool GRVAlertOperationViewController::isAnimating() const
{
    return m_ui && m_ui->running && m_ui->running->state() == QAbstractAnimation::Running;
}

// Builds the view in an order that matters: panels get their size before their content, since
// flip() needs the parent's height, and the message frames are saved once all the fields stand.
// All panels start hidden and above the host's edge.
void GRVAlertOperationViewController::buildView()
{
    m_ui = std::make_unique<Ui>();
    Ui &u = *m_ui;
    u.view = new QWidget;
    u.view->setObjectName(QStringLiteral("GRVAlertOperationViewController"));
    u.view->hide();
    u.destroyedConnection = connect(u.view, &QObject::destroyed, this, &GRVAlertOperationViewController::viewDestroyed);

    auto label = [](QWidget *parent, const char *outlet, const QRectF &bottomUp, Qt::Alignment alignment) {
        auto *field = new QLabel(parent);
        field->setObjectName(QLatin1String(outlet));
        field->setTextFormat(Qt::PlainText);
        field->setWordWrap(true);
        field->setAlignment(alignment);
        field->setFont(messageFont());
        field->setGeometry(flip(bottomUp, parent->height()));
        return field;
    };
    auto button = [this, &u](QWidget *parent, const char *outlet, const QRectF &bottomUp) {
        auto *b = new GRVGeneralButton(parent);
        b->setObjectName(QLatin1String(outlet));
        b->setGeometry(flip(bottomUp, parent->height()));
        // The action is looked up at each click, so this one connection serves all later fillings;
        // setButton() only changes the table.
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            if (m_ui)
                perform(m_ui->actions.value(b, Action::None));
        });
        return b;
    };
    const char *lines[] = {"topLine", "beforeTopLine", "doingTopLine", "afterTopLine", "thereTopLine",
                           "newAlbumTopLineView"};
    int lineIndex = 0;
    for (const PanelSpec &spec : panelSpecs()) {
        auto *view = new GRVBorderRectAndColorView(u.view);
        view->setObjectName(QLatin1String(spec.outlet));
        view->resize(spec.size.toSize());
        view->setBackground(spec.fill);
        view->hide();
        auto *line = new GRVWhiteView(view);
        line->setObjectName(QLatin1String(lines[lineIndex++]));
        line->setBackgroundColor(Theme::rgb(220, 220, 220));
        // A one-pixel line whose upper edge is 7.5 below the panel's top. A shown panel hangs that
        // far above the host, so the line lies along the host's edge.
        line->setGeometry(flip(QRectF(3, spec.size.height() - ShownOffset - 1, spec.size.width() - 6, 1),
                               spec.size.height()));
        u.panels.insert(spec.panel, {view, line, spec.size, spec.size, false});
        view->installEventFilter(this);   // where it is decides where the view takes the mouse
    }
    const Qt::Alignment messageAlignment = Qt::AlignHCenter | Qt::AlignTop;

    QWidget *notice = u.panels[Panel::Notice].view;
    u.noSelectTextField = label(notice, "noSelectTextField", messageFrame(notice->width()), messageAlignment);
    // Only the notice's field is wired for links, and fillNotice() is the one filling that passes
    // a link text on to setMessage().
    connect(u.noSelectTextField, &QLabel::linkActivated, this, [this] { Q_EMIT noticeLinkActivated(); });
    u.okBtn = button(notice, "okBtn", buttonFrames(notice->width(), 1, DefaultButtonWidth)[0]);

    QWidget *before = u.panels[Panel::Confirmation].view;
    u.beforeTextField = label(before, "beforeTextField", messageFrame(before->width()), messageAlignment);
    // Index 0 is the rightmost frame: the confirming button stands right, the cancelling one to
    // its left.
    const QList<QRectF> pair = buttonFrames(before->width(), 2, DefaultButtonWidth);
    u.cleanBtn = button(before, "cleanBtn", pair[0]);
    u.cancelBtn = button(before, "cancelBtn", pair[1]);

    QWidget *doing = u.panels[Panel::Progress].view;
    const double doingWidth = doing->width();
    u.doingTitleTextField = label(doing, "doingTitleTextField", QRectF(20, 76, doingWidth - 40, 22),
                                  Qt::AlignLeft | Qt::AlignVCenter);
    // Undoes the wrapping that the label helper turns on; the title has one row, 22 high, above
    // the bar.
    u.doingTitleTextField->setWordWrap(false);
    u.progressBar = new GRVAnimateProgressBar(flip(QRectF(20, 56, doingWidth - 40, 8), doing->height()), doing);
    u.progressBar->setObjectName(QStringLiteral("progressBar"));
    u.doingInfoTextField = label(doing, "doingInfoTextField", QRectF(20, 18, doingWidth - 135, 22),
                                 Qt::AlignLeft | Qt::AlignVCenter);
    u.doingInfoTextField->setFont(Theme::helveticaNeue(12));
    u.stopBtn = button(doing, "stopBtn", QRectF(doingWidth - 15 - DefaultButtonWidth, ButtonY, DefaultButtonWidth,
                                                ButtonHeight));

    QWidget *after = u.panels[Panel::Result].view;
    u.afterTextField = label(after, "afterTextField", messageFrame(after->width()), messageAlignment);

    QWidget *there = u.panels[Panel::ThreeButton].view;
    u.thereTextField = label(there, "thereTextField", messageFrame(there->width()), messageAlignment);
    const QList<QRectF> three = buttonFrames(there->width(), 3, DefaultButtonWidth);
    u.thereBeforeBtn = button(there, "thereBeforeBtn", three[0]);
    u.thereAfterBtn = button(there, "thereAfterBtn", three[1]);
    u.thereCancelBtn = button(there, "thereCancelBtn", three[2]);

    QWidget *album = u.panels[Panel::NewAlbum].view;
    const double albumWidth = album->width();
    u.newAlbumName = label(album, "newAlbumName", QRectF(std::floor((albumWidth - MessageWidth) / 2), 96,
                                                         MessageWidth, 22), Qt::AlignLeft | Qt::AlignVCenter);
    u.newAlbumNewName = new QLineEdit(album);
    u.newAlbumNewName->setObjectName(QStringLiteral("newAlbumNewName"));
    u.newAlbumNewName->setGeometry(flip(QRectF(std::floor((albumWidth - MessageWidth) / 2), 60, MessageWidth, 26),
                                        album->height()));
    u.newAlbumNewName->setFont(messageFont());
    u.newAlbumNewName->setAttribute(Qt::WA_MacShowFocusRect, false);
    const QList<QRectF> albumPair = buttonFrames(albumWidth, 2, DefaultButtonWidth);
    u.albumOkBtn = button(album, "albumOkBtn", albumPair[0]);
    u.albumCancelBtn = button(album, "albumCancelBtn", albumPair[1]);
    // The button is the connection's context, so the handler goes with it. A name of blanks alone
    // counts as empty and keeps OK disabled.
    connect(u.newAlbumNewName, &QLineEdit::textChanged, u.albumOkBtn,
            [ok = u.albumOkBtn](const QString &name) { ok->setEnabled(!name.trimmed().isEmpty()); });
    u.albumOkBtn->setEnabled(false);

    // Done on each build, because a rebuilt view has new widgets.
    m_keys->watch(u.view,
                  {u.okBtn, u.cancelBtn, u.cleanBtn, u.stopBtn, u.thereBeforeBtn, u.thereAfterBtn, u.thereCancelBtn, u.albumOkBtn,
                   u.albumCancelBtn, u.newAlbumNewName});

    for (QLabel *field : {u.noSelectTextField, u.beforeTextField, u.doingTitleTextField, u.doingInfoTextField,
                          u.afterTextField, u.thereTextField, u.newAlbumName}) {
        // The reverse of flip(): a field with top 46 and height 62 in a panel of 150 is saved as y
        // = 150 - 46 - 62 = 42. Saved once, these frames keep the growth of one message from
        // carrying over into the next.
        const QRect g = field->geometry();
        u.savedFrames.insert(field, QRectF(g.x(), field->parentWidget()->height() - g.y() - g.height(), g.width(),
                                           g.height()));
    }
    for (auto it = u.panels.begin(); it != u.panels.end(); ++it)
        it->view->setGeometry(flip(panelFrame(hostSize(), it->size, false), hostSize().height()));
    updateMouseMask();
}

void GRVAlertOperationViewController::viewDestroyed()
{
    // The host took the view with it: the panels are gone, a waiting question cannot be
    // answered, and the next use builds a fresh view.
    if (m_host) {
        m_host->removeEventFilter(this);
        HostDialogs::leave(m_host, this);
    }
    m_host = nullptr;
    m_keyboardPanel = Panel::None;
    m_keys->forget();
    m_ui.reset();   // its widgets died with the view
    // Only asks the loop to end. ask() returns Cancel once control is back in it, and by then m_ui
    // may have been built anew.
    if (m_question)
        m_question->exit(Cancel);
}

// ---- attaching and the codes -------------------------------------------------------------

QSizeF GRVAlertOperationViewController::hostSize() const
{
    // Before the first attach there is no host, so the view's own size stands in; attach() places
    // the panels again with the real one.
    if (m_host)
        return m_host->size();
    return m_ui && m_ui->view ? QSizeF(m_ui->view->size()) : QSizeF(640, 480);
}

void GRVAlertOperationViewController::attach(QWidget *host)
{
    // In a main window the panels hang from the top of the central widget, below any menu bar or
    // tool bar. A null host leaves the dialog where it was.
    if (auto *window = qobject_cast<QMainWindow *>(host); window && window->centralWidget())
        host = window->centralWidget();
    if (!host)
        return;
    Ui &u = ui();
    // Attaching again to the same host skips the filters and the registration, and only fits and
    // raises the view.
    if (m_host != host) {
        if (m_host) {
            m_host->removeEventFilter(this);
            HostDialogs::leave(m_host, this);
        }
        m_host = host;
        // Setting a parent hides a widget, which is why show() follows below.
        u.view->setParent(host);
        host->installEventFilter(this);
        HostDialogs::join(host, this);
        m_keys->setHost(host);
    }
    u.view->setGeometry(host->rect());
    u.view->show();
    u.view->raise();
    // While a slide runs, the animation moves the panels, and placing them here would make them
    // jump.
    if (!isAnimating())
        placeAll();
}

void GRVAlertOperationViewController::detach()
{
    if (!m_ui)
        return;
    // When another dialog waits covered, releaseKeyboard() leaves the focus where it is; the next
    // step then uncovers that dialog and gives the focus back.
    releaseKeyboard();
    if (!m_covered.isEmpty())
        giveFocusBack();
    if (m_host) {
        m_host->removeEventFilter(this);
        HostDialogs::leave(m_host, this);
    }
    m_host = nullptr;
    m_keys->setHost(nullptr);
    m_ui->view->hide();
    // Without a parent the view no longer dies with the host. It stays built for the next
    // attach(), and the destructor deletes it.
    m_ui->view->setParent(nullptr);
}

QRectF GRVAlertOperationViewController::shownFrame(Panel which) const
{
    // The current size, including any growth for a long message, so a taller panel still hangs
    // from the same edge.
    const QSizeF size = ui().panels.value(which).size;
    if (which == Panel::Confirmation)
        return confirmationShownFrame(hostSize(), size, m_isBackPhotoManage);
    return panelFrame(hostSize(), size, true);
}

void GRVAlertOperationViewController::place(Panel which, bool shown)
{
    // Moves a panel at once, without a slide, and records the state. It does not show or hide the
    // widget; that is left to the caller.
    Ui::PanelUi &p = ui().panels[which];
    p.shown = shown;
    const QRectF frame = shown ? shownFrame(which) : panelFrame(hostSize(), p.size, false);
    p.view->setGeometry(flip(frame, hostSize().height()));
}

void GRVAlertOperationViewController::placeAll()
{
    for (auto it = ui().panels.begin(); it != ui().panels.end(); ++it)
        place(it.key(), it->shown);
}

void GRVAlertOperationViewController::setLeavesHostUsable(bool value)
{
    m_leavesHostUsable = value;
    updateMouseMask();
}

// Limits the view's mouse area to its panels when the host must stay usable. Otherwise the view
// covers the whole host and catches the clicks beside a panel. It runs again whenever a panel
// moves, resizes, shows or hides.
void GRVAlertOperationViewController::updateMouseMask()
{
    if (!m_ui)
        return;
    if (!m_leavesHostUsable) {
        m_ui->view->clearMask();
        return;
    }
    // Never empty (an empty mask is none): a panel above the top edge still makes one.
    QRegion taken;
    for (const Ui::PanelUi &p : std::as_const(m_ui->panels)) {
        // isHidden() tells whether the panel itself was hidden. isVisible() would also be false
        // for a panel whose view is hidden, and the mask would lose it.
        if (!p.view->isHidden())
            taken += p.view->geometry();
    }
    m_ui->view->setMask(taken.isEmpty() ? QRegion(-1, -1, 1, 1) : taken);
}

bool GRVAlertOperationViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only panels are meant here. A sliding panel sends a Move at each step, so the mask travels
    // with it.
    if (m_ui && m_leavesHostUsable && watched != m_host) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: updateMouseMask(); break;
        default: break;
        }
    }
    // The view follows the host's size, and panels at rest keep to its top edge and centre. The
    // event is passed on, so the host still handles it.
    if (m_ui && watched == m_host && event->type() == QEvent::Resize) {
        m_ui->view->setGeometry(m_host->rect());
        if (!isAnimating())
            placeAll();
    }
    return QObject::eventFilter(watched, event);
}

void GRVAlertOperationViewController::loadViewController(QWidget *host, GRVPanelCode code)
{
    // A slide still running finishes first, end work included, so its detach never lands after
    // this code's attach.
    if (isAnimating())
        m_ui->running->setCurrentTime(m_ui->running->totalDuration());
    // Attaching comes first, because the motions compute their frames from the host's size.
    attach(host);
    // Returns while the slide is still running; codeFinished tells its end. A code that only
    // attaches sends codeFinished before this returns.
    run(code);
}

void GRVAlertOperationViewController::slide(const QList<Panel> &panels, bool shown, GRVPanelCode code,
                                            std::function<void()> end)
{
    // Moves the given panels together and takes the same time for one panel, several or none. The
    // group is a child of the view, so it dies with it.
    Ui &u = ui();
    auto *group = new QParallelAnimationGroup(u.view);
    for (Panel which : panels) {
        Ui::PanelUi &p = u.panels[which];
        // Set before the first step, so that isShown(), cover() and a second slide see where the
        // panel is going.
        p.shown = shown;
        const QRectF frame = shown ? shownFrame(which) : panelFrame(hostSize(), p.size, false);
        // No start value is given, so the panel leaves from wherever it is now. Only the position
        // is animated; the size was settled when the message was filled.
        auto *move = new QPropertyAnimation(p.view, "pos", group);
        move->setDuration(SlideMs);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setEndValue(flip(frame, hostSize().height()).topLeft());
        group->addAnimation(move);
    }
    // With nothing to move, a pause of the same length keeps the end work and codeFinished from
    // coming at once. ProgressIn uses this.
    if (panels.isEmpty())
        group->addAnimation(new QPauseAnimation(SlideMs, group));
    u.running = group;
    u.runningCode = static_cast<int>(code);
    connect(group, &QAbstractAnimation::finished, this, [this, code, end = std::move(end)] {
        // The view, and Ui with it, may be gone by the time the slide ends.
        if (!m_ui)
            return;
        // The end work runs before the signal, so a listener finds the final state: after a slide
        // out, the view is already detached. Nothing is touched after the signal, so a listener
        // may load the next code from it.
        if (end)
            end();
        Q_EMIT codeFinished(static_cast<int>(code));
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void GRVAlertOperationViewController::run(GRVPanelCode code)
{
    const CodePlan plan = planFor(code);
    Ui &u = ui();
    switch (plan.motion) {
    case Motion::AttachOnly:
        Q_EMIT codeFinished(static_cast<int>(code));
        return;
    case Motion::SlideIn: {
        QWidget *view = u.panels[plan.panel].view;
        view->show();
        view->raise();
        // Taken before the slide starts, so the panel has the keys while it is still moving.
        takeKeyboard(plan.panel);
        slide({plan.panel}, true, code, {});
        return;
    }
    case Motion::ConfirmIn: {
        QWidget *view = u.panels[Panel::Confirmation].view;
        view->show();
        view->raise();
        // The progress panel may still be visible from an earlier run and would lie under or
        // beside the question.
        u.panels[Panel::Progress].view->hide();
        takeKeyboard(Panel::Confirmation);
        slide({Panel::Confirmation}, true, code, [this] {
            // The progress panel waits, hidden, where it will show, in front of the confirmation.
            QWidget *progress = ui().panels[Panel::Progress].view;
            progress->raise();
            place(Panel::Progress, true);
        });
        return;
    }
    // Nothing slides here. The progress panel appears at once in front of the confirmation, in the
    // place where it will stay, and the confirmation is put away behind it after the usual slide
    // time.
    case Motion::ProgressIn: {
        QWidget *progress = u.panels[Panel::Progress].view;
        progress->raise();
        place(Panel::Progress, true);
        progress->show();
        takeKeyboard(Panel::Progress);
        slide({}, true, code, [this] {
            ui().panels[Panel::Confirmation].view->hide();
            place(Panel::Confirmation, false);
        });
        return;
    }
    case Motion::SlideOut: {
        // Released first, so a key pressed while the panels leave no longer reaches their buttons
        // through the key handler.
        releaseKeyboard();
        QList<Panel> out;
        // All shown panels leave, not just the one the code names: after ConfirmIn both the
        // confirmation and the waiting progress panel are marked shown, and both go.
        for (auto it = u.panels.begin(); it != u.panels.end(); ++it)
            if (it->shown)
                out.append(it.key());
        // The named panel is included even if it was not marked shown, so it ends above the edge
        // in any case.
        if (!out.contains(plan.panel))
            out.append(plan.panel);
        slide(out, false, code, [this] {
            for (auto it = ui().panels.begin(); it != ui().panels.end(); ++it)
                place(it.key(), false);
            // Cleared only after the slide, and good for one showing: the next confirmation hangs
            // from the host's edge unless the flag is set again.
            m_isBackPhotoManage = false;
            detach();
        });
        return;
    }
    case Motion::ResultFlash:
        flashResult(code);
        return;
    }
}

void GRVAlertOperationViewController::flashResult(GRVPanelCode code)
{
    // Plays three steps in a row: the result fades in over the progress panel, then rests while
    // the progress panel fades out, then slides away. Cleaning up and detaching wait for the end
    // of the last step.
    Ui &u = ui();
    QWidget *result = u.panels[Panel::Result].view;
    QWidget *progress = u.panels[Panel::Progress].view;
    // Placed at its final position at once; it only becomes visible through the opacity, which
    // starts at 0.
    place(Panel::Result, true);
    result->show();
    result->raise();
    takeKeyboard(Panel::Result);
    auto *resultOpacity = new QGraphicsOpacityEffect(result);
    resultOpacity->setOpacity(0);
    result->setGraphicsEffect(resultOpacity);
    auto *progressOpacity = new QGraphicsOpacityEffect(progress);
    progress->setGraphicsEffect(progressOpacity);

    auto *sequence = new QSequentialAnimationGroup(u.view);
    auto *fadeIn = new QPropertyAnimation(resultOpacity, "opacity", sequence);
    fadeIn->setDuration(SlideMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    sequence->addAnimation(fadeIn);
    // The result stays readable for a second; the event loop keeps running meanwhile.
    auto *hold = new QParallelAnimationGroup(sequence);
    auto *fadeOut = new QPropertyAnimation(progressOpacity, "opacity", hold);
    fadeOut->setDuration(SlideMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    hold->addAnimation(fadeOut);
    // The group lasts as long as the longer of its two parts, so the pause sets the reading time
    // while the fade runs inside it.
    hold->addAnimation(new QPauseAnimation(ResultHoldMs, hold));
    sequence->addAnimation(hold);
    auto *out = new QPropertyAnimation(result, "pos", sequence);
    out->setDuration(SlideMs);
    // Computed when the flash starts. Hidden, the panel's top is at minus its own height, -150 for
    // one that is 150 high, whatever the host's height.
    out->setEndValue(flip(panelFrame(hostSize(), u.panels[Panel::Result].size, false), hostSize().height()).topLeft());
    sequence->addAnimation(out);
    u.panels[Panel::Result].shown = true;
    u.running = sequence;
    u.runningCode = static_cast<int>(code);
    connect(sequence, &QAbstractAnimation::finished, this, [this, code] {
        if (!m_ui)
            return;
        for (auto it = ui().panels.begin(); it != ui().panels.end(); ++it) {
            // Removing an effect also deletes it. It must go, or the progress panel would stay
            // fully transparent the next time it is shown.
            it->view->setGraphicsEffect(nullptr);
            if (it.key() != Panel::Notice && it.key() != Panel::Confirmation)
                it->view->hide();
            place(it.key(), false);
        }
        m_isBackPhotoManage = false;
        detach();
        // Sent last, when the panels are put away and the view is detached, as for a slide out.
        Q_EMIT codeFinished(static_cast<int>(code));
    });
    sequence->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- filling -------------------------------------------------------------------------------

void GRVAlertOperationViewController::setMessage(QLabel *field, const QRectF &savedFrame, const QString &message,
                                                 std::optional<Ladder> ladder, const QString &linkText,
                                                 const QString &title)
{
    // A titled message is left-aligned; the field's own alignment comes back with the next one.
    static const char *const kOwnAlignment = "corvoOwnAlignment";
    // The alignment is stored once, before it is first changed. Reading it at each call would take
    // the left alignment of a titled message for the field's own.
    if (!field->property(kOwnAlignment).isValid())
        field->setProperty(kOwnAlignment, int(field->alignment()));
    field->setAlignment(title.isEmpty() ? Qt::Alignment(field->property(kOwnAlignment).toInt())
                                        : Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    // A link is the last occurrence of its text in the message; the rest stays plain text.
    // A folder path in it wraps between its folders.
    const int at = linkText.isEmpty() ? -1 : int(message.lastIndexOf(linkText));
    // A titled message becomes rich text with one paragraph for each line. Title and text are
    // escaped, so a < typed in a name shows as itself. A link text is not used in this case.
    if (!title.isEmpty()) {
        QString html = QStringLiteral("<p style=\"margin-bottom:6px\"><b>%1</b></p>").arg(title.toHtmlEscaped());
        for (const QString &paragraph : message.split(QLatin1Char('\n')))
            html += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:4px\">%1</p>")
                        .arg(TextBreaks::atPathSeparators(paragraph).toHtmlEscaped());
        field->setTextFormat(Qt::RichText);
        field->setText(html);
    } else if (at < 0) {
        field->setTextFormat(Qt::PlainText);
        field->setText(TextBreaks::atPathSeparators(message));
    } else {
        // pre-wrap keeps the message's own line breaks and runs of spaces, which rich text would
        // otherwise fold together.
        field->setTextFormat(Qt::RichText);
        // The three parts go into one arg() call, which fills the places in a single pass. Chained
        // calls could take a %2 inside the message for a place to fill.
        field->setText(QStringLiteral("<span style=\"white-space:pre-wrap\">%1<a href=\"link\" style=\"color:#0da5ec; "
                                      "text-decoration:none\">%2</a>%3</span>")
                           .arg(TextBreaks::atPathSeparators(message.left(at)).toHtmlEscaped(), linkText.toHtmlEscaped(),
                                TextBreaks::atPathSeparators(message.mid(at + linkText.size())).toHtmlEscaped()));
    }
    Theme::setTextColour(field, Qt::black);
    QRectF frame = savedFrame;
    // Without a ladder, as for the album prompt, the field keeps its built frame and the panel its
    // base size.
    if (ladder && !message.isEmpty()) {
        // The title is measured as one more line above the message.
        const QString measured = title.isEmpty() ? message : title + QLatin1Char('\n') + message;
        const double height = TextMeasurer::current()
                                  .measureWrapped(TextBreaks::atPathSeparators(measured), messageFont(), MessageWidth)
                                  .height();
        // y stays and the height grows, so in bottom-up terms just the upper edge rises: with a
        // raise of 18, the field's 62 becomes 80 and its top goes from 104 to 122.
        frame.setHeight(frame.height() + ladderRaise(*ladder, height));
    }
    // A message that would come closer than a margin to the buttons sits that margin above
    // them, and makes its panel taller when it needs to, so that it keeps the margin from the
    // panel's top line too and no line hides behind the buttons; the next shorter message
    // gives the room back.
    double extra = 0;
    double wanted = 0;   // the panel height the message wants, when it grew the panel
    if (ladder && !message.isEmpty()) {
        const double needed = field->heightForWidth(int(frame.width()));
        // Bottom-up: y is the field's lower edge; the text starts at its upper one.
        if (frame.y() + frame.height() - needed < ButtonY + ButtonHeight + MessageMargin) {
            // With a frame at 42, 80 high, and a text that needs 100, the text would end at 42 +
            // 80 - 100 = 22, below the limit of 18 + 22 + 14 = 54. It is put at 54, the panel
            // wants 54 + 100 + 14 + 7.5 + 1 = 176.5, and a base of 150 gets 27 more.
            frame = QRectF(frame.x(), ButtonY + ButtonHeight + MessageMargin, frame.width(), needed);
            const double panelHeight = frame.y() + needed + MessageMargin + ShownOffset + 1;
            wanted = std::ceil(panelHeight);
            extra = std::max(0.0, std::ceil(panelHeight - panelBaseHeight(panelViewOf(field))));
        }
    }
    // Not simply the parent: after a long message the field may still sit inside its scroll area.
    QWidget *panel = panelViewOf(field);
    // Called with 0 as well, which brings a grown panel back to its base. It must come before
    // placeMessage(), which reads the panel's new height.
    setPanelExtraHeight(panel, extra);
    // The window held the panel shorter than the message wants: the message scrolls.
    placeMessage(field, panel, frame, wanted > panel->height());
}

QWidget *GRVAlertOperationViewController::panelViewOf(QWidget *field) const
{
    // Finds the panel at whatever depth the field lies. The parent is the answer only for a field
    // outside all the panels.
    for (const Ui::PanelUi &p : ui().panels) {
        if (p.view && p.view->isAncestorOf(field))
            return p.view;
    }
    return field->parentWidget();
}

void GRVAlertOperationViewController::placeMessage(QLabel *field, QWidget *panel, const QRectF &frame, bool overflows)
{
    // Bottom-up: the room between the message's lower edge and the panel's top line.
    const double room = panel->height() - ShownOffset - 1 - MessageMargin - frame.y();
    // Each field has its own scroll area, made when first needed, then hidden and found again by
    // this name.
    const QString scrollName = field->objectName() + QStringLiteral("Scroll");
    auto *scroll = panel->findChild<QScrollArea *>(scrollName, Qt::FindDirectChildrenOnly);
    if (!overflows || room <= 0) {
        if (scroll && scroll->widget() == field) {
            (void)scroll->takeWidget();
            // The field goes back to being a direct child of the panel. Changing the parent hides
            // it, so it is shown again.
            field->setParent(panel);
            field->show();
        }
        if (scroll)
            scroll->hide();
        field->setGeometry(flip(frame, panel->height()));
        return;
    }
    // A message taller than the window allows scrolls within the panel, from its first line.
    if (!scroll) {
        scroll = new QScrollArea(panel);
        scroll->setObjectName(scrollName);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setWidgetResizable(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    }
    scroll->setGeometry(flip(QRectF(frame.x(), frame.y(), frame.width(), room), panel->height()));
    if (scroll->widget() != field)
        scroll->setWidget(field);
    // The scroll bar is always there and takes part of the width; the text must wrap in what is
    // left, or its right end would lie under the bar.
    const int width = std::max(1, int(frame.width()) - scroll->verticalScrollBar()->sizeHint().width());
    field->resize(width, field->heightForWidth(width));
    field->show();
    scroll->show();
    // An earlier message may have left the bar scrolled down.
    scroll->verticalScrollBar()->setValue(0);
}

double GRVAlertOperationViewController::panelBaseHeight(QWidget *panelView) const
{
    // Gives the height as built, not the present one. Growth measured from a panel that has
    // already grown would come out too small.
    for (const Ui::PanelUi &p : ui().panels) {
        if (p.view == panelView)
            return p.baseSize.height();
    }
    return panelView->height();
}

void GRVAlertOperationViewController::setPanelExtraHeight(QWidget *panelView, double extra)
{
    Ui &u = ui();
    for (auto it = u.panels.begin(); it != u.panels.end(); ++it) {
        Ui::PanelUi &p = it.value();
        if (p.view != panelView)
            continue;
        // Never taller than the window it hangs in.
        const double room = std::max(p.baseSize.height(), hostSize().height() - ShownOffset);
        const QSizeF size(p.baseSize.width(), std::min(p.baseSize.height() + extra, room));
        // The difference from the present height, not from the base. It is negative when a shorter
        // message follows a long one, and the children then move back up by as much as they had
        // moved down.
        const int delta = int(size.height()) - p.view->height();
        if (delta == 0)
            return;
        // The panel's content sits on its bottom edge (the buttons, the message above them),
        // except its top line.
        for (QWidget *child : p.view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child != p.topLine)
                child->move(child->x(), child->y() + delta);
        }
        p.view->resize(size.toSize());
        // Kept in step with the widget, since the shown and hidden frames are both computed from
        // it.
        p.size = size;
        if (!isAnimating())
            place(it.key(), p.shown);
        return;
    }
}

void GRVAlertOperationViewController::setButton(GRVGeneralButton *button, const QString &title, bool blue,
                                                Action action)
{
    // Sets up a button for one question: look, title and meaning. It leaves the enabled state and
    // the position alone; layoutButtons() does the placing.
    button->reSetInit(title, blue ? BluePrefix : SmallPrefix);
    // The same button is blue in one question and plain in the next.
    button->setIsWhiteBtn(blue);
    button->setAttributedTitle(title, messageFont(), blue ? QColor(Qt::white) : QColor(Qt::black));
    // Replaces the action of the last filling, so a press always follows the question now shown.
    ui().actions.insert(button, action);
    // showCleanDoingStatus() may have hidden the button earlier.
    button->show();
}

void GRVAlertOperationViewController::layoutButtons(const QList<GRVGeneralButton *> &rightToLeft,
                                                    const QStringList &titles, double threshold,
                                                    double referenceWidth)
{
    // The order of the titles does not matter, since just the widest counts; the order of the
    // buttons does, as the first gets the rightmost frame. The frames use each panel's present
    // height, so the message, which may change that height, is set first.
    QList<double> widths;
    for (const QString &title : titles)
        widths.append(TextMeasurer::current().measure(title, messageFont()).width());
    const int width = buttonWidth(widths, threshold);
    const QList<QRectF> frames = buttonFrames(referenceWidth, int(rightToLeft.size()), width);
    for (int i = 0; i < rightToLeft.size(); ++i)
        rightToLeft[i]->setGeometry(flip(frames[i], rightToLeft[i]->parentWidget()->height()));
}

void GRVAlertOperationViewController::fillNotice(const QString &message, const QString &okTitle, double threshold,
                                                 Action ok, const QString &linkText)
{
    Ui &u = ui();
    setMessage(u.noSelectTextField, u.savedFrames.value(u.noSelectTextField), message, Ladder::One, linkText);
    setButton(u.okBtn, okTitle, true, ok);
    // The confirmation's width serves as the reference; both panels are built 370 wide, so the
    // button ends 20 from the notice's own edge.
    layoutButtons({u.okBtn}, {okTitle}, threshold, u.panels[Panel::Confirmation].size.width());
}

void GRVAlertOperationViewController::fillConfirmation(const QString &message, const QString &cancelTitle,
                                                       const QString &cleanTitle, Action confirm, Ladder ladder,
                                                       Action cancel, const QString &title)
{
    // All confirmations come through here. They differ in their wording, their ladder and the two
    // actions, and they share one field and one pair of buttons, so a new filling replaces the one
    // before.
    Ui &u = ui();
    setMessage(u.beforeTextField, u.savedFrames.value(u.beforeTextField), message, ladder, {}, title);
    // The answer that keeps everything is the default one Return gives (keyRoles): it is drawn as
    // the default, blue; the confirm, which destroys or abandons something, is plain.
    setButton(u.cleanBtn, cleanTitle, false, confirm);
    setButton(u.cancelBtn, cancelTitle, true, cancel);
    // With a threshold of 76, a title up to 76 wide keeps both buttons at the default width.
    layoutButtons({u.cleanBtn, u.cancelBtn}, {cancelTitle, cleanTitle}, 76, u.panels[Panel::Confirmation].size.width());
}

void GRVAlertOperationViewController::showNoSelectStatus(const QString &message, const QString &okTitle,
                                                         const QString &linkText)
{
    // The press goes to the delegate as okBtnOperation, whereas the one-button showAlert() fills
    // the same panel but ends a waiting question.
    fillNotice(message, okTitle, 80, Action::Ok, linkText);
}

void GRVAlertOperationViewController::showCleanBeforeStatus(const QString &message, const QString &cancelTitle,
                                                            const QString &cleanTitle)
{
    // Only fills the panel and returns; the answer comes later through the delegate. The variants
    // 1, 2 and 3 below differ from it just in the action behind the confirming button.
    fillConfirmation(message, cancelTitle, cleanTitle, Action::Clean, Ladder::Two, Action::Cancel);
}

void GRVAlertOperationViewController::showCleanBeforeStatus(const QString &title, const QStringList &paragraphs,
                                                            const QString &cancelTitle, const QString &cleanTitle)
{
    // The paragraphs are joined with line breaks, which setMessage() splits again for a titled
    // message.
    fillConfirmation(paragraphs.join(QLatin1Char('\n')), cancelTitle, cleanTitle, Action::Clean, Ladder::Two,
                     Action::Cancel, title);
}

void GRVAlertOperationViewController::showCleanBeforeStatus1(const QString &message, const QString &cancelTitle,
                                                             const QString &cleanTitle)
{
    // A press on the confirming button reaches the delegate as reinstallBtnOperation.
    fillConfirmation(message, cancelTitle, cleanTitle, Action::Reinstall, Ladder::Two, Action::Cancel);
}

void GRVAlertOperationViewController::showCleanBeforeStatus2(const QString &message, const QString &cancelTitle,
                                                             const QString &cleanTitle)
{
    // A press on the confirming button reaches the delegate as removePhoto, without the dialog as
    // argument.
    fillConfirmation(message, cancelTitle, cleanTitle, Action::RemoveOneApp, Ladder::Two, Action::Cancel);
}

void GRVAlertOperationViewController::showCleanBeforeStatus3(const QString &message, const QString &cancelTitle,
                                                             const QString &cleanTitle)
{
    // A press on the confirming button reaches the delegate as uninstOneApp, without the dialog as
    // argument.
    fillConfirmation(message, cancelTitle, cleanTitle, Action::UninApp, Ladder::Two, Action::Cancel);
}

void GRVAlertOperationViewController::showThereBtnBeforeStatus(const QString &message, const QString &cancelTitle,
                                                               const QString &middleTitle, const QString &rightTitle)
{
    Ui &u = ui();
    // The highest ladder step starts later here than on the confirmation: a text 100 high raises
    // the field by 18 rather than 28.
    setMessage(u.thereTextField, u.savedFrames.value(u.thereTextField), message, Ladder::Three);
    setButton(u.thereBeforeBtn, rightTitle, true, Action::Before);
    setButton(u.thereAfterBtn, middleTitle, true, Action::After);
    setButton(u.thereCancelBtn, cancelTitle, false, Action::ThereCancel);
    // Buttons from right to left: the right title, the middle one, then cancel at the far left.
    layoutButtons({u.thereBeforeBtn, u.thereAfterBtn, u.thereCancelBtn}, {cancelTitle, middleTitle, rightTitle}, 76,
                  u.panels[Panel::ThreeButton].size.width());
}

void GRVAlertOperationViewController::showCleanDoingStatus(const QString &title, GRVAnimateProgressBar *,
                                                           const QString &, const QString &stopTitle,
                                                           const QString &)
{
    Ui &u = ui();
    u.doingTitleTextField->setText(title);
    // Work that cannot be stopped passes an empty title and gets a panel without a button.
    if (stopTitle.isEmpty()) {
        u.stopBtn->hide();
        return;
    }
    setButton(u.stopBtn, stopTitle, true, Action::DoingStop);
    const int panelWidth = u.panels[Panel::Progress].view->width();
    // Keeps the right edge 15 from the panel's edge: on a panel 370 wide, a button 80 wide stands
    // at 275. The width is not fitted to the title here.
    u.stopBtn->move(panelWidth - 15 - u.stopBtn->width(), u.stopBtn->y());
}

void GRVAlertOperationViewController::showCleanAfterStatus(const QString &message)
{
    Ui &u = ui();
    setMessage(u.afterTextField, u.savedFrames.value(u.afterTextField), message, Ladder::One);
}

GRVAnimateProgressBar *GRVAlertOperationViewController::getProgressBar() const
{
    return ui().progressBar;
}

void GRVAlertOperationViewController::removeAllAlertView()
{
    // Puts the panels away at once, with no slide and no codeFinished. The view stays on its host,
    // so a dialog it covers comes back only with detach().
    releaseKeyboard();
    Ui &u = ui();
    for (auto it = u.panels.begin(); it != u.panels.end(); ++it) {
        it->view->hide();
        place(it.key(), false);
    }
}

// ---- keyboard -------------------------------------------------------------------------------

PanelKeyboard::Roles GRVAlertOperationViewController::keyRoles(Panel which) const
{
    if (!m_ui)
        return {};
    const Ui &u = *m_ui;
    switch (which) {
    case Panel::Notice: return {u.okBtn, u.okBtn, u.okBtn, {u.okBtn}};
    // Every confirmation's confirm destroys or abandons something (a delete, a clean, a quit
    // while work runs, a stop): Return gives the answer that keeps everything, as Esc does.
    case Panel::Confirmation: return {u.cancelBtn, u.cancelBtn, u.cancelBtn, {u.cancelBtn, u.cleanBtn}};
    case Panel::ThreeButton:
        return {u.thereBeforeBtn, u.thereCancelBtn, u.thereBeforeBtn, {u.thereCancelBtn, u.thereAfterBtn, u.thereBeforeBtn}};
    case Panel::NewAlbum:
        return {u.albumOkBtn, u.albumCancelBtn, u.newAlbumNewName, {u.newAlbumNewName, u.albumCancelBtn, u.albumOkBtn}};
    case Panel::Progress: return {nullptr, u.stopBtn, u.stopBtn, {u.stopBtn}};
    // The result panel has no button to offer, so its roles are empty. It still goes through
    // takeKeyboard(), which covers the host's other dialogs.
    case Panel::Result:
    case Panel::None: break;
    }
    return {};
}

QWidget *GRVAlertOperationViewController::defaultKeyButton() const
{
    return m_keys->defaultButton();
}

QWidget *GRVAlertOperationViewController::cancelKeyButton() const
{
    return m_keys->cancelButton();
}

bool GRVAlertOperationViewController::viewHolds(const QWidget *widget) const
{
    // The view itself counts as well as whatever lies inside it; null does not.
    return m_ui && widget && (widget == m_ui->view || m_ui->view->isAncestorOf(widget));
}

void GRVAlertOperationViewController::takeKeyboard(Panel which)
{
    // Done for the first panel of a showing only. When progress follows a confirmation, the focus
    // to give back is still the one from before the confirmation, not one of this dialog's own
    // buttons.
    if (m_keyboardPanel == Panel::None) {
        m_keys->rememberFocus();
        coverOthers();
    }
    m_keyboardPanel = which;
    PanelKeyboard::Roles roles = keyRoles(which);
    // A dialog that leaves its host usable must let the focus go back to the host's widgets.
    roles.holdsFocus = !m_leavesHostUsable;
    m_keys->take(roles);
}

bool GRVAlertOperationViewController::cover()
{
    // A view that is already hidden answers false, so it is not listed a second time and comes
    // back just once.
    if (!m_ui || !m_host || m_ui->view->isHidden())
        return false;
    // One on its way out (its panels sliding away) is left to go.
    const auto &panels = m_ui->panels;
    if (std::none_of(panels.begin(), panels.end(), [](const Ui::PanelUi &p) { return p.shown; }))
        return false;
    // Hides the view but leaves the panels' states and a running slide alone, so uncover() only
    // has to show it again.
    m_ui->view->hide();
    return true;
}

void GRVAlertOperationViewController::uncover()
{
    // Only a dialog still over its host: one that went meanwhile stays gone.
    if (!m_ui || !m_host || m_ui->view->parentWidget() != m_host)
        return;
    m_ui->view->show();
    m_ui->view->raise();
}

void GRVAlertOperationViewController::coverOthers()
{
    // Another dialog's panel on the same host (a run's progress under a run's question) waits
    // out of sight, so that the two never show at once.
    if (!m_host || !m_ui)
        return;
    for (GRVAlertOperationViewController *other : HostDialogs::over(m_host)) {
        // Only a dialog that was really hidden here is noted, so uncovering does not bring up one
        // that was out of sight before.
        if (other != this && other->cover())
            m_covered.append(other);
    }
}

void GRVAlertOperationViewController::uncoverOthers()
{
    // The list is emptied before the loop, so a call made while a dialog comes back finds nothing
    // left to do. A dialog deleted meanwhile is null here.
    for (const QPointer<GRVAlertOperationViewController> &other : std::exchange(m_covered, {})) {
        if (other)
            other->uncover();
    }
}

void GRVAlertOperationViewController::releaseKeyboard()
{
    // Makes repeated calls harmless: SlideOut releases when it starts, and detach() calls this
    // again at its end.
    if (m_keyboardPanel == Panel::None)
        return;
    m_keyboardPanel = Panel::None;
    m_keys->release();
    // A panel this one covers comes back only once this one is gone (detach), and takes the
    // focus back then; until then the keys stay with this dialog's view, which takes them all.
    if (!m_covered.isEmpty() && m_ui && m_host)
        return;
    giveFocusBack();
}

void GRVAlertOperationViewController::giveFocusBack()
{
    // Uncovering comes first, because the focus may belong inside a covered dialog, and a hidden
    // widget cannot take it.
    uncoverOthers();
    m_keys->giveFocusBack();
}

// ---- questions -------------------------------------------------------------------------------

int GRVAlertOperationViewController::showAlert(const QString &message, const QString &cancelTitle,
                                               const QString &okTitle)
{
    // Blocks in ask() until there is an answer, and returns Ok or Cancel. The confirmation panel
    // must already be loaded over a visible host, or the answer is Cancel at once. The two answer
    // actions end the loop instead of calling the delegate.
    fillConfirmation(message, cancelTitle, okTitle, Action::OkAnswer, Ladder::One, Action::CancelAnswer);
    return ask();
}

int GRVAlertOperationViewController::showAlert(const QString &message, const QString &okTitle)
{
    // One button, one action: a press gives Ok, and anything else that ends the run gives Cancel.
    fillNotice(message, okTitle, 76, Action::OkAnswer);
    return ask();
}

int GRVAlertOperationViewController::showAddNewAlbum(const QString &prompt, const QString &cancelTitle,
                                                     const QString &okTitle)
{
    Ui &u = ui();
    setMessage(u.newAlbumName, u.savedFrames.value(u.newAlbumName), prompt, std::nullopt);
    setButton(u.albumOkBtn, okTitle, true, Action::OkAnswer);
    setButton(u.albumCancelBtn, cancelTitle, false, Action::CancelAnswer);
    // The name field keeps its text from the last time, and textChanged does not fire for a text
    // that stays the same, so the state is worked out here.
    u.albumOkBtn->setEnabled(!u.newAlbumNewName->text().trimmed().isEmpty());
    layoutButtons({u.albumOkBtn, u.albumCancelBtn}, {cancelTitle, okTitle}, 76, u.panels[Panel::NewAlbum].size.width());
    // The user can type a name at once, without a click into the field.
    u.newAlbumNewName->setFocus();
    return ask();
}

QString GRVAlertOperationViewController::getAlbumNewName() const
{
    // The text as typed, with any blanks around it; only the check for an empty name trims.
    return ui().newAlbumNewName->text();
}

int GRVAlertOperationViewController::ask()
{
    m_endRunloop = false;
    m_result = 0;
    QWidget *view = ui().view;
    if (!m_host || !view->isVisible()) {
        // Nobody could answer a question that is not on screen.
        qCWarning(lcControls) << "question asked while the dialog is not shown over a visible host";
        m_result = Cancel;
        return m_result;
    }
    // The loop below handles events of all kinds, and one of them may delete this object. The
    // guard tells afterwards whether members can still be used.
    QPointer<GRVAlertOperationViewController> self(this);
    QEventLoop loop;
    m_question = &loop;
    // Waits here while the application goes on running. The loop ends through answer(), through
    // the registry, or through the exits in the destructor and viewDestroyed().
    const int code = ModalRunRegistry::shared().runLoop(loop, view);
    if (!self)
        return Cancel;
    // The loop lives on this function's stack, so the pointer must not outlast it.
    m_question = nullptr;
    // Anything but a press on OK (cancel, a stopped run, a closed window) is a no.
    m_result = code == Ok ? Ok : Cancel;
    m_endRunloop = true;
    return m_result;
}

void GRVAlertOperationViewController::answer(int value)
{
    m_endRunloop = true;
    m_result = value;
    // Without a waiting question only the fields above change. With one, exit() hands the value to
    // ask(), which turns anything but Ok into Cancel.
    if (m_question)
        m_question->exit(value);
}

// ---- actions -------------------------------------------------------------------------------

void GRVAlertOperationViewController::setDelegate(QObject *delegate)
{
    // The old delegate stops receiving these operations, while connections to other objects stay.
    // The new delegate is not connected here: its owner connects the signals, or sendToDelegate()
    // finds its methods by name.
    if (m_delegate && m_delegate != delegate) {
        for (Operation wired : {&GRVAlertOperationViewController::okBtnOperationRequested,
                                &GRVAlertOperationViewController::cancelBtnOperationRequested,
                                &GRVAlertOperationViewController::cleanBtnOperationRequested,
                                &GRVAlertOperationViewController::reinstallBtnOperationRequested,
                                &GRVAlertOperationViewController::removePhotoRequested,
                                &GRVAlertOperationViewController::uninstOneAppRequested,
                                &GRVAlertOperationViewController::doingStopBtnOperationRequested,
                                &GRVAlertOperationViewController::beforeBtnOperationRequested,
                                &GRVAlertOperationViewController::afterBtnOperationRequested,
                                &GRVAlertOperationViewController::thereCancelBtnOperationRequested,
                                &GRVAlertOperationViewController::completeBtnOperationRequested,
                                &GRVAlertOperationViewController::shareBtnOperationRequested})
            disconnect(this, wired, m_delegate.data(), nullptr);
    }
    m_delegate = delegate;
}

void GRVAlertOperationViewController::sendToDelegate(const char *operation, Operation wired, bool withDialog)
{
    // A connected signal wins and the call by name is skipped, so a delegate that has both is not
    // told twice about one press. Any listener counts, not just the delegate.
    if (isSignalConnected(QMetaMethod::fromSignal(wired))) {
        Q_EMIT (this->*wired)(this);
        return;
    }
    QObject *delegate = m_delegate;
    if (!delegate)
        return;
    const QMetaObject *meta = delegate->metaObject();
    // indexOfMethod() compares with the normalized signature, which has no space before the star:
    // cleanBtnOperation(GRVAlertOperationViewController*). Only methods known to the meta-object,
    // such as slots and invokables, can be found.
    const QByteArray withArgument = QByteArray(operation) + "(GRVAlertOperationViewController*)";
    const QByteArray withoutArgument = QByteArray(operation) + "()";
    // The form that takes the dialog is tried first, then the one without arguments, so a delegate
    // may declare either.
    if (withDialog && meta->indexOfMethod(withArgument.constData()) >= 0) {
        // A direct call: the method runs in full before the press handler goes on.
        QMetaObject::invokeMethod(delegate, operation, Qt::DirectConnection,
                                  Q_ARG(GRVAlertOperationViewController *, this));
        return;
    }
    if (meta->indexOfMethod(withoutArgument.constData()) >= 0) {
        QMetaObject::invokeMethod(delegate, operation, Qt::DirectConnection);
        return;
    }
    qCWarning(lcControls) << "press dropped:" << operation << "is neither wired nor a method of"
                          << meta->className();
}

void GRVAlertOperationViewController::perform(Action action)
{
    // Carries out the action noted for the pressed button. All but the last two go to the
    // delegate; those two end a waiting question.
    switch (action) {
    case Action::None:
        return;
    case Action::Ok:
        okBtnOperation();
        return;
    case Action::Cancel:
        cancelBtnOperation();
        return;
    case Action::Clean:
        cleanBtnOperation();
        return;
    case Action::Reinstall:
        reinstallAllApp();
        return;
    case Action::RemoveOneApp:
        removeOneApp();
        return;
    case Action::UninApp:
        uninApp();
        return;
    case Action::DoingStop:
        doingStopBtnOperation();
        return;
    case Action::Before:
        beforeBtnOperation();
        return;
    case Action::After:
        afterBtnOperation();
        return;
    case Action::ThereCancel:
        thereCancelBtnOperation();
        return;
    case Action::OkAnswer:
        oKAction();
        return;
    case Action::CancelAnswer:
        cancelAction();
        return;
    }
}

void GRVAlertOperationViewController::okBtnOperation()
{
    qCDebug(lcControls) << "okBtnOperation";
    sendToDelegate("okBtnOperation", &GRVAlertOperationViewController::okBtnOperationRequested, true);
}

void GRVAlertOperationViewController::cancelBtnOperation()
{
    qCDebug(lcControls) << "cancelBtnOperation";
    // Runs the delegate's work before the closing log line, so the pair of lines brackets it.
    sendToDelegate("cancelBtnOperation", &GRVAlertOperationViewController::cancelBtnOperationRequested, true);
    qCDebug(lcControls) << "cancelBtnOperation end";
}

void GRVAlertOperationViewController::cleanBtnOperation()
{
    qCDebug(lcControls) << "cleanBtnOperation";
    sendToDelegate("cleanBtnOperation", &GRVAlertOperationViewController::cleanBtnOperationRequested, true);
}

void GRVAlertOperationViewController::reinstallAllApp()
{
    sendToDelegate("reinstallBtnOperation", &GRVAlertOperationViewController::reinstallBtnOperationRequested, true);
}

void GRVAlertOperationViewController::removeOneApp()
{
    // With false, a call by name tries only removePhoto(); a connected signal still gets the
    // dialog.
    sendToDelegate("removePhoto", &GRVAlertOperationViewController::removePhotoRequested, false);
}

void GRVAlertOperationViewController::uninApp()
{
    sendToDelegate("uninstOneApp", &GRVAlertOperationViewController::uninstOneAppRequested, false);
}

void GRVAlertOperationViewController::doingStopBtnOperation()
{
    qCDebug(lcControls) << "doingCancelBtnOperation";
    sendToDelegate("doingStopBtnOperation", &GRVAlertOperationViewController::doingStopBtnOperationRequested, true);
}

void GRVAlertOperationViewController::beforeBtnOperation()
{
    qCDebug(lcControls) << "beforeBtnOperation";
    sendToDelegate("beforeBtnOperation", &GRVAlertOperationViewController::beforeBtnOperationRequested, true);
}

void GRVAlertOperationViewController::afterBtnOperation()
{
    qCDebug(lcControls) << "afterBtnOperation";
    sendToDelegate("afterBtnOperation", &GRVAlertOperationViewController::afterBtnOperationRequested, true);
}

void GRVAlertOperationViewController::thereCancelBtnOperation()
{
    qCDebug(lcControls) << "thereCancelBtnOperation";
    sendToDelegate("thereCancelBtnOperation", &GRVAlertOperationViewController::thereCancelBtnOperationRequested, true);
}

void GRVAlertOperationViewController::completeBtnOperation()
{
    // No Action leads here, so perform() does not call it. It uses the same route to the delegate
    // as a button press.
    qCDebug(lcControls) << "completeBtnOperation";
    sendToDelegate("completeBtnOperation", &GRVAlertOperationViewController::completeBtnOperationRequested, true);
}

void GRVAlertOperationViewController::shareBtnOperation()
{
    qCDebug(lcControls) << "shareBtnOperation";
    sendToDelegate("shareBtnOperation", &GRVAlertOperationViewController::shareBtnOperationRequested, true);
}

void GRVAlertOperationViewController::oKAction()
{
    // Ends the question with Ok, the one value that ask() passes on as a yes.
    answer(Ok);
}

void GRVAlertOperationViewController::cancelAction()
{
    answer(Cancel);
}
