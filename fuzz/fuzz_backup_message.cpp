// The backup engine reading a device: the first byte chooses what it does with the bytes that
// follow, which arrive as the device's side of the connection (after a version exchange the
// engine accepts): a first-generation backup (device-link messages and the information of each
// file), the second generation's raw file stream, or one file's information checked before a
// restore.
#include "AMMobileBackupRestore.h"
#include "BackupFolder.h"
#include "PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

QByteArray framed(const QVariant &message)
{
    const QByteArray payload = PropertyList::toData(message, PropertyList::Format::Binary);
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// The device's bytes, read in whatever pieces the engine asks for; what the engine sends is
// dropped. The end of the bytes is the device closing the connection.
class ReplayStream final : public ServiceByteStream
{
public:
    explicit ReplayStream(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 send(const char *, qint64 size) override { return size; }
    qint64 receive(char *data, qint64 size) override
    {
        const qint64 n = std::min<qint64>(size, bytes_.size() - at_);
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 receiveWithin(char *data, qint64 size, int) override { return receive(data, size); }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

BackupDeviceIdentity identity()
{
    BackupDeviceIdentity id;
    id.udid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    id.serialNumber = QStringLiteral("FUZZ");
    id.productVersion = QStringLiteral("3.1.3");
    id.values = {{QStringLiteral("UniqueDeviceID"), id.udid}};
    return id;
}

// In memory where the system has it: the engine writes and syncs a file or two per input.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                             + QStringLiteral("/corvo-fuzz-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString backupPath = scratch().filePath(QStringLiteral("backup"));
    QDir(backupPath).removeRecursively();
    QDir().mkpath(backupPath + QStringLiteral("/0123456789abcdef0123456789abcdef01234567"));

    if (mode == 2) {
        // One file's information (the manifest entry) checked against a file of the backup.
        const BackupFolder folder(backupPath);
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        QFile dataFile(backupPath + QLatin1Char('/') + hash + QStringLiteral(".mddata"));
        (void)dataFile.open(QIODevice::WriteOnly);
        dataFile.write("contents");
        dataFile.close();
        (void)PropertyList::writeFile(backupPath + QLatin1Char('/') + hash + QStringLiteral(".mdinfo"),
                                      QVariantMap{{QStringLiteral("AuthVersion"), QStringLiteral("1.0")}});
        const std::optional<QVariant> entry = PropertyList::fromData(rest);
        if (entry)
            (void)AMMobileBackupRestore::mobilebackup_check_file_integrity(folder, hash, *entry);
        return 0;
    }

    const bool firstGeneration = mode == 0;
    const QByteArray handshake =
        framed(QVariantList{QStringLiteral("DLMessageVersionExchange"), firstGeneration ? 100LL : 300LL, 0LL})
        + framed(QVariantList{QStringLiteral("DLMessageDeviceReady")});
    AMMobileBackupRestore engine(std::make_unique<ReplayStream>(handshake + rest), identity(), firstGeneration);
    // The bytes are all there at once: a silence is only ever their end.
    engine.setWaitLimits(std::chrono::milliseconds(1), std::chrono::milliseconds(2));
    if (firstGeneration)
        (void)engine.requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr);
    else
        (void)engine.mb2_handle_receive_files({QStringLiteral("DLMessageUploadFiles"), {}, {}, 0LL}, backupPath);
    return 0;
}
