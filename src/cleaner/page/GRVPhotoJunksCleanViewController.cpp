/*
 * Shows the photo junk page: a stack of category tiles, one detail page per category and the
 * completion text, with notices under it. User input goes to the run controller, and the
 * controller's signals, bound in bindController(), bring back what the tiles, the questions and
 * the window's bar show. Ticks made in a detail list reach the controller through choicesChanged()
 * or setCheckFileSize(), and showBackToScan() then settles which buttons are offered. Stop and
 * Clean share one question panel, so question_ holds which of them is up. teardown() comes before
 * the wait for the controller and before the widgets are deleted, and leaves an unread result for
 * the device's next page.
 */
#include "GRVPhotoJunksCleanViewController.h"

#include "CleanerLog.h"
#include "DesktopServices.h"
#include "GRVAbstractScanClean.h"
#include "GRVAlertOperationViewController.h"
#include "GRVCameraRollViewController.h"
#include "GRVCustomHeaderTableView.h"
#include "GRVEditedPhotoCollectionViewController.h"
#include "GRVGeneralButton.h"
#include "GRVInformation.h"
#include "GRVJunkItemsModel.h"
#include "GRVPhotoTrashProgressView.h"
#include "GRVPopUpButton.h"
#include "GRVRunNotices.h"
#include "GRVTrashBtn.h"
#include "MyHelper.h"
#include "SeenOnScreen.h"
#include "StringTable.h"
#include "Theme.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The key is read as Latin-1 and looked up at the moment of the call, so a text put on a widget in
// buildView() stays as it was looked up then.
QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

// "Not scanned", with why in the user's words when the scanner said.
QString notScannedText(const QString &whyId)
{
    // whyId is itself a string table key, so it is looked up before it takes the place of %1. An
    // empty id selects the sentence that has no place for a reason.
    return whyId.isEmpty() ? localized("Clean_View_Not_Scanned")
                           : localized("Clean_View_Not_Scanned_Why").arg(StringTable::localizedString(whyId));
}

// The text format is fixed to plain text because some labels show data from a run:
// completionText() puts file paths and error reasons into one, and characters such as "<" in them
// must appear as they are.
QLabel *label(const QString &name, const QString &text, qreal pixelSize, const QColor &colour, QWidget *parent,
              Theme::Weight weight = Theme::Weight::Regular)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(Theme::helveticaNeue(pixelSize, weight));
    l->setTextFormat(Qt::PlainText);
    Theme::setTextColour(l, colour);
    return l;
}

// The frame has no frame style, so what shows is its background alone: without
// setAutoFillBackground(true) the Window colour set below would not be painted and the line would
// be missing.
QWidget *line(QWidget *parent)
{
    auto *l = new QFrame(parent);
    l->setFixedHeight(1);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Theme::panelLine());
    l->setPalette(p);
    return l;
}

// Tiles, bar, clean question and completion text format their sizes here, so equal byte counts
// read the same in all of them. The table model has a sizeText() of its own for its Size column.
QString sizeText(qint64 bytes)
{
    return MyHelper::getFileSizeString(bytes, 1);
}

// Initialised with the other globals of the program, before the application object exists, so
// Theme::rgb() must not depend on one.
const QColor kGrey = Theme::rgb(102, 102, 102);

// The bar of the tiles: no selection summary, destination label, size summary or quick list.
GRVBarRequest junkBar()
{
    // The size summary is hidden here and shown again by showTiles() once a scan has found
    // something that can be cleaned, so this request belongs to the start of a scan and to the way
    // back from a result.
    return GRVBarRequest()
        .withSelectionHidden(true)
        .withPopUpLabelHidden(true)
        .withSizeSummaryHidden(true)
        .withQuickListHidden(true);
}

// title and prompt are string table keys; the four names after them are object names, which are
// set on the widgets as they are and never shown.
struct TileTexts {
    const char *title, *prompt, *titleName, *promptName, *sizeName, *ringName;
};
// The position in this table is the category number, and tiles_, rings_, sizeLabels_, tileButtons_
// and the table in openCategory() use the same number. A new or moved category has to change in
// all of them together, or a tile would open another category's list.
constexpr TileTexts kTiles[kJunkCategoryCount] = {
    {"Clean_View_Txt3", "Clean_View_Txt4", "_filterPhotoTextField", "_filterPhotoPromptTextField",
     "_filterPhotoProTextField", "_filterPhotoProView"},
    {"Clean_View_Txt5", "Clean_View_Txt6", "_photoTrashTextField", "_photoTrashPromptTextField",
     "_photoTrashProTextField", "_photoTrashProView"},
    {"Clean_View_Txt12", "Clean_View_Txt13", "_otherPhotoTextField", "_otherPhotoPromptTextField",
     "_otherPhotoProTextField", "_otherPhotoProView"},
};

} // namespace

// The engine is moved into engine_ and then passed on from there to the controller, so engine_
// must be declared before controller_ in the class: members are initialised in the order of
// declaration, not in the order of this list.
GRVPhotoJunksCleanViewController::GRVPhotoJunksCleanViewController(std::shared_ptr<GRVJunkRunEngine> engine,
                                                                   GRVMainWindowDelegate *delegate,
                                                                   GRVJunkRunController::Options options,
                                                                   QObject *parent)
    : QObject(parent)
    , engine_(std::move(engine))
    , delegate_(delegate)
    , controller_(std::make_unique<GRVJunkRunController>(engine_, std::move(options)))
{
    operation_ = new GRVAlertOperationViewController(this);
    completionSeen_ = new SeenOnScreen(this);
    operation_->setDelegate(this);
    connect(operation_, &GRVAlertOperationViewController::cancelBtnOperationRequested, this,
            &GRVPhotoJunksCleanViewController::cancelBtnOperation);
    connect(operation_, &GRVAlertOperationViewController::cleanBtnOperationRequested, this,
            &GRVPhotoJunksCleanViewController::cleanBtnOperation);
    // The widgets are built before the signals are bound, because the handlers in bindController()
    // use rings, labels and pages without checking that they exist.
    buildView();
    bindController();
}

// teardown() goes first: it lowers the window's busy flag and leaves an unread result while the
// completion page still exists. The wait on the controller follows, and the root widget goes last.
// buildView() creates that widget without a parent, so this page has to delete it.
GRVPhotoJunksCleanViewController::~GRVPhotoJunksCleanViewController()
{
    teardown();
    controller_->waitUntilSafe(-1);
    delete rootView_.data();
}

