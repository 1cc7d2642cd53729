// What the file service answers, after the library split it into strings: a status code,
// then key/value information or folder entries.
#include "AFCDirectoryAccess.h"
#include "AFCStatus.h"
#include "DevicePathName.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    int code = 0;
    std::memcpy(&code, data, sizeof code);
    (void)afcStatusName(afcStatusFromLibrary(code));

    // The reply's payload as the library hands it over: NUL-separated strings.
    std::vector<char> payload(data + 4, data + size);
    payload.push_back('\0');
    std::vector<char *> list;
    for (size_t at = 0; at < payload.size() - 1; at += std::strlen(payload.data() + at) + 1)
        list.push_back(payload.data() + at);
    list.push_back(nullptr);

    const QVariantMap info = AFCDirectoryAccess::fileInfoFrom(AFCKeyValuesFromList(list.data()));
    (void)AFCDirectoryAccess::fileTypeFromIfmt(info.value(QStringLiteral("st_ifmt")).toString());
    for (char **name = list.data(); *name; ++name)
        (void)DevicePathName::check(QString::fromUtf8(*name), QStringLiteral("/DCIM"));
    return 0;
}
