#pragma once

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaType>
#include <QObject>

// Listeners and partner views are plain QObjects that may or may not answer an operation:
// the operation is looked up by name and argument types among the target's slots and
// invokables, and called directly only when it exists. Returns whether it was called.
namespace ListenerCall {

// The method of a target with the name and argument types, or an invalid method.
QMetaMethod find(const QObject *target, const char *name, std::initializer_list<QMetaType> argumentTypes);

template <typename... Args>
bool invokeIfPresent(QObject *target, const char *name, const Args &...args)
{
    if (!target)
        return false;
    const QMetaMethod method = find(target, name, {QMetaType::fromType<Args>()...});
    if (!method.isValid())
        return false;
    return method.invoke(target, Qt::DirectConnection,
                         QGenericArgument(QMetaType::fromType<Args>().name(), static_cast<const void *>(&args))...);
}

} // namespace ListenerCall
