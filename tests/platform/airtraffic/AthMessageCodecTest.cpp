/*
 * Checks the framing of message maps as length-prefixed binary property lists: the bytes encode
 * writes, how append and takeMessage rebuild frames from pieces, and which frames are refused.
 */
#include "AthMessageCodec.h"

#include "PropertyList.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QVariantMap sample(const QString &command)
{
    return {{"Command", command}, {"Session", 7}, {"Params", QVariantMap{{"AssetID", "A-1"}, {"Data", QByteArray("\x00\x01", 2)}}}};
}

// The length is given apart from the payload, so a frame can announce a size it does not have.
QByteArray rawFrame(quint32 length, const QByteArray &payload)
{
    QByteArray f(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(length, f.data());
    return f + payload;
}

} // namespace

TEST(AthMessageCodec, FrameIsLittleEndianLengthAndBinaryPlist)
{
    const QByteArray frame = AthMessageCodec::encode(sample("Ping"));
    // Twelve bytes are the 4 of the length plus the 8 of the bplist00 mark.
    ASSERT_GT(frame.size(), 12);
    EXPECT_EQ(qFromLittleEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
    EXPECT_TRUE(frame.mid(4).startsWith("bplist00"));
}

TEST(AthMessageCodec, ReassemblesFramesFromAnyPieces)
{
    const QByteArray stream = AthMessageCodec::encode(sample("A")) + AthMessageCodec::encode(sample("B"));
    // Pieces of 1 and 3 split even the length field, while the full size delivers both frames in
    // one append, which is why takeMessage is called in a loop.
    for (const int piece : {1, 3, 5, 64, int(stream.size())}) {
        SCOPED_TRACE(piece);
        AthMessageCodec codec;
        QStringList seen;
        for (int at = 0; at < stream.size(); at += piece) {
            codec.append(stream.constData() + at, std::min<qint64>(piece, stream.size() - at));
            QVariantMap m;
            while (codec.takeMessage(&m) == AthMessageCodec::Next::Message) {
                EXPECT_EQ(m, sample(m.value("Command").toString()));
                seen << m.value("Command").toString();
            }
        }
        EXPECT_EQ(seen, QStringList({"A", "B"}));
        EXPECT_EQ(codec.bufferedBytes(), 0);
    }
}

TEST(AthMessageCodec, RejectsMalformedFrames)
{
    // The oversized frame carries one byte, so it must be refused from its length alone instead of
    // waiting for the rest.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"zero length", rawFrame(0, {})},
        {"oversized", rawFrame(AthMessageCodec::MaxPayloadSize + 1, "x")},
        {"garbage payload", rawFrame(5, "hello")},
        {"not a dictionary", [] {
             // A well-formed list with a true length, refused only because its root is not a
             // dictionary.
             const QByteArray p = PropertyList::toData(QVariantList{1, 2}, PropertyList::Format::Binary);
             return rawFrame(quint32(p.size()), p);
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AthMessageCodec codec;
        codec.append(c.bytes.constData(), c.bytes.size());
        QVariantMap m;
        QString error;
        EXPECT_EQ(codec.takeMessage(&m, &error), AthMessageCodec::Next::Malformed);
        EXPECT_FALSE(error.isEmpty());
    }
}
