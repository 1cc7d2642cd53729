#pragma once
#include <AlbumsHost.h>
#include <GRVDeviceFileAccess.h>
#include <GRVInformation.h>
#include <GRVPhotoControllerHost.h>
#include <GRVPhotoEntity.h>
#include <NotificationCenter.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <map>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace pagestest {

// A GIF of one white pixel (Qt reads GIF but does not write it).
inline QByteArray tinyGif()
{
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                          0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                          0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed because the data holds zero bytes: built from the pointer alone, the
    // array would end at the first one, after 7 bytes.
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// The encoder writes through the buffer straight into the returned array. A null image yields an
// empty array, since nothing is saved.
inline QByteArray jpeg(const QImage &image, int quality = 80)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

inline QByteArray smallPicture(QColor colour = Qt::darkCyan, QSize size = {160, 120})
{
    // A new QImage has uninitialised pixels, so the fill is what makes the encoded bytes
    // repeatable.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return jpeg(image);
}

// A device media area in memory. Counts every call, the most reads at once, and every call
// made on the GUI thread (which must never happen). With serveAnyPath, every path is a file
// holding defaultFile. Reads can be held at a gate until the test opens it.
class FakeDeviceFiles : public GRVDeviceFileAccess
{
public:
    // No lock guards these containers or defaultFile, so set them up before other threads start
    // calling.
    QHash<QString, QByteArray> files;
    // Kept apart from files: adding a file does not make it appear in a folder listing.
    QHash<QString, QStringList> folders;
    bool serveAnyPath = false;
    QByteArray defaultFile = smallPicture();

    bool fileExists(const QString &path) override
    {
        note();
        return serveAnyPath || files.contains(path);
    }
    // Refuses every copy, but still counts the call.
    bool copyFileToHost(const QString &, const QString &, QString *error) override
    {
        note();
        if (error)
            *error = QStringLiteral("not supported by the fake");
        return false;
    }
    // An explicit entry wins over defaultFile. A missing file gives nullopt, which differs from 0
    // for an empty one.
    std::optional<qint64> fileLength(const QString &path) override
    {
        note();
        if (serveAnyPath && !files.contains(path))
            return defaultFile.size();
        if (!files.contains(path))
            return std::nullopt;
        return files.value(path).size();
    }
    QStringList itemsInFolder(const QString &path) override
    {
        note();
        return folders.value(path);
    }
    std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes) override
    {
        note();
        // The increment comes before the gate, so a held read already counts as in progress.
        const int now = ++m_reading;
        int peak = m_peak.load();
        // A failed exchange reloads peak, so the loop tests again. With readers at 2 and 3 and a
        // peak of 1, if 3 is stored first, the other reader sees 3 and stops without lowering it.
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
        {
            std::unique_lock lock(m_gateMutex);
            // Passes at once when the gate is open. The predicate also sends a spurious wake-up
            // back to sleep.
            m_gateChanged.wait(lock, [this] { return m_gateOpen; });
        }
        // Counted only past the gate, and also for reads that then find no file or exceed the
        // limit.
        ++m_reads;
        --m_reading;
        QByteArray data;
        if (files.contains(path))
            data = files.value(path);
        else if (serveAnyPath)
            data = defaultFile;
        else
            return std::nullopt;
        // The limit is inclusive: with maxBytes 10, a file of 10 bytes is returned and one of 11
        // is refused.
        if (data.size() > maxBytes)
            return std::nullopt;
        return data;
    }

    // Holds only reads that have yet to pass the gate. Open it again before waiting for readers to
    // finish, or they never will.
    void closeGate() { setGate(false); }
    void openGate() { setGate(true); }
    int calls() const { return m_calls.load(); }
    int reads() const { return m_reads.load(); }
    int peakConcurrentReads() const { return m_peak.load(); }
    int guiThreadCalls() const { return m_guiCalls.load(); }
    int readsInProgress() const { return m_reading.load(); }

private:
    void note()
    {
        ++m_calls;
        // Without an application object there is no GUI thread to compare with, so only the total
        // goes up.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            ++m_guiCalls;
    }
    void setGate(bool open)
    {
        {
            // Changing the flag under the mutex keeps a reader from missing the wake-up between
            // its check and its sleep.
            std::lock_guard lock(m_gateMutex);
            m_gateOpen = open;
        }
        // Several reads may be held, so all must be woken.
        m_gateChanged.notify_all();
    }

    std::atomic<int> m_calls{0}, m_reads{0}, m_reading{0}, m_peak{0}, m_guiCalls{0};
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    // Open from the start, so tests that never touch the gate do not block.
    bool m_gateOpen = true;
};

// The page a grid sits in, recording what the grid asks of it.
class FakePhotoPage : public GRVPhotoControllerHost
{
public:
    std::vector<int> selectStates;
    std::vector<int> menuStates;
    QStringList calls;
    std::vector<std::pair<QString, GRVPhotoList>> toMacCalls;
    std::vector<std::pair<GRVPhotoList, GRVPhotoEntityPtr>> previews;

