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

GRVDesktop::Reveal GRVSystemDesktop::revealFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qCWarning(lcShell) << "nothing to show at" << path;
        return Reveal::NoFile;
    }
    const QString folder = info.absolutePath();
    // Quietly: whoever shows a file also says where it is, selectable, so a desktop without a
    // file manager needs no message of its own.
    const auto openFolder = [](const QString &folder) {
        if (DesktopServices::current().openFolder(folder))
            return true;
        qCInfo(lcShell) << "no file manager showed" << folder;
        return false;
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openFolder(folder) ? Reveal::FolderOpened : Reveal::NotShown;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asked without waiting: a file manager that is slow to start never holds the GUI.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder, openFolder](QDBusPendingCallWatcher *done) {
        if (done->isError()) {
            qCInfo(lcShell) << "no file manager selected the file -" << done->error().message()
                            << "- opening its folder instead";
            openFolder(folder);
        }
        done->deleteLater();
    });
    return Reveal::AskedFileManager;
}
