// Property lists from a device, XML or binary, as every reader of device data receives them.
#include "PropertyList.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const auto value = PropertyList::fromData(bytes, &error))
        (void)PropertyList::toData(*value, PropertyList::Format::Binary);
    return 0;
}
