// Gallery shots of the list tables and their cells, the photo page's category tiles, the text
// buttons and the controls no page uses yet.
#include "Gallery.h"

#include "GRVAddlineBtn.h"
#include "GRVBackGroundView.h"
#include "GRVCategoryTile.h"
#include "GRVCenterTextFieldCell.h"
#include "GRVCustomHeaderCell.h"
#include "GRVCustomHeaderTableView.h"
#include "GRVImageTableView.h"
#include "GRVImageTextFieldCell.h"
#include "GRVLinkButton.h"
#include "GRVListButton.h"
#include "GRVOneKeyButton.h"
#include "GRVOneKeyImageView.h"
#include "GRVPopUpButton.h"
#include "ImageStore.h"
#include "Theme.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

#include <memory>

namespace {

// Gap in pixels between the card's top left corner and the control placed on it.
constexpr int kPadding = 12;

// WA_DontShowOnScreen lets show() lay out and polish the children without a window appearing. The
// caller owns the card, and the widgets created with it as parent are deleted along with it. Some
// callers replace the white palette; the background filling stays on.
std::unique_ptr<QWidget> plainCard()
{
    auto card = std::make_unique<QWidget>();
    card->setAttribute(Qt::WA_DontShowOnScreen);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    card->setPalette(palette);
    card->setAutoFillBackground(true);
    return card;
}

// Delivers a made-up enter event directly, so the hover state does not depend on where the real
// pointer is. sendEvent returns only after the widget has handled it, which means a shot can
// follow at once.
void sendEnter(QWidget *widget)
{
    const QPointF at(2, 2);
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

// No release follows, so the widget stays in its pressed state for the shot.
void sendPress(QWidget *widget)
{
    const QPointF at(4, 4);
    QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Lets running moves finish (at most two seconds).
void settle(const std::function<bool()> &moving)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any events run, so a move must already have been started by
    // the caller. When the two seconds run out the loop just ends, and the shot shows the move
    // wherever it has got to.
    while (moving() && timer.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The seed picks the sky's hue, so neighbouring rows and tiles are easy to tell apart: 0 gives hue
// 0, 1 gives 47, and 8 gives 376 % 360 = 16. The remainder keeps the hue within the range fromHsv
// accepts, provided the seed is not negative. The hill's ellipse runs past the edges on purpose
// and is clipped by the image.
QPixmap samplePhoto(int seed)
{
    QImage image(140, 140, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 140);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 90, 230));
    sky.setColorAt(1, QColor(235, 205, 160));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 120, 80));
    painter.drawEllipse(QRectF(-30, 85, 200, 120));
    return QPixmap::fromImage(image);
}

} // namespace

