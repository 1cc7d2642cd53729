#pragma once
// Conversions between the library's property-list nodes and Qt values for the device calls.
#include <plist/plist.h>

#include <QVariant>

#include <memory>

namespace MobileDevicePlist {

struct NodeDeleter {
    void operator()(plist_t node) const { if (node) plist_free(node); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Dictionaries become QVariantMap, arrays QVariantList, strings and keys QString,
// integers qlonglong (qulonglong above INT64_MAX), reals double, booleans bool, data
// QByteArray, dates QDateTime (UTC). Unknown nodes give an invalid QVariant.
QVariant toVariant(plist_t node);
// The reverse; null for a value that has no property-list form.
NodePtr fromVariant(const QVariant &value);

} // namespace MobileDevicePlist
