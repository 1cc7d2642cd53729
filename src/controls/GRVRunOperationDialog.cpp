/*
 * Puts a sync run's questions on the page by passing each call to one alert controller. install()
 * registers a maker, and each dialog it makes creates its own controller, wires the answers back
 * to the delegate and gives the controller up when destroyed. The page and the controller are held
 * through QPointer, so either may be destroyed first and the calls that need it then do nothing.
 */
#include "GRVRunOperationDialog.h"

#include "GRVAlertOperationViewController.h"

#include <GRVSyncRunAnswer.h>

#include <QWidget>

GRVRunOperationDialog::GRVRunOperationDialog(QWidget *host, QObject *delegate)
    : m_host(host)
    , m_controller(new GRVAlertOperationViewController)
{
    m_controller->setDelegate(delegate);
    // A run's own answer object: its two answers are wired; any other delegate is answered by name.
    if (auto *answer = qobject_cast<GRVSyncRunAnswer *>(delegate)) {
        QObject::connect(m_controller, &GRVAlertOperationViewController::removePhotoRequested, answer,
                         &GRVSyncRunAnswer::removePhoto);
        QObject::connect(m_controller, &GRVAlertOperationViewController::cancelBtnOperationRequested, answer,
                         &GRVSyncRunAnswer::cancelBtnOperation);
    }
}

GRVRunOperationDialog::~GRVRunOperationDialog()
{
    // The run may end on its own thread: the dialog goes on the GUI thread.
    if (m_controller)
        m_controller->deleteLater();
}

GRVAlertOperationViewController *GRVRunOperationDialog::controller() const
{
    return m_controller;
}

void GRVRunOperationDialog::loadViewType(GRVPanelCode code)
{
    if (m_controller && m_host)
        m_controller->loadViewController(m_host, code);
}

void GRVRunOperationDialog::showCleanBeforeStatus2(const QString &message, const QString &cancelTitle,
                                                   const QString &cleanTitle)
{
    if (m_controller)
        m_controller->showCleanBeforeStatus2(message, cancelTitle, cleanTitle);
}

void GRVRunOperationDialog::install()
{
    GRVOperationDialog::setMaker([](QObject *page, QObject *delegate) -> std::unique_ptr<GRVOperationDialog> {
        auto *host = qobject_cast<QWidget *>(page);
        // The cast gives null for a null page as well as for one that is not a widget, so both end
        // without a dialog.
        if (!host)
            return nullptr;
        return std::make_unique<GRVRunOperationDialog>(host, delegate);
    });
}