void Gallery::listTables()
{
    // The third name contains markup and the fifth is far too long for its 260-pixel column, so
    // the shots show how the name cell treats both.
    const QStringList names = {QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG"),
                               QStringLiteral("Holiday <b>2016</b>.MOV"), QStringLiteral("IMG_0004.PNG"),
                               QStringLiteral("A very long name that does not fit in its column at all.JPG")};
    // 1 is the state with every row ticked and selected. With -1 only the odd rows, 1 and 3, are
    // ticked, and the same two are selected further down. Header, ticks and selection are set
    // separately, so a change to one has to be repeated in the others.
    for (const int headerState : {-1, 1}) {
        auto card = plainCard();
        // Owned by the card, so model and table go together at the end of each round.
        auto *model = new QStandardItemModel(int(names.size()), 5, card.get());
        for (int row = 0; row < names.size(); ++row) {
            auto *check = new QStandardItem;
            check->setCheckable(true);
            check->setCheckState(headerState == 1 || row % 2 ? Qt::Checked : Qt::Unchecked);
            model->setItem(row, 0, check);
            auto *image = new QStandardItem;
            // Row 1 is left without a picture so that the shot also covers an image cell whose
            // item has no decoration.
            if (row != 1)
                image->setData(samplePhoto(row), Qt::DecorationRole);
            model->setItem(row, 1, image);
            model->setItem(row, 2, new QStandardItem(names.at(row)));
            // arg() fills both places marked %1, so row 0 reads 2016-05-01 10:21:00. The pattern
            // holds for single digits, which is enough for up to nine rows.
            model->setItem(row, 3, new QStandardItem(QStringLiteral("2016-05-0%1 10:2%1:00").arg(row + 1)));
            model->setItem(row, 4, new QStandardItem(QStringLiteral("%1 MB").arg(1.5 + row, 0, 'f', 2)));
        }
        auto *table = new GRVCustomHeaderTableView(card.get());
        table->setModel(model);
        // Names the five model columns in order. It comes before the headerCell calls, which look
        // a column up by these same strings.
        table->setColumnIdentifiers({QStringLiteral("CheckCol"), QStringLiteral("Image"), QStringLiteral("Name"),
                                     QStringLiteral("Time"), QStringLiteral("Size")});
        table->headerCell(QStringLiteral("Image"))->setIsShowTriangle(false);
        table->headerCell(QStringLiteral("Size"))->setIsAscending(false);
        auto *imageCell = new GRVImageTextFieldCell(table);
        imageCell->setImageSize(QSizeF(62, 62));
        imageCell->setMarginX(10);
        imageCell->setImage(ImageStore::shared().named(QStringLiteral("photo_show")));
        table->setItemDelegateForColumn(1, imageCell);
        // A Qt view does not take ownership of its delegates, so the table is passed as their
        // parent to have them deleted with it. Column 0 gets no delegate here.
        for (int column = 2; column < 5; ++column)
            table->setItemDelegateForColumn(column, new GRVCenterTextFieldCell(table));
        table->setUniformRowHeight(80);
        // The height comes to 374, less than the 400 that five rows of 80 need, so the last row is
        // cut off in the shot.
        table->setGeometry(kPadding, kPadding, 720, 24 + 80 * 4 + 30);
        // Covers columns 0 to 3, which take 550 of the 720 pixels; no width is set here for the
        // size column.
        const int widths[] = {30, 90, 260, 170};
        for (int column = 0; column < 4; ++column)
            table->horizontalHeader()->resizeSection(column, widths[column]);
        card->show();
        table->changeHeaderCheckState(headerState);
        if (headerState == 1)
            table->selectAll();
        else
            table->selectRowIndexes({1, 3}, false);
        shoot(card.get(), QStringLiteral("GRVCustomHeaderTableView-%1").arg(headerState == 1 ? "all" : "some"));
    }
    {
        // Few rows: the stripes go on below the last one.
        auto card = plainCard();
        // setModel leaves ownership with the caller, so a model on the stack will do here. Column
        // 0 is left without items.
        QStandardItemModel model(2, 2);
        model.setItem(0, 1, new QStandardItem(QStringLiteral("Cache.db")));
        model.setItem(1, 1, new QStandardItem(QStringLiteral("Thumbnails")));
        auto *table = new GRVCustomHeaderTableView(card.get());
        table->setModel(&model);
        table->setColumnIdentifiers({QStringLiteral("CheckCol"), QStringLiteral("Name")});
        table->setGeometry(kPadding, kPadding, 320, 24 + 150);
        card->show();
        shoot(card.get(), QStringLiteral("GRVCustomHeaderTableView-few-rows"));
    }
}

