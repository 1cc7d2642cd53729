#pragma once

#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "AMNotificationProxy.h"
#include "AtcServiceHost.h"
#include "DeviceSimFixture.h"
#include "GRVAMFileSystem.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVIPod.h"
#include "GRVInformation.h"
#include "GRVJunkDevice.h"
#include "GRVSession.h"
#include "JunkLibrary.h"
#include "NotificationCenter.h"
#include "NotificationRecorder.h"
#include "Simulator.h"
#include "TreeSnapshot.h"

#include <PhotoLibraryGenerator.h>

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>

// The device paths of a list of photo records, in order.
inline QStringList pathsOf(const GRVPhotoListPtr &list)
{
    QStringList out;
    if (list)
        for (const auto &p : *list)
            out << p->allPath();
    return out;
}

// Two snapshots of files hold the same names with the same bytes (failures name the files).
inline void expectSameFiles(const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected)
{
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.contains(it.key())) {
            EXPECT_TRUE(actual.value(it.key()) == it.value()) << "changed: " << it.key().toStdString();
        }
    }
}

// work(one) for each one of a list, in order: the outcomes.
template <typename List, typename Do>
auto oneByOne(const List &list, const Do &work)
{
    std::vector<decltype(work(list.front()))> out;
    for (const auto &one : list)
        out.push_back(work(one));
    return out;
}

// The junk cleaner's device operations with faults turned on by the test: an operation on a
// given path refused, or the device "unplugged" (every later operation fails).
class FaultyJunkDevice : public GRVJunkDeviceFiles {
public:
    explicit FaultyJunkDevice(std::shared_ptr<GRVJunkDeviceFiles> inner) : inner_(std::move(inner)) {}

    void unplug() { unplugged_ = true; }
    // The device is back: no operation fails any more, and no cut is pending.
    void plugBackIn()
    {
        unplugged_ = false;
        cut_.clear();
    }
    // How many batches of path questions went to the device so far.
    int infoBatches() const { return infoBatches_; }
    void refuse(const QString &operation, const QString &path) { refused_.insert(QString(operation + u' ' + path).toStdString()); }
    // The operation on the path is carried out, but its answer does not come back.
    void loseAnswer(const QString &operation, const QString &path) { answerLost_.insert(key(operation, path)); }
    // The device goes right after the given operation on the given path was carried out (or failed).
    void unplugAfter(const QString &operation, const QString &path) { cut_ = key(operation, path); }
    // The device goes as the next batch of questions of this kind ("info", "items") is asked,
    // before any of them is answered.
    void unplugAtNextAsk(const QString &operation)
    {
        const std::lock_guard lock(askMutex_);
        unplugAtAsk_ = operation;
    }
    // Runs then each time the given operation on the given path was carried out (or failed),
    // before the caller goes on: what the phone does at that moment.
    void whenDone(const QString &operation, const QString &path, std::function<void()> then)
    {
        hooks_[key(operation, path)] = Hook{std::move(then), false};
    }
    // The same, only the first time.
    void whenFirstDone(const QString &operation, const QString &path, std::function<void()> then)
    {
        hooks_[key(operation, path)] = Hook{std::move(then), true};
    }

