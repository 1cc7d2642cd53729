#pragma once
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// What a run could not tell its user because its device went away while it ran (an unplugged
// export): kept by device key until that device's page is shown again, then shown once.
class GRVRunNotices
{
public:
    static GRVRunNotices &singleton();

    // Keeps the notice for the device; a later one replaces it.
    void leave(const QString &iPodKey, const QString &text);
    // The notice left for the device, once.
    std::optional<QString> take(const QString &iPodKey);

private:
    std::mutex m_mutex;
    QHash<QString, QString> m_notices;
};
