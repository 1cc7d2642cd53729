#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Hands addresses and folders to the user's desktop: a web address to the default browser, a
// folder to the file manager. The controls reach it through current(), so tests install a
// recording fake and nothing leaves the process.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // Opens the address with the desktop's handler. False when nothing could open it.
    virtual bool openUrl(const QUrl &url);
    // Shows a local folder in the file manager. False for an empty path or a failure.
    virtual bool openFolder(const QString &path);

    // What the program's buttons and links call: openUrl or openFolder, and when nothing could
    // open the address or the folder, a message that shows it, selectable, so the user can
    // copy it elsewhere.
    bool openUrlOrSay(const QUrl &url);
    bool openFolderOrSay(const QString &path);

    static DesktopServices &current();
    // Installs a service; null goes back to the desktop's own.
    static void setCurrent(std::shared_ptr<DesktopServices> services);

    // How a failure is told: message (what failed) and the address or path itself. The
    // default shows a message window that does not block; null goes back to it.
    using FailureNotice = std::function<void(const QString &message, const QString &where)>;
    static void setFailureNotice(FailureNotice notice);
};