void Gallery::categoryTiles()
{
    // One row of tiles per state. With photos false each tile gets a null pixmap, and lifted names
    // the tile the pointer is put over.
    struct State
    {
        const char *name;
        int count;
        bool photos;
        int lifted; // category lifted, or -1
    };
    for (const State s : {State{"empty", 0, false, -1}, State{"lifted", 12, true, GRVBackGroundView::PhotoLibrary},
                          State{"12345", 12345, true, -1}}) {
        auto card = plainCard();
        // Replaces the white palette from plainCard with light grey.
        card->setPalette(QPalette(Theme::rgb(245, 245, 245)));
        auto *row = new GRVBackGroundView(card.get());
        row->setGeometry(QRect(QPoint(0, 0), GRVBackGroundView::preferredSize()));
        const char *titles[] = {"Camera Roll", "Photo Library", "Photo Stream", "My Albums"};
        for (int c = 0; c < GRVBackGroundView::CategoryCount; ++c) {
            GRVCategoryTile *tile = row->tile(GRVBackGroundView::Category(c));
            // Counts differ by 3 from tile to tile, so a mixed-up order would show: 12, 15, 18 and
            // 21 in the lifted state. With a count of 0 all four tiles stay at 0.
            tile->getImageAndCounts(s.photos ? samplePhoto(c) : QPixmap(), s.count + c * (s.count ? 3 : 0));
            auto *name = new QLabel(QLatin1String(titles[c]));
            name->setAlignment(Qt::AlignCenter);
            name->setFont(Theme::helveticaNeue(14));
            row->setNameButton(GRVBackGroundView::Category(c), name);
        }
        card->show();
        if (s.lifted >= 0) {
            const auto category = GRVBackGroundView::Category(s.lifted);
            GRVCategoryTile *tile = row->tile(category);
            // mouseMoved takes no position, so the real pointer is moved to the middle of the tile
            // first. The shot then waits until the tile stops moving, as it would otherwise catch
            // it halfway.
            QCursor::setPos(row->mapToGlobal(GRVBackGroundView::tileRect(category).center()));
            row->mouseMoved();
            settle([tile] { return tile->isMoving(); });
        }
        shoot(card.get(), QStringLiteral("GRVBackGroundView-%1").arg(s.name));
    }
}

void Gallery::textButtons()
{
    for (const bool underlined : {false, true}) {
        auto card = plainCard();
        auto *link = new GRVLinkButton(QStringLiteral("www.corvophoto.example"), card.get());
        link->move(kPadding, kPadding);
        link->sizeToFit();
        if (underlined)
            sendEnter(link);
        shoot(card.get(), QStringLiteral("GRVLinkButton-%1").arg(underlined ? "hover" : "normal"));
    }
    // Each state gets a new card and button, so a hover or press from one shot cannot carry over
    // into the next.
    struct State
    {
        const char *name;
        int event; // 0 none, 1 enter, 2 press
        bool enabled;
    };
    for (const State s : {State{"normal", 0, true}, State{"hover", 1, true}, State{"pressed", 2, true},
                          State{"disabled", 0, false}}) {
        auto card = plainCard();
        auto *add = new GRVAddlineBtn(card.get());
        add->setGeometry(kPadding, kPadding, 180, 42);
        add->setBtnName(QStringLiteral("Clean Up"));
        if (s.event == 1)
            sendEnter(add);
        if (s.event == 2)
            sendPress(add);
        // Comes after the events because Qt does not pass mouse presses to a disabled widget. The
        // disabled state sends no event at present, so the order matters once a state combines the
        // two.
        add->setEnabled(s.enabled);
        shoot(card.get(), QStringLiteral("GRVAddlineBtn-%1").arg(s.name));
    }
    {
        auto card = plainCard();
        card->setPalette(QPalette(Theme::rgb(235, 235, 235)));
        auto *popUp = new GRVPopUpButton(QStringLiteral("Select all caches"), card.get());
        // The menu is filled but never opened, so the shot shows the closed button only.
        popUp->menu()->addAction(QStringLiteral("Select all caches"));
        popUp->menu()->addAction(QStringLiteral("Select none"));
        popUp->setGeometry(kPadding, kPadding, 170, 26);
        shoot(card.get(), QStringLiteral("GRVPopUpButton"));
    }
}

