#pragma once

#include "AFCConnection.h"
#include "DeviceFileResult.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class AFCDirectoryAccess;
class AMDevice;

// Many small questions to a device's file service, asked side by side. One connection answers
// one request after another, each costing a round trip of the link however little the device
// does for it; each lane is one connection taking its share, so that the round trips of several
// lanes overlap. The first lane is the connection given; the others are opened when a batch has
// more questions than there are lanes, kept for the next batches and closed with this object.
//
// A lane whose connection stops answering (a cut connection, the first one included) takes no
// more questions and is dropped; the questions it could not answer are asked again on lanes that
// still answer, on fresh connections when none is left.
class AFCLanes {
public:
    // Up to n more connections to the same service; fewer, or none, when the device refuses.
    using Opener = std::function<std::vector<std::shared_ptr<AFCConnection>>(int n)>;

    // Lanes at most, the first included.
    static constexpr int kWidth = 16;
    // How many times a question that got no answer is asked again.
    static constexpr int kAskedAgain = 2;

    AFCLanes(std::shared_ptr<AFCConnection> first, Opener open, int width = kWidth);
    // Connections to a service of the device, started in one session; none once the device
    // object is gone.
    static Opener openerFor(std::weak_ptr<AMDevice> device, const QString &serviceName);
    ~AFCLanes();
    AFCLanes(const AFCLanes &) = delete;
    AFCLanes &operator=(const AFCLanes &) = delete;

    struct Answer {
        AFCStatus status = AFCStatus::ConnectionLost;
        QVariantMap info;    // fileInfos: the path's information, a link's own (AFCDirectoryAccess::fileInfoFrom)
        QStringList names;   // folderNames: the folder's entries ("." and ".." and this program's
                             // files in transit left out)
        bool ok() const { return status == AFCStatus::Success; }
    };

    // One answer per path, in the order asked.
    std::vector<Answer> fileInfos(const QStringList &paths);
    std::vector<Answer> folderNames(const QStringList &folders);
    // Removes each path (a file, a link or an empty folder); one answer per path, in order.
    std::vector<Answer> removePaths(const QStringList &paths);

    // Work of any kind spread over the lanes as the questions are: work(access, i) for each i
    // below count, through a file-service access on the lane's own connection (its uploads
    // noted under the device key given). One outcome per piece of work, in order. A lane whose
    // connection stopped answering takes no more. Work that met such a connection is done again
    // on one that answers only when it changes nothing (Repeat::WhereUnanswered, as a question
    // is asked again); otherwise part of it may have been done, and its outcome says the device
    // did not answer. Work not started yet never fails for want of a lane: when every lane
    // stopped answering at once, fresh connections take it while the device opens them and
    // answers on them, a bounded number of passes in a row; only then does what is left fail,
    // unstarted, saying why (the device stopped answering, did not answer, or opened no
    // connection).
    enum class Repeat { Never, WhereUnanswered };
    using Work = std::function<DeviceFileResult(AFCDirectoryAccess &, qsizetype)>;
    std::vector<DeviceFileResult> each(qsizetype count, const Work &work, Repeat repeat = Repeat::Never);
    // The device the uploads of `each` go to (see AFCDirectoryAccess::setDeviceKey).
    void setDeviceKey(const QString &key);

    // The lanes open now, the first included.
    int width() const;

private:
    using Ask = std::function<Answer(AFCConnection &, const QString &)>;
    std::vector<Answer> spread(const QStringList &paths, const Ask &ask);
    std::vector<std::shared_ptr<AFCConnection>> lanesFor(qsizetype questions);
    // One pass over the lanes: take(lane, k) for each k below n, each lane taking the next k
    // until take says its connection did not answer. The lanes that did not answer are dropped.
    void pass(const std::vector<std::shared_ptr<AFCConnection>> &lanes, size_t n,
              const std::function<bool(size_t lane, size_t k)> &take);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<AFCConnection>> lanes_;   // the first is the connection given, until it is cut
    Opener open_;
    int width_ = kWidth;
    bool refused_ = false;   // the device opened fewer lanes than asked: no more are asked for
    QString deviceKey_;
};