// The constructor takes no photo source, so it is set straight after. setPhotoSource() also
// installs the handler for results nobody saw, which means a page built directly through the
// constructor has no such handler until that call is made.
std::shared_ptr<GRVPhotoJunksCleanViewController>
GRVPhotoJunksCleanViewController::initWithIpod(const std::shared_ptr<GRVIPod> &ipod, GRVMainWindowDelegate *delegate)
{
    auto engine = std::make_shared<GRVDeviceJunkEngine>(GRVJunkDevice::fromIPod(ipod));
    auto page = std::make_shared<GRVPhotoJunksCleanViewController>(std::move(engine), delegate);
    page->setPhotoSource(GRVInformation::photoSourceOf(ipod));
    return page;
}

// The page keeps ownership: the destructor deletes this widget, so a caller must not use it after
// the page has gone.
QWidget *GRVPhotoJunksCleanViewController::view()
{
    return rootView_;
}

// --- view ---------------------------------------------------------------------------------

void GRVPhotoJunksCleanViewController::buildView()
{
    auto *root = new QWidget;
    rootView_ = root;
    root->setObjectName(QStringLiteral("_rootView"));
    root->resize(740, 572);
    root->setAutoFillBackground(true);
    QPalette white = root->palette();
    white.setColor(QPalette::Window, Qt::white);
    root->setPalette(white);
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(20, 12, 20, 12);
    outer->setSpacing(6);

    topBar_ = new QWidget(root);
    topBar_->setObjectName(QStringLiteral("_topCustomView"));
    auto *top = new QHBoxLayout(topBar_);
    top->setContentsMargins(0, 0, 0, 0);
    backButton_ = new QPushButton(QStringLiteral("\u2039"), topBar_);
    backButton_->setObjectName(QStringLiteral("_backBtn"));
    backButton_->setFixedSize(28, 24);
    backButton_->setFlat(true);
    backButton_->setToolTip(localized("Tip_Back"));
    connect(backButton_, &QPushButton::clicked, this, [this] { backBtn(); });
    titleTextField_ = label(QStringLiteral("_titleTextField"), {}, 16, Qt::black, topBar_);
    popUpButton_ = new GRVPopUpButton(QStringLiteral("Select All"), topBar_);
    popUpButton_->setObjectName(QStringLiteral("_popUpButton"));
    auto *menu = new QMenu(popUpButton_);
    // These titles are the commands too: each action passes its own text to pupoBtn(), which
    // compares it with the same literals. A title changed or translated here without changing it
    // there would still set the button's text but select nothing.
    for (const char *title : {"Select All", "Deselect All", "Select original photos", "Select filtered photos"}) {
        const QString t = QString::fromLatin1(title);
        menu->addAction(t, this, [this, t] { pupoBtn(t); });
    }
    popUpButton_->setMenu(menu);
    top->addWidget(backButton_);
    top->addWidget(titleTextField_, 1);
    top->addWidget(popUpButton_);
    outer->addWidget(topBar_);
    // Hidden at the start because the tiles come up first; showContent() shows it for the detail
    // pages.
    topBar_->setVisible(false);

    // showContent() selects pages by widget and not by index, so their order here matters only for
    // the first one: a stacked widget starts on the page added first, the tiles.
    stack_ = new QStackedWidget(root);
    stack_->setObjectName(QStringLiteral("_bottomCustomView"));
    tileView_ = buildTiles();
    stack_->addWidget(tileView_);
    // This page and trashView_ start as empty hosts with a layout. Their lists are created when
    // the category is first opened after a scan, because they need that scan's items.
    filterHost_ = new QWidget(stack_);
    filterHost_->setObjectName(QStringLiteral("filterHost"));
    auto *fl = new QVBoxLayout(filterHost_);
    fl->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(filterHost_);
    trashView_ = new QWidget(stack_);
    trashView_->setObjectName(QStringLiteral("photoTrashView"));
    (new QVBoxLayout(trashView_))->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(trashView_);
    // Unlike the other two lists, this table and its model exist from the start and are used again
    // for every scan; only the rows are replaced.
    cachesView_ = buildDetail(&cachesTable_, QStringLiteral("_photoCachesCustomView"));
    cacheModel_ = new GRVJunkItemsModel(this);
    cachesTable_->setModel(cacheModel_);
    cachesTable_->setColumnIdentifiers(GRVJunkItemsModel::columnIdentifiers());
    stack_->addWidget(cachesView_);
    {
        GRVCustomHeaderTableView *table = cachesTable_;
        GRVJunkItemsModel *model = cacheModel_;
        table->setCanSelect(false);
        // The header check box tells its listener setAllselectState(int).
        table->setListener(model);
        table->setSortingEnabled(true);
        table->setColumnWidth(GRVJunkItemsModel::CheckCol, 36);
        table->setColumnWidth(GRVJunkItemsModel::Name, 480);
        // The header check box is derived from the rows, so it has to follow every change: with 3
        // of 5 files ticked headerState() gives -1, with all 5 it gives 1. The controller is told
        // afterwards through choicesChanged().
        connect(model, &GRVJunkItemsModel::checksChanged, this, [this, table, model] {
            table->changeHeaderCheckState(model->headerState());
            choicesChanged();
        });
    }

    completeView_ = new QWidget(stack_);
    completeView_->setObjectName(QStringLiteral("_completeCustomView"));
    auto *cl = new QVBoxLayout(completeView_);
    cl->setContentsMargins(40, 60, 40, 40);
    completeTitle_ = label(QStringLiteral("_completeTitleTextField"), {}, 30, Qt::black, completeView_, Theme::Weight::Light);
    completePrompt_ = label(QStringLiteral("_completePromptTextField"), {}, 14, kGrey, completeView_);
    completePrompt_->setWordWrap(true);
    // A new scan, at once, from every clean's result.
    const QString againTitle = localized("Clean_Scan_Again");
    auto *again = new GRVGeneralButton(QRect(0, 0, 120, 26), QStringLiteral("btn_small"), againTitle, completeView_);
    again->setObjectName(QStringLiteral("_scanAgainBtn"));
    // The title is measured in the font it is drawn in, with 24 pixels added for the sides. A
    // title 130 pixels wide gives a button of 154, and one of 80 pixels stays at the minimum of
    // 120.
    again->setFixedSize(std::max(120, QFontMetrics(Theme::helveticaNeue(14)).horizontalAdvance(againTitle) + 24), 26);
    again->setAttributedTitle(againTitle, Theme::helveticaNeue(14), Qt::black);
    again->setVisible(false);
    connect(again, &QAbstractButton::clicked, this, [this] { controller_->scanAgain(); });
    scanAgain_ = again;
    likeLink_ = new QLabel(completeView_);
    likeLink_->setObjectName(QStringLiteral("likeLink"));
    // The link needs rich text, since linkActivated comes from an anchor in the label's HTML. This
    // is the one label here that is not made by label(), which forces plain text.
    likeLink_->setTextFormat(Qt::RichText);
    likeLink_->setFont(Theme::helveticaNeue(12));
    connect(likeLink_, &QLabel::linkActivated, this, [](const QString &url) { DesktopServices::current().openUrlOrSay(QUrl(url)); });
    cl->addWidget(completeTitle_);
    cl->addSpacing(8);
    cl->addWidget(line(completeView_));
    cl->addSpacing(8);
    cl->addWidget(completePrompt_);
    cl->addWidget(scanAgain_, 0, Qt::AlignLeft);
    cl->addSpacing(20);
    cl->addWidget(likeLink_);
    cl->addStretch(1);
    stack_->addWidget(completeView_);
    outer->addWidget(stack_, 1);

    // Placed under the stack and not in one of its pages, so it does not depend on which page is
    // current. cleanStarted shows it and cleanFinished hides it.
    cleaningNotice_ = new QWidget(root);
    cleaningNotice_->setObjectName(QStringLiteral("_alterPromptTextField"));
    auto *nl = new QVBoxLayout(cleaningNotice_);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->addWidget(line(cleaningNotice_));
    nl->addWidget(label(QStringLiteral("cleaningNoticeText"), localized("Clean_View_Txt17"), 12, Theme::blue(), cleaningNotice_));
    outer->addWidget(cleaningNotice_);
    cleaningNotice_->setVisible(false);

    // Found, nothing ticked (a stopped scan, or everything unticked): Clean waits for a tick, and
    // the finished state's Back leads to Scan from here too.
    nothingTicked_ = new QWidget(root);
    nothingTicked_->setObjectName(QStringLiteral("_nothingTickedView"));
    auto *tl = new QVBoxLayout(nothingTicked_);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(line(nothingTicked_));
    auto *row = new QHBoxLayout;
    nothingTickedText_ = label(QStringLiteral("nothingTickedText"), localized("Clean_View_Nothing_Ticked"), 12, kGrey, nothingTicked_);
    nothingTickedText_->setWordWrap(true);
    row->addWidget(nothingTickedText_, 1);
    const QString backTitle = localized("MainButton_Back");
    auto *back = new GRVGeneralButton(QRect(0, 0, 80, 26), QStringLiteral("btn_small"), backTitle, nothingTicked_);
    back->setObjectName(QStringLiteral("_backToScanBtn"));
    back->setFixedSize(std::max(80, QFontMetrics(Theme::helveticaNeue(14)).horizontalAdvance(backTitle) + 24), 26);
    back->setAttributedTitle(backTitle, Theme::helveticaNeue(14), Qt::black);
    connect(back, &QAbstractButton::clicked, this, [this] { controller_->backView(); });
    backToScan_ = back;
    row->addWidget(back);
    // Whatever the scan found and whatever is ticked, its result can be replaced by a new one.
    auto *again2 = new GRVGeneralButton(QRect(0, 0, 120, 26), QStringLiteral("btn_small"), againTitle, nothingTicked_);
    again2->setObjectName(QStringLiteral("_scanAgainFoundBtn"));
    again2->setFixedSize(again->size());
    again2->setAttributedTitle(againTitle, Theme::helveticaNeue(14), Qt::black);
    connect(again2, &QAbstractButton::clicked, this, [this] { controller_->scanAgain(); });
    scanAgainFound_ = again2;
    row->addWidget(again2);
    tl->addLayout(row);
    outer->addWidget(nothingTicked_);
    // From here on only showBackToScan() decides about this row and the two buttons in it.
    nothingTicked_->setVisible(false);
}

