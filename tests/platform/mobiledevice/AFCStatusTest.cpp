/*
 * Checks how error codes from three libimobiledevice clients (file service, notification proxy and
 * service client) are turned into the one AFCStatus enumeration. Each client numbers its errors
 * separately, so each has its own mapping function and its own table here. The last test checks
 * that every status has a printable name.
 */
#include "AFCStatus.h"

#include <gtest/gtest.h>

#include <libimobiledevice/afc.h>
#include <libimobiledevice/notification_proxy.h>
#include <libimobiledevice/service.h>

namespace {

// One row of a mapping table. The code is a plain int so that a table can also hold numbers that
// are not enumerators of the library.
struct Case {
    int code;
    AFCStatus expected;
};

TEST(AFCStatusTest, EveryFileServiceCodeMapsByMeaning)
{
    // Codes are grouped by what they mean to the caller: I/O, interrupted, mux and short-data
    // errors all count as a lost connection, while would-block and in-progress count as busy. The
    // last row, 12345, is no library code and must fall back to Internal.
    const Case cases[] = {
        {AFC_E_SUCCESS, AFCStatus::Success},
        {AFC_E_UNKNOWN_ERROR, AFCStatus::Internal},
        {AFC_E_OP_HEADER_INVALID, AFCStatus::InvalidArgument},
        {AFC_E_NO_RESOURCES, AFCStatus::Internal},
        {AFC_E_READ_ERROR, AFCStatus::ReadFailed},
        {AFC_E_WRITE_ERROR, AFCStatus::WriteFailed},
        {AFC_E_UNKNOWN_PACKET_TYPE, AFCStatus::NotSupported},
        {AFC_E_INVALID_ARG, AFCStatus::InvalidArgument},
        {AFC_E_OBJECT_NOT_FOUND, AFCStatus::NotFound},
        {AFC_E_OBJECT_IS_DIR, AFCStatus::IsADirectory},
        {AFC_E_PERM_DENIED, AFCStatus::PermissionDenied},
        {AFC_E_SERVICE_NOT_CONNECTED, AFCStatus::ConnectionLost},
        {AFC_E_OP_TIMEOUT, AFCStatus::TimedOut},
        {AFC_E_TOO_MUCH_DATA, AFCStatus::Internal},
        {AFC_E_END_OF_DATA, AFCStatus::Internal},
        {AFC_E_OP_NOT_SUPPORTED, AFCStatus::NotSupported},
        {AFC_E_OBJECT_EXISTS, AFCStatus::Exists},
        {AFC_E_OBJECT_BUSY, AFCStatus::Busy},
        {AFC_E_NO_SPACE_LEFT, AFCStatus::NoSpace},
        {AFC_E_OP_WOULD_BLOCK, AFCStatus::Busy},
        {AFC_E_IO_ERROR, AFCStatus::ConnectionLost},
        {AFC_E_OP_INTERRUPTED, AFCStatus::ConnectionLost},
        {AFC_E_OP_IN_PROGRESS, AFCStatus::Busy},
        {AFC_E_INTERNAL_ERROR, AFCStatus::Internal},
        {AFC_E_MUX_ERROR, AFCStatus::ConnectionLost},
        {AFC_E_NO_MEM, AFCStatus::Internal},
        {AFC_E_NOT_ENOUGH_DATA, AFCStatus::ConnectionLost},
        {AFC_E_DIR_NOT_EMPTY, AFCStatus::DirectoryNotEmpty},
        {AFC_E_FORCE_SIGNED_TYPE, AFCStatus::Internal},
        {12345, AFCStatus::Internal},
    };
    for (const Case &c : cases) {
        // Adds the raw code to any failure message, since the expectation on its own would not
        // show which row failed.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(afcStatusFromLibrary(c.code), c.expected);
    }
}

TEST(AFCStatusTest, EveryNotificationProxyCodeMapsByMeaning)
{
    // A plist error becomes Internal rather than a lost connection. The unlisted -77 does too, so
    // an unexpected number is never taken for success.
    const Case cases[] = {
        {NP_E_SUCCESS, AFCStatus::Success},
        {NP_E_INVALID_ARG, AFCStatus::InvalidArgument},
        {NP_E_PLIST_ERROR, AFCStatus::Internal},
        {NP_E_CONN_FAILED, AFCStatus::ConnectionLost},
        {NP_E_UNKNOWN_ERROR, AFCStatus::Internal},
        {-77, AFCStatus::Internal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(afcStatusFromNotificationProxy(c.code), c.expected);
    }
}

TEST(AFCStatusTest, EveryServiceClientCodeMapsByMeaning)
{
    // SSL and mux failures and short data all count as a lost connection, but a timeout keeps its
    // own status. A service that cannot be started is reported as not supported.
    const Case cases[] = {
        {SERVICE_E_SUCCESS, AFCStatus::Success},
        {SERVICE_E_INVALID_ARG, AFCStatus::InvalidArgument},
        {SERVICE_E_MUX_ERROR, AFCStatus::ConnectionLost},
        {SERVICE_E_SSL_ERROR, AFCStatus::ConnectionLost},
        {SERVICE_E_START_SERVICE_ERROR, AFCStatus::NotSupported},
        {SERVICE_E_NOT_ENOUGH_DATA, AFCStatus::ConnectionLost},
        {SERVICE_E_TIMEOUT, AFCStatus::TimedOut},
        {SERVICE_E_UNKNOWN_ERROR, AFCStatus::Internal},
        {-99, AFCStatus::Internal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(afcStatusFromServiceClient(c.code), c.expected);
    }
}

TEST(AFCStatusTest, EveryStatusHasAName)
{
    // Walks the enumeration by number, which relies on Success being first, Internal last and no
    // gaps between them. A new status belongs inside that range, or this loop will not visit it.
    for (int s = static_cast<int>(AFCStatus::Success); s <= static_cast<int>(AFCStatus::Internal); ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(afcStatusName(static_cast<AFCStatus>(s)).isEmpty());
    }
}

} // namespace
