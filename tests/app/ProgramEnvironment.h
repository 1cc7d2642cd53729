#pragma once
// The environment a built program of ours is started in by a test: no screen, and a home, a
// settings home and a temporary folder inside the test's scratch folder (what a killed program
// leaves there goes with it), with usbmuxd at `usbmuxdAddress`.
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

inline QProcessEnvironment programEnvironment(const QTemporaryDir &scratch, const QString &usbmuxdAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), scratch.path());
    environment.insert(QStringLiteral("CORVO_HOME"), scratch.filePath(QStringLiteral("home")));
    (void)QDir().mkpath(scratch.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("TMPDIR"), scratch.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("USBMUXD_SOCKET_ADDRESS"), usbmuxdAddress);
    return environment;
}
