/*
 * Plays both ends of a host connection inside one process. A socket pair is split between the
 * ATHostConnection functions and a small device end that encodes and decodes frames with
 * AthMessageCodec. Host sends are checked by reading the device end, and device messages by
 * reading the host, where a Ping is answered instead of queued. Other cases end the connection and
 * check what waiting reads and later calls return.
 */
#include "AirTrafficHost.h"
#include "AthSocketTransport.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// The device end of a socket pair, driven synchronously by the test.
struct Device {
    std::unique_ptr<AthSocketTransport> transport;
    // Holds bytes left over between calls of next(), so two messages that arrive in one read both
    // come out, in order.
    AthMessageCodec codec;

    void send(const QVariantMap &m) { ASSERT_TRUE(transport->sendAll(AthMessageCodec::encode(m))); }
    void sendCommand(const QString &c, const QVariantMap &params = {}) { send(ATCFMessageCreate(1, c, params)); }
    // Next message from the host within 5 s; empty on time-out or close.
    QVariantMap next()
    {
        char buf[4096];
        // Fifty rounds of at most 100 ms make up the 5 s. Buffered messages are looked for first,
        // so one already complete returns without another read.
        for (int i = 0; i < 50; ++i) {
            QVariantMap m;
            if (codec.takeMessage(&m) == AthMessageCodec::Next::Message)
                return m;
            const auto r = transport->receive(buf, sizeof buf, 100);
            if (r.status == AthTransport::ReadStatus::Data)
                codec.append(buf, r.bytes);
            else if (r.status != AthTransport::ReadStatus::Timeout)
                return {};
        }
        return {};
    }
};

struct Pair {
    ATHostConnectionRef host;
    // Declared after host, so it is destroyed first and the device end closes before the host
    // reference goes.
    Device device;
};

Pair makePair()
{
    auto [hostEnd, deviceEnd] = AthSocketTransport::createPair();
    Pair p;
    p.host = ATHostConnectionCreateWithLibrary("11.3", "SERIAL", 0, std::move(hostEnd));
    p.device.transport = std::move(deviceEnd);
    return p;
}

} // namespace

