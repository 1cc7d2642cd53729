/*
 * Opens addresses and folders through one replaceable service and tells the user when that fails.
 * The OrSay methods call the virtual open methods and, on false, pass a localized message with the
 * address or path to the failure notice. Service and notice each sit in a function-local static,
 * created on first use, which the setters assign through the returned reference.
 */
#include "DesktopServices.h"

#include "AppKitLog.h"
#include "CopyableMessage.h"
#include "StringTable.h"

#include <QApplication>
#include <QDesktopServices>

namespace {

std::shared_ptr<DesktopServices> &installed()
{
    static std::shared_ptr<DesktopServices> services = std::make_shared<DesktopServices>();
    return services;
}

void showFailure(const QString &message, const QString &where)
{
    showCopyableMessage(QMessageBox::Warning, message, where, QApplication::activeWindow(),
                        QStringLiteral("openFailedMessage"));
}

DesktopServices::FailureNotice &failureNotice()
{
    static DesktopServices::FailureNotice notice = showFailure;
    return notice;
}

} // namespace

bool DesktopServices::openUrlOrSay(const QUrl &url)
{
    if (openUrl(url))
        return true;
    failureNotice()(StringTable::localizedString(QStringLiteral("OpenFailed_Link")), url.toString());
    return false;
}

bool DesktopServices::openFolderOrSay(const QString &path)
{
    if (openFolder(path))
        return true;
    failureNotice()(StringTable::localizedString(QStringLiteral("OpenFailed_Folder")), path);
    return false;
}

void DesktopServices::setFailureNotice(FailureNotice notice)
{
    failureNotice() = notice ? std::move(notice) : FailureNotice(showFailure);
}

bool DesktopServices::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcAppKit) << "the desktop could not open" << url.toDisplayString();
    return opened;
}

bool DesktopServices::openFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(path));
}

// The reference can dangle once setCurrent replaces the service, so fetch it anew for each use.
DesktopServices &DesktopServices::current()
{
    return *installed();
}

void DesktopServices::setCurrent(std::shared_ptr<DesktopServices> services)
{
    installed() = services ? std::move(services) : std::make_shared<DesktopServices>();
}
