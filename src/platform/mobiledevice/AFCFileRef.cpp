/*
 * Reads, writes, positions, resizes, locks and closes one file on the device through the AFCClient
 * it shares with its connection. A non-null client_ is what marks the file as open; closing or
 * moving away clears it, and operations on a file that is not open fail with InvalidArgument
 * before the library is reached. Transfers are cut into pieces of at most kPiece, and a failure
 * part way still reports how much was moved.
 */
#include "AFCFileRef.h"

#include "MobileDeviceLog.h"

#include <libimobiledevice/afc.h>

#include <algorithm>
#include <utility>

// The header spells the number out to stay free of the library's C header. AFCClient returns it in
// place of a library code, so the two must stay equal.
static_assert(AFCClient::kTimedOut == AFC_E_OP_TIMEOUT);

namespace {
AFCResult<void> voidResult(afc_error_t err)
{
    const AFCStatus status = afcStatusFromLibrary(err);
    return status == AFCStatus::Success ? AFCResult<void>::success() : AFCResult<void>::failure(status, err);
}

AFCResult<void> notOpen()
{
    return AFCResult<void>::failure(AFCStatus::InvalidArgument, AFC_E_INVALID_ARG);
}
} // namespace

// The record is dereferenced on each call, so a missing one is replaced by a private one.
AFCFileRef::AFCFileRef(std::shared_ptr<AFCClient> client, uint64_t handle,
                       DeviceResponsivenessPtr responsiveness)
    : client_(std::move(client)), handle_(handle),
      responsiveness_(responsiveness ? std::move(responsiveness) : std::make_shared<DeviceResponsiveness>())
{
}

// Neither this nor quick() checks client_, so callers must test isOpen() first.
template <typename Call>
int AFCFileRef::guarded(Call &&call)
{
    return client_->guarded(*responsiveness_, std::forward<Call>(call));
}

template <typename Call>
int AFCFileRef::quick(Call &&call)
{
    return client_->quick(*responsiveness_, std::forward<Call>(call));
}

// Closing is a request to the device that takes its turn on the client's lock, so destroying an
// open file can wait. A failure is only logged.
AFCFileRef::~AFCFileRef()
{
    if (isOpen())
        (void)AFCFileRefClose();
}

// Clearing the other's client_ makes it count as closed, so its destructor does not close the
// handle a second time. The responsiveness record is copied, not taken.
AFCFileRef::AFCFileRef(AFCFileRef &&other) noexcept
    : client_(std::exchange(other.client_, nullptr)), handle_(std::exchange(other.handle_, 0)),
      responsiveness_(other.responsiveness_)
{
}

AFCFileRef &AFCFileRef::operator=(AFCFileRef &&other) noexcept
{
    if (this != &other) {
        // The file held so far is closed first; overwriting its handle would leave it open on the
        // device with nothing to close it.
        if (isOpen())
            (void)AFCFileRefClose();
        client_ = std::exchange(other.client_, nullptr);
        handle_ = std::exchange(other.handle_, 0);
        responsiveness_ = other.responsiveness_;
    }
    return *this;
}

AFCResult<uint32_t> AFCFileRef::AFCFileRefRead(char *data, uint32_t length)
{
    if (!isOpen())
        return AFCResult<uint32_t>::failure(AFCStatus::InvalidArgument, AFC_E_INVALID_ARG);
    // Piece by piece, each watched as a quick call: a link that moves anything at all brings a
    // piece well within the limit, so only a device that stopped sending is cut off.
    uint32_t done = 0;
    // A request for 2,621,440 bytes goes out as 1,048,576, 1,048,576 and 524,288. A length of 0
    // succeeds with 0 and makes no call, which looks the same as the end of the file.
    while (done < length) {
        const uint32_t piece = std::min(length - done, kPiece);
        uint32_t got = 0;
        const afc_error_t err =
            afc_error_t(quick([&] { return afc_file_read(client_->library.get(), handle_, data + done, piece, &got); }));
        const AFCStatus status = afcStatusFromLibrary(err);
        // If the second full piece fails, the value is 1,048,576: those bytes are already in data.
        if (status != AFCStatus::Success)
            return AFCResult<uint32_t>{status, err, done};
        done += got;
        // When the file ends exactly on a piece boundary, the next round gets 0 bytes and stops
        // here.
        if (got < piece)   // the end of the file
            break;
    }
    return AFCResult<uint32_t>::success(done);
}