TEST(ATHostConnection, HostCallsPutTheirWireMessages)
{
    Pair p = makePair();
    ASSERT_TRUE(p.host);
    EXPECT_EQ(ATHostConnectionRetain(p.host), 0);

    struct Case {
        std::function<int()> call;
        // Success is 1 for ATHostConnectionSendMetadataSyncFinished but 0 for the other sends
        // here; on an ended connection the peer-close test gets 0 from it and -1 from a ping.
        int expected;
        QString command;
        QVariantMap params;
    };
    const Case cases[] = {
        {[&] { return ATHostConnectionSendPowerAssertion(p.host, true); }, 0, "PowerAssertion", {{"Enabled", true}}},
        {[&] { return ATHostConnectionSendHostInfo(p.host, {{"LibraryID", "11.3"}}); }, 0, "HostInfo",
         {{"HostInfo", QVariantMap{{"LibraryID", "11.3"}}}, {"LocalCloudSupport", false}}},
        {[&] { return ATHostConnectionSendMetadataSyncFinished(p.host, {{"Photo", 1}}, {{"Photo", "3"}}); }, 1,
         "FinishedSyncingMetadata", {{"SyncTypes", QVariantMap{{"Photo", 1}}}, {"DataclassAnchors", QVariantMap{{"Photo", "3"}}}}},
        {[&] { return ATHostConnectionSendAssetCompleted(p.host, "U1", "Photo", "Photos/Thumbs/U1.mthmb"); }, 0,
         "FileComplete", {{"AssetID", "U1"}, {"Dataclass", "Photo"}, {"AssetPath", "Photos/Thumbs/U1.mthmb"}}},
        {[&] { return ATHostConnectionSendFileError(p.host, "U2", "Media", 3); }, 0, "FileError",
         {{"AssetID", "U2"}, {"Dataclass", "Media"}, {"ErrorCode", 3}, {"ErrorIsVisible", false}}},
        {[&] { return ATHostConnectionSendPing(p.host); }, 0, "Ping", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        EXPECT_EQ(c.call(), c.expected);
        const QVariantMap m = p.device.next();
        EXPECT_EQ(ATCFMessageGetName(m), c.command);
        EXPECT_EQ(m.value("Session").toInt(), ATHostConnectionGetCurrentSessionNumber(p.host));
        EXPECT_EQ(m.value("Params").toMap(), c.params);
    }
}

TEST(ATHostConnection, ReaderAnswersPingAndQueuesTheRest)
{
    Pair p = makePair();
    p.device.sendCommand("Ping");
    p.device.sendCommand("SyncAllowed");
    // No host read has been called yet, so the Pong shows that the connection answers by itself,
    // without help from its caller.
    EXPECT_EQ(ATCFMessageGetName(p.device.next()), "Pong");
    const AthReadResult r = ATHostConnectionReadMessage(p.host, 5000);
    ASSERT_TRUE(r.hasMessage());
    EXPECT_EQ(ATCFMessageGetName(r.message), "SyncAllowed");
    EXPECT_EQ(ATHostConnectionReadMessage(p.host, 50).status, AthReadResult::Status::Timeout);
}

TEST(ATHostConnection, MessagesBeforeThePeerClosesAreStillDelivered)
{
    Pair p = makePair();
    p.device.sendCommand("SyncFinished");
    // The device end goes before the test has read anything from the host; the message already
    // sent must still be delivered ahead of Closed.
    p.device.transport.reset();
    const AthReadResult first = ATHostConnectionReadMessage(p.host, 5000);
    ASSERT_TRUE(first.hasMessage());
    EXPECT_EQ(ATCFMessageGetName(first.message), "SyncFinished");
    EXPECT_EQ(ATHostConnectionReadMessage(p.host, 5000).status, AthReadResult::Status::Closed);
    EXPECT_TRUE(p.host->isEnded());
    EXPECT_EQ(ATHostConnectionSendPing(p.host), -1);
    EXPECT_EQ(ATHostConnectionSendMetadataSyncFinished(p.host, {}, {}), 0);
}

TEST(ATHostConnection, GarbledStreamEndsTheConnection)
{
    Pair p = makePair();
    // Four length bytes give 5 in little-endian order and five payload bytes follow, so the frame
    // is complete and fails on its content. The size 9 is passed because the zero bytes would
    // otherwise end the string.
    ASSERT_TRUE(p.device.transport->sendAll(QByteArray("\x05\x00\x00\x00hello", 9)));
    EXPECT_EQ(ATHostConnectionReadMessage(p.host, 5000).status, AthReadResult::Status::Closed);
    EXPECT_TRUE(p.host->endReason().contains("malformed"));
}

TEST(ATHostConnection, InvalidateWakesEveryWaitAndClosesOnce)
{
    Pair p = makePair();
    std::promise<AthReadResult::Status> woke[3];
    std::vector<std::thread> readers;
    for (auto &w : woke)
        readers.emplace_back([&p, &w] { w.set_value(ATHostConnectionReadMessage(p.host, 60000).status); });
    std::vector<std::thread> closers;
    // The closers race both each other and the readers, so a read must return Closed whether it
    // was already waiting or starts after the invalidation.
    for (int i = 0; i < 3; ++i)
        closers.emplace_back([&p] { ATHostConnectionInvalidate(p.host); });
    for (auto &w : woke) {
        auto f = w.get_future();
        ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);   // far short of the read's wait
        EXPECT_EQ(f.get(), AthReadResult::Status::Closed);
    }
    for (auto &t : readers)
        t.join();
    for (auto &t : closers)
        t.join();
    EXPECT_TRUE(p.host->isInvalidated());
    // Release also clears the caller's reference. The calls below then run on an empty one and
    // report Closed and -1.
    ATHostConnectionRelease(p.host);
    EXPECT_FALSE(p.host);
    EXPECT_EQ(ATHostConnectionReadMessage(p.host, 10).status, AthReadResult::Status::Closed);
    EXPECT_EQ(ATHostConnectionRetain(p.host), -1);
}

TEST(ATHostConnection, CreateNeedsATransport)
{
    EXPECT_FALSE(ATHostConnectionCreateWithLibrary("11.3", "S", 0, nullptr));
}
