#include "DesktopServices.h"

#include "AppKitLog.h"

#include <QDesktopServices>

namespace {

std::shared_ptr<DesktopServices> &installed()
{
    static std::shared_ptr<DesktopServices> services = std::make_shared<DesktopServices>();
    return services;
}

} // namespace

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

DesktopServices &DesktopServices::current()
{
    return *installed();
}

void DesktopServices::setCurrent(std::shared_ptr<DesktopServices> services)
{
    installed() = services ? std::move(services) : std::make_shared<DesktopServices>();
}
