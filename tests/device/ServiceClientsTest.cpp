/*
 * Checks application records and the installation, system-log, file-relay and mobile-sync clients
 * against canned device replies. Where a device has to answer, a script runs on a ScriptedPeer's
 * own thread, reads the client's requests and sends the replies, while the test drives the client
 * over the other end of the socket pair. The script is started before the client takes the stream.
 * Requests kept in answers are looked at after finish() has joined the script thread, so the list
 * needs no lock. Client reads give up after 500 ms, so a peer without a script acts as a silent
 * device.
 */
#include "AMApplication.h"
#include "AMFileRelay.h"
#include "AMInstallationProxy.h"
#include "AMMobileSync.h"
#include "AMSyslogRelay.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>
#include <QSet>
#include <QThread>

#include <future>
#include <thread>
#include <unordered_set>

namespace {

// A null string leaves its key out of the record, while an empty one is stored as an empty value.
// The tests need both: QString() gives a record without a display name, QStringLiteral("") gives
// one whose display name is blank.
QVariantMap appInfo(const QString &id, const QString &display, const QString &name = {})
{
    QVariantMap info{{QStringLiteral("CFBundleIdentifier"), id}, {QStringLiteral("CFBundleExecutable"), QStringLiteral("exe")}};
    if (!display.isNull())
        info.insert(QStringLiteral("CFBundleDisplayName"), display);
    if (!name.isNull())
        info.insert(QStringLiteral("CFBundleName"), name);
    return info;
}

// --- application records

TEST(AMApplicationTest, NameFallsBackFromDisplayNameToNameToExecutable)
{
    struct Case {
        QVariantMap info;
        QString name;
    };
    // The first record has both names and shows the display name. In the second the display name
    // is present but empty and must be passed over like a missing one. The third has neither name,
    // which leaves the executable, "exe".
    const Case cases[] = {
        {appInfo(QStringLiteral("a"), QStringLiteral("Shown"), QStringLiteral("Named")), QStringLiteral("Shown")},
        {appInfo(QStringLiteral("a"), QStringLiteral(""), QStringLiteral("Named")), QStringLiteral("Named")},
        {appInfo(QStringLiteral("a"), QString()), QStringLiteral("exe")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(AMApplication(c.info).appname(), c.name);
    }
    const AMApplication app(appInfo(QStringLiteral("com.x"), QStringLiteral("X")));
    // "bundleid" is not a key of the record that was passed in; it is answered from
    // CFBundleIdentifier. The next line asks for a key of the record by its own name.
    EXPECT_EQ(app.valueForKey(QStringLiteral("bundleid")), QStringLiteral("com.x"));
    EXPECT_EQ(app.valueForKey(QStringLiteral("CFBundleExecutable")), QStringLiteral("exe"));
    EXPECT_FALSE(app.valueForKey(QStringLiteral("Missing")).isValid());
    EXPECT_EQ(app.description(), QStringLiteral("<AMApplication name=X id=com.x>"));
}

TEST(AMApplicationTest, EqualityAndHashFollowTheBundleIdentifier)
{
    const AMApplication lower(appInfo(QStringLiteral("com.a"), QStringLiteral("notes")));
    const AMApplication upper(appInfo(QStringLiteral("com.b"), QStringLiteral("NOTES")));
    const AMApplication again(appInfo(QStringLiteral("com.a"), QStringLiteral("Other name")));
    EXPECT_EQ(lower.compare(upper), 0) << "names order case-insensitively";
    EXPECT_FALSE(lower.isEqual(upper));
    EXPECT_TRUE(lower.isEqual(again));
    EXPECT_EQ(lower.hash(), again.hash());
    const std::unordered_set<AMApplication> set{lower, upper, again};
    // Three records go in, two of them with com.a, so two remain.
    EXPECT_EQ(set.size(), 2u);
}

// --- installation proxy

QVariantMap page(const char *status, QVariantList list)
{
    // Total stays at 4 whatever the list holds. The second browse below gets it with just two
    // records and still ends, because the Complete status finishes a browse and not the count.
    return {{QStringLiteral("Status"), QString::fromLatin1(status)},
            {QStringLiteral("Total"), 4LL},
            {QStringLiteral("CurrentList"), list}};
}

TEST(AMInstallationProxyTest, BrowseCollectsEveryPageUpToComplete)
{
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) {
        p.answers << p.readPlist().value_or(QVariant());
        p.sendPlist(page("BrowsingApplications", {appInfo(QStringLiteral("a"), QStringLiteral("A"))}));
        p.sendPlist(page("BrowsingApplications", {appInfo(QStringLiteral("b"), QStringLiteral("B"))}));
        p.sendPlist(page("BrowsingApplications", {appInfo(QStringLiteral("c"), QStringLiteral("C"))}));
        // The closing page carries a record of its own. A client that stopped at Complete before
        // taking the list would lose "d".
        p.sendPlist(page("Complete", {appInfo(QStringLiteral("d"), QStringLiteral("D"))}));
        p.answers << p.readPlist().value_or(QVariant());   // the next request is read afresh
        p.sendPlist(page("Complete", {appInfo(QStringLiteral("e"), QStringLiteral("E")), appInfo(QStringLiteral("f"), QStringLiteral("F"))}));
    });
    AMInstallationProxy proxy(peer.takeStream());
    const std::optional<QList<AMApplication>> apps = proxy.browse();
    ASSERT_TRUE(apps);
    QStringList ids;
    for (const AMApplication &app : *apps)
        ids << app.bundleid();
    EXPECT_EQ(ids, (QStringList{"a", "b", "c", "d"}));
    // The reply holds "e" and "f"; the filter sees finished records and keeps "f". That nothing
    // from the first browse turns up shows that the pages are collected anew for a request.
    const auto filtered = proxy.browseFiltered([](const AMApplication &app) { return app.bundleid() == QLatin1String("f"); });
    ASSERT_TRUE(filtered);
    ASSERT_EQ(filtered->size(), 1);
    EXPECT_EQ(filtered->first().appname(), QStringLiteral("F"));
    peer.finish();
    // browse() takes no arguments, so the application type "Any" in the request is the client's
    // own default.
    EXPECT_EQ(peer.answers.at(0).toMap().value(QStringLiteral("Command")), QStringLiteral("Browse"));
    EXPECT_EQ(peer.answers.at(0).toMap().value(QStringLiteral("ClientOptions")).toMap().value(QStringLiteral("ApplicationType")),
              QStringLiteral("Any"));
}

