/*
 * Stands in for devices, dialogs, desktop, pages and worker threads, so a test can drive the main
 * window controller alone. A test sets the public answer fields before the controller acts and
 * reads the counters, lists and stored callbacks afterwards. Pages write their calls to a string
 * log that the test owns, so several pages given the same log show their calls in one order.
 * Worker jobs wait in a queue until the test drains it, so the test chooses when a background
 * result arrives.
 */
#pragma once

// Fakes of what the main window controller works over: devices and photo models, questions,
// desktop, pages and the worker pool.

#include "GRVBaseInfo.h"
#include "GRVDesktop.h"
#include "GRVInformation.h"
#include "GRVMainWindowController.h"
#include "GRVPage.h"
#include "GRVPageFactory.h"
#include "GRVShellSeams.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class FakeDevices : public GRVShellDevices
{
public:
    explicit FakeDevices(QString configFolder) : m_configFolder(std::move(configFolder)) {}

    void startListen() override { ++listenCalls; }
    // No device object exists here, so a caller gets null even for a key that isConnected reports
    // as present.
    std::shared_ptr<GRVIPod> getIPodByKey(const QString &) const override { return nullptr; }
    bool isConnected(const QString &key) const override { return connected.contains(key); }
    void resConnectDevice(const QString &udid) override { reconnects << udid; }
    GRVPhotoLoadResult loadImage(const QString &key) override
    {
        // Stored before the result is looked up, so a load set to fail still leaves an information
        // entry. Loading the same key again keeps the same object, because makeInformation hands
        // back the existing one.
        informations.insert(key, makeInformation(key));
        // A key without an entry in loadResults loads successfully, so a test has to name only the
        // loads that differ.
        return loadResults.value(key, GRVPhotoLoadResult::success());
    }
    std::optional<GRVSpaceFigures> loadFreeSize(const QString &key) override
    {
        // Connection decides first: a key missing from connected has no figures even when space
        // holds some for it.
        if (!connected.contains(key))
            return std::nullopt;
        // The default figures are 2^30, 16 * 2^30 and 15 * 2^30, so the first and third add up to
        // the second. The LL keeps the shift in 64 bits, since 16 * 2^30 does not fit in a 32-bit
        // int.
        return space.value(key, GRVSpaceFigures{1LL << 30, 16LL << 30, 15LL << 30});
    }
    std::shared_ptr<GRVInformation> information(const QString &key) const override { return informations.value(key); }
    void removeInformation(const QString &key) override { informations.remove(key); }

    // Does not store what it builds: for an unknown key, two calls give two separate objects until
    // loadImage or the test puts one into informations.
    std::shared_ptr<GRVInformation> makeInformation(const QString &key) const
    {
        if (auto existing = informations.value(key))
            return existing;
        GRVPhotoSource source;
        source.uniqueKey = key;
        return std::make_shared<GRVInformation>(source, m_configFolder);
    }

    int listenCalls = 0;
    // Changed by the test alone; startListen and resConnectDevice leave it as it is.
    QSet<QString> connected;
    QStringList reconnects;
    QHash<QString, GRVPhotoLoadResult> loadResults;
    QHash<QString, GRVSpaceFigures> space;
    QHash<QString, std::shared_ptr<GRVInformation>> informations;

private:
    QString m_configFolder;
};

class FakeQuestions : public GRVShellQuestions
{
public:
    bool askToCloseWhileRunning(const QString &question) override
    {
        asked << question;
        // Runs while the question counts as open and before closeAnswer is read, so the hook can
        // still change the answer or alter the state around the dialog.
        if (onCloseQuestion)
            onCloseQuestion();
        return closeAnswer;
    }
    void withdrawCloseQuestion() override { ++closeQuestionsWithdrawn; }
    void askToEject(const QString &question, std::function<void(bool)> answer) override
    {
        asked << question;
        // Nothing is answered here. The test calls ejectAnswer when it wants the reply to come,
        // and a second question replaces the first one's callback.
        ejectAnswer = std::move(answer);
    }
    void showUnlockAlert(const QString &udid, const QString &, std::function<void()> onContinue) override
    {
        // Alerts are collected, not overwritten, so several devices can wait at once and be
        // continued in whatever order the test picks.
        unlockAlerts.push_back({udid, std::move(onContinue)});
    }
    std::optional<QString> askNewAlbumName() override
    {
        ++albumQuestions;
        // Lets a test change things while the name dialog is up. The name is read afterwards, and
        // an unset albumName comes back as nullopt.
        if (duringAlbumQuestion)
            duringAlbumQuestion();
        return albumName;
    }
    std::optional<QString> chooseFolder(const QString &startFolder) override
    {
        ++folderQuestions;
        folderStarts << startFolder;
        return folder;
    }
    void showWarningAlert(const QString &message) override { warnings << message; }
    void withdrawWarningAlert(const QString &message) override { withdrawnWarnings << message; }

