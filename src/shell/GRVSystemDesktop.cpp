#include "GRVSystemDesktop.h"

#include "ShellLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

bool GRVSystemDesktop::openURL(const QUrl &url)
{
    if (!isWebAddress(url)) {
        qCWarning(lcShell) << "refused to open" << url.toString() << "- only web addresses are opened";
        return false;
    }
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        qCWarning(lcShell) << "the desktop did not open" << url.toString();
    return opened;
}

bool GRVSystemDesktop::revealFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        qCWarning(lcShell) << "nothing to show at" << path;
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        qCInfo(lcShell) << "no file manager selected" << path << "-" << reply.errorMessage()
                        << "- opening its folder instead";
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
