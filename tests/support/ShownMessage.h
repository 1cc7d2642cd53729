#pragma once
// Finds a message window the program opened without waiting for it (QMessageBox::open).

#include <QApplication>
#include <QMessageBox>
#include <QTest>

// The shown message window of that object name, waited for up to timeoutMs; null when none
// shows in time.
inline QMessageBox *shownMessage(const QString &objectName, int timeoutMs = 5000)
{
    QMessageBox *shown = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->objectName() == objectName)
                shown = box;
        return shown != nullptr;
    }, timeoutMs);
    return shown;
}