void GRVPhotoJunksCleanViewController::setPhotoSource(GRVPhotoSource source)
{
    // source_ is filled before its key is copied into the handler below. The handler holds the key
    // by value and not the page, because it is meant to run when the page may no longer exist.
    source_ = std::move(source);
    // A clean that outlives this page (it went with its device while the clean ran) leaves its
    // result for the device's next page.
    controller_->setUnshownReportHandler([key = source_.uniqueKey](const GRVJunkCleanReport &report) {
        // Notices are filed under the device's key, so without one there is no next page that
        // could pick the result up.
        if (key.isEmpty())
            return;
        if (const std::optional<QString> notice = resultNotice(report))
            GRVRunNotices::singleton().leave(key, GRVRunNotice{*notice, {}, {}});
    });
}

QWidget *GRVPhotoJunksCleanViewController::buildTiles()
{
    auto *tiles = new QWidget(stack_);
    tiles->setObjectName(QStringLiteral("_photoTrashView"));
    auto *v = new QVBoxLayout(tiles);
    v->setContentsMargins(20, 30, 20, 20);
    v->addWidget(label(QStringLiteral("_trashTitleTextField"), localized("Clean_View_Txt1"), 30, Qt::black, tiles,
                       Theme::Weight::Light));
    auto *prompt = label(QStringLiteral("_trashPromptTextField"), localized("Clean_View_Txt2"), 14, kGrey, tiles);
    prompt->setWordWrap(true);
    v->addWidget(prompt);
    v->addSpacing(16);
    v->addWidget(line(tiles));
    for (int i = 0; i < kJunkCategoryCount; ++i) {
        const TileTexts &t = kTiles[i];
        auto *tile = new QWidget(tiles);
        tiles_[i] = tile;
        // The whole row opens what it found, not only its chevron.
        tile->installEventFilter(this);
        // Each tile is a grid: ring in column 0, title above prompt in column 1, size text in
        // column 2. Column 3 stays free for the button that showTiles() adds. Ring and size span
        // both rows so that they sit centred beside the two lines of text.
        auto *g = new QGridLayout(tile);
        g->setContentsMargins(0, 14, 0, 14);
        rings_[i] = new GRVPhotoTrashProgressView(tile);
        rings_[i]->setObjectName(QString::fromLatin1(t.ringName));
        rings_[i]->setFixedSize(40, 40);
        rings_[i]->setVisible(false);
        g->addWidget(rings_[i], 0, 0, 2, 1);
        // The ring is hidden most of the time and a hidden widget takes no room in a layout. The
        // minimum of 48, for a ring of 40, keeps title and prompt from moving sideways when it
        // appears.
        g->setColumnMinimumWidth(0, 48);
        g->addWidget(label(QString::fromLatin1(t.titleName), localized(t.title), 14, Qt::black, tile), 0, 1);
        g->addWidget(label(QString::fromLatin1(t.promptName), localized(t.prompt), 12, kGrey, tile), 1, 1);
        sizeLabels_[i] = label(QString::fromLatin1(t.sizeName), {}, 14, Theme::blue(), tile);
        sizeLabels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Why a category was not scanned is a sentence: it wraps beside the category's title.
        sizeLabels_[i]->setWordWrap(true);
        sizeLabels_[i]->setVisible(false);
        g->addWidget(sizeLabels_[i], 0, 2, 2, 1);
        g->setColumnStretch(1, 1);
        v->addWidget(tile);
        v->addWidget(line(tiles));
    }
    v->addStretch(1);
    return tiles;
}

