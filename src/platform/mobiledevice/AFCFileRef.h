#pragma once

#include "AFCStatus.h"
#include "DeviceResponsiveness.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

struct afc_client_private;

// A file-service client as a connection and its open files share it: the library's client,
// the socket under it (-1 when unknown) and a lock that takes the calls one at a time, so that
// a call's time limit counts the device's time, not a wait behind another call.
struct AFCClient {
    std::shared_ptr<afc_client_private> library;
    int socket = -1;
    std::mutex calls;
    // A call on the client went unanswered (or its socket was shut just after it answered): the
    // connection under the client is of no use any more.
    std::atomic<bool> unanswered{false};

    // One library call on a device that may have stopped answering: one that may work long, and
    // one that should answer at once. The device is asked about and noted outside the lock.
    template <typename Call>
    int guarded(DeviceResponsiveness &device, Call &&call)
    {
        return counted(device, [&](bool &cut, Since &since) {
            return device.call(0, kTimedOut, std::forward<Call>(call), afcErrorIsNoAnswer, &cut, channel, &since);
        });
    }
    template <typename Call>
    int quick(DeviceResponsiveness &device, Call &&call)
    {
        return counted(device, [&](bool &cut, Since &since) {
            return device.quickCall(socket, 0, kTimedOut, std::forward<Call>(call), afcErrorIsNoAnswer, &cut, channel,
                                    &since);
        });
    }

    // The service the client talks to: each service's unanswered calls are counted on their own.
    QString channel = QStringLiteral("com.apple.afc");

    static constexpr int kTimedOut = 12;   // AFC_E_OP_TIMEOUT

private:
    using Since = std::optional<std::chrono::steady_clock::time_point>;
    template <typename Run>
    int counted(DeviceResponsiveness &device, Run &&run)
    {
        if (!device.mayCall())
            return kTimedOut;
        bool cut = false;
        Since unansweredSince;
        int error = kTimedOut;
        {
            const std::lock_guard lock(calls);
            error = run(cut, unansweredSince);
        }
        // A connection cut by its limit, or one the device closed, carries nothing more: the next
        // call goes over a fresh one.
        if (cut || afcErrorBrokeTheConnection(error))
            unanswered.store(true);
        if (unansweredSince)
            device.noteUnanswered(*unansweredSince, channel);
        return error;
    }
};

// One open file of the device's file service. Move-only; closes itself when it
// goes. Keeps the service connection alive while it is open.
class AFCFileRef {
public:
    AFCFileRef() = default;
    AFCFileRef(std::shared_ptr<AFCClient> client, uint64_t handle, DeviceResponsivenessPtr responsiveness = {});
    ~AFCFileRef();
    AFCFileRef(AFCFileRef &&other) noexcept;
    AFCFileRef &operator=(AFCFileRef &&other) noexcept;
    AFCFileRef(const AFCFileRef &) = delete;
    AFCFileRef &operator=(const AFCFileRef &) = delete;

    // A read or a write moves at most this much per request, and each piece must be through
    // within DeviceResponsiveness::kNoAnswer: a link slower than 200 KB/s counts as one that
    // stopped. (USB 2 moves a piece in some 30 ms.)
    static constexpr uint32_t kPiece = 1024 * 1024;

    bool isOpen() const { return client_ != nullptr; }
    // The connection the file was opened on was cut: the device closed the file (and gave up its
    // locks) when it saw the connection go.
    bool wasCut() const { return client_ && client_->unanswered.load(); }
    // The device counts as silent now (see DeviceResponsiveness::isUnresponsive).
    bool deviceCountsSilent() const { return responsiveness_ && responsiveness_->isUnresponsive(); }

    // Reads up to length bytes; 0 bytes read means the end of the file. On a failure the value
    // is the number read before it.
    AFCResult<uint32_t> AFCFileRefRead(char *data, uint32_t length);
    // Writes all length bytes (several requests when the service takes fewer);
    // the value is the number written, which is length on success.
    AFCResult<uint32_t> AFCFileRefWrite(const char *data, uint32_t length);
    AFCResult<void> AFCFileRefSeek(int64_t offset, int whence);
    AFCResult<uint64_t> AFCFileRefTell();
    AFCResult<void> AFCFileRefSetFileSize(uint64_t size);
    // Exclusive lock that does not wait: Busy when someone else holds it.
    AFCResult<void> AFCFileRefLock();
    AFCResult<void> AFCFileRefUnlock();
    AFCResult<void> AFCFileRefClose();

private:
    template <typename Call>
    int guarded(Call &&call);
    template <typename Call>
    int quick(Call &&call);
    std::shared_ptr<AFCClient> client_;
    uint64_t handle_ = 0;
    DeviceResponsivenessPtr responsiveness_;
};
