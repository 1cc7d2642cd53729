#pragma once

#include <QByteArray>
#include <QtGlobal>

// What the first bytes of a SQLite write-ahead log ("-wal") say, read by the file format alone.

// Whether head holds at least one frame that is valid for its log's header (its salts are the
// header's and its checksum continues the header's). A log without one (empty, a bare header,
// or frames of an earlier generation) holds no write: every reader of a library leaves such a
// log behind. head must reach past the first frame to tell; a shorter head holds no frame.
bool logHoldsAFrame(const QByteArray &head);
// How many first bytes of a log logHoldsAFrame needs, from its header (32 when the header is short).
qint64 logFirstFrameEnd(const QByteArray &header);
