/*
 * Keeps one table for the whole process, from host widget to the dialogs over it. Dialogs are held
 * weakly, so one destroyed without leaving turns null: join and leave drop such entries from that
 * host's list, while over and inDialogView skip them. Hosts serve only as keys and are never
 * dereferenced.
 */
#include "HostDialogs.h"

#include "GRVAlertOperationViewController.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

using Dialogs = QList<QPointer<GRVAlertOperationViewController>>;

QHash<const QWidget *, Dialogs> &lists()
{
    static QHash<const QWidget *, Dialogs> byHost;
    return byHost;
}

}   // namespace

void HostDialogs::join(QWidget *host, GRVAlertOperationViewController *dialog)
{
    if (!host || !dialog)
        return;
    Dialogs &dialogs = lists()[host];
    dialogs.removeIf([](const QPointer<GRVAlertOperationViewController> &d) { return d.isNull(); });
    // Joining twice keeps the dialog's first place in the order.
    if (!dialogs.contains(dialog))
        dialogs.append(dialog);
}

void HostDialogs::leave(QWidget *host, GRVAlertOperationViewController *dialog)
{
    const auto it = lists().find(host);
    if (it == lists().end())
        return;
    it->removeIf([dialog](const QPointer<GRVAlertOperationViewController> &d) { return d.isNull() || d == dialog; });
    if (it->isEmpty())
        lists().erase(it);
}

QList<GRVAlertOperationViewController *> HostDialogs::over(const QWidget *host)
{
    QList<GRVAlertOperationViewController *> dialogs;
    // The lookup returns a copy, empty for an unknown host, so asking never adds an entry.
    for (const QPointer<GRVAlertOperationViewController> &dialog : lists().value(host)) {
        if (dialog)
            dialogs.append(dialog);
    }
    return dialogs;
}

bool HostDialogs::inDialogView(const QWidget *widget)
{
    if (!widget)
        return false;
    for (const Dialogs &dialogs : std::as_const(lists())) {
        for (const QPointer<GRVAlertOperationViewController> &dialog : dialogs) {
            if (dialog && dialog->viewHolds(widget))
                return true;
        }
    }
    return false;
}