    std::optional<GRVJunkFileInfo> fileInfo(const QString &path) override
    {
        return gone("info", path) ? std::nullopt : inner_->fileInfo(path);
    }
    std::optional<QList<AMFileEntity>> items(const QString &folder) override
    {
        return gone("items", folder) ? std::nullopt : inner_->items(folder);
    }
    std::optional<QByteArray> read(const QString &path, qint64 offset, qint64 length) override
    {
        return gone("read", path) ? std::nullopt : inner_->read(path, offset, length);
    }
    // The device's batches, with the same faults as its single questions ("info", "items").
    std::unique_ptr<GRVJunkQuestions> questions() override { return std::make_unique<Questions>(*this, inner_->questions()); }
    DeviceFileResult download(const QString &d, const QString &l) override
    {
        return after("download", d, gone("download", d) ? fail() : inner_->download(d, l));
    }
    DeviceFileResult upload(const QString &l, const QString &d) override
    {
        return after("upload", d, gone("upload", d) ? fail() : inner_->upload(l, d));
    }
    DeviceFileResult writeData(const QByteArray &b, const QString &d) override
    {
        return gone("write", d) ? fail() : inner_->writeData(b, d);
    }
    DeviceFileResult copyOnDevice(const QString &s, const QString &t) override
    {
        return after("copy", t, gone("copy", t) ? fail() : inner_->copyOnDevice(s, t));
    }
    DeviceFileResult linkOnDevice(const QString &s, const QString &t) override
    {
        return after("link", t, gone("link", t) ? fail() : inner_->linkOnDevice(s, t));
    }
    DeviceFileResult rename(const QString &o, const QString &n) override
    {
        return after("rename", o, gone("rename", o) ? fail() : inner_->rename(o, n));
    }
    DeviceFileResult unlink(const QString &p) override
    {
        return after("unlink", p, gone("unlink", p) ? fail() : inner_->unlink(p));
    }
    DeviceFileResult unlinkFolder(const QString &p) override
    {
        return gone("unlinkFolder", p) ? fail() : inner_->unlinkFolder(p);
    }
    DeviceFileResult lockSync(const std::atomic<bool> *stop) override
    {
        return gone("lock", {}) ? fail() : inner_->lockSync(stop);
    }
    void unlockSync() override { inner_->unlockSync(); }
    bool syncLockLost() override { return inner_->syncLockLost(); }

private:
    class Questions : public GRVJunkQuestionsThrough {
    public:
        Questions(FaultyJunkDevice &device, std::unique_ptr<GRVJunkQuestions> inner)
            : GRVJunkQuestionsThrough(std::move(inner)), device_(device)
        {
        }
        std::vector<GRVJunkAnswer> fileInfos(const QStringList &paths) override
        {
            ++device_.infoBatches_;
            return ask("info", paths, [this](const QStringList &p) { return inner().fileInfos(p); });
        }
        std::vector<GRVJunkAnswer> folderNames(const QStringList &folders) override
        {
            return ask("items", folders, [this](const QStringList &f) { return inner().folderNames(f); });
        }
        // A refused or unplugged path is not removed; each removal is followed by what the test
        // arranged after it.
        std::vector<DeviceFileResult> removals(const QStringList &paths) override
        {
            std::vector<DeviceFileResult> results(size_t(paths.size()), fail());
            QStringList passed;
            std::vector<size_t> at;
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (device_.gone("unlink", paths[i]))
                    continue;
                passed << paths[i];
                at.push_back(size_t(i));
            }
            if (!passed.isEmpty()) {
                const std::vector<DeviceFileResult> got = inner().removals(passed);
                for (size_t k = 0; k < at.size(); ++k)
                    results[at[k]] = got[k];
            }
            for (qsizetype i = 0; i < paths.size(); ++i)
                results[size_t(i)] = device_.after("unlink", paths[i], results[size_t(i)]);
            return results;
        }

        // The changes go one at a time, each with the faults of its single call: a cut arranged
        // after one is felt by the next.
        std::vector<std::optional<QByteArray>> reads(const QStringList &paths) override
        {
            return oneByOne(paths, [this](const QString &path) {
                return device_.gone("read", path) ? std::nullopt : inner().reads({path}).front();
            });
        }
        std::vector<DeviceFileResult> copies(const GRVJunkPathPairs &fromTo) override
        {
            return oneByOne(fromTo, [this](const QPair<QString, QString> &p) {
                return device_.after("copy", p.second, device_.gone("copy", p.second) ? fail() : inner().copies({p}).front());
            });
        }
        std::vector<DeviceFileResult> links(const GRVJunkPathPairs &fromTo) override
        {
            return oneByOne(fromTo, [this](const QPair<QString, QString> &p) {
                return device_.after("link", p.second, device_.gone("link", p.second) ? fail() : inner().links({p}).front());
            });
        }
        std::vector<DeviceFileResult> renames(const GRVJunkPathPairs &fromTo) override
        {
            return oneByOne(fromTo, [this](const QPair<QString, QString> &p) {
                return device_.after("rename", p.first, device_.gone("rename", p.first) ? fail() : inner().renames({p}).front());
            });
        }
        std::vector<GRVJunkFolderRemoval> folderRemovals(const QStringList &folders) override
        {
            return oneByOne(folders, [this](const QString &folder) {
                return device_.gone("unlinkFolder", folder) ? GRVJunkFolderRemoval{fail(), 0}
                                                            : inner().folderRemovals({folder}).front();
            });
        }

