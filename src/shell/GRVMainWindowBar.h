#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The main window's bottom bar as state: the one action button, the destination pop-up, the
// labels and the quick-list toggle. Only the main window controller changes these (pages ask
// it with a GRVBarRequest); the window's widgets draw them (every change emits changed()).
// Holding the bar as state keeps the window's rules and the pages testable without widgets.

// The single action button of all pages. Its title is one of the "MainButton_*" texts: the
// window picks the page's action by comparing the title with them.
class GRVBarButton : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setTitleStr(const QString &title);
    QString titleStr() const { return m_title; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    // Asks the widget to redraw and to stay in front of whatever a page has put over it.
    void setNeedsDisplay() { Q_EMIT raised(); }
    void raise() { Q_EMIT raised(); }

Q_SIGNALS:
    void changed();
    void raised();

private:
    QString m_title;
    bool m_enabled = true;
    bool m_hidden = false;
};

// A text label of the bar (selection summary, size summary, pop-up label, quick-list label).
// The summaries are rich text built from the window's own strings and numbers.
class GRVBarLabel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    bool m_hidden = false;
};

// The quick-list toggle: state 1 shown, 0 hidden.
class GRVBarToggle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setState(int state);
    int state() const { return m_state; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }

Q_SIGNALS:
    void changed();

private:
    int m_state = 0;
    bool m_enabled = true;
    bool m_hidden = false;
};

// The destination pop-up: export folders or import albums, each entry with a tag, a title and
// a tool tip (the folder's path for export folders).
class GRVBarPopUp : public QObject
{
    Q_OBJECT
public:
    // Export entries.
    static constexpr int kPictures = -201;
    static constexpr int kDesktop = -202;
    static constexpr int kDocuments = -203;
    static constexpr int kMovies = -204;
    static constexpr int kDownloads = -205;
    static constexpr int kOther = -206;
    static constexpr int kChosenFolder = -210;
    // Import entries; a positive tag is the key of a synced album.
    static constexpr int kPhotoLibrary = -101;
    static constexpr int kNewAlbum = -102;
    static constexpr int kNewAlbumName = -110;
    static constexpr int kSeparator = 0;

    struct Item
    {
        int tag = 0;
        QString title;
        QString toolTip;
        bool operator==(const Item &) const = default;
    };

    using QObject::QObject;

    QList<Item> items() const { return m_items; }
    void setItems(QList<Item> items, int selected);
    void removeAllItems();
    int indexOfTag(int tag) const;
    int indexOfTitle(const QString &title) const;
    // -1 when nothing is selected.
    int selectedIndex() const { return m_selected; }
    std::optional<Item> selectedItem() const;
    void selectIndex(int index);
    void setItem(int index, const Item &item);
    void appendItem(const Item &item);

    // Width in pixels; the height stays the widget's own.
    void setWidth(int width);
    int width() const { return m_width; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }

Q_SIGNALS:
    void changed();
    // The user picked an entry in the widget (not emitted for selections made in code).
    void activated(int index);

private:
    QList<Item> m_items;
    int m_selected = -1;
    int m_width = 0;
    bool m_enabled = true;
    bool m_hidden = false;
};

struct GRVBarRequest;
struct GRVBarChoice;

// The parts of a bar a request changes.
struct GRVBarParts
{
    GRVBarButton &action;
    GRVBarLabel &selection;
    GRVBarPopUp &popUp;
    GRVBarLabel &popUpLabel;
    GRVBarToggle &quickList;
    GRVBarLabel &sizeSummary;
};

// Applies what the request names to the parts, in one fixed order, the action button's raise
// last (so it is drawn in front of whatever the other changes showed). The action title key
// becomes its text from the string table. hideQuickList, when given, hides or shows the toggle
// instead (the window hides its label with it).
void applyBarRequest(const GRVBarRequest &request, const GRVBarParts &parts,
                     const std::function<void(bool)> &hideQuickList = {});
// The pop-up's selected entry as a page reads it; nothing when none is selected.
std::optional<GRVBarChoice> selectedBarChoice(const GRVBarPopUp &popUp);
