#include "PropertyListShape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace PropertyListShape {
namespace {

// The bplist trailer: 6 unused bytes, offset size, reference size, object count, top object,
// offset-table position (all big-endian).
constexpr std::size_t kTrailerSize = 32;
constexpr char kBinaryMagic[] = "bplist00";
// Whatever this reader cannot follow is not handed to libplist, which would read it its own way.
const QString kMalformed = QStringLiteral("malformed binary property list");

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

class BinaryShape
{
public:
    BinaryShape(const unsigned char *data, std::size_t size) : m_data(data), m_size(size) {}

    std::optional<QString> refusal();

private:
    struct Object {
        std::size_t refsAt = 0;      // where its references start
        std::uint64_t refCount = 0;  // references it holds (a dictionary: keys and values)
        std::uint64_t payload = 0;   // bytes of its own content
        bool textHoldsNul = false;
    };
    struct Measure {
        int depth = 0;
        std::uint64_t values = 0;
        std::uint64_t bytes = 0;
        enum : unsigned char { Unseen, Open, Done } state = Unseen;
    };
    struct Frame {
        std::uint64_t index;
        Object object;
        std::uint64_t next = 0;
        Measure sum;
    };

    std::optional<std::uint64_t> number(std::size_t at, std::size_t width) const
    {
        if (width == 0 || width > 8 || at > m_size || m_size - at < width)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }
    // Reads object `index`; nothing when it lies outside the data (the parser refuses it).
    std::optional<Object> object(std::uint64_t index) const;

    const unsigned char *m_data;
    std::size_t m_size;
    std::size_t m_offsetSize = 0;
    std::size_t m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::size_t m_offsetTable = 0;
};

std::optional<BinaryShape::Object> BinaryShape::object(std::uint64_t index) const
{
    const auto offset = number(m_offsetTable + std::size_t(index) * m_offsetSize, m_offsetSize);
    if (!offset || *offset >= m_size)
        return std::nullopt;
    std::size_t at = std::size_t(*offset);
    const unsigned char marker = m_data[at++];
    const unsigned kind = marker >> 4;
    std::uint64_t count = marker & 0x0f;
    if (kind >= 0x4 && kind != 0x8 && count == 0x0f) {
        // A longer count follows as an integer object of 2^n bytes.
        if (at >= m_size || (m_data[at] >> 4) != 0x1)
            return std::nullopt;
        const std::size_t width = std::size_t(1) << (m_data[at] & 0x0f);
        const auto longCount = number(at + 1, width);
        if (!longCount)
            return std::nullopt;
        count = *longCount;
        at += 1 + width;
    }
    Object o;
    switch (kind) {
    case 0xA:   // array
    case 0xC:   // set
        o.refCount = count;
        break;
    case 0xD:   // dictionary
        o.refCount = count > UINT64_MAX / 2 ? UINT64_MAX : 2 * count;
        break;
    case 0x1:   // integer, real: 2^n bytes
    case 0x2:
        o.payload = std::uint64_t(1) << (marker & 0x07);
        break;
    case 0x6:   // UTF-16 text
        o.payload = count > UINT64_MAX / 2 ? UINT64_MAX : 2 * count;
        break;
    case 0x4:   // data, ASCII text, UTF-8 text
    case 0x5:
    case 0x7:
        o.payload = count;
        break;
    default:
        o.payload = 8;
        break;
    }
    if (kind == 0x5 || kind == 0x6) {
        // libplist keeps text NUL-terminated and aborts on reading text whose length differs.
        if (o.payload > m_size - at)
            return std::nullopt;
        const unsigned unit = kind == 0x5 ? 1 : 2;
        for (std::size_t i = 0; i + unit <= o.payload && !o.textHoldsNul; i += unit)
            o.textHoldsNul = m_data[at + i] == 0 && (unit == 1 || m_data[at + i + 1] == 0);
    }
    if (o.refCount > 0) {
        if (o.refCount > (m_size - at) / m_refSize)
            return std::nullopt;
        o.refsAt = at;
    }
    return o;
}

std::optional<QString> BinaryShape::refusal()
{
    if (m_size < 8 + kTrailerSize)
        return std::nullopt;
    const unsigned char *trailer = m_data + m_size - kTrailerSize;
    m_offsetSize = trailer[6];
    m_refSize = trailer[7];
    const auto objectCount = number(m_size - kTrailerSize + 8, 8);
    const auto top = number(m_size - kTrailerSize + 16, 8);
    const auto offsetTable = number(m_size - kTrailerSize + 24, 8);
    if (m_offsetSize == 0 || m_offsetSize > 8 || m_refSize == 0 || m_refSize > 8 || !objectCount || !top
        || !offsetTable || *objectCount == 0 || *top >= *objectCount || *offsetTable >= m_size
        || *objectCount > (m_size - *offsetTable) / m_offsetSize)
        return kMalformed;
    m_objectCount = *objectCount;
    m_offsetTable = std::size_t(*offsetTable);

    // A list without shared containers unfolds into at most one value per reference byte; the
    // text and data it holds may repeat (writers share equal strings), within reason.
    const std::uint64_t maxValues = 4 * std::uint64_t(m_size) + 1024;
    const std::uint64_t maxBytes = std::max<std::uint64_t>(64 * std::uint64_t(m_size), 64u << 20);

    // Depth-first over the object graph, each object measured once: the time is linear in the
    // input even when the graph unfolds into far more values.
    std::vector<Measure> measured(static_cast<std::size_t>(m_objectCount));
    std::vector<Frame> stack;
    const auto open = [&](std::uint64_t index) -> std::optional<QString> {
        if (int(stack.size()) >= kMaxNestingDepth)
            return QStringLiteral("property list nested deeper than %1 levels").arg(kMaxNestingDepth);
        const std::optional<Object> o = object(index);
        if (!o)
            return kMalformed;
        if (o->textHoldsNul)
            return QStringLiteral("property list text holds a NUL character");
        measured[std::size_t(index)].state = Measure::Open;
        stack.push_back(Frame{index, *o, 0, Measure{1, 1, o->payload, Measure::Open}});
        return std::nullopt;
    };
    if (auto refused = open(*top))
        return refused;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.object.refCount) {
            Measure done = frame.sum;
            done.state = Measure::Done;
            measured[std::size_t(frame.index)] = done;
            stack.pop_back();
            if (!stack.empty()) {
                Measure &parent = stack.back().sum;
                parent.depth = std::max(parent.depth, done.depth + 1);
                parent.values = saturatingAdd(parent.values, done.values);
                parent.bytes = saturatingAdd(parent.bytes, done.bytes);
                if (parent.values > maxValues || parent.bytes > maxBytes)
                    return QStringLiteral("property list unfolds into too many values (shared references)");
            }
            continue;
        }
        const auto child = number(frame.object.refsAt + std::size_t(frame.next) * m_refSize, m_refSize);
        ++frame.next;
        if (!child || *child >= m_objectCount)
            return kMalformed;
        const Measure &m = measured[std::size_t(*child)];
        if (m.state == Measure::Open)
            return QStringLiteral("property list refers to itself");
        if (m.state == Measure::Unseen) {
            if (auto refused = open(*child))
                return refused;
            continue;
        }
        if (int(stack.size()) + m.depth > kMaxNestingDepth)
            return QStringLiteral("property list nested deeper than %1 levels").arg(kMaxNestingDepth);
        Measure &parent = frame.sum;
        parent.depth = std::max(parent.depth, m.depth + 1);
        parent.values = saturatingAdd(parent.values, m.values);
        parent.bytes = saturatingAdd(parent.bytes, m.bytes);
        if (parent.values > maxValues || parent.bytes > maxBytes)
            return QStringLiteral("property list unfolds into too many values (shared references)");
    }
    return std::nullopt;
}

