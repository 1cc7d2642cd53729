#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Whether a device can still be worked with, and when not, why. Every run (export, import,
// delete, clean, scan, sync) and every page asks here, so that all of them tell the same thing:
// "gone" is decided by the device's attachment (the multiplexer no longer lists it), "silent"
// by the device's own state (it left calls unanswered and did not answer the quick question
// since). A call that failed decides neither: a frozen phone is never told unplugged, and a
// phone unplugged while a call waited past its limit is never told silent.
//
// Asked on the thread that handles the device watcher's attach and detach events (the GUI
// thread, where a button's press asks), the attachment is taken from those events: no round trip
// to the multiplexer, which may be slow to answer. Elsewhere the multiplexer is asked; one that
// cannot be asked says nothing of the device (never "gone").
//
// The answer is asked afresh each time: a silent device that the device layer finds answering
// again reads Answering from then on, so a page that shows the silent warning can drop it on
// its next look (or on a "back" notification, once one is posted).
// The attachments a device watcher's events told, kept by the watcher (which owns the devices)
// and read only on the thread that handles its events: no other thread reads or writes them.
// Questions asked on that thread are answered from the watcher that noted an event there last,
// while it lives.
class DeviceAttachEvents
{
public:
    DeviceAttachEvents() = default;
    ~DeviceAttachEvents();   // on the events' thread, as the watcher that owns it
    DeviceAttachEvents(const DeviceAttachEvents &) = delete;
    DeviceAttachEvents &operator=(const DeviceAttachEvents &) = delete;

    // `attached` as the event says; the calling thread's questions are answered from here on.
    void note(const QString &udid, bool attached);
    // Drops every record (the watcher stopped listening): its thread asks the multiplexer again.
    void forget();
    // What the events told of the device, when asked on the thread that handles them.
    [[nodiscard]] static std::optional<bool> attachedOnThisThread(const QString &udid);

private:
    QHash<QString, bool> m_attached;
};

enum class DeviceReach {
    Answering,   // attached and not counted silent (a suspect device still counts as answering)
    Silent,      // attached, but counted silent: unplug it and plug it in again
    Gone,        // no longer attached
};

namespace DeviceReachRule {
// udid: the device as the multiplexer knows it (empty: not known, never counted gone).
// countedSilent: the device's own state. The multiplexer is asked unless the device is not
// known.
DeviceReach decide(const QString &udid, bool countedSilent);
// The same for a question about silence alone: the multiplexer is asked only when the device
// counts as silent (a cheap question for every failed call).
bool isSilent(const QString &udid, bool countedSilent);

// Why work stopped, in the user's words: a text id ("Junk_Why_Unplugged", "Junk_Why_Silent");
// empty for Answering.
QString whyId(DeviceReach reach);
// The same in English, for logs and the run's own error texts.
QString why(DeviceReach reach);
}   // namespace DeviceReachRule
