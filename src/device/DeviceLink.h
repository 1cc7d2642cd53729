#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class AMService;

// Device-link messages: arrays whose first element names the message ("DL...").
namespace DeviceLink {

// The name of a device-link message: its first element when that is a non-empty text
// beginning with "DL"; nothing for anything else.
std::optional<QString> messageName(const QVariant &message);

// A whole number from a property list (either integer type); nothing for anything else.
std::optional<qint64> integerValue(const QVariant &value);

// Whether the device's version is one this side speaks: a major version up to ours, and
// at ours only with minor version 0.
bool acceptsVersion(qint64 localVersion, qint64 major, qint64 minor);

// The version exchange, device first: the device announces
// ["DLMessageVersionExchange", major, minor]; an acceptable version is answered with
// ["DLMessageVersionExchange", "DLVersionsOk", local] and the device then says
// "DLMessageDeviceReady". Nothing is sent back for a version not accepted. True when
// the device is ready.
bool versionExchange(AMService &service, qint64 localVersion);

} // namespace DeviceLink