// Returns the page and hands its table back through the pointer argument. Both are owned by the
// stack through their parents; setting a model and columns is left to the caller.
QWidget *GRVPhotoJunksCleanViewController::buildDetail(GRVCustomHeaderTableView **table, const QString &name)
{
    auto *host = new QWidget(stack_);
    host->setObjectName(name);
    auto *l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    auto *t = new GRVCustomHeaderTableView(host);
    t->setObjectName(name == QLatin1String("photoTrashView") ? QStringLiteral("photoTrashTableView")
                                                              : QStringLiteral("_photoCachesTableView"));
    l->addWidget(t);
    *table = t;
    return host;
}

// --- run ----------------------------------------------------------------------------------

void GRVPhotoJunksCleanViewController::bindController()
{
    GRVJunkRunController *c = controller_.get();
    connect(c, &GRVJunkRunController::actionChanged, this, &GRVPhotoJunksCleanViewController::applyAction);
    // The window hears of the state only while the page is open, but the Back and Scan again row
    // is brought up to date either way, since it depends on the same state.
    connect(c, &GRVJunkRunController::pageStateChanged, this, [this](int state) {
        if (!closed_ && delegate_)
            delegate_->setCleanPageState(static_cast<GRVPageState>(state));
        showBackToScan();
    });
    connect(c, &GRVJunkRunController::busyChanged, this, [this](bool busy) {
        if (!closed_ && delegate_)
            delegate_->setIsCanTagAllBtn(busy);
    });
    // Puts all categories back to waiting before the first one reports. Each tile keeps the
    // waiting text until a progress, found, empty or not scanned signal for its own category
    // replaces it.
    connect(c, &GRVJunkRunController::scanStarted, this, [this] {
        for (int i = 0; i < kJunkCategoryCount; ++i) {
            if (tileButtons_[i])
                tileButtons_[i]->deleteLater();
            setCategoryText(i, localized("Clean_View_Txt16"));
            // The style sheet overrides the label's own font and colour while the category waits.
            // The handlers that report on a category set an empty style sheet, which brings back
            // the blue 14 pixel look from buildTiles().
            sizeLabels_[i]->setStyleSheet(QStringLiteral("color:#666666; font-size:12px;"));
            rings_[i]->setVisible(false);
        }
        if (delegate_)
            delegate_->applyBar(junkBar());
    });
    connect(c, &GRVJunkRunController::ringStarted, this, [this](int category) {
        // One ring is visible at a time, so starting a category also hides the ring of the one
        // before it.
        for (int i = 0; i < kJunkCategoryCount; ++i)
            rings_[i]->setVisible(i == category);
        // Set without animation so that the ring does not visibly run backwards from the angle an
        // earlier scan left it at.
        rings_[category]->setProgressWithOutAnimation(GRVPhotoTrashProgressView::kEmptyAngle);
    });
    connect(c, &GRVJunkRunController::ringProgress, this, [this](int category, double angle, qint64 size) {
        sizeLabels_[category]->setStyleSheet({});
        setCategoryText(category, sizeText(size));
        rings_[category]->setProgressAngle(float(angle));
    });
    // Fills the ring whatever angle the last progress signal gave. It stays visible until the next
    // category starts or showTiles() hides all rings.
    connect(c, &GRVJunkRunController::ringComplete, this, [this](int category) {
        rings_[category]->setProgressAngle(GRVPhotoTrashProgressView::kFullAngle);
    });
    connect(c, &GRVJunkRunController::categoryFound, this, [this](int category, qint64 size) {
        sizeLabels_[category]->setStyleSheet({});
        setCategoryText(category, sizeText(size));
    });
    connect(c, &GRVJunkRunController::categoryEmpty, this, [this](int category) {
        sizeLabels_[category]->setStyleSheet({});
        setCategoryText(category, localized("Clean_View_Txt14"));
    });
    connect(c, &GRVJunkRunController::categoryNotScanned, this, [this](int category) {
        sizeLabels_[category]->setStyleSheet({});
        setCategoryText(category, notScannedText(controller_->categoryErrorId(GRVJunkCategory(category))));
    });
    connect(c, &GRVJunkRunController::scanFinished, this, &GRVPhotoJunksCleanViewController::showTiles);
    connect(c, &GRVJunkRunController::stopQuestion, this, [this] {
        askQuestion(Question::Stop, localized("Clean_View_Txt18"), localized("Confirm_Window_No"), localized("Button_Text_Yes"));
    });
    // Acts only if the stop question is the one on the panel; otherwise it would take away a clean
    // question the user still has to answer. No answer goes back to the controller, which withdrew
    // the question itself.
    connect(c, &GRVJunkRunController::stopQuestionWithdrawn, this, [this] {
        if (question_ != Question::Stop)
            return;
        question_ = Question::None;
        operation_->loadViewController(rootView_, GRVPanelCode::ConfirmationOut);
    });
    connect(c, &GRVJunkRunController::cleanQuestion, this, [this](const GRVJunkCleanPlan &plan) {
        askQuestion(Question::Clean, cleanQuestionText(plan), localized("Confirm_Window_No"), localized("Clean_Confirm_Button"),
                    localized("Clean_Confirm_Title"));
        showBackToScan();   // nothing else is offered while the question is up
    });
    connect(c, &GRVJunkRunController::cleanRefused, this, [this] {
        // Nothing can be cleaned on a device that went or stopped answering: no "ticked to clean".
        if (delegate_ && !closed_)
            delegate_->applyBar(GRVBarRequest().withSizeSummaryHidden(true));
        showBackToScan();
    });
    connect(c, &GRVJunkRunController::cleanStarted, this, [this] {
        // A clean can start while a detail list is open. Going back to the tiles first puts the
        // per category texts set below in view.
        if (isContentView())
            backBtn();
        for (int i = 0; i < kJunkCategoryCount; ++i) {
            if (tileButtons_[i])
                tileButtons_[i]->deleteLater();
            // deleteLater() removes the button only once control is back in the event loop, but
            // setCategoryText() shows the label only where this pointer is null. Clearing it now
            // makes the label appear at once.
            tileButtons_[i] = nullptr;
            // From here the tile shows what is being cleaned and not what was found: with 300 MB
            // found and 120 MB ticked it reads 120 MB. With nothing ticked it shows the empty
            // text, and a category that was not scanned keeps its reason.
            const qint64 checked = controller_->checkedSize(GRVJunkCategory(i));
            if (!controller_->categoryScanned(GRVJunkCategory(i)))
                setCategoryText(i, notScannedText(controller_->categoryErrorId(GRVJunkCategory(i))));
            else
                setCategoryText(i, checked > 0 ? sizeText(checked) : localized("Clean_View_Txt14"));
        }
        cleaningNotice_->setVisible(true);
    });
    connect(c, &GRVJunkRunController::cleanCategoryDone, this,
            [this](int category) { setCategoryText(category, localized("Clean_View_Txt9")); });
    connect(c, &GRVJunkRunController::cleanFinished, this, [this](const GRVJunkCleanReport &report) {
        cleaningNotice_->setVisible(false);
        for (int i = 0; i < kJunkCategoryCount; ++i) {
            rings_[i]->setVisible(false);
            sizeLabels_[i]->setVisible(false);
        }
        if (delegate_) {
            delegate_->applyBar(GRVBarRequest().withSizeSummaryHidden(true));
            delegate_->loadDeviceSize();
        }
        completeTitle_->setText(completionTitle(report));
        completePrompt_->setText(completionText(report));
        scanAgain_->setVisible(true);
        // Unread until the user goes back from it: a page that goes with its device first leaves
        // it for the device's next page, unless it stayed on the screen long enough to read.
        unreadCompletion_ = resultNotice(report).value_or(QString());
        likeLink_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(localized("Clean_LikeUrl").toHtmlEscaped(), localized("Clean_Like_Link").toHtmlEscaped()));
        // The completion page is made current before the watch on it begins, so the watch starts
        // on a page already brought up with its final text.
        showContent(Content::Complete);
        completionSeen_->watch(completeView_);
    });
    connect(c, &GRVJunkRunController::wentBack, this, [this] {
        // Going back counts as having read the result, so teardown() must not leave it again as a
        // notice for the device's next page.
        unreadCompletion_.clear();
        completionSeen_->forget();
        if (delegate_)
            delegate_->applyBar(junkBar());
        // The lists were built from the old scan's items, and the entered...Details() methods
        // build a new one only when the pointer is null. A pointer kept here would show the old
        // items after the next scan.
        delete filterController_;
        filterController_ = nullptr;
        delete trashList_;
        trashList_ = nullptr;
        // The cache table's counterpart to the two deletions above: enteredPhotoCachesDetails()
        // loads files only into an empty model.
        cacheModel_->setFiles({});
        for (int i = 0; i < kJunkCategoryCount; ++i) {
            sizeLabels_[i]->setVisible(false);
            if (tileButtons_[i])
                tileButtons_[i]->deleteLater();
        }
        showContent(Content::Tiles);
        showBackToScan();
    });
}

