#include "GRVSystemDesktop.h"

#include "DesktopServices.h"
#include "ShellLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>

bool GRVSystemDesktop::openURL(const QUrl &url)
{
    if (!isWebAddress(url)) {
        qCWarning(lcShell) << "refused to open" << url.toString() << "- only web addresses are opened";
        return false;
    }
    return DesktopServices::current().openUrlOrSay(url);
}

bool GRVSystemDesktop::revealFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qCWarning(lcShell) << "nothing to show at" << path;
        return false;
    }
    const QString folder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return DesktopServices::current().openFolderOrSay(folder);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asked without waiting: a file manager that is slow to start never holds the GUI.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *done) {
        if (done->isError()) {
            qCInfo(lcShell) << "no file manager selected the file -" << done->error().message()
                            << "- opening its folder instead";
            DesktopServices::current().openFolderOrSay(folder);
        }
        done->deleteLater();
    });
    return true;
}
