#pragma once

#include "AFCFileRef.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

// One open device file with the last failure kept as text. Move-only; the file
// is closed when the reference goes.
class AFCFileReference {
public:
    AFCFileReference() = default;
    explicit AFCFileReference(AFCFileRef file) : file_(std::move(file)) {}
    AFCFileReference(AFCFileReference &&) noexcept = default;
    AFCFileReference &operator=(AFCFileReference &&) noexcept = default;

    bool isOpen() const { return file_.isOpen(); }
    bool wasCut() const { return file_.wasCut(); }
    QString lasterror() const { return lasterror_; }
    AFCStatus lastStatus() const { return lastStatus_; }

    // Reads up to count bytes: the number read, 0 at the end of the file, -1 when
    // the read failed (told apart from the end so a broken read is never taken
    // for a complete file).
    [[nodiscard]] qint64 readN(qint64 count, char *buffer);
    // Up to length bytes, read until they are all there or the file ends (a short read is not
    // the end); none when a read failed.
    [[nodiscard]] std::optional<QByteArray> readUpTo(qint64 length);
    // Writes all count bytes; true only when every byte was taken.
    [[nodiscard]] bool writeN(qint64 count, const char *bytes);
    [[nodiscard]] bool writeNSData(const QByteArray &data) { return writeN(data.size(), data.constData()); }
    [[nodiscard]] bool seek(qint64 offset, int whence);
    [[nodiscard]] bool tell(qint64 *position);
    [[nodiscard]] bool setFileSize(qint64 size);

    // Tries the exclusive lock up to `attempts` times, waiting `pause` between
    // attempts; a set stop flag ends the wait at once. True when locked.
    [[nodiscard]] bool lock(int attempts, std::chrono::milliseconds pause = std::chrono::seconds(1),
                            const std::atomic<bool> *stop = nullptr);
    [[nodiscard]] bool unLock();
    [[nodiscard]] bool closeFile();

private:
    bool check(AFCStatus status, int code, const char *call);
    bool checkOpen();

    AFCFileRef file_;
    QString lasterror_;
    AFCStatus lastStatus_ = AFCStatus::Success;
};
