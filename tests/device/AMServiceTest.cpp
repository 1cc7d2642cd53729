/*
 * Tests the framing that AMService puts on a stream: a four-byte big-endian length, then that many
 * bytes of payload. The service owns one end of a socket pair and the test reads and writes raw
 * bytes at the other, so both directions can be compared with the exact bytes on the wire.
 * Property lists, broken replies, empty replies and unframed data are covered. Everything runs on
 * one thread, so a test writes the peer's bytes before it asks the service to read them.
 */
#include "AMService.h"
#include "PropertyList.h"
#include "SocketPairStream.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <memory>

namespace {

// The announced length is separate from the payload so that a test can make the two disagree, such
// as 10 bytes announced as 30.
QByteArray frame(const QByteArray &payload, quint32 announced)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(announced, out.data());
    return out + payload;
}

void writePeer(int fd, const QByteArray &bytes)
{
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
}

// One read may return only part of the data, so it loops until n bytes have come. At the end of
// the stream or on an error it returns the shorter result, which then fails the caller's
// comparison.
QByteArray readPeer(int fd, qsizetype n)
{
    QByteArray out(n, '\0');
    qsizetype got = 0;
    while (got < n) {
        const auto r = ::read(fd, out.data() + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    out.resize(got);
    return out;
}

// The service takes over the local end; the peer end stays in the pair for the test to use.
struct Fixture {
    SocketPair pair;
    std::unique_ptr<AMService> service;
    Fixture() { service = std::make_unique<AMService>(std::make_unique<SocketPairStream>(pair.takeLocal())); }
};

TEST(AMServiceTest, RequestIsFramedAsXmlAndReplyDecodes)
{
    Fixture f;
    const QVariantMap request{{QStringLiteral("Command"), QStringLiteral("Browse")},
                              {QStringLiteral("Count"), 3LL}};
    ASSERT_TRUE(f.service->sendXMLRequest(request));
    const QByteArray header = readPeer(f.pair.peer, 4);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    const QByteArray body = readPeer(f.pair.peer, length);
    EXPECT_TRUE(body.startsWith("<?xml"));
    // The body is decoded before it is compared, so the test does not depend on key order or
    // spacing in the XML.
    EXPECT_EQ(PropertyList::fromData(body).value_or(QVariant()), QVariant(request));

    // Replies come back in either encoding.
    for (PropertyList::Format format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const QByteArray payload = PropertyList::toData(request, format);
        writePeer(f.pair.peer, frame(payload, payload.size()));
        const std::optional<QVariant> reply = f.service->readXMLReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, QVariant(request));
        EXPECT_TRUE(f.service->lasterror().isEmpty());
    }
}

TEST(AMServiceTest, BrokenRepliesGiveNothingAndSayWhy)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        quint32 announced;
        bool closeAfter;
        QString error;
    };
    // In the first case 10 of 30 announced bytes arrive, hence "20 more". The third is one byte
    // over the limit and is refused from the header alone, with the peer still open. An empty
    // expected text means only that some error must be set.
    const Case cases[] = {
        {"truncated body", QByteArray(10, 'x'), 30, true, QStringLiteral("Reply was truncated, expected 20 more bytes")},
        {"short header", QByteArray(), 0, true, QStringLiteral("Can't receive reply size")},
        {"over the limit", QByteArray(), AMService::kMaxReplyLength + 1, false,
         QStringLiteral("Reply too long: %1 bytes").arg(AMService::kMaxReplyLength + 1)},
        {"not a property list", QByteArray("garbage!"), 8, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // frame() writes a full header each time, so the two-byte header has to be written by
        // hand.
        if (QByteArray(c.name) == "short header")
            writePeer(f.pair.peer, QByteArray(2, '\0'));
        else
            writePeer(f.pair.peer, frame(c.bytes, c.announced));
        // Closing tells the service that the missing bytes will not come.
        if (c.closeAfter)
            f.pair.closePeer();
        EXPECT_FALSE(f.service->readXMLReply());
        if (!c.error.isEmpty())
            EXPECT_EQ(f.service->lasterror(), c.error);
        else
            EXPECT_FALSE(f.service->lasterror().isEmpty());
    }
}

// Both calls return nothing, so a caller cannot tell an empty reply from a broken one by the error
// text: after an empty reply it still holds the earlier failure.
TEST(AMServiceTest, EmptyReplyKeepsThePreviousError)
{
    // First a broken reply sets the error; then a zero-length frame leaves it.
    SocketPair other;
    AMService service(std::make_unique<SocketPairStream>(other.takeLocal()));
    writePeer(other.peer, frame("abc", 3));
    writePeer(other.peer, frame(QByteArray(), 0));
    EXPECT_FALSE(service.readXMLReply());
    const QString before = service.lasterror();
    EXPECT_FALSE(before.isEmpty());
    EXPECT_FALSE(service.readXMLReply());
    EXPECT_EQ(service.lasterror(), before);
}

TEST(AMServiceTest, RawDataRoundTripsAndEmptySendsNothing)
{
    Fixture f;
    // Nothing reaches the wire for empty data, not even a header: the next header read from the
    // peer is that of the 100000 bytes.
    EXPECT_EQ(f.service->sendRawData(QByteArray()), 0);
    const QByteArray data(100000, 'q');
    // The returned count covers the payload without the four header bytes.
    EXPECT_EQ(f.service->sendRawData(data), data.size());
    const QByteArray header = readPeer(f.pair.peer, 4);
    EXPECT_EQ(qFromBigEndian<quint32>(header.constData()), quint32(data.size()));
    EXPECT_EQ(readPeer(f.pair.peer, data.size()), data);

    writePeer(f.pair.peer, frame("hello", 5));
    EXPECT_EQ(f.service->receiveRawData().value_or(QByteArray()), QByteArray("hello"));

    // receiveRaw and sendRaw work without a length header, so the four bytes arrive just as they
    // were written.
    writePeer(f.pair.peer, "bare");
    char buf[4];
    EXPECT_EQ(f.service->receiveRaw(buf, 4), 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("bare"));
    EXPECT_EQ(f.service->sendRaw(nullptr, 4), 0);
}

} // namespace
