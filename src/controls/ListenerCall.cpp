/*
 * Finds a method at run time by building its signature as text: the name moved with int and
 * QString becomes moved(int,QString), normalised before the lookup. The target must not be null.
 */
#include "ListenerCall.h"

namespace ListenerCall {

QMetaMethod find(const QObject *target, const char *name, std::initializer_list<QMetaType> argumentTypes)
{
    QByteArray signature(name);
    signature += '(';
    bool first = true;
    for (const QMetaType &type : argumentTypes) {
        if (!first)
            signature += ',';
        signature += type.name();
        first = false;
    }
    signature += ')';
    const QMetaObject *meta = target->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()).constData());
    return index < 0 ? QMetaMethod() : meta->method(index);
}

} // namespace ListenerCall
