#pragma once

#include <QList>

class GRVAlertOperationViewController;
class QWidget;

// The in-window dialogs laid over each host widget, in the order they came: a dialog joins its
// host's list when it attaches its view there and leaves it when it detaches or goes. How one
// dialog finds the others on its host (a run's question over the run's progress). GUI thread
// only.
class HostDialogs
{
public:
    static void join(QWidget *host, GRVAlertOperationViewController *dialog);
    static void leave(QWidget *host, GRVAlertOperationViewController *dialog);
    // The dialogs over the host now, in the order they came.
    static QList<GRVAlertOperationViewController *> over(const QWidget *host);
    // Whether the widget lies in the view of a dialog over any host.
    static bool inDialogView(const QWidget *widget);
};