// Works out the row from the current state each time and remembers nothing, so it can be called
// after any change. Whatever alters the content, the page state, the ticks or the question should
// end with a call here.
void GRVPhotoJunksCleanViewController::showBackToScan()
{
    const bool onTiles = !closed_ && content_ == Content::Tiles;
    // Back also requires the Listed state, while Scan again depends on the controller's answer
    // alone. The row can therefore appear with only the Scan again button; its text is then empty
    // but still takes the stretch that keeps the button at the right.
    const bool back = onTiles && controller_->pageState() == GRVPageState::Listed && controller_->canGoBack();
    const bool again = onTiles && controller_->canScanAgain();
    // A device that went or stopped answering is why nothing can be cleaned, ticked or not.
    const QString lost = controller_->deviceLostWhyId();
    // Without Back the text gives way (it keeps its room: the buttons stay at the row's end).
    nothingTickedText_->setText(!back ? QString()
                                    : lost.isEmpty()
                                    ? localized("Clean_View_Nothing_Ticked")
                                    : localized("Clean_View_Device_Lost").arg(StringTable::localizedString(lost)));
    backToScan_->setVisible(back);
    scanAgainFound_->setVisible(again);
    nothingTicked_->setVisible(back || again);
}

// Title and enabled state are both fetched from the controller on every change, so the button
// cannot pair the title of one state with the enabling of another. The title goes to the bar as a
// string table key, not as text.
void GRVPhotoJunksCleanViewController::applyAction()
{
    if (closed_ || !delegate_)
        return;
    delegate_->applyBar(GRVBarRequest::action(controller_->actionTitleKey()).withActionEnabled(controller_->actionEnabled()));
}

void GRVPhotoJunksCleanViewController::setCategoryText(int category, const QString &text)
{
    sizeLabels_[category]->setText(text);
    // A figure keeps to its column; a sentence (why the category was not scanned) takes more room.
    constexpr int kFigureWidth = 140, kSentenceWidth = 300;
    // The length decides, not the caller: "12.5 MB" has 7 characters and counts as a figure, a
    // reason of 40 characters counts as a sentence. A short reason of up to 24 characters is laid
    // out like a figure.
    const bool sentence = text.size() > 24;
    // For a sentence minimum and maximum are both 300, which fixes the width the text wraps at.
    // For a figure the maximum has to be released again, because the same label may have held a
    // sentence before.
    sizeLabels_[category]->setMinimumWidth(sentence ? kSentenceWidth : kFigureWidth);
    sizeLabels_[category]->setMaximumWidth(sentence ? kSentenceWidth : QWIDGETSIZE_MAX);
    // While a tile has its button, the button carries the size, so the label stays hidden even
    // though its text is updated.
    sizeLabels_[category]->setVisible(!tileButtons_[category]);
}