void Gallery::idleControls()
{
    for (const bool wide : {false, true}) {
        auto card = plainCard();
        card->resize(1000, 100);
        QList<GRVOneKeyButton *> cards;
        // Gives the resting x position of each of the six buttons. The tag doubles as the index
        // into it, so the tags have to run from 0 without gaps.
        const auto rest = GRVOneKeyButton::restLayout(6);
        for (int tag = 0; tag < 6; ++tag) {
            auto *button = new GRVOneKeyButton(card.get());
            button->setTag(tag);
            button->setGeometry(int(rest[tag].first), 20, GRVOneKeyButton::kRestWidth, GRVOneKeyButton::kHeight);
            button->setCanzoom(true);
            button->setButtontitle(QStringLiteral("Backup %1").arg(tag + 1));
            auto *icon = new GRVOneKeyImageView(button);
            icon->setGeometry(46, 9, 38, 32);
            QPixmap glyph(38, 32);
            // A new pixmap has undefined contents, so it is cleared before the rounded square is
            // painted on it.
            glyph.fill(Qt::transparent);
            QPainter painter(&glyph);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Theme::rgb(120, 120, 120));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(7, 4, 24, 24), 5, 5);
            // Ends painting before the pixmap is handed on, since a pixmap should not be copied
            // while a painter is still active on it.
            painter.end();
            button->setImageView(icon);
            button->setNormalImage(glyph, glyph);
            cards.append(button);
        }
        // Needs a second pass because each button is given the other five, and they must all exist
        // first. others is a separate list, so removing the button from it leaves cards whole.
        for (GRVOneKeyButton *button : cards) {
            QList<GRVOneKeyButton *> others = cards;
            others.removeOne(button);
            button->setRelatedButtonsArray(others);
        }
        card->show();
        // Widens the third button the way a pointer entering it would. The wait covers the title
        // as well as the animation: it goes on while shownTitle is empty, so the wide shot is not
        // taken without its text unless the two seconds run out.
        if (wide) {
            cards[2]->setIsEntered(true);
            cards[2]->enterAnimation();
            settle([&] { return cards[2]->isAnimating() || cards[2]->shownTitle().isEmpty(); });
        }
        shoot(card.get(), QStringLiteral("GRVOneKeyButton-row-%1").arg(wide ? "wide" : "rest"));
    }
    struct List
    {
        const char *name;
        const char *category;
        int count;
        bool hover;
    };
    // The counts 0, 3 and 120 cover an empty album, a short number and a longer one. Hover is set
    // through the button's own flag here, so no enter event is needed.
    for (const List l : {List{"camera-roll-empty", "menu-camera-roll", 0, false},
                         List{"camera-roll", "menu-camera-roll", 3, false},
                         List{"library-hover", "menu-photo-library", 120, true}}) {
        auto card = plainCard();
        auto *button = new GRVListButton(QRect(kPadding, kPadding, 172, 60), QLatin1String(l.category),
                                         QStringLiteral("Album"), l.count, card.get());
        button->setIsHover(l.hover);
        shoot(card.get(), QStringLiteral("GRVListButton-%1").arg(l.name));
    }
    {
        auto card = plainCard();
        QStandardItemModel model(4, 4);
        // Only column 2 gets items, the one called name in the list of identifiers below.
        for (int row = 0; row < 4; ++row)
            model.setItem(row, 2, new QStandardItem(QStringLiteral("IMG_%1.JPG").arg(row + 1)));
        auto *table = new GRVImageTableView(card.get());
        table->setModel(&model);
        // Takes the column identifiers, one for each of the model's four columns and in the same
        // order.
        table->setHeaderHeight({QStringLiteral("chkbox"), QStringLiteral("image"), QStringLiteral("name"),
                                QStringLiteral("size")});
        // 24 + 4 * 30 + 2 = 146 allows 30 pixels for each of the four rows. No row height is set
        // here, so the sum has to follow the table's own.
        table->setGeometry(kPadding, kPadding, 420, 24 + 4 * 30 + 2);
        card->show();
        shoot(card.get(), QStringLiteral("GRVImageTableView"));
    }
}