TEST(AMInstallationProxyTest, BrowseWithoutAnyReplyGivesNothing)
{
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) {
        (void)p.readPlist();
        // The request was read before the close, so it is the reply that is missing. The client's
        // read then sees the end of the stream at once instead of running into its time limit.
        p.closePeer();
    });
    AMInstallationProxy proxy(peer.takeStream());
    // The result is an empty optional, not an empty list: a lost connection can be told apart from
    // a device without applications.
    EXPECT_FALSE(proxy.browse());
}

TEST(AMInstallationProxyTest, ASilentDeviceEndsEveryWaitAtTheConnectionsTimeLimit)
{
    ScriptedPeer peer;   // reads nothing, answers nothing, stays connected
    AMInstallationProxy proxy(peer.takeStream());
    // The request fits into the socket's buffer, so sending works although nobody reads. The wait
    // for the reply is what ends after 500 ms, and the same goes for the two calls that follow.
    EXPECT_FALSE(proxy.browse());
    EXPECT_FALSE(proxy.install(QStringLiteral("/p")));
    EXPECT_FALSE(proxy.lookupType(std::nullopt, std::nullopt));
    proxy.stop();
    EXPECT_FALSE(proxy.uninstall(QStringLiteral("com.a"))) << "a stopped client waits for nothing";
}

// Writes the delegate calls down as text in the order they come, so that a whole run can be
// compared with one list.
struct RecordingDelegate : AMInstallationProxyDelegate {
    QStringList calls;
    void operationStarted(const QVariantMap &r) override { calls << "started " + r.value(QStringLiteral("Command")).toString(); }
    void operationContinues(const QVariantMap &r) override
    {
        // A progress reply has a Status and an error reply has an Error in its place. Falling back
        // from one to the other gives "continues Installing" for the first and "continues
        // APIInternalError" for the second.
        calls << "continues " + r.value(QStringLiteral("Status"), r.value(QStringLiteral("Error"))).toString();
    }
    void operationCompleted(const QVariantMap &r) override { calls << "completed " + r.value(QStringLiteral("Command")).toString(); }
};

