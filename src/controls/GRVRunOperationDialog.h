#pragma once
#include <GRVOperationDialog.h>

#include <QPointer>

class GRVAlertOperationViewController;
class QObject;
class QWidget;

// The in-window dialog of a photo-sync run, on the run's page: a GRVAlertOperationViewController
// over the page's widget with the run's delegate.
class GRVRunOperationDialog final : public GRVOperationDialog
{
public:
    GRVRunOperationDialog(QWidget *host, QObject *delegate);
    ~GRVRunOperationDialog() override;

    void loadViewType(GRVPanelCode code) override;
    void showCleanBeforeStatus2(const QString &message, const QString &cancelTitle, const QString &cleanTitle) override;

    GRVAlertOperationViewController *controller() const;

    // Makes the runs' questions use this dialog (called once at start-up). A page that is not a
    // widget gets no dialog, and its runs change nothing that needs asking.
    static void install();

private:
    QPointer<QWidget> m_host;
    QPointer<GRVAlertOperationViewController> m_controller;
};
