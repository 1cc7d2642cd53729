/*
 * Draws the program's controls in chosen states, saves each picture as a PNG and then lays all of
 * them out on one contact sheet. A drawing method builds a card, places a control on it, brings it
 * into its state by setters, synthetic events or notifications, and hands the card to shoot(),
 * which grabs it and passes the image to shootImage(). The images gather in m_shots and failed
 * writes in m_failures, so the sheet has to come after the drawing methods. A card owns the
 * controls on it and goes at the end of its scope, while the image taken from it stays.
 */
#include "Gallery.h"

#include "GRVAlertBtn.h"
#include "GRVAlertOperationViewController.h"
#include "GRVAlbumNameButton.h"
#include "GRVAnimateProgressBar.h"
#include "GRVBackgroundBorderView.h"
#include "GRVBorderRectAndColorView.h"
#include "GRVCheckBoxCell.h"
#include "GRVCheckBtn.h"
#include "GRVCommonButtonCell.h"
#include "GRVCustomImageView.h"
#include "GRVCustomTextField.h"
#include "GRVDataCheckBtn.h"
#include "GRVFlippedView.h"
#include "GRVGeneralButton.h"
#include "GRVHoverButton.h"
#include "GRVImportBtn.h"
#include "GRVIndicatorView.h"
#include "GRVMouseStatus.h"
#include "GRVNextButton.h"
#include "GRVNoteScrollView.h"
#include "GRVPhotoCheckBtn.h"
#include "GRVProgressViewController.h"
#include "GRVRefreshLoadingView.h"
#include "GRVScrollView.h"
#include "GRVSelecedDeviceBtn.h"
#include "GRVSelectedAllBtn.h"
#include "GRVSelectionView.h"
#include "GRVSignOutButton.h"
#include "GRVSpecialBlueView.h"
#include "GRVSpecialView.h"
#include "GRVTileBackgroundView.h"
#include "GRVToolBarButton.h"
#include "GRVTrashBtn.h"
#include "GRVVolumeView.h"
#include "GRVWhiteView.h"
#include "ImageStore.h"
#include "NotificationCenter.h"
#include "StringTable.h"
#include "Theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTableView>

#include <memory>

namespace {

// The margin around a control on its card, and the gap between pictures on the sheet. shoot() adds
// it at the right and the bottom only; the left and top margins come from placing the control at
// (padding, padding).
constexpr int padding = 12;

// The card has no parent, so the returned pointer is its one owner, and a control created with
// card.get() as its parent is deleted with it. Do not delete such a control separately or keep a
// pointer to it beyond the card.
std::unique_ptr<QWidget> makeCard(const QColor &backdrop = Qt::white)
{
    auto card = std::make_unique<QWidget>();
    // Lets a card be shown, as the spinner needs, without a window appearing on the screen.
    card->setAttribute(Qt::WA_DontShowOnScreen);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, backdrop);
    card->setPalette(palette);
    card->setAutoFillBackground(true);
    return card;
}

// Tells the widget that the pointer came in, without moving the real one. sendEvent() delivers at
// once, so the widget has handled the event when this returns and the picture can be taken
// straight away.
void enter(QWidget *widget)
{
    const QPointF at(2, 2);
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

// Sends a left button event to the widget directly; at is in the widget's own coordinates. As with
// enter(), the event is handled before this returns.
void mouse(QWidget *widget, QEvent::Type type, const QPointF &at)
{
    // Qt wants the buttons held after the event: a press therefore reports the left button as held
    // and a release reports none, while the button that caused the event is the left one in both
    // cases.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Presses without a release, so that the control is still held down when its picture is taken. The
// point (2, 2) lies inside even the smallest control pressed here, the 14 pixel select-all button.
void press(QWidget *widget)
{
    mouse(widget, QEvent::MouseButtonPress, QPointF(2, 2));
}

// Demo art for pictures that owners hand to the controls (not part of the image set).
QPixmap disc(int size, const QColor &colour)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents; the transparent fill also gives it the alpha channel
    // that lets the card show around the disc.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The half pixel on each side keeps the smoothed edge inside the pixmap: at size 80 the circle
    // runs from 0.5 to 79.5.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    return pixmap;
}

QPixmap roundedIcon(int size, const QColor &colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
    return pixmap;
}

QPixmap photo(const QSize &size)
{
    // The image starts with undefined pixels; the gradient below covers the whole of it, so no
    // fill is needed first.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(70, 120, 80));
    painter.setPen(Qt::NoPen);
    // The hill is wider and lower than the picture and is cut off at its edges: at 96 by 96 it
    // starts at x -19.2, is 134.4 wide and has its top at y 57.6, so that only its upper part
    // shows.
    painter.drawEllipse(QRectF(-size.width() * 0.2, size.height() * 0.6, size.width() * 1.4, size.height()));
    return QPixmap::fromImage(image);
}

} // namespace

Gallery::Gallery(const QDir &folder)
    : m_folder(folder)
{
}

// Runs the drawing methods in the order in which their pictures appear on the sheet. writeSheet()
// comes last because it reads what they gathered, and m_failures is looked at after it: one
// picture that could not be written makes the result false even when the sheet itself was saved.
// Nothing is cleared here, so a second call would put the pictures on the sheet again.
bool Gallery::renderAll()
{
    signOutButtons();
    toolBarButtons();
    deviceSelector();
    importAndHoverButtons();
    numberedButtons();
    checkBoxes();
    checkBoxCell();
    generalButtons();
    alertButtons();
    commonButtonCell();
    panelViews();
    utilityViews();
    scrollViews();
    operationDialog();
    progressWidgets();
    progressView();
    listTables();
    categoryTiles();
    textButtons();
    idleControls();
    photoGrids();
    return writeSheet() && m_failures.isEmpty();
}

// Fits the card to what lies on it, then paints it into an image. Only direct children of the card
// count for the size; a label inside a panel does not.
void Gallery::shoot(QWidget *card, const QString &name, const QColor &)
{
    const QRect content = card->childrenRect();
    // QRect::right() is the last column inside the rectangle, hence the 1. A control 80 wide at x
    // 12 has its right at 91, which gives a card of 91 + 1 + 12 = 104 pixels, with 12 on both
    // sides.
    card->resize(content.right() + 1 + padding, content.bottom() + 1 + padding);
    shootImage(card->grab().toImage(), name);
}