    private:
        // A refused or unplugged path gets no answer; the others go to the device in one batch.
        template <typename Ask>
        std::vector<GRVJunkAnswer> ask(const char *operation, const QStringList &paths, Ask inner)
        {
            {
                const std::lock_guard lock(device_.askMutex_);
                if (device_.unplugAtAsk_ == QLatin1String(operation)) {
                    device_.unplugAtAsk_.clear();
                    device_.unplugged_ = true;
                }
            }
            std::vector<GRVJunkAnswer> answers(size_t(paths.size()));
            QStringList passed;
            std::vector<size_t> at;
            for (qsizetype i = 0; i < paths.size(); ++i) {
                if (device_.gone(operation, paths[i]))
                    continue;
                passed << paths[i];
                at.push_back(size_t(i));
            }
            if (!passed.isEmpty()) {
                const std::vector<GRVJunkAnswer> got = inner(passed);
                for (size_t k = 0; k < at.size(); ++k)
                    answers[at[k]] = got[k];
            }
            return answers;
        }
        FaultyJunkDevice &device_;
    };

    static std::string key(const QString &operation, const QString &path)
    {
        QString p = path;
        if (p.startsWith(u'/'))
            p.remove(0, 1);
        return QString(operation + u' ' + p).toStdString();
    }
    bool gone(const char *operation, const QString &path)
    {
        return unplugged_ || refused_.count(key(QLatin1String(operation), path)) > 0;
    }
    DeviceFileResult after(const char *operation, const QString &path, DeviceFileResult result)
    {
        const std::string done = key(QLatin1String(operation), path);
        if (!cut_.empty() && cut_ == done)
            unplugged_ = true;
        if (const auto hook = hooks_.find(done); hook != hooks_.end()) {
            const std::function<void()> then = hook->second.then;
            if (hook->second.once)
                hooks_.erase(hook);
            then();
        }
        if (answerLost_.count(done) > 0)
            return fail();
        return result;
    }
    static DeviceFileResult fail() { return DeviceFileResult::failure(AFCStatus::ConnectionLost, "injected fault"); }

    std::shared_ptr<GRVJunkDeviceFiles> inner_;
    std::atomic<bool> unplugged_{false};
    std::atomic<int> infoBatches_{0};
    std::set<std::string> refused_;
    std::set<std::string> answerLost_;
    std::string cut_;
    std::mutex askMutex_;
    QString unplugAtAsk_;
    struct Hook
    {
        std::function<void()> then;
        bool once = false;
    };
    std::map<std::string, Hook> hooks_;
};

