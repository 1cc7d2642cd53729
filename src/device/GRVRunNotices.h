#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class GRVIPod;

// What a run could not tell its user because its device went away while it ran (an export,
// an import or a delete cut short by an unplug; a change of the device's library finished or
// undone on the next connect): kept by device key until that device's page is shown again,
// which shows each notice once.
struct GRVRunNotice
{
    // What the run got to, as the user reads it.
    QString text;
    // A folder on this computer the text names (where an export put what it copied): the
    // page offers it with "Show in folder". Empty: none.
    QString folder;
    // Set when what the run got to is only known from the device as it is now (which pictures
    // of a cut import arrived, which photos a cut delete removed): the device's next page calls
    // it off the GUI thread with its own device object and shows the notice it returns in place
    // of this one (which stays the answer when the device cannot be asked).
    std::function<GRVRunNotice(const std::shared_ptr<GRVIPod> &device)> settle;
    // The text already holds the words of the folder's link, where its translation put them (a
    // run's result kept as it was shown): the page makes them the link instead of adding
    // "Show in folder" after the text.
    bool linkInText = false;
};

class GRVRunNotices
{
public:
    static GRVRunNotices &singleton();

    // Keeps the notice for the device, after those left before it.
    void leave(const QString &iPodKey, GRVRunNotice notice);
    // The notices left for the device, oldest first; each is handed out once.
    QList<GRVRunNotice> take(const QString &iPodKey);
    // Whether a notice waits for the device.
    bool has(const QString &iPodKey);

private:
    std::mutex m_mutex;
    QHash<QString, QList<GRVRunNotice>> m_notices;
};