TEST(AMInstallationProxyTest, LongRunningCommandsAnswerCompleteAsSuccessAndErrorAsFailure)
{
    using Run = std::function<bool(AMInstallationProxy &)>;
    struct Case {
        const char *name;
        Run run;
        QVariantList replies;
        bool result;
    };
    const QVariantMap progress{{QStringLiteral("Status"), QStringLiteral("Installing")}};
    const QVariantMap complete{{QStringLiteral("Status"), QStringLiteral("Complete")}};
    const QVariantMap error{{QStringLiteral("Error"), QStringLiteral("APIInternalError")}};
    // The row with an error mid-stream expects false even though a Complete follows: a later
    // success does not undo the error. The last row sends progress and then nothing more, so
    // losing the connection before Complete counts as failure too.
    const Case cases[] = {
        {"install", [](AMInstallationProxy &p) { return p.install(QStringLiteral("/tmp/app.ipa")); }, {progress, complete}, true},
        {"install error mid-stream", [](AMInstallationProxy &p) { return p.install(QStringLiteral("/tmp/app.ipa")); },
         {progress, error, complete}, false},
        {"uninstall", [](AMInstallationProxy &p) { return p.uninstall(QStringLiteral("com.a")); }, {complete}, true},
        {"upgrade", [](AMInstallationProxy &p) { return p.upgrade(QStringLiteral("com.a"), QStringLiteral("/p")); }, {progress, complete}, true},
        {"remove archive", [](AMInstallationProxy &p) { return p.removeArchive(QStringLiteral("com.a")); }, {complete}, true},
        {"restore error", [](AMInstallationProxy &p) { return p.restore(QStringLiteral("com.a")); }, {error}, false},
        {"connection dropped", [](AMInstallationProxy &p) { return p.install(QStringLiteral("/p")); }, {progress}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        // The script refers to the case of this round. That holds because the peer belongs to the
        // same round and its thread is joined before the loop moves on.
        peer.run([&c](ScriptedPeer &p) {
            p.answers << p.readPlist().value_or(QVariant());
            for (const QVariant &reply : c.replies)
                p.sendPlist(reply);
            // Replies already sent can still be read after the close. In the "connection dropped"
            // row the close is what ends the wait; without it the client would sit out its time
            // limit.
            p.closePeer();
        });
        AMInstallationProxy proxy(peer.takeStream());
        RecordingDelegate delegate;
        proxy.setDelegate(&delegate);
        EXPECT_EQ(c.run(proxy), c.result);
        peer.finish();
        // first() and last() need an entry, so an empty list has to stop the test here.
        ASSERT_FALSE(delegate.calls.isEmpty());
        EXPECT_TRUE(delegate.calls.first().startsWith(QLatin1String("started")));
        EXPECT_TRUE(delegate.calls.last().startsWith(QLatin1String("completed")));
        // The final Complete reply is not passed on as a "continues" call. It shows up just as the
        // closing "completed Install", even after an error.
        if (QByteArray(c.name) == "install error mid-stream") {
            EXPECT_EQ(delegate.calls, (QStringList{"started Install", "continues Installing", "continues APIInternalError",
                                                   "completed Install"}));
        }
    }
}

TEST(AMInstallationProxyTest, ArchiveOptionsFollowTheChoices)
{
    struct Case {
        bool container, payload, uninstall;
        QString type;
        bool skipUninstall;
    };
    // Container alone asks for DocumentsOnly, payload alone for ApplicationOnly and both for All.
    // SkipUninstall is the reverse of the uninstall argument, so the second case, which does want
    // the uninstall, expects false.
    for (const Case &c : {Case{true, false, false, QStringLiteral("DocumentsOnly"), true},
                          Case{false, true, true, QStringLiteral("ApplicationOnly"), false},
                          Case{true, true, false, QStringLiteral("All"), true}}) {
        SCOPED_TRACE(c.type.toStdString());
        ScriptedPeer peer;
        peer.run([](ScriptedPeer &p) {
            p.answers << p.readPlist().value_or(QVariant());
            p.sendPlist(QVariantMap{{QStringLiteral("Status"), QStringLiteral("Complete")}});
        });
        AMInstallationProxy proxy(peer.takeStream());
        EXPECT_TRUE(proxy.archive(QStringLiteral("com.a"), c.container, c.payload, c.uninstall));
        peer.finish();
        const QVariantMap request = peer.answers.value(0).toMap();
        EXPECT_EQ(request.value(QStringLiteral("Command")), QStringLiteral("Archive"));
        EXPECT_EQ(request.value(QStringLiteral("ApplicationIdentifier")), QStringLiteral("com.a"));
        const QVariantMap options = request.value(QStringLiteral("ClientOptions")).toMap();
        EXPECT_EQ(options.value(QStringLiteral("ArchiveType")), c.type);
        EXPECT_EQ(options.value(QStringLiteral("SkipUninstall")), QVariant(c.skipUninstall));
    }
    // This peer has no script. With neither container nor payload chosen there is no archive type
    // to ask for, and the call fails whatever the uninstall argument says.
    ScriptedPeer silent;
    AMInstallationProxy proxy(silent.takeStream());
    EXPECT_FALSE(proxy.archive(QStringLiteral("com.a"), false, false, true)) << "nothing to archive sends nothing";
}

TEST(AMInstallationProxyTest, LookupsMapIdentifiersToRecords)
{
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) {
        p.answers << p.readPlist().value_or(QVariant());
        p.sendPlist(QVariantMap{{QStringLiteral("LookupResult"),
                                 QVariantMap{{QStringLiteral("com.a"), appInfo(QStringLiteral("com.a"), QStringLiteral("A"))}}}});
        p.answers << p.readPlist().value_or(QVariant());
        // The record under com.z is empty. The archive lookup is expected to give back the
        // identifiers, which are the keys of the result, so an empty record must not drop its
        // entry.
        p.sendPlist(QVariantMap{{QStringLiteral("LookupResult"), QVariantMap{{QStringLiteral("com.z"), QVariantMap()}}}});
    });
    AMInstallationProxy proxy(peer.takeStream());
    // Without a type the request says "Any", as the options checked below show, while the
    // attribute is passed on as given.
    const auto found = proxy.lookupType(std::nullopt, QStringLiteral("HasSettingsBundle"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(QStringLiteral("com.a")).appname(), QStringLiteral("A"));
    EXPECT_EQ(proxy.archivedAppBundleIds(), QStringList{QStringLiteral("com.z")});
    peer.finish();
    const QVariantMap options = peer.answers.value(0).toMap().value(QStringLiteral("ClientOptions")).toMap();
    EXPECT_EQ(options.value(QStringLiteral("ApplicationType")), QStringLiteral("Any"));
    EXPECT_EQ(options.value(QStringLiteral("Attribute")), QStringLiteral("HasSettingsBundle"));
    EXPECT_EQ(peer.answers.value(1).toMap().value(QStringLiteral("Command")), QStringLiteral("LookupArchives"));
}

