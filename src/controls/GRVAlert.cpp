/*
 * Builds a message box with one to three buttons and turns the way it was closed into a Response.
 * The factory remembers each button it adds, and runModal() compares the clicked one with them.
 * The run goes through the shared ModalRunRegistry, so it can be stopped from elsewhere.
 */
#include "GRVAlert.h"

#include "DeviceGoneStopsModalRun.h"
#include "ModalRunRegistry.h"

#include <QLabel>
#include <QPushButton>

GRVAlert::GRVAlert(QWidget *parent)
    : QMessageBox(parent)
{
}

std::unique_ptr<GRVAlert> GRVAlert::alertWithMessageText(const QString &message, const QString &defaultButton,
                                                         const QString &alternateButton, const QString &otherButton,
                                                         const QString &informativeText, QWidget *parent)
{
    // Subscribed before the alert exists, so an unplug can already stop its first run.
    DeviceGoneStopsModalRun::subscribe();
    std::unique_ptr<GRVAlert> alert(new GRVAlert(parent));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(message);
    alert->setInformativeText(informativeText);
    // QMessageBox decides the informative text's format by itself; plain text is shown as typed.
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    alert->setIcon(QMessageBox::Warning);
    alert->m_default = alert->addButton(defaultButton.isEmpty() ? tr("OK") : defaultButton, QMessageBox::AcceptRole);
    if (!alternateButton.isEmpty())
        alert->m_alternate = alert->addButton(alternateButton, QMessageBox::RejectRole);
    if (!otherButton.isEmpty())
        alert->m_other = alert->addButton(otherButton, QMessageBox::ActionRole);
    alert->setDefaultButton(qobject_cast<QPushButton *>(alert->m_default));
    return alert;
}

int GRVAlert::runModal()
{
    const int code = ModalRunRegistry::shared().exec(this);
    if (code == ModalRunRegistry::Stopped)
        return Stopped;
    // Null when no button was clicked. Each test below checks for that first, because m_alternate
    // and m_other are null too when their titles were empty, and null would match null.
    QAbstractButton *pressed = clickedButton();
    if (pressed && pressed == m_default)
        return DefaultReturn;
    if (pressed && pressed == m_alternate)
        return AlternateReturn;
    if (pressed && pressed == m_other)
        return OtherReturn;
    // Escape with no alternate button, or the window closed: the safe answer is no.
    return m_alternate ? AlternateReturn : Stopped;
}
