#pragma once

#include <QString>

#include <cstdint>
#include <utility>

// What a file-service or notification-proxy call ended with, by meaning. The raw
// library code travels beside it (for the log and the "Return code" texts).
enum class AFCStatus {
    Success,
    NotFound,          // the path does not exist
    NotADirectory,     // a folder listing asked of a file (the service answers "read error")
    IsADirectory,      // a file operation asked of a folder
    Exists,            // the target exists already
    DirectoryNotEmpty,
    PermissionDenied,
    NoSpace,
    Busy,              // a lock held by someone else, or the object is in use
    ReadFailed,
    WriteFailed,
    InvalidArgument,
    NotSupported,
    TimedOut,
    ConnectionLost,    // the link to the device is gone (unplugged, dropped)
    Internal,          // anything else
};

// The one place the library's afc_error_t becomes an AFCStatus. Defined in
// AFCStatus.cpp; takes the library code as a plain int so headers stay C-free.
[[nodiscard]] AFCStatus afcStatusFromLibrary(int afcError);

// True for a library code that says the device gave no answer (a lost or silent connection),
// false for an answer the device gave (a refusal, a missing file).
[[nodiscard]] bool afcErrorIsNoAnswer(int afcError);

// True for a library code that says the connection under the client broke (the device closed it,
// or the link went): nothing more goes over that connection, and the next call needs a fresh one.
[[nodiscard]] bool afcErrorBrokeTheConnection(int afcError);

// The same for the notification proxy's np_error_t.
[[nodiscard]] AFCStatus afcStatusFromNotificationProxy(int npError);

// The same for the service client's service_error_t.
[[nodiscard]] AFCStatus afcStatusFromServiceClient(int serviceError);

// A short English name of a status, for logs and error texts.
[[nodiscard]] QString afcStatusName(AFCStatus status);

// Result of a fallible call: the status, the raw library code and, on success, a value.
template <typename T>
struct [[nodiscard]] AFCResult {
    AFCStatus status = AFCStatus::Internal;
    int code = -1;   // raw library code
    T value{};

    bool ok() const { return status == AFCStatus::Success; }
    explicit operator bool() const { return ok(); }

    static AFCResult success(T v) { return AFCResult{AFCStatus::Success, 0, std::move(v)}; }
    static AFCResult failure(AFCStatus s, int c) { return AFCResult{s, c, T{}}; }
};

template <>
struct [[nodiscard]] AFCResult<void> {
    AFCStatus status = AFCStatus::Internal;
    int code = -1;

    bool ok() const { return status == AFCStatus::Success; }
    explicit operator bool() const { return ok(); }

    static AFCResult success() { return AFCResult{AFCStatus::Success, 0}; }
    static AFCResult failure(AFCStatus s, int c) { return AFCResult{s, c}; }
};