// total decides whether the bar gets a size summary and checked is the figure in it. A scan that
// found 500 MB with nothing ticked therefore still shows a summary, with a size of zero.
void GRVPhotoJunksCleanViewController::showTiles(qint64 total, qint64 checked)
{
    for (int i = 0; i < kJunkCategoryCount; ++i) {
        rings_[i]->setVisible(false);
        const qint64 size = controller_->categorySize(GRVJunkCategory(i));
        // A category without a size gets no button and keeps the label set by its own signal, such
        // as the empty text or the reason it was not scanned. Without the button its row does not
        // open either.
        if (size <= 0)
            continue;
        auto *button = new GRVTrashBtn(QRect(0, 0, 110, 24), sizeText(size), QStringLiteral("trash_arrow"), tiles_[i]);
        button->setObjectName(QStringLiteral("tileButton%1").arg(i));
        // The cast holds because buildTiles() gives every tile a QGridLayout. Column 3 is the one
        // that method leaves free, and the button spans both rows like the size label it replaces.
        static_cast<QGridLayout *>(tiles_[i]->layout())->addWidget(button, 0, 3, 2, 1);
        // This pointer does more than hold the button: eventFilter() lets the row open only while
        // it is set, and setCategoryText() hides the label because of it.
        tileButtons_[i] = button;
        sizeLabels_[i]->setVisible(false);
        connect(button, &QAbstractButton::clicked, this, [this, i] { openCategory(i); });
    }
    // A device lost during the scan cleans nothing: what is ticked is not offered to clean.
    const bool cleanable = controller_->deviceLostWhyId().isEmpty();
    if (total > 0 && cleanable && delegate_ && !closed_)
        delegate_->applyBar(
            GRVBarRequest().withSizeSummary(sizeText(checked) + localized("Clean_View_Txt15")).withSizeSummaryHidden(false));
    else if (delegate_ && !closed_)
        delegate_->applyBar(GRVBarRequest().withSizeSummaryHidden(true));
    showBackToScan();
}

// Without a title the text goes to the panel as one block. With a title it is split at the line
// breaks, which undoes the join in cleanQuestionText() and gives the panel one entry for each
// statement.
void GRVPhotoJunksCleanViewController::askQuestion(Question question, const QString &text, const QString &cancel,
                                                   const QString &confirm, const QString &title)
{
    question_ = question;
    operation_->loadViewController(rootView_, GRVPanelCode::ConfirmationIn);
    if (title.isEmpty())
        operation_->showCleanBeforeStatus(text, cancel, confirm);
    else
        operation_->showCleanBeforeStatus(title, text.split(QLatin1Char('\n')), cancel, confirm);
}

void GRVPhotoJunksCleanViewController::cancelBtnOperation()
{
    // The question is cleared before the controller hears the answer. A signal it sends from
    // inside that call, even one that asks a new question, then finds no old one, and a second
    // click finds None and gives the controller no second answer.
    const Question q = std::exchange(question_, Question::None);
    operation_->loadViewController(rootView_, GRVPanelCode::ConfirmationOut);
    if (q == Question::Stop)
        controller_->cancelStopScan();
    else if (q == Question::Clean)
        controller_->cancelClean();
    showBackToScan();
}

void GRVPhotoJunksCleanViewController::cleanBtnOperation()
{
    // Panel and question are put away before the controller acts, as in cancelBtnOperation(), so
    // that whatever the confirmed stop or clean sets off meets a page with no question open.
    const Question q = std::exchange(question_, Question::None);
    operation_->loadViewController(rootView_, GRVPanelCode::ConfirmationOut);
    if (q == Question::Stop)
        controller_->confirmStopScan();
    else if (q == Question::Clean)
        controller_->confirmClean();
}

// Counts of zero are left out, while the permanent and total lines are always there. A plan with 3
// cache files, nothing else and no backup folder gives three lines: caches, permanent, total.
QString GRVPhotoJunksCleanViewController::cleanQuestionText(const GRVJunkCleanPlan &plan)
{
    // What goes, in things a user can check on the phone: cache files, edits, whole photos (each
    // with its thumbnails and edits), never a count of the files behind them.
    QStringList lines;
    if (plan.cacheFiles > 0)
        lines << localized("Clean_Confirm_Caches").arg(plan.cacheFiles);
    if (plan.editsDropped > 0)
        lines << localized("Clean_Confirm_Edits").arg(plan.editsDropped);
    if (plan.wholePhotosRemoved() > 0)
        lines << localized("Clean_Confirm_Whole").arg(plan.wholePhotosRemoved());
    if (plan.originalsReplaced > 0)
        lines << localized("Clean_Confirm_Replace").arg(plan.originalsReplaced);
    // What cannot be taken back, what is kept, and what the figure at the bottom counts.
    lines << localized("Clean_Confirm_Permanent");
    if (!plan.backupFolder.isEmpty())
        lines << localized("Clean_Confirm_Backup").arg(QDir::toNativeSeparators(plan.backupFolder));
    lines << localized("Clean_Confirm_Total").arg(sizeText(plan.checkedBytes));
    return lines.join(QLatin1Char('\n'));
}

// The tests run from worst to best and the first match wins. A failed photo clean is named as
// failed even if cache files went, and "complete" is what remains when no other case applies.
QString GRVPhotoJunksCleanViewController::completionTitle(const GRVJunkCleanReport &report)
{
    // "Complete" only for a clean that went through; one that did nothing or failed says so.
    if (!report.photoCleanSucceeded)
        return localized("Clean_Failed_Title");
    // Both conditions are needed: no cleaned items but 4096 bytes freed goes on to the next test.
    // This one comes before the failures, so a clean with 0 items, 0 bytes and 2 failures gets the
    // "nothing" title and its failures are told in the text.
    if (report.itemsCleaned == 0 && report.bytesFreed <= 0)
        return localized("Clean_Nothing_Title");
    if (!report.failures.isEmpty() || report.changedSinceScan > 0 || report.cacheCleanSkipped)
        return localized("Clean_Partly_Title");
    return localized("CleanComplete_Text_1");
}