AFCResult<uint32_t> AFCFileRef::AFCFileRefWrite(const char *data, uint32_t length)
{
    if (!isOpen())
        return AFCResult<uint32_t>::failure(AFCStatus::InvalidArgument, AFC_E_INVALID_ARG);
    uint32_t done = 0;
    while (done < length) {
        uint32_t written = 0;
        const uint32_t piece = std::min(length - done, kPiece);   // watched as a read is
        const afc_error_t err = afc_error_t(
            quick([&] { return afc_file_write(client_->library.get(), handle_, data + done, piece, &written); }));
        const AFCStatus status = afcStatusFromLibrary(err);
        if (status != AFCStatus::Success)
            return AFCResult<uint32_t>{status, err, done};
        // Without this, done would stand still and the loop would never end. A short but non-zero
        // count is no error: the next round goes on from data + done.
        if (written == 0)   // the service took nothing and said nothing: treat as a failed write
            return AFCResult<uint32_t>{AFCStatus::WriteFailed, AFC_E_WRITE_ERROR, done};
        done += written;
    }
    return AFCResult<uint32_t>::success(done);
}

AFCResult<void> AFCFileRef::AFCFileRefSeek(int64_t offset, int whence)
{
    if (!isOpen())
        return notOpen();
    return voidResult(afc_error_t(quick([&] { return afc_file_seek(client_->library.get(), handle_, offset, whence); })));
}

AFCResult<uint64_t> AFCFileRef::AFCFileRefTell()
{
    if (!isOpen())
        return AFCResult<uint64_t>::failure(AFCStatus::InvalidArgument, AFC_E_INVALID_ARG);
    uint64_t pos = 0;
    const afc_error_t err = afc_error_t(quick([&] { return afc_file_tell(client_->library.get(), handle_, &pos); }));
    const AFCStatus status = afcStatusFromLibrary(err);
    if (status != AFCStatus::Success)
        return AFCResult<uint64_t>::failure(status, err);
    return AFCResult<uint64_t>::success(pos);
}

// Goes through guarded(), unlike the other operations of this class.
AFCResult<void> AFCFileRef::AFCFileRefSetFileSize(uint64_t size)
{
    if (!isOpen())
        return notOpen();
    return voidResult(afc_error_t(guarded([&] { return afc_file_truncate(client_->library.get(), handle_, size); })));
}

AFCResult<void> AFCFileRef::AFCFileRefLock()
{
    if (!isOpen())
        return notOpen();
    // AFC_LOCK_EX carries the "don't wait" bit: a held lock answers at once.
    return voidResult(afc_error_t(quick([&] { return afc_file_lock(client_->library.get(), handle_, AFC_LOCK_EX); })));
}

AFCResult<void> AFCFileRef::AFCFileRefUnlock()
{
    if (!isOpen())
        return notOpen();
    return voidResult(afc_error_t(quick([&] { return afc_file_lock(client_->library.get(), handle_, AFC_LOCK_UN); })));
}

AFCResult<void> AFCFileRef::AFCFileRefClose()
{
    if (!isOpen())
        return notOpen();
    // The call needs both client_ and handle_, so they are cleared only afterwards. Clearing
    // client_ may drop the last share and free the library client. A second close finds the file
    // not open and returns InvalidArgument.
    const afc_error_t err = afc_error_t(quick([&] { return afc_file_close(client_->library.get(), handle_); }));
    // The handle is gone either way: a failed close on a lost link cannot be retried.
    client_.reset();
    handle_ = 0;
    if (err != AFC_E_SUCCESS)
        qCWarning(lcMobileDevice) << "afc_file_close failed:" << err;
    return voidResult(err);
}