// --- system-log relay

TEST(AMSyslogRelayTest, SplitsMessagesAtZeroBytesAndKeepsAMessageSplitAcrossReads)
{
    QByteArray pending;
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The nine bytes split into "abc", "\n\nde" and an empty rest; the line breaks in front of
    // "de" are dropped.
    EXPECT_EQ(AMSyslogRelay::takeMessages(pending, QByteArray("abc\0\n\nde\0", 9)), (QStringList{"abc", "de"}));
    EXPECT_TRUE(pending.isEmpty());
    // Without a zero byte there is no complete message yet, so nothing is returned and the text
    // waits in pending for the next call.
    EXPECT_EQ(AMSyslogRelay::takeMessages(pending, QByteArray("\nhal")), QStringList());
    // "hal" from the call before and "f way" join at the zero byte to "half way". The "x" behind
    // it starts the next message and stays in pending.
    EXPECT_EQ(AMSyslogRelay::takeMessages(pending, QByteArray("f way\0x", 7)), QStringList{"half way"});
    EXPECT_EQ(pending, QByteArray("x"));
}

// Receives messages the way an application object would. The relay is given the method's name as
// text, so logMessage has to be known to Qt's meta-object system, which is why the class needs
// Q_OBJECT and the moc file included at the end.
class Listener : public QObject
{
    Q_OBJECT
public:
    QStringList messages;
    Q_INVOKABLE void logMessage(const QString &message)
    {
        messages << message;
        // Emitted after the message is stored, so a test woken by the signal finds it in the list.
        Q_EMIT received();
    }
Q_SIGNALS:
    void received();
};

