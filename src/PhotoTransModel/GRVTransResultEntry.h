#pragma once
#include <QString>

#include <optional>

// One item of the result log: its name, outcome, message key and the message text.
class GRVTransResultEntry
{
public:
    GRVTransResultEntry() = default;
    GRVTransResultEntry(QString itemName, int resultState, QString messageID, QString reason);

    QString itemName() const { return m_itemName; }
    void setItemName(const QString &name) { m_itemName = name; }
    int resultState() const { return m_resultState; }
    void setResultState(int state) { m_resultState = state; }
    QString reason() const { return m_reason; }
    void setReason(const QString &reason) { m_reason = reason; }
    QString messageID() const { return m_messageID; }
    void setMessageID(const QString &messageID) { m_messageID = messageID; }

    // The localized text of the state; nothing for a state outside 1..7.
    std::optional<QString> resultStateString() const;
    static std::optional<QString> stateKey(int state);

private:
    QString m_itemName;
    int m_resultState = 0;
    QString m_reason;
    QString m_messageID;
};