QString GRVPhotoJunksCleanViewController::completionText(const GRVJunkCleanReport &report)
{
    // The freed size is always the first line, also for a failed clean, and the others are added
    // only where the report has something to say. The tests are independent of each other, so one
    // report can add several lines.
    QStringList lines{localized("TransComplete_Text_1").arg(sizeText(report.bytesFreed))};
    // The figure ticked counted the photos' pictures; what the clean freed is what it removed.
    // Said only of a clean that freed something: a clean that freed nothing has no difference
    // to explain.
    if (report.bytesFreed > 0 && report.bytesTicked > 0 && report.bytesFreed != report.bytesTicked)
        lines << localized("Clean_Freed_Differs").arg(sizeText(report.bytesTicked));
    // An earlier clean the device was left in the middle of, finished or undone first: told as
    // after a connect.
    if (!report.earlierClean.isEmpty())
        lines << report.earlierClean;
    // "Left as it was" only when the engine checked it; a clean the device cut short is finished
    // or undone when the device connects again.
    if (!report.photoCleanSucceeded)
        lines << localized(report.photoCleanInterrupted       ? "Clean_Cut_Text"
                               : report.photoLibraryUnchanged ? "Clean_Failed_Text"
                                                              : "Clean_Failed_Unchecked")
                     .arg(report.photoCleanErrorId.isEmpty() ? report.photoCleanError
                                                             : StringTable::localizedString(report.photoCleanErrorId));
    if (!report.photoCleanSucceeded && !report.photoCleanRepair.isEmpty())
        lines << report.photoCleanRepair;
    if (report.photoCleanWaiting > 0)
        lines << localized("Clean_Work_Waits").arg(report.photoCleanWaiting);
    if (report.cacheCleanSkipped)
        lines << localized("Clean_Caches_Left");
    if (report.changedSinceScan > 0)
        lines << localized("Clean_Library_Changed").arg(report.changedSinceScan);
    if (!report.failures.isEmpty()) {
        lines << localized("Clean_Items_Failed").arg(report.failures.size());
        // The line before gives the full number, the list is cut: 11 failures show the count 11,
        // eight paths and an ellipsis, while exactly 8 show all eight and no ellipsis. Path and
        // reason go into one arg() call, so a "%2" inside a path is not taken for a placeholder.
        constexpr int kShown = 8;
        for (int i = 0; i < std::min<int>(kShown, report.failures.size()); ++i)
            lines << QStringLiteral("  %1: %2").arg(report.failures[i].path, report.failures[i].reason);
        if (report.failures.size() > kShown)
            lines << QStringLiteral("  \u2026");
    }
    return lines.join(QLatin1Char('\n'));
}

// Gives the text to leave for later, or nothing. Only an interrupted photo clean whose cache clean
// was not skipped yields no value; cleanFinished turns that into an empty unreadCompletion_, and
// teardown() then leaves no notice.
std::optional<QString> GRVPhotoJunksCleanViewController::resultNotice(const GRVJunkCleanReport &report)
{
    if (!report.photoCleanInterrupted)
        return completionTitle(report) + u'\n' + completionText(report);
    // What the photo clean did is the repair's to tell; only the cache files are this clean's.
    if (report.cacheCleanSkipped)
        return localized("Clean_Caches_Left");
    return std::nullopt;
}

// --- action button ------------------------------------------------------------------------

void GRVPhotoJunksCleanViewController::scanPhotoTrash()
{
    // This and the two methods below only pass the request on. What changes on the page follows
    // from the controller's signals, so a request the controller turns down needs nothing undone
    // here.
    controller_->scanPhotoTrash();
}

void GRVPhotoJunksCleanViewController::stopScanPhotoTrash()
{
    controller_->stopScanPhotoTrash();
}

void GRVPhotoJunksCleanViewController::cleanPhotoTrash()
{
    controller_->cleanPhotoTrash();
}

qint64 GRVPhotoJunksCleanViewController::getCheckSize() const
{
    return controller_->getCheckSize();
}

// The string argument is not used. The reset of the page happens in the wentBack handler, so it is
// the same whether the request came from here or from the page's own Back button.
void GRVPhotoJunksCleanViewController::backView(const std::optional<QString> &)
{
    controller_->backView();
}

void GRVPhotoJunksCleanViewController::teardown()
{
    // A page may be torn down by its owner and then again by its destructor; the second call must
    // not leave the notice or stop the controller twice.
    if (closed_)
        return;
    // The busy flag this page raised goes down with it; nothing else reaches the window later.
    if (controller_->isBusy() && delegate_)
        delegate_->setIsCanTagAllBtn(false);
    // Set after the busy flag is lowered and before the controller is torn down, so that state and
    // busy signals sent during its teardown no longer reach the window through the handlers that
    // check closed_.
    closed_ = true;
    controller_->teardown();
    question_ = Question::None;
    // A notice is left only if there is a result not yet gone back from, it was not on the screen
    // long enough, and the device has a key to file it under. std::exchange() empties the text as
    // it is handed over.
    if (!unreadCompletion_.isEmpty() && !completionSeen_->seen() && !source_.uniqueKey.isEmpty())
        GRVRunNotices::singleton().leave(source_.uniqueKey, GRVRunNotice{std::exchange(unreadCompletion_, {}), {}, {}});
}

// The handlers stand in category order, as in kTiles. The index is not checked; the callers pass a
// loop counter below kJunkCategoryCount.
void GRVPhotoJunksCleanViewController::openCategory(int category)
{
    void (GRVPhotoJunksCleanViewController::*open[])() = {&GRVPhotoJunksCleanViewController::enteredFilterDetails,
                                                          &GRVPhotoJunksCleanViewController::enteredPhotoTrashDetails,
                                                          &GRVPhotoJunksCleanViewController::enteredPhotoCachesDetails};
    (this->*open[category])();
}

bool GRVPhotoJunksCleanViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, since only then is the event a QMouseEvent. A
    // release over a plain label arrives here too, because the label ignores it and Qt passes it
    // on to the tile.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < kJunkCategoryCount; ++i) {
            // A row opens only while it offers what it found (its chevron is there).
            if (watched == tiles_[i] && tileButtons_[i] && content_ == Content::Tiles) {
                // Returning true afterwards ends the event here; all other events go on to their
                // usual handling.
                openCategory(i);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool GRVPhotoJunksCleanViewController::waitUntilSafe(int timeoutMs)
{
    return controller_->waitUntilSafe(timeoutMs);
}

// --- detail views -------------------------------------------------------------------------

void GRVPhotoJunksCleanViewController::showContent(Content content)
{
    // Stored first because showBackToScan(), called at the end, reads it to tell whether the tiles
    // are showing.
    content_ = content;
    const bool detail = isContentView();
    topBar_->setVisible(detail);
    // Its entries act on filterController_, the edited photos' list, so it has no use on the other
    // detail pages.
    popUpButton_->setVisible(content == Content::EditedDetail);
    switch (content) {
    case Content::Tiles:
        stack_->setCurrentWidget(tileView_);
        break;
    case Content::EditedDetail:
        titleTextField_->setText(localized("Clean_View_Txt3"));
        stack_->setCurrentWidget(filterHost_);
        break;
    case Content::TrashDetail:
        titleTextField_->setText(localized("Clean_View_Txt5"));
        stack_->setCurrentWidget(trashView_);
        break;
    case Content::CacheDetail:
        titleTextField_->setText(localized("Clean_View_Txt12"));
        stack_->setCurrentWidget(cachesView_);
        break;
    case Content::Complete:
        stack_->setCurrentWidget(completeView_);
        break;
    }
    showBackToScan();
}

void GRVPhotoJunksCleanViewController::enteredFilterDetails()
{
    GRVAbstractScanClean *scanner = controller_->getFilterPhotoScan();
    // A list opens only when its scanner exists and the page is in the Listed state. Otherwise the
    // click does nothing and the page stays where it is.
    if (!scanner || controller_->pageState() != GRVPageState::Listed)
        return;
    qCInfo(lcCleaner) << "enter FilterDetails";
    // Built once per scan: leaving the list and opening it again finds the same widget, until the
    // wentBack handler deletes it.
    if (!filterController_) {
        // The reader is kept by the collection view for later reads, so it holds the engine weakly
        // and does not prolong its life. If the engine has gone, a read returns no value.
        std::weak_ptr<GRVJunkRunEngine> engine = engine_;
        auto reader = [engine](const QString &path) -> std::optional<QByteArray> {
            auto e = engine.lock();
            // The shift is done in 64 bits and gives 64 * 1,048,576 = 67,108,864 as the second
            // argument.
            return e ? e->readFile(path, qint64(64) << 20) : std::nullopt;
        };
        filterController_ = new GRVEditedPhotoCollectionViewController(scanner->photoItems(), reader, filterHost_);
        filterHost_->layout()->addWidget(filterController_);
        connect(filterController_, &GRVEditedPhotoCollectionViewController::checksChanged, this,
                [this] { choicesChanged(); });
    }
    showContent(Content::EditedDetail);
}

void GRVPhotoJunksCleanViewController::enteredPhotoTrashDetails()
{
    GRVAbstractScanClean *scanner = controller_->getPhotoTrashScan();
    if (!scanner || controller_->pageState() != GRVPageState::Listed)
        return;
    qCInfo(lcCleaner) << "enter PhotoTrashDetails";
    if (!trashList_) {
        // The page passes itself to the list, which reports its ticked size through
        // setCheckFileSize(). That is why no checksChanged signal is connected here, as it is for
        // the other two lists.
        trashList_ = GRVCameraRollViewController::photoJunkList(
            source_, std::make_shared<const GRVPhotoList>(scanner->photoItems()), this, trashView_);
        trashView_->layout()->addWidget(trashList_);
        trashList_->setTableViewHeaderImport();
    }
    showContent(Content::TrashDetail);
}

void GRVPhotoJunksCleanViewController::enteredPhotoCachesDetails()
{
    GRVAbstractScanClean *scanner = controller_->getPhotoCachesScan();
    if (!scanner || controller_->pageState() != GRVPageState::Listed)
        return;
    qCInfo(lcCleaner) << "enter PhotoCachesDetails";
    // An empty model means that the files of this scan have not been loaded yet. On later visits
    // the rows stay as they are, including the order the user sorted them in.
    if (cacheModel_->rowCount() == 0)
        cacheModel_->setFiles(scanner->getScanResult().scanItems);
    // Opening the page changes no tick, so the header is set here directly and not left to
    // checksChanged. For a table without rows it is left alone.
    if (cacheModel_->rowCount() > 0)
        cachesTable_->changeHeaderCheckState(cacheModel_->headerState());
    showContent(Content::CacheDetail);
}

// Only changes the page. The detail lists and their ticks stay, unlike the controller's
// backView(), whose wentBack signal discards them.
void GRVPhotoJunksCleanViewController::backBtn()
{
    showContent(Content::Tiles);
}

void GRVPhotoJunksCleanViewController::pupoBtn(const QString &title)
{
    if (!filterController_)
        return;
    const QFontMetrics metrics(Theme::helveticaNeue(12));
    // The fixed width follows the title with 30 pixels added, kept between 50 and 180: a text of
    // 100 pixels gives 130, one of 10 gives 50 and one of 200 gives 180.
    popUpButton_->setFixedWidth(std::clamp(metrics.horizontalAdvance(title) + 30, 50, 180));
    popUpButton_->setText(title);
    if (title == QLatin1String("Select original photos"))
        filterController_->selectOriginalPhotos();
    else if (title == QLatin1String("Select filtered photos"))
        filterController_->selectFilteredPhotos();
    else if (title == QLatin1String("Select All"))
        filterController_->selectAllPhoto();
    else if (title == QLatin1String("Deselect All"))
        filterController_->deselectAllPhoto();
}

qint64 GRVPhotoJunksCleanViewController::checkFileSize(Scan scan) const
{
    // Indexed by the numeric value of Scan, so the order here has to match that enum's order.
    // Reordering or extending Scan means changing this table too.
    static constexpr GRVJunkCategory kOf[] = {GRVJunkCategory::Edited, GRVJunkCategory::Trash, GRVJunkCategory::Cache};
    return controller_->checkedSize(kOf[scan]);
}

void GRVPhotoJunksCleanViewController::setCheckFileSize(Scan scan, qint64 bytes)
{
    // Only the trashed photos' list writes its figure; the other categories keep their own.
    GRVAbstractScanClean *scanner = scan == PhotoTrashScan ? controller_->getPhotoTrashScan() : nullptr;
    if (!scanner)
        return;
    // The figure is written into the scanner's own result before the controller is asked to
    // follow, so that it works with the new value. The row is refreshed last because it asks the
    // controller what is possible now.
    scanner->getScanResult().checkFileSize = bytes;
    controller_->followChecks();
    showBackToScan();
}

void GRVPhotoJunksCleanViewController::choicesChanged()
{
    // The controller must take in the new ticks first: showBackToScan() asks it whether Back and
    // Scan again are available, and the other order would show the answer for the old ticks.
    controller_->checksChanged();
    showBackToScan();
}
