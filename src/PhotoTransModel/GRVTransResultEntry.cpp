/*
 * Holds one item's result and turns its numeric state into display text: stateKey maps the state
 * to a string-table key, and resultStateString looks that key up.
 */
#include "GRVTransResultEntry.h"

#include "GRVTransResultState.h"
#include "StringTable.h"

// messageID comes before reason and both are QString, so swapped arguments still compile.
GRVTransResultEntry::GRVTransResultEntry(QString itemName, int resultState, QString messageID, QString reason)
    : m_itemName(std::move(itemName))
    , m_resultState(resultState)
    , m_reason(std::move(reason))
    , m_messageID(std::move(messageID))
{
}

// Needs no entry, so a bare state number can be mapped too.
std::optional<QString> GRVTransResultEntry::stateKey(int state)
{
    switch (state) {
    case GRVTransResultStateSuccess: return QStringLiteral("TransResDetail_State_Success");
    case GRVTransResultStateFailed: return QStringLiteral("TransResDetail_State_Failed");
    case GRVTransResultStateError: return QStringLiteral("TransResDetail_State_Error");
    case GRVTransResultStateIgnore: return QStringLiteral("TransResDetail_State_Ignore");
    case GRVTransResultStateExist: return QStringLiteral("TransResDetail_State_Exist");
    case GRVTransResultStateNotExist: return QStringLiteral("TransResDetail_State_NotExist");
    case GRVTransResultStateTransNotSupport: return QStringLiteral("TransResDetail_State_TransNotSupport");
    default: return std::nullopt;
    }
}

std::optional<QString> GRVTransResultEntry::resultStateString() const
{
    const auto key = stateKey(m_resultState);
    // An unlisted state stays nullopt, so callers can tell it from a state with text.
    if (!key)
        return std::nullopt;
    return StringTable::localizedString(*key);
}