TEST(AMSyslogRelayTest, DeliversFragmentedMessagesOnTheListenersThread)
{
    Listener listener;
    QSignalSpy spy(&listener, &Listener::received);
    std::promise<void> firstDelivered;
    ScriptedPeer peer;
    // A std::function must be copyable and a plain future is not, so the script captures a shared
    // one.
    peer.run([delivered = firstDelivered.get_future().share()](ScriptedPeer &p) {
        // The 15 bytes are "kernel: one", its zero byte, a line break and the first two letters of
        // "split". One read thus holds a whole message and the beginning of another.
        p.sendRaw(QByteArray("kernel: one\0\nsp", 15));
        // The rest of the second message only once the first read was taken apart.
        delivered.wait_for(std::chrono::seconds(60));
        p.sendRaw(QByteArray("lit\0", 4));
    });
    AMSyslogRelay relay(peer.takeStream(), &listener, "logMessage");
    // Waiting runs the event loop, which the delivery to this thread needs. Should it fail and
    // leave the test early, the script's own 60-second limit still lets the peer's destructor join
    // the thread.
    ASSERT_TRUE(spy.wait(60000));
    firstDelivered.set_value();
    // The size is checked before waiting again, so the loop ends once both messages are there or
    // when a wait runs out.
    while (listener.messages.size() < 2 && spy.wait(60000)) {
    }
    EXPECT_EQ(listener.messages, (QStringList{"kernel: one", "split"}));
    peer.finish();
}

TEST(AMSyslogRelayTest, ARelayMadeOnAWorkerDeliversOnTheMainThread)
{
    Listener listener;
    QThread *deliveredOn = nullptr;
    // Connected without a receiver object, the lambda runs directly in the thread that emits the
    // signal. It therefore records the thread on which logMessage was called.
    QObject::connect(&listener, &Listener::received, [&] { deliveredOn = QThread::currentThread(); });
    QSignalSpy spy(&listener, &Listener::received);
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) { p.sendRaw(QByteArray("kernel: hello\0", 14)); });
    std::unique_ptr<AMSyslogRelay> relay;
    std::thread maker([&] { relay = std::make_unique<AMSyslogRelay>(peer.takeStream(), &listener, "logMessage"); });
    maker.join();   // the thread that made the relay has ended and runs no event loop
    ASSERT_TRUE(spy.wait(60000));
    EXPECT_EQ(listener.messages, QStringList{"kernel: hello"});
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    relay.reset();
    peer.finish();
}

// --- file relay

TEST(AMFileRelayTest, CopiesTheStreamOnceAndRefusesASecondRequest)
{
    const QByteArray archive(5000, 'q');
    ScriptedPeer peer;
    peer.run([&archive](ScriptedPeer &p) {
        p.answers << p.readPlist().value_or(QVariant());
        p.sendPlist(QVariantMap{{QStringLiteral("Status"), QStringLiteral("Acknowledged")}});
        // The acknowledgement is a property list with a length in front, but the archive follows
        // as bare bytes without one. The close after it is what tells the relay that the archive
        // is complete.
        p.sendRaw(archive);
        p.closePeer();
    });
    AMFileRelay relay(peer.takeStream());
    QByteArray out;
    QBuffer buffer(&out);
    // The buffer is handed over unopened, so the relay has to open it for writing itself.
    EXPECT_TRUE(relay.getFileSets({QStringLiteral("CrashReporter"), QStringLiteral("Network")}, &buffer));
    EXPECT_EQ(out, archive);
    EXPECT_FALSE(buffer.isOpen()) << "an output opened by the relay is closed by it";
    peer.finish();
    EXPECT_EQ(peer.answers.value(0).toMap().value(QStringLiteral("Sources")).toStringList(),
              (QStringList{"CrashReporter", "Network"}));
    // The script has ended by now, so no device could have answered: the refusal and its
    // "AlreadyUsed" come from the client.
    EXPECT_FALSE(relay.getFileSet(QStringLiteral("Network"), &buffer));
    EXPECT_EQ(relay.lasterror(), QStringLiteral("AlreadyUsed"));
}