// One simulated device with a junk library of the chosen system version, reached through the
// real device layer (file service, sync lock), and the junk cleaner's view of it. The device runs
// its photo-sync service as the demo device does: its library upkeep opens the photo library
// whenever the host reads it, as a phone's photo service keeps the library open.
class JunkDeviceFixture : public devicesim::DeviceSimFixture {
public:
    void SetUp() override
    {
        DeviceSimFixture::SetUp();
        ASSERT_TRUE(host.isValid());
        photoService = std::make_unique<AtcServiceHost>(sim());
        dev = &addDevice("iphone-9.3.5");
        sim().presetPairing(dev->udid());
        QString error;
        amDevice = AMDevice::deviceFrom(AMDeviceRef(dev->udid()), &error);
        ASSERT_TRUE(amDevice) << error.toStdString();
        serial = amDevice->serialNumber();
        ASSERT_FALSE(serial.isEmpty());
        fileSystem = std::make_unique<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*amDevice),
                                                       AMNotificationProxy::initWithAMDevice(*amDevice), nullptr);
        fileSystem->setSyncLockWait(3, std::chrono::milliseconds(20));
        // Batches of questions go over more connections, as on the app's own device object.
        faulty = std::make_shared<FaultyJunkDevice>(std::make_shared<GRVJunkDeviceOnFileSystem>(
            *fileSystem, nullptr, AFCLanes::openerFor(amDevice, AFCMediaDirectory::kServiceName)));
    }
    void TearDown() override
    {
        faulty.reset();
        fileSystem.reset();
        amDevice.reset();
        photoService.reset();
        DeviceSimFixture::TearDown();
    }

    QString media() const { return dev->mediaPath(); }

    // The device object of the app, over this fixture's device, for the photo model.
    std::shared_ptr<GRVIPod> makeIPod(const QString &version) const
    {
        auto ipod = std::make_shared<GRVIPod>(
            nullptr,
            std::make_unique<GRVDeviceBaseInfo>(QVariantMap{{"ProductVersion", version}, {"SerialNumber", serial}}),
            std::make_unique<GRVSession>(serial, host.filePath("support")),
            std::make_unique<GRVAMFileSystem>(AFCMediaDirectory::initWithAMDevice(*amDevice),
                                              AMNotificationProxy::initWithAMDevice(*amDevice), nullptr));
        ipod->setUniqueKey(serial);
        return ipod;
    }

    // A generated iOS 9.3 library of `assets` photos that the photo model reads, with every kind
    // of photo junk.
    std::optional<photolibgen::PhotoLibraryManifest> generateLibrary(quint32 seed, int assets = 120) const
    {
        photolibgen::PhotoLibraryOptions o;
        o.mediaDir = media();
        o.iosVersion = "9.3";
        o.assets = assets;
        o.seed = seed;
        o.useFfmpeg = false;
        o.junk = true;
        QString error;
        auto manifest = photolibgen::PhotoLibraryGenerator::generate(o, &error);
        EXPECT_TRUE(manifest) << error.toStdString();
        return manifest;
    }

    // Writes the library of a system version and answers the cleaner's view of the device.
    GRVJunkDevice writeLibrary(const QString &version, junklib::Options options = {})
    {
        library = std::make_unique<junklib::Library>(media(), version, options);
        library->write();
        return junkDevice(version);
    }
    GRVJunkDevice junkDevice(const QString &version) const
    {
        GRVJunkDevice d;
        d.files = faulty;
        d.serialNumber = serial;
        d.productVersion = version;
        d.sessionFolder = host.filePath(QStringLiteral("Session/") + serial);
        // Where the device pool of a test (made over host.filePath("support")) repairs from.
        d.backupRoot = QDir(host.filePath(QStringLiteral("support"))).filePath(QStringLiteral("CleanBackup"));
        return d;
    }

    // Every file of the device with its bytes (the sync lock file left out).
    QMap<QString, QByteArray> deviceFiles() const
    {
        QMap<QString, QByteArray> files = treeSnapshot(media());
        files.remove(QStringLiteral("com.apple.itunes.lock_sync"));
        return files;
    }
    // The database files of a snapshot, the clean's own record left out, and what every reader
    // of the library leaves behind (the phone's photo service reads it whenever the host does):
    // the index, and an empty log.
    static QMap<QString, QByteArray> databaseFilesOf(const QMap<QString, QByteArray> &all)
    {
        QMap<QString, QByteArray> db;
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QString &path = it.key();
            const bool readersTrace = path == QLatin1String("PhotoData/Photos.sqlite-shm") ||
                (path == QLatin1String("PhotoData/Photos.sqlite-wal") && it.value().isEmpty());
            if (path.startsWith(QLatin1String("PhotoData/Photos.sqlite")) && !path.endsWith(QLatin1String(".corvo-record")) &&
                !readersTrace)
                db.insert(path, it.value());
        }
        return db;
    }
    QMap<QString, QByteArray> databaseFiles() const { return databaseFilesOf(deviceFiles()); }

    QTemporaryDir host;
    std::unique_ptr<AtcServiceHost> photoService;
    QString serial;   // the simulated device's own serial number
    devicesim::SimulatedDevice *dev = nullptr;
    std::shared_ptr<AMDevice> amDevice;
    std::unique_ptr<GRVAMFileSystem> fileSystem;
    std::shared_ptr<FaultyJunkDevice> faulty;
    std::unique_ptr<junklib::Library> library;
    NotificationCenter center;
    NotificationRecorder recorder{center};
};
