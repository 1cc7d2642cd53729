/*
 * Turns a device's disconnect notification into a stop of the current modal run, carried out on
 * the main thread.
 */
#include "DeviceGoneStopsModalRun.h"

#include "ControlsLog.h"
#include "DeviceNotifications.h"
#include "Dispatch.h"
#include "ModalRunRegistry.h"
#include "NotificationCenter.h"

#include <QSet>

namespace DeviceGoneStopsModalRun {

void subscribe()
{
    subscribe(NotificationCenter::defaultCenter());
}

void subscribe(NotificationCenter &center)
{
    // Both overloads share this set; a second observer on one centre would stop two nested runs
    // for one unplug.
    static QSet<NotificationCenter *> subscribed;
    if (subscribed.contains(&center))
        return;
    subscribed.insert(&center);
    center.addObserver(DeviceNotification::DeviceDisConnected, [](const Notification &notification) {
        // The key is copied because the queued call may run after the notification is gone.
        auto stop = [key = notification.object.toString()] {
            qCDebug(lcControls) << "device" << key << "left: stopping the current modal run";
            ModalRunRegistry::shared().stopCurrent(ModalRunRegistry::Stopped);
        };
        // The pool posts on the main thread; a post from anywhere else still stops on it.
        if (Dispatch::isMainThread())
            stop();
        else
            Dispatch::toMain(stop);
    });
}

} // namespace DeviceGoneStopsModalRun
