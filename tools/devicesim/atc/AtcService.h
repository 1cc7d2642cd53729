#pragma once

#include "AtcScenario.h"
#include "AthTransport.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The simulated device's photo-sync service ("com.apple.atc"). Each connection is served on
// its own thread against the media area folder: the uploaded "/Photos/Sync/PhotoLibrary.plist"
// decides the asset manifest, "/Airlock/Photo/<AssetID>" files are checked on "FileComplete",
// and a finished sync updates "PhotoData/Photos.sqlite" so a reload sees the change.
class AtcService {
public:
    static constexpr const char *ServiceName = "com.apple.atc";

    AtcService(const QString &mediaRoot, const QString &productVersion);
    ~AtcService();
    AtcService(const AtcService &) = delete;
    AtcService &operator=(const AtcService &) = delete;

    void setScenario(const AtcScenario &scenario);
    // Serves one connection on a thread of its own.
    void serve(std::unique_ptr<AthTransport> transport);
    // Serves one connection on the calling thread; returns when either side closed it.
    void serveHere(std::unique_ptr<AthTransport> transport);
    // Ends every connection, waits for their threads and takes no more.
    void stop();

    AtcSessionRecord record() const;
    void resetRecord();
    // True once no connection is being served (each ends when either side closes).
    bool waitUntilIdle(int timeoutMs);

private:
    struct Connection;
    void runConnection(Connection *connection, int number);
    void note(const std::function<void(AtcSessionRecord &)> &change);

    const QString mediaRoot_;
    const QString productVersion_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    AtcScenario scenario_;
    AtcSessionRecord record_;
    std::vector<std::unique_ptr<Connection>> connections_;
    int active_ = 0;
    bool stopping_ = false;
};
