/*
 * Runs the backup engine against a scripted device and judges it by the files it leaves, the
 * messages it sends and what lies outside its folder. The engine's constructor does the version
 * handshake, a request then runs the whole exchange, and finish() is called before the script's
 * results are read. First-generation tests exchange property-list messages that carry files in
 * pieces; second-generation ones exchange length-prefixed blocks and end with a status response.
 * Further tests cover refused paths, stops, silent devices and the digests that tie a manifest to
 * its files.
 */
#include "AMMobileBackupRestore.h"
#include "BackupFolder.h"
#include "ExtendTool.h"
#include "PropertyList.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

#include <cerrno>
#include <future>

namespace {

using namespace std::chrono_literals;

// The engine keeps each device's backup in a subfolder with this name. The lower-case letters
// matter, since one test expects the upper-case form in Info.plist.
const QString kUdid = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString kProcess = QStringLiteral("DLMessageProcessMessage");
const QString kType = QStringLiteral("BackupMessageTypeKey");

// A process message is a list of the fixed word and a map. The type is inserted last, so it
// replaces a value the payload may hold under the same key.
QVariantList processMessage(const QString &type, QVariantMap payload = {})
{
    payload.insert(kType, type);
    return {kProcess, payload};
}

// Any missing level turns into an empty value, so a message of the wrong shape fails the
// comparison instead of crashing the test.
QString typeOf(const std::optional<QVariant> &message)
{
    return message ? message->toList().value(1).toMap().value(kType).toString() : QString();
}

// Missing parent folders are made first and an existing file is replaced. A short write counts as
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give empty bytes, so tests for absence ask
// QFileInfo::exists instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A temporary backup folder beside a folder the device must never reach.
struct BackupFixture : ::testing::Test {
    QTemporaryDir temp;
    QString backupPath;
    QString deviceFolder;
    QString outside;
    QString canary;

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        backupPath = temp.filePath(QStringLiteral("backups"));
        deviceFolder = backupPath + QLatin1Char('/') + kUdid;
        // This folder is a sibling of the backup path, so "../outside" from the backup path and
        // "../../outside" from the device folder both lead here.
        outside = temp.filePath(QStringLiteral("outside"));
        canary = outside + QStringLiteral("/canary");
        ASSERT_TRUE(QDir().mkpath(deviceFolder));
        ASSERT_TRUE(writeFile(canary, "keep me"));
    }

    // It is static so that tests without the fixture can use it. The phone number is empty on
    // purpose: a backup has to leave empty values out of Info.plist.
    static BackupDeviceIdentity identity()
    {
        BackupDeviceIdentity id;
        id.udid = kUdid;
        id.serialNumber = QStringLiteral("SIMSERIAL01");
        id.productVersion = QStringLiteral("3.1.3");
        id.values = {{QStringLiteral("UniqueDeviceID"), kUdid},
                     {QStringLiteral("SerialNumber"), id.serialNumber},
                     {QStringLiteral("ProductVersion"), id.productVersion},
                     {QStringLiteral("DeviceName"), QStringLiteral("Test Phone")},
                     {QStringLiteral("PhoneNumber"), QString()}};
        return id;
    }

    // An engine whose handshake the peer answers at `version`; the script goes on after it.
    std::unique_ptr<AMMobileBackupRestore> engine(ScriptedPeer &peer, bool firstGeneration,
                                                  std::function<void(ScriptedPeer &)> script)
    {
        // The device announces 100 for the first generation and 300 for the second.
        const qlonglong version = firstGeneration ? 100 : 300;
        // The script has to be running before the engine is built, because the constructor waits
        // for the handshake. If the handshake fails the script is skipped. Whatever a script
        // captures by reference must live until the peer has finished.
        peer.run([version, script = std::move(script)](ScriptedPeer &p) {
            if (p.announceVersion(version, 0) && script)
                script(p);
        });
        auto e = std::make_unique<AMMobileBackupRestore>(peer.takeStream(), identity(), firstGeneration);
        // Generous: a script on a busy machine may take a while to answer.
        e->setWaitLimits(10ms, 60s);
        return e;
    }

    // The exact listing catches an added or removed file, and the content catches one that was
    // overwritten.
    bool outsideUntouched() const
    {
        return QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{QStringLiteral("canary")}
            && readFile(canary) == "keep me";
    }
};

// --- handshake

TEST(BackupHandshakeTest, AcceptsVersionsUpToItsOwnWithMinorZero)
{
    struct Case {
        qlonglong major, minor;
        bool accepted;
    };
    // The engine's own version is 100.0. A lower major passes whatever its minor is, as 99.7
    // shows; the same major needs minor 0, and a higher major is refused.
    for (const Case c : {Case{100, 0, true}, Case{100, 1, false}, Case{101, 0, false}, Case{99, 7, true}}) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        ScriptedPeer peer;
        peer.run([c](ScriptedPeer &p) { p.announceVersion(c.major, c.minor); });
        {
            AMMobileBackupRestore engine(peer.takeStream(), BackupFixture::identity(), true);
            EXPECT_EQ(engine.handShakeStatus(), c.accepted);
        }   // the engine goes: a peer still waiting for an answer sees the end
        peer.finish();
        if (c.accepted) {
            ASSERT_EQ(peer.answers.size(), 1);
            // The answer carries the engine's own 100, also when the device announced 99.
            EXPECT_EQ(peer.answers.first(), QVariant(QVariantList{QStringLiteral("DLMessageVersionExchange"),
                                                                 QStringLiteral("DLVersionsOk"), 100LL}));
        } else {
            EXPECT_TRUE(peer.answers.isEmpty()) << "nothing is sent back for a version not accepted";
        }
    }
}

// --- first-generation backup