// XML: counts open elements; comments, processing instructions, declarations and CDATA
// sections do not nest.
std::optional<QString> xmlRefusal(const char *data, std::size_t size)
{
    // XML holds no NUL character; libplist would keep one inside a string and then abort on
    // reading it. Trailing NULs (a sender counting the terminator) are harmless.
    std::size_t text = size;
    while (text > 0 && data[text - 1] == '\0')
        --text;
    if (std::memchr(data, 0, text))
        return QStringLiteral("property list text holds a NUL character");
    const char *p = data;
    const char *end = data + size;
    const auto skipPast = [&](const char *from, const char *terminator) {
        const std::size_t n = std::strlen(terminator);
        const char *found = std::search(from, end, terminator, terminator + n);
        return found == end ? end : found + n;
    };
    const auto startsWith = [&](const char *at, const char *prefix) {
        const std::size_t n = std::strlen(prefix);
        return std::size_t(end - at) >= n && std::memcmp(at, prefix, n) == 0;
    };
    int depth = 0;
    while ((p = std::find(p, end, '<')) != end) {
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipPast(p + 2, "?>");
        } else if (startsWith(p, "<!")) {
            p = skipPast(p + 2, ">");
        } else if (startsWith(p, "</")) {
            depth = std::max(depth - 1, 0);
            p = skipPast(p + 2, ">");
        } else {
            const char *close = std::find(p + 1, end, '>');
            if (close == end)
                break;
            if (close[-1] != '/' && ++depth > kMaxNestingDepth)
                return QStringLiteral("property list nested deeper than %1 levels").arg(kMaxNestingDepth);
            p = close + 1;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> refusal(const char *data, std::size_t size)
{
    if (!data || size == 0)
        return std::nullopt;
    if (size >= 8 && std::memcmp(data, kBinaryMagic, 8) == 0)
        return BinaryShape(reinterpret_cast<const unsigned char *>(data), size).refusal();
    return xmlRefusal(data, size);
}

} // namespace PropertyListShape
