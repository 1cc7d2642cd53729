#pragma once

#include <QString>
#include <QUrl>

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

    static DesktopServices &current();
    // Installs a service; null goes back to the desktop's own.
    static void setCurrent(std::shared_ptr<DesktopServices> services);
};