    QStringList asked;
    bool closeAnswer = false;
    std::function<void()> onCloseQuestion;
    std::function<void(bool)> ejectAnswer;
    struct Unlock
    {
        QString udid;
        std::function<void()> onContinue;
    };
    std::vector<Unlock> unlockAlerts;
    std::optional<QString> albumName;
    std::function<void()> duringAlbumQuestion;
    int albumQuestions = 0;
    std::optional<QString> folder;
    int folderQuestions = 0;
    QStringList folderStarts;
    QStringList warnings;
    QStringList withdrawnWarnings;
    int closeQuestionsWithdrawn = 0;
};

// Keeps the real desktop out of the test. Opened addresses are listed, while revealFile answers
// AskedFileManager without recording its path.
class FakeDesktop : public GRVDesktop
{
public:
    bool openURL(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    Reveal revealFile(const QString &) override { return Reveal::AskedFileManager; }
    QList<QUrl> opened;
};

// Every page kind in one: records the calls it gets.
class FakePage : public GRVPhotoPage, public GRVImportPage, public GRVConvertPage, public GRVPhotoJunkPage
{
public:
    // The log is borrowed and must outlive the page. The kind prefixes each entry, so a page of
    // kind "Import" logs "Import.stopbtn".
    FakePage(QString kind, QStringList *log) : m_kind(std::move(kind)), m_log(log) {}

    QWidget *view() override { return &m_view; }
    GRVViewCode curentView() const override { return viewCode; }
    void backView(const std::optional<QString> &title) override
    {
        // A missing title is logged as nil, which keeps it apart from an empty title, logged as
        // "backView:".
        record(title ? QStringLiteral("backView:") + *title : QStringLiteral("backView:nil"));
    }
    void stopbtn() override { record("stopbtn"); }
    void teardown() override
    {
        record("teardown");
        ++teardowns;
    }
    bool waitUntilSafe(int) override
    {
        record("waitUntilSafe");
        // Answers at once whatever number it is given, so closing a page never blocks a test.
        return true;
    }
    void exportToMac() override { record("exportToMac"); }
    void showQuickListView() override { record("showQuickListView"); }
    void changeBtnRext() override { record("changeBtnRext"); }
    void hiddenQuickListVeiw(int state) override { record(QStringLiteral("hiddenQuickListVeiw:%1").arg(state)); }
    void retLoadNewDataiPod(const std::shared_ptr<GRVIPod> &, const GRVPhotoLoadResult &load) override
    {
        // Kept because the log line carries only the call's name, not the result that came with
        // it.
        lastLoad = load;
        record("retLoadNewDataiPod");
    }
    void jumpView(bool toLibrary) override { record(QStringLiteral("jumpView:%1").arg(toLibrary)); }
    void addPhoto() override { record("addPhoto"); }
    void numberOfStatistics() override { record("numberOfStatistics"); }
    void disdevice() override { record("disdevice"); }
    void convertToMac() override { record("convertToMac"); }
    void scanPhotoTrash() override { record("scanPhotoTrash"); }
    void stopScanPhotoTrash() override { record("stopScanPhotoTrash"); }
    void cleanPhotoTrash() override { record("cleanPhotoTrash"); }
    qint64 getCheckSize() const override { return checkSize; }

    GRVViewCode viewCode = GRVViewCode::PhotoJunkTrash;
    qint64 checkSize = 0;
    int teardowns = 0;
    GRVPhotoLoadResult lastLoad;
    QString kind() const { return m_kind; }

private:
    void record(const QString &call) { m_log->append(m_kind + QLatin1Char('.') + call); }
    void record(const char *call) { record(QString::fromLatin1(call)); }

    QString m_kind;
    QStringList *m_log;
    QWidget m_view;
};

// Runs worker jobs only when the test says so.
class FakeWorkers
{
public:
    // The returned function captures this, so the FakeWorkers object must outlive whoever holds
    // the runner. Calling it only queues the job.
    GRVMainWindowController::WorkerRunner runner()
    {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    // Runs every queued job (and those they queue), then delivers the queued results.
    void drain()
    {
        while (!jobs.empty()) {
            // Taken off the queue before it runs, because a job may queue further jobs, and the
            // same loop then runs those too.
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        QCoreApplication::processEvents();
        // The second pass gives a turn to events that handlers in the first one set off.
        QCoreApplication::processEvents();
    }
    std::deque<std::function<void()>> jobs;
};