    void changeSelectBtnCheckState(int state) override { selectStates.push_back(state); }
    void memuChangeSelectBtnCheckState(int state) override { menuStates.push_back(state); }
    void deleted() override { calls << QStringLiteral("deleted"); }
    void relodData() override { calls << QStringLiteral("relodData"); }
    void reloadData() override { calls << QStringLiteral("reloadData"); }
    void exportToMac() override { calls << QStringLiteral("exportToMac"); }
    void convertToMac() override { calls << QStringLiteral("convertToMac"); }
    void toMac(const QString &folder, const GRVPhotoList &records) override { toMacCalls.emplace_back(folder, records); }
    void showPhotoPreview(const GRVPhotoList &photos, const GRVPhotoEntityPtr &entity) override
    {
        previews.emplace_back(photos, entity);
    }
};

// A camera-roll photo "DCIM/100APPLE/IMG_<n>.JPG" (kind 0) or video (kind 1, album type 9).
inline GRVPhotoEntityPtr makeRecord(int n, int kind = 0, int photoType = 1, int albumZpk = 1)
{
    auto e = std::make_shared<GRVPhotoEntity>();
    // Zero-padded to five digits: n = 7 gives IMG_00007.JPG, or IMG_00007.MOV for kind 1.
    const QString name = QStringLiteral("IMG_%1.%2").arg(n, 5, 10, QLatin1Char('0')).arg(kind == 1 ? "MOV" : "JPG");
    e->setPhotoName(name);
    e->setPhotoPath(QStringLiteral("DCIM/100APPLE"));
    e->setAllPath(QStringLiteral("DCIM/100APPLE/") + name);
    // The whole file name, extension included, acts as a folder here: IMG_00007.JPG/5005.JPG.
    e->setThumbPath(QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/") + name + QStringLiteral("/5005.JPG"));
    e->setPhotoKind(kind);
    // A video always gets type 2, whatever photoType the caller passes.
    e->setPhotoType(kind == 1 ? 2 : photoType);
    e->setAlbumType(kind == 1 ? 9 : 0);
    e->setAlbumZpk(albumZpk);
    if (kind == 1)
        e->setVideoPath(QStringLiteral("PhotoData/Metadata/DCIM/100APPLE/IMG_%1.THM").arg(n, 5, 10, QLatin1Char('0')));
    return e;
}

// Still photos numbered from 0, so a count of 3 ends at IMG_00002.JPG. Two lists repeat the same
// paths in separate objects. The count must not be negative, as the cast would turn it into a huge
// reserve.
inline GRVPhotoListPtr makeRecords(int count, int albumZpk = 1)
{
    auto list = std::make_shared<GRVPhotoList>();
    list->reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        list->push_back(makeRecord(i, 0, 1, albumZpk));
    return list;
}

// Ownership is shared, so a test can keep its own pointer to the fake and read its counters later.
inline GRVPhotoSource testSource(const QString &uniqueKey, std::shared_ptr<GRVDeviceFileAccess> files)
{
    GRVPhotoSource s;
    s.uniqueKey = uniqueKey;
    s.productVersion = QStringLiteral("9.3.5");
    s.files = std::move(files);
    return s;
}

// The photo page as the albums page sees it: records every call, keeps its controls' frames.
class FakeAlbumsHost : public AlbumsHost
{
public:
    using Control = AlbumsHost::Control;
    // Starting layout: SelectAll sits 8 to the right of Refresh (20 + 16 + 8 = 44). Controls not
    // listed report an empty rectangle until a frame is set.
    std::map<Control, QRect> frames{{Control::Back, {20, 10, 30, 30}},
                                    {Control::Refresh, {20, 14, 16, 16}},
                                    {Control::SelectAll, {44, 14, 16, 16}}};
    std::map<Control, bool> hidden;
    std::vector<GRVViewCode> views;
    std::vector<int> selectStates;
    std::vector<bool> quickList, horns;
    QStringList calls;
    bool list = false;

    void setControlHidden(Control c, bool h) override { hidden[c] = h; }
    // The method is const, so it looks up with count and at; operator[] would insert a missing
    // key.
    QRect controlFrame(Control c) const override { return frames.count(c) ? frames.at(c) : QRect(); }
    void setControlFrame(Control c, const QRect &f) override { frames[c] = f; }
    void setHornBottomLines(bool on) override { horns.push_back(on); }
    QRect topViewFrame() const override { return {0, 40, 800, 450}; }
    bool isListView() const override { return list; }
    void setCurentView(GRVViewCode view) override { views.push_back(view); }
    void setQuickList(bool h) override { quickList.push_back(h); }
    void removeSplitCollectionView() override { calls << QStringLiteral("removeSplitCollectionView"); }
    void showQuickListView() override { calls << QStringLiteral("showQuickListView"); }

    void changeSelectBtnCheckState(int state) override { selectStates.push_back(state); }
    // Menu states are dropped here, unlike in FakePhotoPage.
    void memuChangeSelectBtnCheckState(int) override {}
    void deleted() override { calls << QStringLiteral("deleted"); }
    void relodData() override { calls << QStringLiteral("relodData"); }
    void reloadData() override { calls << QStringLiteral("reloadData"); }
    void exportToMac() override { calls << QStringLiteral("exportToMac"); }
    void convertToMac() override { calls << QStringLiteral("convertToMac"); }
    // This call and the preview request below leave no trace, so tests of either need
    // FakePhotoPage.
    void toMac(const QString &, const GRVPhotoList &) override {}
    void showPhotoPreview(const GRVPhotoList &, const GRVPhotoEntityPtr &) override {}

    // A control whose visibility was never set counts as visible.
    bool isHidden(Control c) const { return hidden.count(c) && hidden.at(c); }
};

} // namespace pagestest