// Saves one picture and remembers it for the sheet. Called directly for images that must not be
// resized to their content or that never were on a card. The name is the file name too, so two
// pictures of the same name would overwrite each other in the folder.
void Gallery::shootImage(const QImage &image, const QString &name)
{
    // The folder must exist already: saving does not create it, and the write then ends up in
    // m_failures.
    const QString path = m_folder.filePath(name + QLatin1String(".png"));
    if (!image.save(path, "PNG"))
        m_failures.append(QStringLiteral("cannot write %1").arg(path));
    // Recorded even when the write failed, so the sheet still shows the picture while renderAll()
    // reports the failure.
    m_shots.append({name, image});
}

// Works in two passes, because the size of the sheet is known only once every picture has its
// place: the first fills placed and measures, the second draws. Returns false only when the sheet
// itself cannot be saved.
bool Gallery::writeSheet()
{
    // All pictures on one sheet, in rows, each with its name under it.
    const int maxWidth = 1100;
    const QFont font = Theme::systemFont(11);
    const int labelHeight = 16;
    // The top left corner of a picture on the sheet, and its index in m_shots.
    struct Placed
    {
        QPoint at;
        int index;
    };
    QList<Placed> placed;
    int x = padding, y = padding, rowHeight = 0, sheetWidth = 0;
    for (int i = 0; i < m_shots.size(); ++i) {
        const QSize size = m_shots.at(i).image.size();
        // A narrow picture still gets 140 pixels, so that its name has room: a card of 56 pixels,
        // from a 32 pixel button, takes a cell of 140.
        const int cellWidth = qMax(size.width(), 140);
        // Starts a new row when the cell would pass the limit. With cells of 140 the starts are
        // 12, 164 and so on up to 924, seven in a row; the eighth would run from 1076 to 1216. The
        // second condition keeps a picture wider than the limit in the row it starts, where
        // otherwise an empty row would come before it.
        if (x + cellWidth > maxWidth && x > padding) {
            x = padding;
            y += rowHeight + labelHeight + padding;
            rowHeight = 0;
        }
        placed.append({QPoint(x, y), i});
        x += cellWidth + padding;
        rowHeight = qMax(rowHeight, size.height());
        // x already lies one gap beyond the cell, so the widest row brings its right margin with
        // it. A picture beyond maxWidth widens the sheet and is not cut.
        sheetWidth = qMax(sheetWidth, x);
    }
    // The last row is not yet in y, so its height, its names and the bottom margin are added here.
    // Without any pictures the width is 0, the image is null and saving it fails.
    QImage sheet(sheetWidth, y + rowHeight + labelHeight + padding, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    for (const Placed &p : placed) {
        const Shot &shot = m_shots.at(p.index);
        painter.drawImage(p.at, shot.image);
        // The name stands right under its own picture, not at the bottom of the row. The rectangle
        // is as wide as the cell, so a longer name is clipped and does not run into the next one.
        painter.drawText(QRect(p.at.x(), p.at.y() + shot.image.height() + 2, qMax(shot.image.width(), 140), labelHeight),
                         Qt::AlignLeft | Qt::AlignTop, shot.name);
    }
    // Painting has to be over before the image is saved.
    painter.end();
    const QString path = m_folder.filePath(QStringLiteral("contact-sheet.png"));
    if (!sheet.save(path, "PNG")) {
        m_failures.append(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

// Shows the button in its two uses: as a round action button with one picture for each pointer
// state, and as a navigation button with an icon above its title.
void Gallery::signOutButtons()
{
    const QPixmap actionNormal = disc(80, Theme::blue());
    const QPixmap actionHover = disc(80, Theme::rgb(66, 126, 214));
    const QPixmap actionDown = disc(80, Theme::rgb(36, 82, 150));
    struct State
    {
        const char *name;
        int type;
        bool enabled;
    };
    // The pointer states are set by number through setButtonType() and not by events. The disabled
    // case uses the number of the entered state, so its picture shows what a disabled button looks
    // like with the hover state set.
    for (const State s : {State{"initial", 0, true}, State{"entered", 1, true}, State{"exited", 2, true},
                          State{"released", 3, true}, State{"pressed", 4, true}, State{"disabled", 1, false}}) {
        auto card = makeCard();
        auto *button = new GRVSignOutButton(QRect(padding, padding, 80, 80), card.get());
        // The same picture serves the resting and the exited state, so "initial" and "exited"
        // differ only by what the control itself does with the type.
        button->setEnabledImage(actionNormal);
        button->setMouseExitedImage(actionNormal);
        button->setMouseEnteredImage(actionHover);
        button->setMouseDownImage(actionDown);
        button->setTitleStr(QStringLiteral("Export"));
        button->setButtonType(s.type);
        button->setEnabled(s.enabled);
        shoot(card.get(), QStringLiteral("GRVSignOutButton-action-%1").arg(s.name));
    }
    // Navigation buttons of the left column: icon above a small title, selected background.
    QPixmap selected(120, 90);
    // The colour is mostly see-through. Filling a pixmap with such a colour gives it an alpha
    // channel, so no transparent fill is needed before.
    selected.fill(Theme::rgb(49, 105, 187, 0.12));
    for (const bool down : {false, true}) {
        auto card = makeCard();
        auto *button = new GRVSignOutButton(QRect(padding, padding, 120, 90), card.get());
        button->setIsleftBtn(true);
        button->setEnabledImage(roundedIcon(36, Theme::rgb(120, 120, 120)));
        button->setMouseDownImage(roundedIcon(36, Theme::blue()));
        button->setIsDownBackgroundImg(selected);
        button->setTitleStr(QStringLiteral("Photos"));
        // Selection is a lasting state that is set by the setter; no press event is involved here.
        button->setIsDown(down);
        shoot(card.get(), QStringLiteral("GRVSignOutButton-left-%1").arg(down ? "down" : "normal"));
    }
}

void Gallery::toolBarButtons()
{
    struct State
    {
        const char *name;
        bool down;
        bool pressed;
        bool enabled;
    };
    // "down" is the chosen tab, set through setIsDown(), while "pressed" is a tab that is not
    // chosen and gets a press event. The two are kept apart so that each look can be judged alone.
    for (const State s : {State{"normal", false, false, true}, State{"down", true, false, true},
                          State{"pressed", false, true, true}, State{"disabled", false, false, false}}) {
        auto card = makeCard();
        auto *tab = new GRVToolBarButton(QRect(padding, padding, 90, 28), card.get());
        tab->setTitleStr(QStringLiteral("Camera Roll"));
        tab->setColor(Theme::titleGrey());
        tab->setPointColor(Theme::blue());
        tab->setIsDown(s.down);
        if (s.pressed)
            press(tab);
        tab->setEnabled(s.enabled);
        shoot(card.get(), QStringLiteral("GRVToolBarButton-%1").arg(s.name));
    }
}

void Gallery::deviceSelector()
{
    struct State
    {
        const char *name;
        QString device;
        bool disabled;
        bool pressed;
    };
    // The three states use a short name; the last two rows test the title in the fixed width of
    // 180 pixels. The last title repeats one Chinese character, U+7684, ten times, so it is made
    // of wide glyphs that a Latin font does not hold.
    const State states[] = {
        {"normal", QStringLiteral("Anna's iPhone"), false, false},
        {"pressed", QStringLiteral("Anna's iPhone"), false, true},
        {"disabled", QStringLiteral("Anna's iPhone"), true, false},
        {"long-name", QStringLiteral("The family iPad in the kitchen"), false, false},
        {"cjk-name", QString(10, QChar(0x7684)), false, false},
    };
    for (const State &s : states) {
        auto card = makeCard();
        auto *selector = new GRVSelecedDeviceBtn(QRect(padding, padding, 180, 22), card.get());
        selector->setTitleStr(s.device);
        if (s.pressed)
            press(selector);
        // Disabling goes through the control's own setter here, not through QWidget::setEnabled(),
        // and comes after the press. No row combines the two.
        selector->setIsDisable(s.disabled);
        shoot(card.get(), QStringLiteral("GRVSelecedDeviceBtn-%1").arg(s.name));
    }
}

void Gallery::importAndHoverButtons()
{
    const QPixmap normal = roundedIcon(32, Theme::rgb(150, 150, 150));
    const QPixmap hover = roundedIcon(32, Theme::blue());
    const QPixmap down = roundedIcon(32, Theme::rgb(36, 82, 150));
    struct State
    {
        const char *name;
        int events; // 0 none, 1 entered
    };
    // The resting button gets no event at all; the hover look comes from a real enter event, so
    // the control's own event handling is exercised too.
    for (const State s : {State{"normal", 0}, State{"entered", 1}}) {
        auto card = makeCard();
        auto *button = new GRVImportBtn(QRect(padding, padding, 32, 32), card.get());
        button->setEnabledImage(normal);
        button->setMouseEnteredImage(hover);
        button->setMouseDownImage(down);
        if (s.events == 1)
            enter(button);
        shoot(card.get(), QStringLiteral("GRVImportBtn-%1").arg(s.name));
    }
    {
        // The art is larger than the button it is given to: 120 by 90 against 84 by 60. The
        // lighter field fills x 0 to 84 and y 30 to 90, and the two strokes of the plus sign cross
        // in its middle, at (42, 60).
        QPixmap art(120, 90);
        art.fill(Theme::rgb(230, 230, 230));
        QPainter painter(&art);
        painter.fillRect(QRect(0, 30, 84, 60), Theme::rgb(245, 245, 245));
        painter.setPen(QPen(Theme::blue(), 3));
        painter.drawLine(42, 45, 42, 75);
        painter.drawLine(27, 60, 57, 60);
        // The painter is ended before the pixmap is handed to the button, so that the finished art
        // is what gets passed on.
        painter.end();
        auto card = makeCard(Theme::rgb(245, 245, 245));
        auto *add = new GRVImportBtn(QRect(padding, padding, 84, 60), card.get());
        add->setIsAddBtn(true);
        add->setEnabledImage(art);
        shoot(card.get(), QStringLiteral("GRVImportBtn-add"));
    }
    // The name of the case also chooses the event: "up" matches neither comparison and stays at
    // rest.
    for (const char *name : {"up", "entered", "down"}) {
        auto card = makeCard();
        auto *arrow = new GRVHoverButton(QRect(padding, padding, 32, 32), card.get());
        arrow->setMouseUpImage(normal);
        arrow->setMouseEnteredImage(hover);
        arrow->setMouseDownImage(down);
        if (QLatin1String(name) == QLatin1String("entered"))
            enter(arrow);
        if (QLatin1String(name) == QLatin1String("down"))
            press(arrow);
        shoot(card.get(), QStringLiteral("GRVHoverButton-%1").arg(name));
    }
}

void Gallery::numberedButtons()
{
    // In the order of the four setters below: enabled, exited, entered and down. One colour each,
    // so the picture shows which of the four images the control chose.
    const QColor colours[] = {Theme::rgb(200, 200, 200), Theme::rgb(150, 150, 150), Theme::blue(),
                              Theme::rgb(36, 82, 150)};
    struct State
    {
        const char *name;
        int event; // 0 none, 1 enter, 2 press
        bool enabled;
    };
    // The disabled case gets an enter event first, so it shows a button that is disabled while the
    // pointer is over it.
    for (const State s : {State{"normal", 0, true}, State{"hover", 1, true}, State{"pressed", 2, true},
                          State{"disabled", 1, false}}) {
        auto card = makeCard();
        auto *next = new GRVNextButton(QRect(padding, padding, 32, 32), card.get());
        next->setMouseEnableImage(roundedIcon(32, colours[0]));
        next->setMouseExitImage(roundedIcon(32, colours[1]));
        next->setMouseEnteredImage(roundedIcon(32, colours[2]));
        next->setMouseDownImage(roundedIcon(32, colours[3]));
        if (s.event == 1)
            enter(next);
        if (s.event == 2)
            press(next);
        // Has to follow the events: a disabled widget does not get mouse presses through to its
        // handlers.
        next->setEnabled(s.enabled);
        shoot(card.get(), QStringLiteral("GRVNextButton-%1").arg(s.name));
    }
    for (const char *name : {"normal", "pressed", "disabled"}) {
        auto card = makeCard();
        // The second text is the name of an image, not a title.
        auto *trash = new GRVTrashBtn(QRect(padding, padding, 180, 40), QStringLiteral("Photo Caches"),
                                      QStringLiteral("trash_arrow"), card.get());
        if (QLatin1String(name) == QLatin1String("pressed"))
            press(trash);
        if (QLatin1String(name) == QLatin1String("disabled"))
            trash->setEnabled(false);
        shoot(card.get(), QStringLiteral("GRVTrashBtn-%1").arg(name));
    }
    // The name button under a category tile: resting, lit under the pointer, and an empty
    // category that stays grey (the photo library lights up even when empty).
    struct NameState
    {
        const char *name;
        const char *prefix;
        const char *titleKey;
        int count;
        bool hovered;
    };
    // The count decides whether a category is empty, and the prefix tells the categories apart.
    // The two rows with a count of 0 are hovered alike, so their pictures put the grey category
    // and the photo library side by side.
    for (const NameState &s : {NameState{"camera-roll-resting", "car", "Show_CameraRoll_Btn", 12, false},
                               NameState{"camera-roll-hovered", "car", "Show_CameraRoll_Btn", 12, true},
                               NameState{"camera-roll-empty-hovered", "car", "Show_CameraRoll_Btn", 0, true},
                               NameState{"photo-library-empty-hovered", "lib", "Show_PhotoLibrary_Btn", 0, true},
                               NameState{"my-albums-hovered", "alb", "Show_MyAlbums_Btn", 4, true}}) {
        auto card = makeCard();
        auto *button = new GRVAlbumNameButton(card.get());
        button->move(padding, padding);
        button->setImageAndAlbumName(QLatin1String(s.prefix), StringTable::localizedString(QLatin1String(s.titleKey)),
                                     s.count);
        // Calls the button's hover method directly, as no enter event is sent here.
        if (s.hovered)
            button->enteredBtn();
        shoot(card.get(), QStringLiteral("GRVAlbumNameButton-%1").arg(QLatin1String(s.name)));
    }
    // Both check marks that follow stand on a dark card, so that light parts of their images can
    // be seen.
    for (const int state : {0, 1}) {
        auto card = makeCard(Theme::rgb(90, 90, 90));
        auto *check = new GRVPhotoCheckBtn(card.get());
        check->setGeometry(padding, padding, 20, 20);
        check->setState(state);
        shoot(card.get(), QStringLiteral("GRVPhotoCheckBtn-%1").arg(state ? "on" : "off"));
    }
    {
        auto card = makeCard(Theme::rgb(90, 90, 90));
        auto *check = new GRVDataCheckBtn(card.get());
        check->setGeometry(padding, padding, 20, 20);
        check->setCheckImageWithImageName(QStringLiteral("detail_box"));
        shoot(card.get(), QStringLiteral("GRVDataCheckBtn"));
    }
}

void Gallery::checkBoxes()
{
    struct State
    {
        const char *name;
        int state;
    };
    // The state numbers are 0 for off, 1 for on and -1 for mixed. Each is drawn enabled and
    // disabled, which gives six pictures, such as "GRVCheckBtn-mixed-disabled".
    for (const State s : {State{"off", 0}, State{"on", 1}, State{"mixed", -1}}) {
        for (const bool enabled : {true, false}) {
            auto card = makeCard();
            auto *box = new GRVCheckBtn(card.get());
            box->setGeometry(padding, padding, 14, 14);
            box->setState(s.state);
            box->setEnabled(enabled);
            shoot(card.get(), QStringLiteral("GRVCheckBtn-%1%2").arg(s.name, enabled ? "" : "-disabled"));
        }
    }
    // Uses the same three numbers as the check box above, here for none, some and all selected.
    // Each is drawn at rest and held down, with the press sent after the state was set, so the
    // held look belongs to that state.
    for (const State s : {State{"none", 0}, State{"some", -1}, State{"all", 1}}) {
        for (const bool held : {false, true}) {
            auto card = makeCard();
            auto *all = new GRVSelectedAllBtn(QRect(padding, padding, 14, 14), card.get());
            all->setEmptyImgName(QStringLiteral("sel-none"));
            all->setHalfBtnImgName(QStringLiteral("sel-half"));
            all->setSelectedAllImgName(QStringLiteral("sel-true"));
            all->setButtonType(s.state);
            if (held)
                press(all);
            shoot(card.get(), QStringLiteral("GRVSelectedAllBtn-%1%2").arg(s.name, held ? "-held" : ""));
        }
    }
}

// Shows the check box delegate inside a real table, since a delegate has no widget of its own that
// could be put on a card.
void Gallery::checkBoxCell()
{
    auto card = makeCard();
    // The table does not own its model. This one is a local and must live until shoot() has
    // painted the table; the items put into it belong to the model.
    QStandardItemModel model(6, 2);
    const Qt::CheckState states[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    for (int row = 0; row < 6; ++row) {
        auto *box = new QStandardItem;
        box->setCheckable(true);
        // The three check states repeat: rows 0 to 2 are checked, unchecked and partly checked,
        // and rows 3 to 5 are the same again. As only rows 3 to 5 get selected below, each state
        // appears once plain and once on the highlight.
        box->setCheckState(states[row % 3]);
        model.setItem(row, 0, box);
        model.setItem(row, 1, new QStandardItem(QStringLiteral("IMG_%1.JPG").arg(1000 + row)));
    }
    auto *table = new QTableView(card.get());
    // Six rows of 30 pixels and 2 more for the frame, so that all rows fit without scrolling. The
    // row height set below has to match; the columns take 40 + 200 of the 260 pixels.
    table->setGeometry(padding, padding, 260, 6 * 30 + 2);
    table->setModel(&model);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(30);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 200);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets each selectRow() below add to the selection; in the default mode each call would
    // replace the row selected before.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    QPalette palette = table->palette();
    palette.setColor(QPalette::Highlight, Theme::blue());
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Theme::blue());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    table->setPalette(palette);
    // The view does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    table->setItemDelegateForColumn(0, new GRVCheckBoxCell(table));
    // Needs the model in place: setModel() gives the table a new selection model, and an earlier
    // selection would be lost.
    for (int row = 3; row < 6; ++row)
        table->selectRow(row);
    shoot(card.get(), QStringLiteral("GRVCheckBoxCell-rows"));
}

void Gallery::generalButtons()
{
    struct Style
    {
        const char *prefix;
        bool white;
        QColor backdrop;
        int height;
        const char *title;
    };
    // The prefix names the family of images that the button is put together from. White text goes
    // with the second family only.
    const Style styles[] = {
        {"btn_small", false, Theme::rgb(245, 245, 245), 22, "Cancel"},
        {"btn_smallBlun", true, Theme::rgb(245, 245, 245), 22, "Clean"},
        {"btn", false, Qt::white, 36, "Connection guide"},
    };
    struct State
    {
        const char *name;
        int event; // 0 none, 1 enter, 2 press
        bool enabled;
    };
    for (const Style &style : styles) {
        for (const State s : {State{"normal", 0, true}, State{"hover", 1, true}, State{"pressed", 2, true},
                              State{"disabled", 0, false}}) {
            auto card = makeCard(style.backdrop);
            // The width follows the height of the style: 160 pixels for the 36 pixel button with
            // the long title, 80 for the two small ones.
            auto *button = new GRVGeneralButton(QRect(padding, padding, style.height == 36 ? 160 : 80, style.height),
                                                QString::fromLatin1(style.prefix), QString::fromLatin1(style.title),
                                                card.get());
            button->setIsWhiteBtn(style.white);
            // A pressed button gets the enter event first and then the press, as with a real
            // pointer that must come in before it can click. Event 2 therefore passes both
            // conditions.
            if (s.event >= 1)
                enter(button);
            if (s.event == 2)
                press(button);
            button->setEnabled(s.enabled);
            shoot(card.get(), QStringLiteral("GRVGeneralButton-%1-%2").arg(style.prefix, s.name));
        }
    }
    // A title wider than the middle pieces, and the orange style.
    {
        auto card = makeCard(Theme::rgb(245, 245, 245));
        auto *button = new GRVGeneralButton(QRect(padding, padding, 140, 22), QStringLiteral("btn_small"),
                                            QStringLiteral("Remind me later"), card.get());
        button->setIsImprotBtn(true);
        shoot(card.get(), QStringLiteral("GRVGeneralButton-btn_small-small-title"));
    }
    {
        auto card = makeCard(Theme::rgb(245, 245, 245));
        auto *button = new GRVGeneralButton(QRect(padding, padding, 100, 22), QStringLiteral("btn_small"),
                                            QStringLiteral("Install now"), card.get());
        button->setIsOrgte(true);
        shoot(card.get(), QStringLiteral("GRVGeneralButton-btn_small-orange"));
    }
}

// This button takes its images one by one from its owner, so the left, middle and right pieces are
// looked up here for two looks: number 1 of the family at rest and number 3 when held down.
void Gallery::alertButtons()
{
    ImageStore &store = ImageStore::shared();
    using Slice = ImageStore::Slice;
    for (const char *name : {"normal", "pressed", "disabled"}) {
        auto card = makeCard(Theme::rgb(245, 245, 245));
        auto *button = new GRVAlertBtn(QRect(padding, padding, 80, 22), card.get());
        button->setLeftImage(store.named(ImageStore::sliceName("btn_smallBlun", Slice::Left, 1)));
        button->setMiddleImage(store.named(ImageStore::sliceName("btn_smallBlun", Slice::Middle, 1)));
        button->setRightImage(store.named(ImageStore::sliceName("btn_smallBlun", Slice::Right, 1)));
        button->setDownleftImage(store.named(ImageStore::sliceName("btn_smallBlun", Slice::Left, 3)));
        button->setDownmiddleImage(store.named(ImageStore::sliceName("btn_smallBlun", Slice::Middle, 3)));
        button->setDownrightImage(store.named(ImageStore::sliceName("btn_smallBlun", Slice::Right, 3)));
        button->setFontPixelSize(12);
        button->setTitle(QStringLiteral("Try again"));
        if (QLatin1String(name) == QLatin1String("pressed"))
            press(button);
        if (QLatin1String(name) == QLatin1String("disabled"))
            button->setEnabled(false);
        shoot(card.get(), QStringLiteral("GRVAlertBtn-%1").arg(name));
    }
}

// The cell is no widget but draws itself with a painter it is given. There is no card and no event
// here: the look is set through setMouseStatus() and the image goes straight to shootImage().
void Gallery::commonButtonCell()
{
    struct Look
    {
        const char *name;
        int status;
    };
    for (const Look look : {Look{"out", MouseOutside}, Look{"enter", MouseEntered}, Look{"down", MouseDown}}) {
        GRVCommonButtonCell cell;
        // The names end in the number of the look: 1 with the pointer outside, 2 when it has
        // entered and 3 when pressed. Each look needs all three pieces.
        cell.setPrefixMouseOutPicName(QStringLiteral("btn_small_left1"));
        cell.setMiddleMouseOutPicName(QStringLiteral("btn_small_min1"));
        cell.setSuffixMouseOutPicName(QStringLiteral("btn_small_right1"));
        cell.setPrefixMouseEnterPicName(QStringLiteral("btn_small_left2"));
        cell.setMiddleMouseEnterPicName(QStringLiteral("btn_small_min2"));
        cell.setSuffixMouseEnterPicName(QStringLiteral("btn_small_right2"));
        cell.setPrefixMouseDownPicName(QStringLiteral("btn_small_left3"));
        cell.setMiddleMouseDownPicName(QStringLiteral("btn_small_min3"));
        cell.setSuffixMouseDownPicName(QStringLiteral("btn_small_right3"));
        cell.setMouseStatus(look.status);
        cell.setTextOffsetY(1);
        // The margins are added by hand, as shoot() is not involved: 90 + 24 by 22 + 24 gives an
        // image of 114 by 46. The fill comes next because the pixels start undefined.
        QImage image(90 + 2 * padding, 22 + 2 * padding, QImage::Format_RGB32);
        image.fill(Theme::rgb(245, 245, 245));
        QPainter painter(&image);
        cell.drawWithFrame(painter, QRectF(padding, padding, 90, 22), QStringLiteral("Details"),
                           Theme::helveticaNeue(12), Theme::rgb(102, 102, 102));
        painter.end();
        shootImage(image, QStringLiteral("GRVCommonButtonCell-%1").arg(look.name));
    }
}

// Shows the background and frame views, mostly bare, and one as it stands behind a question with
// its two buttons.
void Gallery::panelViews()
{
    struct WhiteCase
    {
        const char *name;
        QColor colour;
        bool frame, bottom, top, right, panel;
    };
    // Each case switches on only the lines or the panel that its name tells, so a wrong line in a
    // picture can be traced to one setter. The flags stand in the order of the setters below.
    const WhiteCase whites[] = {
        {"plain", Qt::white, false, false, false, false, false},
        {"frame", Qt::white, true, false, false, false, false},
        {"bottom-line", Qt::white, false, true, false, false, false},
        {"top-and-right-lines", Qt::white, false, false, true, true, false},
        {"rounded-panel", Theme::rgb(230, 230, 230), false, false, false, false, true},
    };
    for (const WhiteCase &c : whites) {
        auto card = makeCard(Theme::rgb(230, 230, 230));
        auto *view = new GRVWhiteView(QRect(padding, padding, 160, 80), card.get());
        view->setBackgroundColor(c.colour);
        view->setIsDrawFrame(c.frame);
        view->setIsBommt(c.bottom);
        view->setIsUpline(c.top);
        view->setIsRightLine(c.right);
        view->setIsRegistedTextView(c.panel);
        shoot(card.get(), QStringLiteral("GRVWhiteView-%1").arg(c.name));
    }
    {
        auto card = makeCard(Theme::rgb(230, 230, 230));
        auto *view = new GRVBackgroundBorderView(card.get());
        view->setGeometry(padding, padding, 160, 80);
        view->setBackgroundColor(Theme::rgb(200, 200, 200));
        view->setHasTopBorder(true);
        view->setTopBorderColor(Theme::panelLine());
        shoot(card.get(), QStringLiteral("GRVBackgroundBorderView"));
    }
    for (const bool white : {false, true}) {
        auto card = makeCard();
        auto *view = new GRVBorderRectAndColorView(card.get());
        view->setGeometry(padding, padding, 260, 100);
        // Without this call the view keeps its own background, which is what the "default" picture
        // shows.
        if (white)
            view->setBackground(Qt::white);
        // The label and the buttons are children of the view, so their positions count from its
        // corner and they do not affect the size of the card, which is 284 by 124 from the view's
        // 260 by 100.
        auto *label = new QLabel(QStringLiteral("Clean the selected junk files?"), view);
        label->setFont(Theme::helveticaNeue(14));
        label->setGeometry(20, 20, 230, 20);
        // The buttons are laid out from the right: 75 to 155 and 165 to 245, with 10 pixels
        // between them and 15 left to the edge of the view.
        auto *cancel = new GRVGeneralButton(QRect(75, 60, 80, 22), QStringLiteral("btn_small"),
                                            QStringLiteral("Cancel"), view);
        Q_UNUSED(cancel)
        auto *ok = new GRVGeneralButton(QRect(165, 60, 80, 22), QStringLiteral("btn_smallBlun"),
                                        QStringLiteral("Clean"), view);
        ok->setIsWhiteBtn(true);
        shoot(card.get(), QStringLiteral("GRVBorderRectAndColorView-%1").arg(white ? "white" : "default"));
    }
}

void Gallery::utilityViews()
{
    const QPixmap picture = photo(QSize(96, 96));
    for (const bool blue : {true, false}) {
        auto card = makeCard();
        auto *image = new QLabel(card.get());
        image->setGeometry(padding, padding, 96, 96);
        image->setPixmap(picture);
        // The casts give both branches one common type, which the conditional needs. The overlay
        // is a child of the picture, so it is painted over it.
        QWidget *overlay = blue ? static_cast<QWidget *>(new GRVSpecialBlueView(image))
                                : static_cast<QWidget *>(new GRVSpecialView(image));
        // Covers the lowest 36 of the picture's 96 rows, which leaves the upper part to compare
        // the tint with.
        overlay->setGeometry(0, 60, 96, 36);
        shoot(card.get(), blue ? QStringLiteral("GRVSpecialBlueView") : QStringLiteral("GRVSpecialView"));
    }
    {
        auto card = makeCard(Theme::rgb(230, 230, 230));
        // The card owns the view as its parent, so no pointer to it is kept.
        new GRVFlippedView(QRect(padding, padding, 80, 50), card.get());
        shoot(card.get(), QStringLiteral("GRVFlippedView"));
    }
    for (const bool selected : {false, true}) {
        auto card = makeCard();
        auto *view = new GRVSelectionView(card.get());
        view->setGeometry(padding, padding, 110, 110);
        view->setSelected(selected);
        auto *image = new QLabel(view);
        // An inset of 7 pixels centres the picture in the view: 7 + 96 + 7 = 110, and the
        // selection can show all around it.
        image->setGeometry(7, 7, 96, 96);
        image->setPixmap(picture);
        shoot(card.get(), QStringLiteral("GRVSelectionView-%1").arg(selected ? "selected" : "plain"));
    }
    {
        auto card = makeCard();
        auto *view = new GRVTileBackgroundView(QStringLiteral("btn_smallBlun_min1"), card.get());
        view->setGeometry(padding, padding, 160, 40);
        shoot(card.get(), QStringLiteral("GRVTileBackgroundView"));
    }
    {
        auto card = makeCard();
        auto *view = new GRVVolumeView(QStringLiteral("btn_smallBlun_min2"), card.get());
        view->setGeometry(padding, padding, 160, 10);
        shoot(card.get(), QStringLiteral("GRVVolumeView"));
    }
    for (const bool entered : {false, true}) {
        auto card = makeCard();
        auto *view = new GRVCustomImageView(card.get());
        view->setGeometry(padding, padding, 100, 100);
        view->setImage(picture);
        // Hover is set through a setter here, with no enter event.
        view->setIsEntered(entered);
        shoot(card.get(), QStringLiteral("GRVCustomImageView-%1").arg(entered ? "hover" : "plain"));
    }
    {
        auto card = makeCard(Theme::rgb(230, 230, 230));
        auto *field = new GRVCustomTextField(card.get());
        field->setGeometry(padding, padding, 180, 24);
        field->setText(QStringLiteral("Camera Roll"));
        shoot(card.get(), QStringLiteral("GRVCustomTextField"));
    }
}

void Gallery::scrollViews()
{
    // Fills a widget with twelve striped rows. The rows belong to content, and 12 rows of 30 make
    // the 360 pixels it is resized to, well over the 150 of the scroll views, so that there is
    // something to scroll.
    const auto fill = [](QWidget *content) {
        for (int i = 0; i < 12; ++i) {
            auto *row = new QLabel(QStringLiteral("   Album %1").arg(i + 1), content);
            row->setGeometry(0, i * 30, 200, 30);
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            // Rows with an even index are white and the others grey, so the list starts with
            // white.
            palette.setColor(QPalette::Window, i % 2 ? Theme::rgb(245, 245, 245) : QColor(Qt::white));
            row->setPalette(palette);
        }
        content->resize(200, 360);
    };
    {
        auto card = makeCard();
        auto *scroll = new GRVNoteScrollView(card.get());
        scroll->setGeometry(padding, padding, 220, 150);
        scroll->setHastopBorder(true, true, true, true);
        auto *content = new QWidget;
        fill(content);
        scroll->setDocumentView(content);
        shoot(card.get(), QStringLiteral("GRVNoteScrollView-borders"));
    }
    for (const bool frame : {false, true}) {
        auto card = makeCard();
        auto *scroll = new GRVScrollView(card.get());
        scroll->setGeometry(padding, padding, 220, 150);
        // Either the frame or the right border is asked for, never both in one picture.
        if (frame)
            scroll->setIsDrawFrame(true);
        else
            scroll->setRightBorder(true);
        auto *content = new QWidget;
        fill(content);
        scroll->setWidget(content);
        shoot(card.get(), QStringLiteral("GRVScrollView-%1").arg(frame ? "frame" : "side-borders"));
    }
}

namespace {

// Lets timers and queued work run for a while (the gallery has no user to wait for).
void runFor(int milliseconds, const std::function<bool()> &done = {})
{
    // A local event loop, so the caller stays where it is while timers and queued calls run. done
    // is asked every 20 milliseconds and may end the wait early; without it the full time passes.
    // The caller is not told which of the two happened.
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done && done())
            loop.quit();
    });
    tick.start(20);
    // The upper limit. The loop is the receiver, so when done ends the wait first, this shot is
    // dropped along with the loop.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Draws the dialog in its different panels. Each case is loaded into a host widget, filled with
// its texts and brought to rest before its picture is taken, since the panels slide into place.
void Gallery::operationDialog()
{
    StringTable::loadLanguage(QStringLiteral("en"));
    const QString longMessage = QStringLiteral(
        "Do you really want to delete the 1,284 selected photos and videos from this iPhone? They are removed from "
        "every album on the device and cannot be brought back.");
    // The fill function puts a panel's texts in and is called only after that panel was loaded.
    struct Case
    {
        const char *name;
        GRVPanelCode code;
        std::function<void(GRVAlertOperationViewController &)> fill;
    };
    const Case cases[] = {
        {"notice", GRVPanelCode::NoticeIn,
         [&](GRVAlertOperationViewController &d) {
             d.showNoSelectStatus(QStringLiteral("Please select at least one photo or video to export first."),
                                  QStringLiteral("OK"));
         }},
        {"confirmation", GRVPanelCode::ConfirmationIn,
         [&](GRVAlertOperationViewController &d) {
             d.showCleanBeforeStatus(longMessage, QStringLiteral("Cancel"), QStringLiteral("Delete from iPhone"));
         }},
        {"three-button", GRVPanelCode::ThreeButtonIn,
         [&](GRVAlertOperationViewController &d) {
             d.showThereBtnBeforeStatus(QStringLiteral("Some of these photos already exist in the album. What should "
                                                       "happen to them?"),
                                        QStringLiteral("Cancel"), QStringLiteral("Skip existing"),
                                        QStringLiteral("Replace all"));
         }},
        {"progress", GRVPanelCode::ProgressIn,
         [&](GRVAlertOperationViewController &d) {
             d.showCleanDoingStatus(QStringLiteral("Deleting photos from the device..."), nullptr, {},
                                    QStringLiteral("Stop"), {});
             d.getProgressBar()->reInit();
             // Set without animation, as a moving bar would be caught at some value before 45.
             d.getProgressBar()->setProgressWithOutAnimation(45);
         }},
        {"result", GRVPanelCode::ResultFlash,
         [&](GRVAlertOperationViewController &d) {
             d.showCleanAfterStatus(QStringLiteral("1,284 photos were deleted from the device."));
         }},
        {"new-album", GRVPanelCode::NewAlbumIn,
         [&](GRVAlertOperationViewController &d) {
             d.view()->findChild<QLineEdit *>(QStringLiteral("newAlbumNewName"))->setText(QStringLiteral("Holiday 2026"));
             // The question blocks until answered: answer it as soon as it waits.
             d.view()->window()->show();
             // Has to be queued before the blocking call below: code placed after that call would
             // run only once the question had been answered. The timer fires inside its wait.
             QTimer::singleShot(0, &d, [&d] { d.cancelAction(); });
             d.showAddNewAlbum(QStringLiteral("Name of the new album:"), QStringLiteral("Cancel"),
                               QStringLiteral("Create album"));
         }},
    };
    for (const Case &c : cases) {
        auto card = makeCard(Theme::rgb(236, 236, 236));
        // The size is fixed and the host fills the card from corner to corner, so the picture goes
        // to shootImage(); shoot() would add a margin at the right and the bottom.
        card->resize(560, 260);
        auto *host = new QWidget(card.get());
        host->setGeometry(0, 0, 560, 260);
        // A new dialog for each case, so no state is carried over. As it is declared after the
        // card, it is destroyed before the card and the host it was loaded into.
        GRVAlertOperationViewController dialog;
        // These two panels are reached the way the program's flow leads to them: progress comes
        // after the confirmation, and the result after the confirmation and then the progress. The
        // other cases are loaded directly.
        if (c.code == GRVPanelCode::ProgressIn || c.code == GRVPanelCode::ResultFlash)
            dialog.loadViewController(host, GRVPanelCode::ConfirmationIn);
        if (c.code == GRVPanelCode::ResultFlash)
            dialog.loadViewController(host, GRVPanelCode::ProgressIn);
        dialog.loadViewController(host, c.code);
        c.fill(dialog);
        // The result needs real time to pass, so the event loop runs for the slide and 200
        // milliseconds more.
        if (c.code == GRVPanelCode::ResultFlash)
            runFor(GRVAlertOperationViewController::SlideMs + 200);   // into the result's hold
        else
            dialog.loadViewController(host, static_cast<GRVPanelCode>(8));   // an attach-only code finishes the slide at once
        shootImage(card->grab().toImage(), QStringLiteral("GRVAlertOperationViewController-%1").arg(c.name));
    }
}

void Gallery::progressWidgets()
{
    // Both ends of the range and a value between them. The bar is set without animation, so it
    // stands at the value when the picture is taken.
    for (const int value : {0, 45, 100}) {
        auto card = makeCard();
        auto *bar = new GRVAnimateProgressBar(QRect(padding, padding, 240, 8), card.get());
        bar->reInit();
        bar->setProgressWithOutAnimation(float(value));
        shoot(card.get(), QStringLiteral("GRVAnimateProgressBar-%1").arg(value));
    }
    {
        auto card = makeCard();
        auto *spinner = new GRVIndicatorView(QRect(padding, padding, 40, 40), card.get());
        card->show();   // dots added after the card was made are drawn only in a shown card
        spinner->startAnimating();
        // Ends as soon as the spinner has its full number of dots, or after 1.5 seconds at the
        // latest. The further 300 milliseconds let it go on turning with all of them.
        runFor(1500, [spinner] { return spinner->circleNumber() == GRVIndicatorView::MaxCircleNumber; });
        runFor(300);
        shoot(card.get(), QStringLiteral("GRVIndicatorView"));
    }
    {
        auto card = makeCard();
        auto *loading = new GRVRefreshLoadingView(QRect(padding, padding, 240, 200), false, 0, card.get());
        Q_UNUSED(loading)
        shoot(card.get(), QStringLiteral("GRVRefreshLoadingView"));
    }
}

// Draws the progress view in four outcomes. The views are driven by posted notifications, as in a
// real transfer, and all four live at once, so that a single wait serves them all.
void Gallery::progressView()
{
    StringTable::loadLanguage(QStringLiteral("en"));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const QString counter = QStringLiteral("Trans_CounterProgress");
    // Adds the key of the view that a notification is meant for. The map is taken by value, so the
    // caller's own stays as it was.
    auto keyed = [](const QString &key, QVariantMap info) {
        info.insert(QStringLiteral("IPodUniqueKey"), key);
        return info;
    };
    // Used in this method only, in place of the class's own Shot: it holds a live view with its
    // card. The card owns the view, so the pointer is good as long as the card is.
    struct Shot
    {
        const char *name;
        QString key;
        std::unique_ptr<QWidget> card;
        GRVProgressViewController *view;
    };
    std::vector<Shot> shots;
    // The later steps reach the views by index: 0 is the one still in progress, 1 the success, 2
    // the failure and 3 the error. Changing the order here means changing those too.
    for (const char *name : {"progress", "success", "failure", "error"}) {
        auto card = makeCard(Theme::rgb(236, 236, 236));
        const QString key = QStringLiteral("gallery-%1").arg(QLatin1String(name));
        auto *view = new GRVProgressViewController(key, nullptr, card.get());
        view->move(padding, padding);
        // Moving the card into the list hands over its ownership but leaves the widget where it
        // is, so view stays valid.
        shots.push_back({name, key, std::move(card), view});
    }
    // Puts all four into the same running transfer first, at item 7 of 12; three of them are then
    // ended below.
    for (const Shot &shot : shots) {
        center.postNotification(QStringLiteral("Trans_Current_Message"),
                                StringTable::localizedString(QStringLiteral("Export_Transfer_Txt_1")),
                                keyed(shot.key, {}));
        center.postNotification(counter, {},
                                keyed(shot.key, {{QStringLiteral("CurItemIndex"), 7},
                                                 {QStringLiteral("TotalItemCount"), 12}}));
    }
    // Gives the views time to deal with the running state before the endings arrive.
    runFor(100);
    const QString complete = QStringLiteral("Trans_Complete");
    // The ending is told by the numbers: 12 of the 12 items here, but only 9 of the 12 in the next
    // one, which makes that one the failure case.
    center.postNotification(complete, {}, keyed(shots[1].key, {{QStringLiteral("successNum"), 12},
                                                              {QStringLiteral("type"), QStringLiteral("export")}}));
    center.postNotification(complete, {}, keyed(shots[2].key, {{QStringLiteral("successNum"), 9},
                                                              {QStringLiteral("type"), QStringLiteral("import")}}));
    center.postNotification(QStringLiteral("Trans_Error"), QStringLiteral("MSG_SystemError_Unknown_Error"),
                            keyed(shots[3].key, {}));
    // Waits until the three ended views show their result, 4 seconds at most; after that the
    // pictures are taken in whatever state the views are. View 0 got no ending and is left out, as
    // it would never get there.
    runFor(4000, [&] {
        return shots[1].view->state() == GRVProgressViewController::State::Result
               && shots[2].view->state() == GRVProgressViewController::State::Result
               && shots[3].view->state() == GRVProgressViewController::State::Result;
    });
    // Matches the counter posted above: 7 of 12 is 58.3 percent. Set after the waiting and without
    // animation, so that the bar is at this value in the picture.
    shots[0].view->animateProgressView()->setProgressWithOutAnimation(58);
    for (const Shot &shot : shots)
        shoot(shot.card.get(), QStringLiteral("GRVProgressViewController-%1").arg(QLatin1String(shot.name)));
}