TEST_F(BackupFixture, BackupAppendsPiecesInOrderDeletesListedFilesAndReportsSuccess)
{
    const QString hash = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F9012345678");
    const QString stale = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    ASSERT_TRUE(writeFile(deviceFolder + QLatin1Char('/') + stale + QStringLiteral(".mddata"), "old"));
    ASSERT_TRUE(writeFile(deviceFolder + QLatin1Char('/') + stale + QStringLiteral(".mdinfo"), "old"));
    // The sizes add up to the FileSize of 8010, and the different letters show whether the pieces
    // were joined in the right order.
    const QByteArray pieces[] = {QByteArray(5000, 'a'), QByteArray(3000, 'b'), QByteArray(10, 'c')};

    ScriptedPeer peer;
    auto e = engine(peer, true, [&](ScriptedPeer &p) {
        // The handshake has already put its answer at index 0, so this request becomes index 1 and
        // the acknowledgement index 2.
        p.answers << p.readPlist().value_or(QVariant());   // the backup request
        p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupReplyOK")));
        // Status 1 means that more of the file follows and 2 marks its last piece. The three
        // messages name the same destination, and the script reads one acknowledgement after the
        // last.
        for (int i = 0; i < 3; ++i) {
            QVariantMap info{{QStringLiteral("DLFileDest"), hash},
                             {QStringLiteral("DLFileStatusKey"), qlonglong(i == 2 ? 2 : 1)},
                             {QStringLiteral("DLFileAttributesKey"), QVariantMap{{QStringLiteral("FileSize"), 8010LL}}},
                             {QStringLiteral("BackupFileInfo"), QVariantMap{{QStringLiteral("AuthVersion"), QStringLiteral("1.0")}}}};
            p.sendPlist(QVariantList{QStringLiteral("DLSendFile"), pieces[i], info});
        }
        p.answers << p.readPlist().value_or(QVariant());   // file received
        // The list names the bare hash, and both stored files of that hash, .mddata and .mdinfo,
        // have to go.
        p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupFinished"),
                                   {{QStringLiteral("BackupFilesToDeleteKey"), QVariantList{stale}}}));
    });
    ASSERT_TRUE(e->handShakeStatus());
    EXPECT_TRUE(e->requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr));
    peer.finish();

    EXPECT_EQ(readFile(deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mddata")), pieces[0] + pieces[1] + pieces[2]);
    EXPECT_TRUE(QFileInfo::exists(deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mdinfo")));
    EXPECT_FALSE(QFileInfo::exists(deviceFolder + QLatin1Char('/') + stale + QStringLiteral(".mddata")));
    EXPECT_FALSE(QFileInfo::exists(deviceFolder + QLatin1Char('/') + stale + QStringLiteral(".mdinfo")));
    EXPECT_TRUE(AMMobileBackupRestore::status_plist_read(deviceFolder));
    const QVariantMap info = PropertyList::readFile(deviceFolder + QStringLiteral("/Info.plist")).value_or(QVariant()).toMap();
    // The same identifier is stored twice: as given under "Target Identifier" and in upper case
    // under "Unique Identifier".
    EXPECT_EQ(info.value(QStringLiteral("Target Identifier")).toString(), kUdid);
    EXPECT_EQ(info.value(QStringLiteral("Unique Identifier")).toString(), kUdid.toUpper());
    EXPECT_FALSE(info.contains(QStringLiteral("Phone Number"))) << "empty values are left out";
    EXPECT_FALSE(info.contains(QStringLiteral("iTunes Version")));
    ASSERT_EQ(peer.answers.size(), 3);
    EXPECT_EQ(typeOf(peer.answers.at(1)), QStringLiteral("BackupMessageBackupRequest"));
    EXPECT_EQ(typeOf(peer.answers.at(2)), QStringLiteral("kBackupMessageBackupFileReceived"));
}

TEST_F(BackupFixture, BackupOfAnotherDevicesFolderStopsBeforeAnythingIsSent)
{
    // The serial number and version match the device, so it is the target identifier alone that
    // stops the backup.
    ASSERT_TRUE(PropertyList::writeFile(deviceFolder + QStringLiteral("/Info.plist"),
                                        QVariantMap{{QStringLiteral("Target Identifier"), QStringLiteral("other")},
                                                    {QStringLiteral("Serial Number"), QStringLiteral("SIMSERIAL01")},
                                                    {QStringLiteral("Product Version"), QStringLiteral("3.1.3")}}));
    ScriptedPeer peer;
    auto e = engine(peer, true, [](ScriptedPeer &p) { p.answers << p.readPlist().value_or(QVariant()); });
    EXPECT_FALSE(e->requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, false, nullptr));
    // Destroying the engine closes its end of the connection. The script's pending read then ends
    // with no message, which is recorded as an invalid second answer.
    e.reset();
    peer.finish();
    ASSERT_EQ(peer.answers.size(), 2);
    EXPECT_FALSE(peer.answers.at(1).isValid()) << "the device was sent nothing after the handshake";
}

// Hostile names in a backup: each is refused with an error to the device, and nothing
// outside the backup folder is written.
TEST_F(BackupFixture, HostileFileNamesAreRefusedAndNothingLeavesTheFolder)
{
    struct Case {
        const char *name;
        QString dest;
        bool manifest;
    };
    // The first four go through the ordinary file branch, where the name has to be a hash. The
    // last two set the manifest flag, which allows other names but still no way out of the folder.
    // A length of 4097 is one byte more than BackupFolder accepts.
    const Case cases[] = {
        {"parent folder", QStringLiteral("../../outside/evil"), false},
        {"absolute", outside + QStringLiteral("/evil"), false},
        {"hash that is not hex", QStringLiteral("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"), false},
        {"hash with a slash", QStringLiteral("../../outside/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), false},
        {"manifest in a parent folder", QStringLiteral("../../outside/Manifest.plist.tmp"), true},
        {"name of 4097 bytes", QString(4097, QLatin1Char('a')), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        auto e = engine(peer, true, [&c](ScriptedPeer &p) {
            (void)p.readPlist();
            p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupReplyOK")));
            // Status 2 on the first message makes the file complete at once, so a refusal is all
            // the engine can answer with.
            const QVariantMap info{{QStringLiteral("DLFileDest"), c.dest},
                                   {QStringLiteral("DLFileStatusKey"), 2LL},
                                   {QStringLiteral("BackupManifestKey"), c.manifest},
                                   {QStringLiteral("BackupFileInfo"), QVariantMap{{QStringLiteral("x"), 1LL}}}};
            p.sendPlist(QVariantList{QStringLiteral("DLSendFile"), QByteArray("payload"), info});
            p.answers << p.readPlist().value_or(QVariant());
        });
        EXPECT_FALSE(e->requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr));
        peer.finish();
        ASSERT_EQ(peer.answers.size(), 2);
        EXPECT_EQ(typeOf(peer.answers.at(1)), QStringLiteral("BackupMessageError"));
        EXPECT_TRUE(outsideUntouched());
        // No success is recorded after a refusal, and a restore will not start from a folder
        // without that record.
        EXPECT_FALSE(AMMobileBackupRestore::status_plist_read(deviceFolder));
    }
}

TEST_F(BackupFixture, DeletionsNamedByTheDeviceStayInsideTheFolder)
{
    const QString inside = QStringLiteral("0000000000000000000000000000000000000000");
    ASSERT_TRUE(writeFile(deviceFolder + QLatin1Char('/') + inside + QStringLiteral(".mddata"), "x"));
    const BackupFolder folder(deviceFolder);
    // The last name begins with a valid hash, so checking only its start would let the trailing
    // "/.." through.
    for (const QString &hash : {QStringLiteral("../../outside/canary"), QStringLiteral("../outside"),
                                QString(outside + QStringLiteral("/canary")), QStringLiteral("0000000000000000000000000000000000000000/..")}) {
        SCOPED_TRACE(hash.toStdString());
        EXPECT_FALSE(AMMobileBackupRestore::mobilebackup_delete_backup_file_by_hash(hash, folder));
    }
    EXPECT_TRUE(outsideUntouched());
    // A proper hash is accepted by the same function, so the refusals above come from the names.
    // Only the .mddata file exists here; the absent .mdinfo does not make the deletion fail.
    EXPECT_TRUE(AMMobileBackupRestore::mobilebackup_delete_backup_file_by_hash(inside.toLower(), folder));
}

TEST_F(BackupFixture, ASilentDeviceEndsTheBackupWithinItsLimit)
{
    ScriptedPeer peer;
    auto e = engine(peer, true, [](ScriptedPeer &p) {
        (void)p.readPlist();
        p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupReplyOK")));
    });
    // This replaces the 60 seconds set by engine(), so the wait for the first file gives up after
    // 400 ms.
    e->setWaitLimits(10ms, 400ms);
    EXPECT_FALSE(e->requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr));
    EXPECT_FALSE(AMMobileBackupRestore::status_plist_read(deviceFolder));
}

TEST_F(BackupFixture, QuitStopsAWaitingBackupAndTellsTheDevice)
{
    const QString hash = QStringLiteral("A1B2C3D4E5F60718293A4B5C6D7E8F9012345678");
    ScriptedPeer peer;
    auto e = engine(peer, true, [&hash](ScriptedPeer &p) {
        (void)p.readPlist();
        p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupReplyOK")));
        // The first piece of a file; the rest never comes.
        p.sendPlist(QVariantList{QStringLiteral("DLSendFile"), QByteArray("first"),
                                 QVariantMap{{QStringLiteral("DLFileDest"), hash}, {QStringLiteral("DLFileStatusKey"), 1LL}}});
        p.answers << p.readPlist().value_or(QVariant());
    });
    // With a limit of ten minutes it is the quit flag, not a timeout, that ends the wait.
    e->setWaitLimits(10ms, std::chrono::minutes(10));
    std::thread stopper([&] {
        // Once the engine wrote the piece it waits for the next one.
        const QString piece = deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mddata");
        // The deadline bounds the polling: if the piece never appears the flag is still set, so
        // the request can end and the test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (readFile(piece) != "first" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);   // polling interval
        // The flag is set from this second thread because the test's own thread is blocked inside
        // the request.
        e->setQuitFlag(true);
    });
    EXPECT_FALSE(e->requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr));
    stopper.join();
    peer.finish();
    ASSERT_EQ(peer.answers.size(), 2);
    // A stop is not silent: the device gets an error message whose reason names the step that was
    // cancelled.
    EXPECT_EQ(peer.answers.at(1).toList().value(1).toMap().value(QStringLiteral("BackupErrorReasonKey")).toString(),
              QStringLiteral("Cancelling DLSendFile"));
}

// --- first-generation restore

struct RestoreFixture : BackupFixture {
    // The stored name of the file: the SHA-1 of "HomeDomain-Library/Notes/notes.db" in hex. The
    // .mddata and .mdinfo files and the manifest entry share it.
    QString hash;
    QByteArray content = QByteArray(20000, 'r');
    // The manifest entries are kept so that a test can write the manifest again with another name
    // or signature.
    QVariantMap files;

    // Builds a backup whose parts agree with each other: the file pair, the manifest, Info.plist
    // and the success record. Tests then change one part. It can run again over an earlier backup,
    // because each file is simply rewritten.
    void SetUp() override
    {
        BackupFixture::SetUp();
        const QString domain = QStringLiteral("HomeDomain");
        const QString path = QStringLiteral("Library/Notes/notes.db");
        hash = ExtendTool::dataToHex(ExtendTool::sha1(domain + QLatin1Char('-') + path));
        ASSERT_TRUE(writeFile(deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mddata"), content));
        ASSERT_TRUE(PropertyList::writeFile(deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mdinfo"),
                                            QVariantMap{{QStringLiteral("AuthVersion"), QStringLiteral("1.0")},
                                                        {QStringLiteral("IsEncrypted"), false}}));
        const QByteArray metadata = PropertyList::toData(QVariantMap{{QStringLiteral("Path"), path},
                                                                     {QStringLiteral("Domain"), domain},
                                                                     {QStringLiteral("Version"), QStringLiteral("3.0")},
                                                                     {QStringLiteral("Greylist"), false}},
                                                         PropertyList::Format::Binary);
        // The digest is computed from the file just written, which has to exist since the result
        // is used without a check. It covers the contents as well as path and domain, so changing
        // any of them breaks the match.
        const QByteArray dataHash = *AMMobileBackupRestore::compute_datahash(
            deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mddata"), path, false, domain, {}, QStringLiteral("3.0"));
        files = {{hash, QVariantMap{{QStringLiteral("DataHash"), dataHash}, {QStringLiteral("Metadata"), metadata}}}};
        writeManifest(files, std::nullopt);
        ASSERT_TRUE(PropertyList::writeFile(deviceFolder + QStringLiteral("/Info.plist"),
                                            QVariantMap{{QStringLiteral("Target Identifier"), kUdid},
                                                        {QStringLiteral("Serial Number"), QStringLiteral("SIMSERIAL01")},
                                                        {QStringLiteral("Product Version"), QStringLiteral("3.1.3")}}));
        // Without this record the restore stops before it looks at anything else worth testing.
        ASSERT_TRUE(AMMobileBackupRestore::status_plist_write(deviceFolder, true));
    }

    // Without a signature the matching one is computed; passing one lets a test store a value that
    // does not match.
    void writeManifest(const QVariantMap &fileEntries, const std::optional<QByteArray> &signature)
    {
        // The entries are serialized first and stored as bytes, because the signature is the
        // digest of exactly these bytes.
        const QByteArray data = PropertyList::toData(QVariantMap{{QStringLiteral("Files"), fileEntries}},
                                                     PropertyList::Format::Binary);
        ASSERT_TRUE(PropertyList::writeFile(deviceFolder + QStringLiteral("/Manifest.plist"),
                                            QVariantMap{{QStringLiteral("Data"), data},
                                                        {QStringLiteral("AuthVersion"), QStringLiteral("2.0")},
                                                        {QStringLiteral("AuthSignature"), signature.value_or(ExtendTool::sha1(data))}}));
    }
};

TEST_F(RestoreFixture, RestoreSendsTheFileInPiecesOf8192WithOffsetsAndStatuses)
{
    struct Piece {
        qsizetype size;
        qlonglong status, offset;
    };
    std::vector<Piece> sent;
    ScriptedPeer peer;
    auto e = engine(peer, true, [&sent](ScriptedPeer &p) {
        p.answers << p.readPlist().value_or(QVariant());   // restore request
        p.sendPlist(processMessage(QStringLiteral("BackupMessageRestoreReplyOK")));
        for (;;) {
            const QVariantList piece = p.readPlist().value_or(QVariant()).toList();
            // Any other message, or none at all, ends the script early; the count of pieces then
            // fails in the test.
            if (piece.value(0) != QStringLiteral("DLSendFile"))
                return;
            const QVariantMap info = piece.value(2).toMap();
            sent.push_back({piece.value(1).toByteArray().size(), info.value(QStringLiteral("DLFileStatusKey")).toLongLong(),
                            info.value(QStringLiteral("DLFileOffsetKey")).toLongLong()});
            if (sent.back().status == 2)
                break;
        }
        // The engine goes on to its completion message only after the last piece has been
        // acknowledged.
        p.sendPlist(processMessage(QStringLiteral("BackupMessageRestoreFileReceived")));
        p.answers << p.readPlist().value_or(QVariant());   // restore complete
        p.sendPlist(QVariantList{QStringLiteral("DLMessageDisconnect"), QStringLiteral("bye")});
    });
    EXPECT_TRUE(e->requestWithExcute(AMMobileBackupRestore::kRestoreCommand, backupPath, {}, false, nullptr));
    peer.finish();
    ASSERT_EQ(sent.size(), 3u);
    // 20000 bytes make two full pieces of 8192 and a rest of 20000 - 16384 = 3616. Each offset is
    // the sum of the sizes before it, and only the rest has status 2.
    const Piece expected[] = {{8192, 1, 0}, {8192, 1, 8192}, {3616, 2, 16384}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].size, expected[i].size);
        EXPECT_EQ(sent[i].status, expected[i].status);
        EXPECT_EQ(sent[i].offset, expected[i].offset);
    }
    ASSERT_EQ(peer.answers.size(), 3);
    EXPECT_EQ(peer.answers.at(1).toList().value(1).toMap().value(QStringLiteral("BackupPreserveCameraRoll")), QVariant(true));
    EXPECT_EQ(typeOf(peer.answers.at(2)), QStringLiteral("BackupMessageRestoreComplete"));
}

// A backup that does not check out stops the restore before the device is asked anything.
TEST_F(RestoreFixture, MismatchedFileStopsTheRestoreBeforeAnythingIsSent)
{
    struct Case {
        const char *name;
        std::function<void(RestoreFixture &)> spoil;
    };
    // Each case breaks one link: the contents no longer match their digest, the manifest names a
    // path instead of a hash, or the folder has no record of a successful backup.
    const Case cases[] = {
        {"file contents",
         [](RestoreFixture &f) { writeFile(f.deviceFolder + QLatin1Char('/') + f.hash + QStringLiteral(".mddata"), "changed"); }},
        {"entry naming a file outside",
         [](RestoreFixture &f) { f.writeManifest({{QStringLiteral("../../outside/canary"), f.files.value(f.hash)}}, std::nullopt); }},
        {"no successful backup", [](RestoreFixture &f) { (void)AMMobileBackupRestore::status_plist_write(f.deviceFolder, false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole backup is built again for each case. Otherwise the changed file of the first
        // case would also stop the later ones and hide their own cause.
        SetUp();
        c.spoil(*this);
        ScriptedPeer peer;
        auto e = engine(peer, true, [](ScriptedPeer &p) { p.answers << p.readPlist().value_or(QVariant()); });
        EXPECT_FALSE(e->requestWithExcute(AMMobileBackupRestore::kRestoreCommand, backupPath, {}, false, nullptr));
        // As the engine goes, the script's read ends empty. The invalid answer checked below
        // therefore means that no request was sent.
        e.reset();
        peer.finish();
        ASSERT_EQ(peer.answers.size(), 2);
        EXPECT_FALSE(peer.answers.at(1).isValid());
        EXPECT_TRUE(outsideUntouched());
    }
}

// --- a backup restored

// One file of the device, as its backup describes it.
struct DeviceFile {
    QString domain;
    QString path;
    QByteArray data;

    // The same rule as in RestoreFixture: the digest of domain, dash and path is the name under
    // which a backup keeps the file.
    QString hash() const { return ExtendTool::dataToHex(ExtendTool::sha1(domain + QLatin1Char('-') + path)); }
    QByteArray metadata() const
    {
        return PropertyList::toData(QVariantMap{{QStringLiteral("Path"), path},
                                                {QStringLiteral("Domain"), domain},
                                                {QStringLiteral("Version"), QStringLiteral("3.0")},
                                                {QStringLiteral("Greylist"), false}},
                                    PropertyList::Format::Binary);
    }
    // The device's digest of the data and where it belongs.
    QByteArray dataHash() const { return ExtendTool::sha1(data + path.toLatin1() + ";false;" + domain.toLatin1() + ";(null);3.0"); }
};

// Says which pieces of a file carry its BackupFileInfo. The last piece has it in both cases.
enum class InfoWith { EveryPiece, LastPieceOnly };

// The device's side of a backup: the files in `pieces` pieces each, their information with
// the pieces `info` names, then the signed manifest.
void sendBackup(ScriptedPeer &p, const QList<DeviceFile> &files, int pieces, InfoWith info)
{
    (void)p.readPlist();   // the backup request
    p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupReplyOK")));
    QVariantMap entries;
    for (const DeviceFile &f : files) {
        // Rounding up makes the pieces cover the whole file: 9001 bytes in three pieces give a
        // step of 3001, so the pieces hold 3001, 3001 and 2999.
        const qsizetype step = (f.data.size() + pieces - 1) / pieces;
        for (int i = 0; i < pieces; ++i) {
            const bool last = i == pieces - 1;
            QVariantMap fileInfo{{QStringLiteral("DLFileDest"), f.hash()},
                                 {QStringLiteral("DLFileStatusKey"), qlonglong(last ? 2 : 1)},
                                 {QStringLiteral("DLFileAttributesKey"),
                                  QVariantMap{{QStringLiteral("FileSize"), qlonglong(f.data.size())}}}};
            // The information comes at the latest with the piece that completes the file, so the
            // engine cannot rely on having it when the first piece arrives.
            if (last || info == InfoWith::EveryPiece)
                fileInfo.insert(QStringLiteral("BackupFileInfo"),
                                QVariantMap{{QStringLiteral("AuthVersion"), QStringLiteral("1.0")},
                                            {QStringLiteral("IsEncrypted"), false}});
            p.sendPlist(QVariantList{QStringLiteral("DLSendFile"), f.data.mid(i * step, step), fileInfo});
        }
        (void)p.readPlist();   // file received
        // The entry holds the digest and metadata as the device knows them, so a later restore
        // checks the stored bytes against values the engine did not compute.
        entries.insert(f.hash(), QVariantMap{{QStringLiteral("DataHash"), f.dataHash()},
                                             {QStringLiteral("Metadata"), f.metadata()}});
    }
    // There are two layers: the entries become binary data, and the outer list holds that data
    // with its digest as the signature.
    const QByteArray data = PropertyList::toData(QVariantMap{{QStringLiteral("Files"), entries}}, PropertyList::Format::Binary);
    const QByteArray manifest = PropertyList::toData(QVariantMap{{QStringLiteral("Data"), data},
                                                                 {QStringLiteral("AuthVersion"), QStringLiteral("2.0")},
                                                                 {QStringLiteral("AuthSignature"), ExtendTool::sha1(data)}},
                                                     PropertyList::Format::Xml);
    // The manifest comes after the files it describes, in one piece with status 2. Its flag marks
    // it as a manifest, since its name is not a hash.
    p.sendPlist(QVariantList{QStringLiteral("DLSendFile"), manifest,
                             QVariantMap{{QStringLiteral("DLFileDest"), QStringLiteral("Manifest.plist.tmp")},
                                         {QStringLiteral("DLFileStatusKey"), 2LL},
                                         {QStringLiteral("BackupManifestKey"), true}}});
    (void)p.readPlist();   // manifest received
    p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupFinished")));
}

// The device's side of a restore: every file it is sent, by its path on the device.
void receiveRestore(ScriptedPeer &p, QMap<QString, QByteArray> &restored)
{
    (void)p.readPlist();   // the restore request
    p.sendPlist(processMessage(QStringLiteral("BackupMessageRestoreReplyOK")));
    // The loop runs until the first message that is not a file, or until none comes, and then the
    // device says goodbye.
    for (;;) {
        const QVariantList message = p.readPlist().value_or(QVariant()).toList();
        if (message.value(0) != QStringLiteral("DLSendFile"))
            break;
        const QVariantMap info = message.value(2).toMap();
        // The path is taken from the metadata inside the attributes, itself a serialized property
        // list, and not from the stored name.
        const QVariantMap metadata = PropertyList::fromData(info.value(QStringLiteral("DLFileAttributesKey")).toMap()
                                                                .value(QStringLiteral("Metadata")).toByteArray())
                                         .value_or(QVariant())
                                         .toMap();
        // Pieces are appended as they come, so a lost, repeated or misplaced piece shows up as
        // wrong content.
        restored[metadata.value(QStringLiteral("Path")).toString()] += message.value(1).toByteArray();
        // One acknowledgement is sent for each file, after its last piece.
        if (info.value(QStringLiteral("DLFileStatusKey")).toLongLong() == 2)
            p.sendPlist(processMessage(QStringLiteral("BackupMessageRestoreFileReceived")));
    }
    p.sendPlist(QVariantList{QStringLiteral("DLMessageDisconnect"), QStringLiteral("bye")});
}

TEST_F(BackupFixture, ABackupRestoresWhicheverPiecesItsFilesCameIn)
{
    const QList<DeviceFile> files{
        {QStringLiteral("HomeDomain"), QStringLiteral("Library/Notes/notes.db"), QByteArray(20000, 'n')},
        {QStringLiteral("MediaDomain"), QStringLiteral("Media/PhotoData/Photos.sqlite"), QByteArray(9001, 'p')},
    };
    struct Case {
        const char *name;
        int pieces;
        InfoWith info;
    };
    for (const Case c : {Case{"one piece", 1, InfoWith::EveryPiece}, Case{"three pieces", 3, InfoWith::EveryPiece},
                         Case{"information only with the last piece", 3, InfoWith::LastPieceOnly}}) {
        SCOPED_TRACE(c.name);
        // Files from the round before must not pass for this round's result, so the folder is
        // removed and the backup has to create it anew.
        ASSERT_TRUE(QDir(deviceFolder).removeRecursively());
        {
            // The block ends the first connection before the restore opens its own; the two share
            // nothing but the folder on disk.
            ScriptedPeer peer;
            auto e = engine(peer, true, [&](ScriptedPeer &p) { sendBackup(p, files, c.pieces, c.info); });
            (void)e->requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr);
            peer.finish();
            // A round whose backup did not record success stops here, before a restore that could
            // only fail.
            ASSERT_TRUE(AMMobileBackupRestore::status_plist_read(deviceFolder));
        }
        QMap<QString, QByteArray> restored;
        ScriptedPeer peer;
        auto e = engine(peer, true, [&restored](ScriptedPeer &p) { receiveRestore(p, restored); });
        EXPECT_TRUE(e->requestWithExcute(AMMobileBackupRestore::kRestoreCommand, backupPath, {}, false, nullptr));
        peer.finish();
        // The count catches a file too many, which the comparison by path below would miss.
        ASSERT_EQ(restored.size(), files.size());
        for (const DeviceFile &f : files)
            EXPECT_EQ(restored.value(f.path), f.data) << f.path.toStdString();
    }
}

// The device places a restored file by its metadata, which the data digest covers: a file
// stored under another name is restored, with a warning.
TEST_F(RestoreFixture, AFileStoredUnderAnotherNameIsStillRestored)
{
    const QString other = QStringLiteral("1111111111111111111111111111111111111111");
    ASSERT_TRUE(QFile::rename(deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mddata"),
                              deviceFolder + QLatin1Char('/') + other + QStringLiteral(".mddata")));
    ASSERT_TRUE(QFile::rename(deviceFolder + QLatin1Char('/') + hash + QStringLiteral(".mdinfo"),
                              deviceFolder + QLatin1Char('/') + other + QStringLiteral(".mdinfo")));
    // The entry moves to the new name with its old digest and metadata, so the stored file is
    // found and its contents still match.
    writeManifest({{other, files.value(hash)}}, std::nullopt);
    QMap<QString, QByteArray> restored;
    ScriptedPeer peer;
    auto e = engine(peer, true, [&restored](ScriptedPeer &p) { receiveRestore(p, restored); });
    EXPECT_TRUE(e->requestWithExcute(AMMobileBackupRestore::kRestoreCommand, backupPath, {}, false, nullptr));
    peer.finish();
    EXPECT_EQ(restored.value(QStringLiteral("Library/Notes/notes.db")), content);
}

// The signature is a plain digest of the manifest's data, which anyone who changed the data
// could write anew: each file's own digest is the check that counts. A manifest that does not
// match its signature is reported and restored.
TEST_F(RestoreFixture, AManifestThatDoesNotMatchItsSignatureIsReportedAndRestored)
{
    // Twenty bytes is the length of a SHA-1 digest, so the signature has the right size and only
    // its value is wrong.
    writeManifest(files, QByteArray(20, 'x'));
    // A message handler is a plain function pointer and its lambda can capture nothing, so the
    // mutex and the list are static.
    static QMutex mutex;
    static QStringList messages;
    // Static data lives on when the test is repeated in one process, so old messages are dropped
    // first.
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        // Qt calls the handler on whichever thread logs, and the device script runs beside the
        // test, so the list is locked.
        const QMutexLocker lock(&mutex);
        messages.append(m);
    });
    QMap<QString, QByteArray> restored;
    ScriptedPeer peer;
    auto e = engine(peer, true, [&restored](ScriptedPeer &p) { receiveRestore(p, restored); });
    const bool ok = e->requestWithExcute(AMMobileBackupRestore::kRestoreCommand, backupPath, {}, false, nullptr);
    // Engine and peer end before the old handler is put back, so their last messages are still
    // collected.
    e.reset();
    peer.finish();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(ok);
    EXPECT_EQ(restored.value(QStringLiteral("Library/Notes/notes.db")), content);
    const QMutexLocker lock(&mutex);
    EXPECT_TRUE(messages.contains(QStringLiteral("ERROR: AuthSignature is NOT VALID.")))
        << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(outsideUntouched());
}

TEST(BackupDigestTest, DigestCoversTheDataAndTheDescribingTexts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFile(file, "abc"));
    const std::optional<QByteArray> digest =
        AMMobileBackupRestore::compute_datahash(file, QStringLiteral("p"), true, QStringLiteral("d"), {}, QStringLiteral("v"));
    ASSERT_TRUE(digest);
    // The file's bytes are followed by path, flag, domain, the empty fifth value written as
    // "(null)", and the version, with semicolons after the path. Thus "abc" with path "p" begins
    // "abcp;true;d".
    EXPECT_EQ(*digest, ExtendTool::sha1(QByteArray("abcp;true;d;(null);v")));
    // A file that cannot be read gives no digest at all, not the digest of empty data.
    EXPECT_FALSE(AMMobileBackupRestore::compute_datahash(dir.filePath(QStringLiteral("none")), {}, false, {}, {}, {}));
}

// --- second generation

struct Backup2Fixture : BackupFixture {
    // The second-generation form of engine(), for tests that call the message handlers directly
    // after the handshake.
    std::unique_ptr<AMMobileBackupRestore> engine2(ScriptedPeer &peer, std::function<void(ScriptedPeer &)> script)
    {
        return engine(peer, false, std::move(script));
    }
};

// One file as it arrived in the stream. An end code of -1 means that no closing block was read,
// and the error text is the body of that block.
struct SentFile {
    QString name;
    QList<quint32> lengths;   // of the code-12 blocks
    QByteArray data;
    int endCode = -1;
    QByteArray errorText;
};

// Reads what mb2_handle_send_files writes: files until the end of the list, then the
// status response.
void readSentFiles(ScriptedPeer &p, std::vector<SentFile> &files, QVariant &status)
{
    // A name length of zero ends the list. Each name is followed by blocks of a four-byte length,
    // a one-byte code and the body, up to the first block whose code is not 12.
    for (;;) {
        const std::optional<quint32> nameLength = p.readBigEndian32();
        if (!nameLength || *nameLength == 0)
            break;
        SentFile f;
        f.name = QString::fromUtf8(p.readRaw(*nameLength).value_or(QByteArray()));
        for (;;) {
            const std::optional<quint32> length = p.readBigEndian32();
            const std::optional<QByteArray> code = p.readRaw(1);
            // If the stream breaks off inside a file, that file is dropped and the status stays
            // invalid, so the test sees both.
            if (!length || !code)
                return;
            // The length counts the code byte too, so the body is one byte shorter, and a length
            // of 1 means no body.
            const QByteArray body = *length > 1 ? p.readRaw(*length - 1).value_or(QByteArray()) : QByteArray();
            if (code->at(0) == 12) {
                f.lengths << *length;
                f.data += body;
                continue;
            }
            f.endCode = code->at(0);
            f.errorText = body;
            break;
        }
        files.push_back(f);
    }
    status = p.readPlist().value_or(QVariant());
}

TEST_F(Backup2Fixture, SendFilesStreamsBlocksAndReportsMissingFilesWithTheDeviceCode)
{
    const QByteArray big(70000, 'z');
    ASSERT_TRUE(writeFile(deviceFolder + QStringLiteral("/big"), big));
    ASSERT_TRUE(writeFile(deviceFolder + QStringLiteral("/empty"), {}));
    std::vector<SentFile> files;
    QVariant status;
    ScriptedPeer peer;
    auto e = engine2(peer, [&](ScriptedPeer &p) { readSentFiles(p, files, status); });
    // Paths start at the backup folder and so include the device's subfolder. The list goes on
    // after "missing" so that the test can see "never" left out.
    e->mb2_handle_send_files({QStringLiteral("DLMessageDownloadFiles"),
                              QVariantList{QString(kUdid + QStringLiteral("/big")), QString(kUdid + QStringLiteral("/empty")),
                                           QString(kUdid + QStringLiteral("/missing")), QString(kUdid + QStringLiteral("/never"))}},
                             backupPath);
    peer.finish();
    ASSERT_EQ(files.size(), 3u) << "the first failure ends the list";
    // 70000 bytes are two blocks of 32768 and one of 4464; each length is one more because it
    // counts the code byte.
    EXPECT_EQ(files[0].lengths, (QList<quint32>{32769, 32769, 4465}));
    EXPECT_EQ(files[0].data, big);
    EXPECT_EQ(files[0].endCode, 0);
    // An empty file sends no data block, only the closing code 0, which sets it apart from one
    // that failed.
    EXPECT_TRUE(files[1].lengths.isEmpty());
    EXPECT_EQ(files[1].endCode, 0);
    // Code 6 closes a file that could not be read, with the system's error text as the body.
    EXPECT_EQ(files[2].endCode, 6);
    EXPECT_EQ(files[2].errorText, QByteArray(std::strerror(ENOENT)));
    const QVariantList response = status.toList();
    ASSERT_EQ(response.size(), 4);
    EXPECT_EQ(response.at(0), QStringLiteral("DLMessageStatusResponse"));
    // The response carries -13 for the list as a whole, and the map behind it gives each failed
    // path its own code, here -6 for a missing file.
    EXPECT_EQ(response.at(1).toLongLong(), -13);
    EXPECT_EQ(response.at(2), QStringLiteral("Multi status"));
    const QVariantMap entry = response.at(3).toMap().value(kUdid + QStringLiteral("/missing")).toMap();
    EXPECT_EQ(entry.value(QStringLiteral("DLFileErrorCode")).toLongLong(), -6);
}

TEST_F(Backup2Fixture, SendFilesNeverReadsOutsideTheFolder)
{
    // The link itself lies inside the folder, so looking at the path's text is not enough: its
    // target has to be resolved as well.
    ASSERT_TRUE(QFile::link(canary, deviceFolder + QStringLiteral("/link")));
    for (const QString &path : {QStringLiteral("../outside/canary"), canary, QString(kUdid + QStringLiteral("/link")),
                                QString(4097, QLatin1Char('a'))}) {
        SCOPED_TRACE(path.left(40).toStdString());
        std::vector<SentFile> files;
        QVariant status;
        ScriptedPeer peer;
        auto e = engine2(peer, [&](ScriptedPeer &p) { readSentFiles(p, files, status); });
        e->mb2_handle_send_files({QStringLiteral("DLMessageDownloadFiles"), QVariantList{path}}, backupPath);
        peer.finish();
        // A refused path still gets its name and closing block in the stream, so the device does
        // not lose its place in the list.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].endCode, 6);
        EXPECT_TRUE(files[0].data.isEmpty());
        EXPECT_EQ(status.toList().value(1).toLongLong(), -13);
        // The four refusals are reported alike, as access denied, and no contents are sent with
        // them.
        EXPECT_EQ(status.toList().value(3).toMap().value(path).toMap().value(QStringLiteral("DLFileErrorCode")).toLongLong(),
                  AMMobileBackupRestore::errno_to_device_error(EACCES));
    }
}

// The length in front of a name counts UTF-8 bytes, not characters.
QByteArray name(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return ScriptedPeer::bigEndian32(quint32(utf8.size())) + utf8;
}

// Code and data are counted together: "world" with code 12 announces 6.
QByteArray block(quint8 code, const QByteArray &data)
{
    return ScriptedPeer::bigEndian32(quint32(data.size() + 1)) + char(code) + data;
}

TEST_F(Backup2Fixture, ReceiveFilesKeepsCompleteFilesOnlyAndRefusesPathsOutside)
{
    const QString good = kUdid + QStringLiteral("/ab/good");
    const QString broken = kUdid + QStringLiteral("/broken");
    QVariant status;
    ScriptedPeer peer;
    auto e = engine2(peer, [&](ScriptedPeer &p) {
        QByteArray stream;
        // Each file has two names in front, the device's own and the path in the backup; the
        // second decides where it is stored. The folder "ab" does not exist yet, so the engine has
        // to make it.
        stream += name(QStringLiteral("dev1")) + name(good) + block(12, "hello ") + block(12, "world") + block(0, {});
        // An error from the device in the middle of a file.
        stream += name(QStringLiteral("dev2")) + name(broken) + block(12, "half") + block(11, "disk gone");
        // The contents of a refused file still follow in the stream and have to be read past. The
        // next file is found only if that happens, which its own entry in the errors confirms.
        stream += name(QStringLiteral("dev3")) + name(QStringLiteral("../outside/evil")) + block(12, "evil") + block(0, {});
        stream += name(QStringLiteral("dev4")) + name(canary) + block(12, "evil") + block(0, {});
        // A zero in place of a name length ends the list; the engine then sends its status
        // response.
        stream += ScriptedPeer::bigEndian32(0);
        p.sendRaw(stream);
        status = p.readPlist().value_or(QVariant());
    });
    const quint32 received = e->mb2_handle_receive_files(
        {QStringLiteral("DLMessageUploadFiles"), QVariantList{}, QVariantList{}, 0LL}, backupPath);
    peer.finish();
    // Only "good" counts: one of the others was broken off by the device and two were refused.
    EXPECT_EQ(received, 1u);
    EXPECT_EQ(readFile(backupPath + QLatin1Char('/') + good), "hello world");
    EXPECT_FALSE(QFileInfo::exists(backupPath + QLatin1Char('/') + broken)) << "no half file is left behind";
    EXPECT_TRUE(outsideUntouched());
    EXPECT_EQ(status.toList().value(1).toLongLong(), -13);
    const QVariantMap errors = status.toList().value(3).toMap();
    EXPECT_TRUE(errors.contains(QStringLiteral("../outside/evil")));
    EXPECT_TRUE(errors.contains(canary));
}

TEST_F(Backup2Fixture, ANameOf4097BytesEndsTheReceivingLoop)
{
    QVariant status;
    ScriptedPeer peer;
    auto e = engine2(peer, [&](ScriptedPeer &p) {
        // After the overlong name comes more that reads like a name and a closing block. Nothing
        // may be stored from it, because the loop ends at the first length over the limit.
        p.sendRaw(ScriptedPeer::bigEndian32(4097) + QByteArray(4097, 'a') + name(QStringLiteral("x")) + block(0, {}));
        status = p.readPlist().value_or(QVariant());
    });
    EXPECT_EQ(e->mb2_handle_receive_files({QStringLiteral("DLMessageUploadFiles"), {}, {}, 0LL}, backupPath), 0u);
    peer.finish();
    // The device still gets a status response, so it is not left waiting when the loop ends early.
    EXPECT_EQ(status.toList().value(0), QStringLiteral("DLMessageStatusResponse"));
    EXPECT_EQ(QDir(backupPath).entryList(QDir::Files), QStringList());
}

// The largest address-space size the process has had, in KiB.
qint64 peakVirtualKiB()
{
    // Where this file cannot be opened the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // VmPeak only grows, so a large block that was allocated and already freed still shows.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

TEST_F(Backup2Fixture, AnErrorTextOfGigabytesIsRefusedBeforeAnythingIsAllocated)
{
    QVariant status;
    ScriptedPeer peer;
    auto e = engine2(peer, [&](ScriptedPeer &p) {
        // The header announces 0xF0000001, a code byte and 3840 MiB of text, but only nine bytes
        // of text follow.
        p.sendRaw(name(QStringLiteral("dev1")) + name(kUdid + QStringLiteral("/f")) + ScriptedPeer::bigEndian32(0xF0000001u)
                  + char(11) + QByteArray("disk gone"));
        status = p.readPlist().value_or(QVariant());
    });
    // The first reading is taken after the engine and peer exist, so their own memory is not part
    // of the difference.
    const qint64 before = peakVirtualKiB();
    EXPECT_EQ(e->mb2_handle_receive_files({QStringLiteral("DLMessageUploadFiles"), {}, {}, 0LL}, backupPath), 0u);
    // Both readings are in KiB, so the bound is 512 MiB, far below the 3840 MiB that were
    // announced.
    EXPECT_LT(peakVirtualKiB() - before, 512 * 1024) << "the announced length was allocated";
    peer.finish();
    EXPECT_EQ(status.toList().value(0), QStringLiteral("DLMessageStatusResponse"));
    EXPECT_FALSE(QFileInfo::exists(deviceFolder + QStringLiteral("/f")));
}

// A stop, a closed connection or a device that takes nothing ends the engine at once, even in
// the middle of a message and with the device link's long wait per read.
TEST_F(Backup2Fixture, AStopOrAClosedConnectionEndsTheEngineInsideAMessage)
{
    // The 16 MiB are meant to be more than the connection can take in at once, so sending blocks
    // when the device stops reading.
    ASSERT_TRUE(writeFile(deviceFolder + QStringLiteral("/big"), QByteArray(16 * 1024 * 1024, 'b')));
    // The device part brings the engine into a certain wait and then fulfils the promise; the work
    // part is the engine call that waits. With stop set the quit flag has to end the call,
    // otherwise the closed connection has to.
    struct Case {
        const char *name;
        std::function<void(ScriptedPeer &, std::promise<void> &)> device;
        std::function<void(AMMobileBackupRestore &)> work;
        bool stop;
        bool firstGeneration = false;
    };
    const auto receive = [this](AMMobileBackupRestore &e) {
        (void)e.mb2_handle_receive_files({QStringLiteral("DLMessageUploadFiles"), {}, {}, 0LL}, backupPath);
    };
    const Case cases[] = {
        {"stop while a block is read",
         [](ScriptedPeer &p, std::promise<void> &inside) {
             // The whole text is longer than 50 bytes for the names and the block of 105, so the
             // cut leaves the engine with part of a message and the rest never follows.
             p.sendRaw(name(QStringLiteral("dev")) + name(kUdid + QStringLiteral("/f")) + block(12, QByteArray(100, 'x')).left(50));
             p.waitUntilRead();   // the engine is inside the block, waiting for the rest
             inside.set_value();
             (void)p.readPlist();
         },
         receive, true},
        {"closed before a file name",
         [](ScriptedPeer &p, std::promise<void> &inside) {
             // The connection ends before any byte of the list, while the engine expects the first
             // name.
             p.closePeer();
             inside.set_value();
         },
         receive, false},
        {"closed while a backup waits for its next file",
         [](ScriptedPeer &p, std::promise<void> &inside) {
             (void)p.readPlist();
             // Here the request is already accepted, so the engine is in its wait for the first
             // file when the connection ends.
             p.sendPlist(processMessage(QStringLiteral("BackupMessageBackupReplyOK")));
             p.closePeer();
             inside.set_value();
         },
         [this](AMMobileBackupRestore &e) {
             (void)e.requestWithExcute(AMMobileBackupRestore::kBackupCommand, backupPath, {}, true, nullptr);
         },
         false, true},
        {"stop while a file goes to a device that reads nothing",
         [](ScriptedPeer &p, std::promise<void> &inside) {
             (void)p.readRaw(4);   // the engine has begun; it is never read further
             inside.set_value();
         },
         [this](AMMobileBackupRestore &e) {
             const QVariantList files{QString(kUdid + QStringLiteral("/big"))};
             e.mb2_handle_send_files({QStringLiteral("DLMessageDownloadFiles"), files}, backupPath);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> inside;
        std::future<void> deviceInside = inside.get_future();
        ScriptedPeer peer(10 * 60 * 1000);
        auto e = engine(peer, c.firstGeneration, [&](ScriptedPeer &p) { c.device(p, inside); });
        // The engine's own limit is ten minutes, so an end within the 15 seconds allowed below
        // cannot come from a timeout.
        e->setWaitLimits(10ms, std::chrono::minutes(10));
        // The call runs on a thread of its own, so this one can set the flag and measure how long
        // the engine takes.
        std::future<void> done = std::async(std::launch::async, [&] { c.work(*e); });
        // The promise shows that the device has reached its point; stopping earlier would test a
        // wait that has not begun.
        ASSERT_EQ(deviceInside.wait_for(60s), std::future_status::ready);
        if (c.stop)
            e->setQuitFlag(true);
        const bool ended = done.wait_for(15s) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the engine still waits";
        // The flag is set in every case, also after a failure. Otherwise done.wait() could last as
        // long as the ten-minute limit.
        e->setQuitFlag(true);
        peer.finish();   // ends a wait that did not end by itself
        done.wait();
    }
}

// Silence is not counted as a file error: after 400 ms the loop ends with 0 files, and the
// response still goes out with code 0.
TEST_F(Backup2Fixture, ASilentDeviceEndsTheReceivingLoop)
{
    QVariant status;
    ScriptedPeer peer;
    auto e = engine2(peer, [&](ScriptedPeer &p) { status = p.readPlist().value_or(QVariant()); });
    e->setWaitLimits(10ms, 400ms);
    EXPECT_EQ(e->mb2_handle_receive_files({QStringLiteral("DLMessageUploadFiles"), {}, {}, 0LL}, backupPath), 0u);
    peer.finish();
    EXPECT_EQ(status.toList().value(1).toLongLong(), 0);
}

TEST_F(Backup2Fixture, ListingAndMakingFoldersStayInsideTheFolder)
{
    ASSERT_TRUE(writeFile(deviceFolder + QStringLiteral("/file"), "12345"));
    struct Case {
        const char *name;
        bool list;
        QString path;
        bool refused;
    };
    // Paths are relative to the backup folder, so ".." already names the folder above it. Refused
    // paths are tried both as parent steps and as an absolute path.
    const Case cases[] = {
        {"list the device folder", true, kUdid, false},
        {"list the parent", true, QStringLiteral(".."), true},
        {"list outside", true, QStringLiteral("../outside"), true},
        {"make a folder", false, kUdid + QStringLiteral("/a/b"), false},
        {"make a folder outside", false, QStringLiteral("../outside/evil"), true},
        {"make an absolute folder", false, outside + QStringLiteral("/evil"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariant status;
        ScriptedPeer peer;
        auto e = engine2(peer, [&status](ScriptedPeer &p) { status = p.readPlist().value_or(QVariant()); });
        // Both handlers take the path from the second element of the message.
        const QVariantList message{QStringLiteral("DLMessage"), c.path};
        if (c.list)
            e->mb2_handle_list_directory(message, backupPath);
        else
            e->mb2_handle_make_directory(message, backupPath);
        peer.finish();
        const QVariantList response = status.toList();
        ASSERT_EQ(response.size(), 4);
        // A refusal is any code other than 0; the test does not fix which one.
        EXPECT_EQ(response.at(1).toLongLong() != 0, c.refused);
        if (c.list && !c.refused) {
            const QVariantMap entry = response.at(3).toMap().value(QStringLiteral("file")).toMap();
            EXPECT_EQ(entry.value(QStringLiteral("DLFileType")), QStringLiteral("DLFileTypeRegular"));
            EXPECT_EQ(entry.value(QStringLiteral("DLFileSize")).toLongLong(), 5);
        }
        EXPECT_TRUE(outsideUntouched());
    }
    // Neither "a" nor "a/b" existed before, so one message has to make both levels.
    EXPECT_TRUE(QFileInfo(deviceFolder + QStringLiteral("/a/b")).isDir());
}

TEST_F(Backup2Fixture, NamedMessagesAndTheProtocolVersionExchange)
{
    QVariant hello;
    ScriptedPeer peer;
    auto e = engine2(peer, [&hello](ScriptedPeer &p) {
        // The engine speaks first: its Hello offers both versions and the device answers with the
        // one it chose.
        hello = p.readPlist().value_or(QVariant());
        p.sendPlist(QVariantList{kProcess, QVariantMap{{QStringLiteral("MessageName"), QStringLiteral("Response")},
                                                       {QStringLiteral("ErrorCode"), 0LL},
                                                       {QStringLiteral("ProtocolVersion"), 2.1}}});
    });
    double remote = 0;
    // The call succeeds because 2.1 is among the versions offered, and that choice is handed back
    // through the pointer.
    EXPECT_TRUE(e->mobilebackup2_version_exchange({2.0, 2.1}, &remote));
    EXPECT_DOUBLE_EQ(remote, 2.1);
    peer.finish();
    const QVariantMap payload = hello.toList().value(1).toMap();
    EXPECT_EQ(payload.value(QStringLiteral("MessageName")), QStringLiteral("Hello"));
    EXPECT_EQ(payload.value(QStringLiteral("SupportedProtocolVersions")).toList().size(), 2);
}

TEST(BackupErrorCodeTest, DeviceCodesComeFromTheTableNotTheHostNumbers)
{
    struct Case {
        int host;
        int device;
    };
    // The codes are fixed for the device and do not follow the host's numbering. A host error that
    // has no entry, such as 12345, becomes -5.
    for (const Case c : {Case{ENOENT, -6}, Case{EEXIST, -7}, Case{EACCES, -13}, Case{ENOTEMPTY, -66},
                         Case{ENAMETOOLONG, -63}, Case{ENOSPC, -28}, Case{EAGAIN, -35}, Case{12345, -5}}) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(AMMobileBackupRestore::errno_to_device_error(c.host), c.device);
    }
}

TEST(BackupFolderTest, ResolvesOnlyPathsThatStayInside)
{
    QTemporaryDir temp;
    const QString root = temp.filePath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("outside"))));
    // The link makes "escape/file" look like a path inside the root although it leads out of it.
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("outside")), root + QStringLiteral("/escape")));
    const BackupFolder folder(root);
    struct Case {
        QString path;
        bool inside;
    };
    // A path need not exist yet, and an empty one means the root itself. A path that leaves the
    // root is refused even if it comes back, as "../root/sub" does. Control characters are
    // refused, and the length limit lies between 4096 and 4097.
    const Case cases[] = {
        {QStringLiteral("sub/new/file"), true},
        {QStringLiteral("./sub//file"), true},
        {QString(), true},
        {QStringLiteral("../root/sub"), false},
        {QStringLiteral("sub/../../x"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("escape/file"), false},
        {QStringLiteral("sub/\x01name"), false},
        {QString(4097, QLatin1Char('a')), false},
        {QString(4096, QLatin1Char('a')), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.left(40).toStdString());
        EXPECT_EQ(folder.resolve(c.path).has_value(), c.inside);
    }
    // A hash has exactly 40 hex digits, in either case or mixed; 39 digits or a single "g" make it
    // invalid.
    EXPECT_TRUE(BackupFolder::isBackupHash(QStringLiteral("0123456789abcdefABCDEF0123456789abcdef01")));
    EXPECT_FALSE(BackupFolder::isBackupHash(QStringLiteral("0123456789abcdefABCDEF0123456789abcdef0")));
    EXPECT_FALSE(BackupFolder::isBackupHash(QStringLiteral("g123456789abcdefABCDEF0123456789abcdef01")));
}

} // namespace
