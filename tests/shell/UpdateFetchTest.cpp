// Fetching the update description over the network layer, against a server on 127.0.0.1
// inside the test. Nothing here reaches another machine.
#include "GRVCheckUpdater.h"
#include "ShellTestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace shelltest;

namespace {

constexpr int kWaitMs = 60000;   // a bound for a loaded machine, not an expected time

// Answers each connection with the next canned answer (after reading the request head);
// an empty answer keeps the connection open and silent.
class CannedHttpServer : public QObject
{
public:
    explicit CannedHttpServer(QList<QByteArray> answers)
        : m_answers(std::move(answers))
    {
        // No port is given, so the system picks a free one, and port() reads it back for the
        // address.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                // The answer is fixed when the connection is accepted, not when its request is
                // complete. Once the list is used up, further connections get the empty answer and
                // stay silent.
                const QByteArray answer = m_answers.isEmpty() ? QByteArray() : m_answers.takeFirst();
                // The request head may arrive in several pieces, each with its own readyRead. The
                // shared buffer lives in the handler and gathers them for this one socket.
                auto request = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, request, answer] {
                    request->append(socket->readAll());
                    if (!request->contains("\r\n\r\n") || answer.isEmpty())
                        return;
                    socket->write(answer);
                    // Closes only after the pending bytes are written. For an answer without
                    // Content-Length, this close is what marks the end of the body.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path = "/update.plist") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    int connections = 0;

private:
    QTcpServer m_server;
    QList<QByteArray> m_answers;
};

// Builds a complete HTTP answer. Each line in extraHeaders must bring its own line ending, because
// the next header or the blank line follows directly. With withLength false, the client learns the
// body's size only when the connection closes.
QByteArray answer(const QByteArray &status, const QByteArray &body, const QByteArray &extraHeaders = {},
                  bool withLength = true)
{
    QByteArray head = "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + extraHeaders;
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

// The nesting is mac, update, product. Build 20170101 is later than the fixture's 20160324, and
// the tests expect status 1 for it. Two calls must give the same bytes, since one test compares
// the stored file with a fresh call.
QByteArray goodDescription()
{
    const QVariantMap product{{"build", "20170101"}, {"min", "20150101"}, {"version", "2.0.1"}};
    return PropertyList::toData(QVariantMap{{"mac", QVariantMap{{"update", QVariantMap{{"product", product}}}}}});
}

// Counts the requests the checker hands to the network layer.
class CountingNetwork : public QNetworkAccessManager
{
public:
    // Grows over the whole test and is not reset by check, so a zero at the end covers each
    // address tried before it.
    int requests = 0;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        // The manager's get, post and similar calls all pass through createRequest, so counting
        // here does not depend on which one the checker uses.
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

class UpdateFetch : public ShellHome
{
protected:
    // Runs one manual check of address; returns its one report.
    Report check(const QString &address, int timeoutMs = kWaitMs)
    {
        // The address travels through the user defaults, so these tests also cover how the checker
        // looks it up.
        defaults->setObject(address, GRVCheckUpdater::UpdateDescriptionURLKey);
        GRVCheckUpdater::Environment env;
        env.services.log = log.get();
        env.services.software = software.get();
        env.services.defaults = defaults.get();
        env.services.tempFolder = temp;
        env.network = &network;
        env.timeoutMs = timeoutMs;
        // The updater ends with this call, while the network, the listener and the services it
        // points to belong to the fixture and outlive it.
        GRVCheckUpdater updater(true, env);
        updater.setListener(&listener);
        // A test may call check several times, and the count of one report below holds only from
        // an empty list.
        listener.reports.clear();
        updater.checkUpdate();
        EXPECT_TRUE(listener.reports.empty()) << "reports come from the event loop";
        // Waits longer than the updater's own limit, so that limit can expire first and be
        // reported. With 300 ms, the wait is bounded at 60300 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.reports.empty(); }, kWaitMs + timeoutMs));
        EXPECT_EQ(listener.reports.size(), 1u);
        // Status 99 matches none of the expected values, so a missing report fails the caller's
        // comparison instead of reading the front of an empty vector.
        return listener.reports.empty() ? Report{99, nullptr, false} : listener.reports.front();
    }

    CountingNetwork network;
    RecordingListener listener;
};

TEST_F(UpdateFetch, ADescriptionServedWithOkIsParsedAndKept)
{
    CannedHttpServer server({answer("200 OK", goodDescription(), "Content-Type: application/x-plist\r\n")});
    const Report r = check(server.url());
    EXPECT_EQ(r.status, 1);
    ASSERT_TRUE(r.info);
    EXPECT_EQ(r.info->buildDate(), "20170101");
    // What is kept in the temporary folder is the served body byte for byte, not a rewritten
    // property list.
    EXPECT_EQ(readAll(temp + "/" + StringTable::localizedString("url_configfileName")), goodDescription());
}

TEST_F(UpdateFetch, AnswersThatAreNoDescriptionAreUnusable)
{
    struct Case
    {
        const char *name;
        QByteArray answer;
    };
    const QByteArray html = "<html><body><h1>404 Not Found</h1></body></html>";
    // 4096 bytes past the default cap. It is served with and without Content-Length, because a
    // declared size shows in the headers while an undeclared one shows only as the bytes arrive.
    const QByteArray overCap(GRVCheckUpdater::Environment().maxBytes + 4096, 'x');
    const Case cases[] = {
        {"NotFoundWithHtml", answer("404 Not Found", html, "Content-Type: text/html\r\n")},
        {"ServerError", answer("500 Internal Server Error", QByteArray())},
        {"OkWithHtml", answer("200 OK", html, "Content-Type: text/html\r\n")},
        {"OverTheCapUndeclared", answer("200 OK", overCap, {}, false)},
        {"OverTheCapDeclared", answer("200 OK", overCap)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, before the snapshot is taken, so that a check which altered the
        // settings file would show up as a difference in that case.
        software->setMustUpdate(true);
        const QByteArray settingsBefore = readAll(settingsPath);
        CannedHttpServer server({c.answer});
        const Report r = check(server.url());
        // An answer that arrives but holds no usable description gives -2, a 404 page included.
        // The tests below expect -1 where the fetch itself fails.
        EXPECT_EQ(r.status, -2);
        EXPECT_FALSE(r.info);
        EXPECT_EQ(readAll(settingsPath), settingsBefore);
    }
}

TEST_F(UpdateFetch, ARefusedConnectionIsADownloadFailure)
{
    quint16 port;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        // The listening socket closes at the end of this block, which leaves a port number on
        // which nothing is expected to answer.
        port = closed.serverPort();
    }
    const Report r = check(QStringLiteral("http://127.0.0.1:%1/update.plist").arg(port));
    EXPECT_EQ(r.status, -1);
    EXPECT_FALSE(r.info);
}

TEST_F(UpdateFetch, AStalledServerTimesOut)
{
    CannedHttpServer server({QByteArray()});
    const Report r = check(server.url(), 300);
    EXPECT_EQ(r.status, -1);
    // Shows that the updater did reach the server before timing out, and that it did not connect a
    // second time.
    EXPECT_EQ(server.connections, 1);
}

TEST_F(UpdateFetch, RedirectsMustPassTheSameRule)
{
    CannedHttpServer offLoopback({answer("302 Found", QByteArray(), "Location: http://example.com/update.plist\r\n")});
    EXPECT_EQ(check(offLoopback.url()).status, -1);
    // The first request did go out, so the failure comes from the redirect and not from the
    // starting address.
    EXPECT_EQ(offLoopback.connections, 1);

    CannedHttpServer toFile({answer("302 Found", QByteArray(), "Location: file:///etc/passwd\r\n")});
    EXPECT_EQ(check(toFile.url()).status, -1);

    // Built before hop, whose Location header needs the port this server was given.
    CannedHttpServer target({answer("200 OK", goodDescription())});
    CannedHttpServer hop({answer("302 Found", QByteArray(), "Location: " + target.url().toUtf8() + "\r\n")});
    EXPECT_EQ(check(hop.url()).status, 1);
    // Proves that the redirect was followed to its target; status 1 alone would not show which
    // server was asked.
    EXPECT_EQ(target.connections, 1);
}

TEST(UpdateAddressRule, RedirectsFromElsewhereNeverLeadToThisMachine)
{
    struct Case
    {
        const char *from;
        const char *to;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.example.org/a.plist", "https://cdn.example.net/a.plist", true},
        {"https://updates.example.org/a.plist", "http://127.0.0.1:8080/a.plist", false},
        {"https://updates.example.org/a.plist", "http://localhost/a.plist", false},
        {"https://updates.example.org/a.plist", "http://cdn.example.net/a.plist", false},
        {"http://127.0.0.1:8080/a.plist", "http://127.0.0.1:9090/b.plist", true},
        {"http://127.0.0.1:8080/a.plist", "https://cdn.example.net/a.plist", true},
        {"http://127.0.0.1:8080/a.plist", "http://example.com/a.plist", false},
        {"https://updates.example.org/a.plist", "file:///etc/passwd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(GRVCheckUpdater::isAllowedRedirect(QUrl(c.from), QUrl(c.to)), c.allowed);
    }
}

TEST_F(UpdateFetch, OnlyHttpsOrLoopbackHttpIsFetched)
{
    // An address of blanks counts as unset, the same as an empty one.
    for (const QString &address : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(address.toStdString());
        const Report r = check(address);
        EXPECT_EQ(r.status, GRVUpdateStatus::NoAddress) << "nothing configured is not a failed download";
        EXPECT_FALSE(r.info);
    }
    const QString refused[] = {
        "http://example.com/update.plist",
        "http://10.0.0.1/update.plist",
        "file:///etc/passwd",
        "ftp://127.0.0.1/update.plist",
        "https:///no-host",
        "not a url",
    };
    for (const QString &address : refused) {
        SCOPED_TRACE(address.toStdString());
        const Report r = check(address);
        EXPECT_EQ(r.status, -1);
        EXPECT_FALSE(r.info);
    }
    // Covers both loops, two blank and six refused addresses, so each was turned down before the
    // network layer was asked.
    EXPECT_EQ(network.requests, 0) << "no connection is attempted";

    EXPECT_TRUE(GRVCheckUpdater::isAllowedAddress(QUrl("https://updates.example.org/mac.plist")));
    EXPECT_TRUE(GRVCheckUpdater::isAllowedAddress(QUrl("http://localhost:8080/x")));
    EXPECT_TRUE(GRVCheckUpdater::isAllowedAddress(QUrl("http://[::1]:8080/x")));
    // The host only begins like the loopback address. It is a name under example.com, so a prefix
    // comparison would wrongly accept it.
    EXPECT_FALSE(GRVCheckUpdater::isAllowedAddress(QUrl("http://127.0.0.1.example.com/x")));
}

TEST_F(UpdateFetch, TheUnsetAddressIsLoggedByItsKey)
{
    QStringList lines;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture lines and
    // reaches it through this static pointer.
    static QStringList *sink = nullptr;
    sink = &lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &ctx, const QString &msg) {
        if (QByteArray(ctx.category) == "corvo.shell")
            sink->append(msg);
    });
    const Report r = check(QString());
    // Restored before the assertions, because a failed ASSERT returns at once and would leave a
    // handler pointing at a list that no longer exists.
    qInstallMessageHandler(previous);
    EXPECT_EQ(r.status, GRVUpdateStatus::NoAddress);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains("UpdateDescriptionURL")) << lines.front().toStdString();
    EXPECT_EQ(network.requests, 0);
}

} // namespace
