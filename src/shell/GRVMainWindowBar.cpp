/*
 * Setters for the bottom bar's state, plus the two functions through which a request changes that
 * state and a choice is read back. A setter stores its value and emits changed() so that listeners
 * can redraw. Most go through one compare-and-store helper, which keeps a repeated value silent.
 * The pop-up also keeps its selection as an index into its own list, with -1 for none, so list and
 * index have to change together.
 */
#include "GRVMainWindowBar.h"

#include "GRVPage.h"
#include "StringTable.h"

namespace {
// Stores the value; true when it changed (the caller then tells its widgets).
template<typename T>
bool assign(T &field, const T &value)
{
    // An equal value stops here, so a listener that writes the same value back does not set off
    // another round of signals.
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void GRVBarButton::setTitleStr(const QString &title)
{
    if (assign(m_title, title))
        Q_EMIT changed();
}

void GRVBarButton::setEnabled(bool enabled)
{
    if (assign(m_enabled, enabled))
        Q_EMIT changed();
}

void GRVBarButton::setHidden(bool hidden)
{
    if (assign(m_hidden, hidden))
        Q_EMIT changed();
}

void GRVBarLabel::setText(const QString &text)
{
    if (assign(m_text, text))
        Q_EMIT changed();
}

void GRVBarLabel::setHidden(bool hidden)
{
    if (assign(m_hidden, hidden))
        Q_EMIT changed();
}

void GRVBarToggle::setState(int state)
{
    if (assign(m_state, state))
        Q_EMIT changed();
}

void GRVBarToggle::setEnabled(bool enabled)
{
    if (assign(m_enabled, enabled))
        Q_EMIT changed();
}

void GRVBarToggle::setHidden(bool hidden)
{
    if (assign(m_hidden, hidden))
        Q_EMIT changed();
}

void GRVBarPopUp::setItems(QList<Item> items, int selected)
{
    m_items = std::move(items);
    // Checked against the new list, already in place: with three items, 2 is kept while 3 becomes
    // -1. The signal follows even when nothing differs.
    m_selected = (selected >= 0 && selected < m_items.size()) ? selected : -1;
    Q_EMIT changed();
}

void GRVBarPopUp::removeAllItems()
{
    setItems({}, -1);
}

int GRVBarPopUp::indexOfTag(int tag) const
{
    // The first match wins, so looking up kSeparator gives the topmost separator.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].tag == tag)
            return i;
    }
    return -1;
}

int GRVBarPopUp::indexOfTitle(const QString &title) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].tag != kSeparator && m_items[i].title == title)
            return i;
    }
    return -1;
}

std::optional<GRVBarPopUp::Item> GRVBarPopUp::selectedItem() const
{
    if (m_selected < 0)
        return std::nullopt;
    // The index is in range here because setItems() and selectIndex() check it and no other method
    // shortens the list.
    return m_items[m_selected];
}

void GRVBarPopUp::selectIndex(int index)
{
    // A separator or an index outside the list clears the selection instead of leaving the old
    // one.
    const int selected = (index >= 0 && index < m_items.size() && m_items[index].tag != kSeparator) ? index : -1;
    if (selected == m_selected)
        return;
    m_selected = selected;
    Q_EMIT changed();
}

void GRVBarPopUp::setItem(int index, const Item &item)
{
    if (index < 0 || index >= m_items.size() || m_items[index] == item)
        return;
    // The selection is an index, so replacing the selected row changes what selectedItem()
    // returns.
    m_items[index] = item;
    Q_EMIT changed();
}

void GRVBarPopUp::appendItem(const Item &item)
{
    // Appending shifts no earlier row, so the selection stays valid.
    m_items.append(item);
    Q_EMIT changed();
}

void GRVBarPopUp::setWidth(int width)
{
    if (assign(m_width, width))
        Q_EMIT changed();
}

void GRVBarPopUp::setEnabled(bool enabled)
{
    if (assign(m_enabled, enabled))
        Q_EMIT changed();
}

void GRVBarPopUp::setHidden(bool hidden)
{
    if (assign(m_hidden, hidden))
        Q_EMIT changed();
}

void applyBarRequest(const GRVBarRequest &request, const GRVBarParts &parts,
                     const std::function<void(bool)> &hideQuickList)
{
    if (request.actionTitleKey)
        parts.action.setTitleStr(StringTable::localizedString(*request.actionTitleKey));
    // The test is for presence, not truth: a request holding false disables the button, an unset
    // one leaves it alone.
    if (request.actionEnabled)
        parts.action.setEnabled(*request.actionEnabled);
    if (request.selectionHidden)
        parts.selection.setHidden(*request.selectionHidden);
    if (request.popUpHidden)
        parts.popUp.setHidden(*request.popUpHidden);
    if (request.popUpEnabled)
        parts.popUp.setEnabled(*request.popUpEnabled);
    if (request.popUpLabelHidden)
        parts.popUpLabel.setHidden(*request.popUpLabelHidden);
    if (request.quickListEnabled)
        parts.quickList.setEnabled(*request.quickListEnabled);
    if (request.quickListHidden) {
        if (hideQuickList)
            hideQuickList(*request.quickListHidden);
        else
            parts.quickList.setHidden(*request.quickListHidden);
    }
    if (request.sizeSummaryText)
        parts.sizeSummary.setText(*request.sizeSummaryText);
    if (request.sizeSummaryHidden)
        parts.sizeSummary.setHidden(*request.sizeSummaryHidden);
    if (request.raiseAction)
        parts.action.raise();
}

std::optional<GRVBarChoice> selectedBarChoice(const GRVBarPopUp &popUp)
{
    const std::optional<GRVBarPopUp::Item> item = popUp.selectedItem();
    if (!item)
        return std::nullopt;
    // The tool tip is left out, so a folder path kept there does not reach the caller.
    return GRVBarChoice{item->tag, item->title};
}