TEST(AMFileRelayTest, TheDevicesErrorBecomesTheLastError)
{
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) {
        (void)p.readPlist();
        // The relay hands the device's text on unchanged as its last error.
        p.sendPlist(QVariantMap{{QStringLiteral("Error"), QStringLiteral("InvalidSource")}});
    });
    AMFileRelay relay(peer.takeStream());
    QBuffer buffer;
    EXPECT_FALSE(relay.getFileSet(QStringLiteral("Nope"), &buffer));
    EXPECT_EQ(relay.lasterror(), QStringLiteral("InvalidSource"));
}

// --- mobile sync

TEST(AMMobileSyncTest, TheDeviceSpeaksFirstAndTheDeleteSessionUsesItsDataClass)
{
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) {
        // The announcement goes out first, and the client's answer to it becomes answers[0]. If no
        // answer came there is no session to play, and the script stops.
        if (!p.announceVersion(100, 0))
            return;
        // Sync, get changes, then two batches of changes before "no more".
        for (const QVariant &reply : {QVariant(QVariantList{QStringLiteral("SDMessageSyncDataClassWithDevice")}),
                                      QVariant(QVariantList{QStringLiteral("SDMessageProcessChanges"), true}),
                                      QVariant(QVariantList{QStringLiteral("SDMessageProcessChanges"), true}),
                                      QVariant(QVariantList{QStringLiteral("SDMessageProcessChanges"), false})}) {
            // A reply goes out after a request was read, which puts the four requests at
            // answers[1] to answers[4]. The true flag on a batch makes the client acknowledge and
            // ask on; false ends the loop.
            p.answers << p.readPlist().value_or(QVariant());
            p.sendPlist(reply);
        }
        p.answers << p.readPlist().value_or(QVariant());   // goodbye
    });
    {
        // The client lives in a scope of its own because the script's last read waits for the
        // goodbye, and finish() waits for the script. The client has to be done before that.
        AMMobileSync sync(peer.takeStream());
        ASSERT_TRUE(sync.isReady());
        EXPECT_TRUE(sync.startDeleteSessionWithDomain(QStringLiteral("com.apple.Contacts"), QStringLiteral("anchor")));
    }
    peer.finish();
    // One answer to the announcement, four requests and the goodbye make six. The assertion also
    // guards the at() calls below.
    ASSERT_EQ(peer.answers.size(), 6);
    EXPECT_EQ(peer.answers.at(0), QVariant(QVariantList{QStringLiteral("DLMessageVersionExchange"), QStringLiteral("DLVersionsOk"), 100LL}));
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(peer.answers.at(i).toList().value(1), QStringLiteral("com.apple.Contacts"));
    }
    EXPECT_EQ(peer.answers.at(2).toList().value(0), QStringLiteral("SDMessageGetChangesFromDevice"));
    EXPECT_EQ(peer.answers.at(5).toList().value(0), QStringLiteral("DLMessageDisconnect"));
}

TEST(AMMobileSyncTest, TheAcknowledgementLoopEndsWhenTheDeviceStopsAnswering)
{
    ScriptedPeer peer;
    peer.run([](ScriptedPeer &p) {
        if (!p.announceVersion(100, 0))
            return;
        for (int i = 0; i < 3; ++i) {
            (void)p.readPlist();
            // The flag keeps promising more changes, so the client has no reason of its own to
            // stop. The close after three replies must end its loop with a failure, not leave it
            // asking.
            p.sendPlist(QVariantList{QStringLiteral("SDMessageProcessChanges"), true});
        }
        p.closePeer();
    });
    AMMobileSync sync(peer.takeStream());
    EXPECT_FALSE(sync.startDeleteSessionWithDomain(QStringLiteral("com.apple.Notes"), QStringLiteral("a")));
    // The connection is gone for good, so a further session on the same client fails as well.
    EXPECT_FALSE(sync.startModifySessionWithDomain(QStringLiteral("com.apple.Notes"), QStringLiteral("a")));
}

TEST(AMMobileSyncTest, AClientSpeakingFirstIsNotReady)
{
    // A peer that waits for the client: the client, which waits for the device, gives up.
    ScriptedPeer peer;
    // The constructor waits for the device's version announcement. Nothing is sent, so the read
    // gives up after 500 ms and the client stays unready.
    AMMobileSync sync(peer.takeStream());
    EXPECT_FALSE(sync.isReady());
}

} // namespace

#include "ServiceClientsTest.moc"
