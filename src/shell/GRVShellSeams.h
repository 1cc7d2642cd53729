#pragma once

// What the main window needs of the world around it, as small interfaces: the device pool and
// the photo-model store, and the user's answers to questions (the desktop is GRVDesktop). The
// application uses the real ones (GRVShellPoolDevices here, the window's dialogs); tests hand
// in fakes.

#include "GRVPhotoLoadResult.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class GRVIPod;
class GRVInformation;

// A device's space, in bytes.
struct GRVSpaceFigures
{
    qint64 freeSize = 0;
    qint64 totalSize = 0;
    qint64 occupySize = 0;
};

// The device pool and the photo-model store as the window uses them.
class GRVShellDevices
{
public:
    virtual ~GRVShellDevices() = default;

    // Device reports start ("Device_Connected" and the others on the window's centre).
    virtual void startListen() = 0;
    virtual std::shared_ptr<GRVIPod> getIPodByKey(const QString &key) const = 0;
    virtual bool isConnected(const QString &key) const = 0;
    // "iPhone", "iPad" or "iPod"; empty when unknown.
    virtual QString deviceClass(const QString &key) const { Q_UNUSED(key) return {}; }
    // Asks the pool to connect a device again after it was reported locked.
    virtual void resConnectDevice(const QString &udid) = 0;

    // Worker thread: the device's photo model (made when missing) reads the device's library
    // and is stored under the key. Slow.
    virtual GRVPhotoLoadResult loadImage(const QString &key) = 0;
    // Worker thread: the device's photo model (made when missing) re-reads the space figures.
    // Nothing when the device is gone.
    virtual std::optional<GRVSpaceFigures> loadFreeSize(const QString &key) = 0;

    virtual std::shared_ptr<GRVInformation> information(const QString &key) const = 0;
    virtual void removeInformation(const QString &key) = 0;
};

// Questions the window asks the user.
class GRVShellQuestions
{
public:
    virtual ~GRVShellQuestions() = default;

    // Blocks until answered: quit while a page is running? True for "YES".
    virtual bool askToCloseWhileRunning(const QString &question) = 0;
    // The work the close question warned about ended: a question still up is answered NO (the
    // window stays, with the work's result) and goes.
    virtual void withdrawCloseQuestion() = 0;
    // Shows the eject confirmation over the shown page and returns; answer(true) for yes.
    virtual void askToEject(const QString &question, std::function<void(bool yes)> answer) = 0;
    // The device with this UDID is locked or waits for trust; onContinue when the user
    // pressed "Continue". One alert per report, each for its own device.
    virtual void showUnlockAlert(const QString &udid, const QString &message, std::function<void()> onContinue) = 0;
    // Blocks until answered: the name of a new album, nothing when cancelled.
    virtual std::optional<QString> askNewAlbumName() = 0;
    // Blocks until answered: a folder chosen for exports, nothing when cancelled. The chooser
    // opens at startFolder.
    virtual std::optional<QString> chooseFolder(const QString &startFolder) = 0;
    // A notice over the page that does not wait for its answer; Quit works over it.
    virtual void showWarningAlert(const QString &message) = 0;
    // Takes away the notice showing this message, when it is up (what it warned of is over).
    virtual void withdrawWarningAlert(const QString &message) = 0;
};

// The real devices: the process-wide pool and photo-model store.
class GRVShellPoolDevices : public GRVShellDevices
{
public:
    void startListen() override;
    std::shared_ptr<GRVIPod> getIPodByKey(const QString &key) const override;
    bool isConnected(const QString &key) const override;
    QString deviceClass(const QString &key) const override;
    void resConnectDevice(const QString &udid) override;
    GRVPhotoLoadResult loadImage(const QString &key) override;
    std::optional<GRVSpaceFigures> loadFreeSize(const QString &key) override;
    std::shared_ptr<GRVInformation> information(const QString &key) const override;
    void removeInformation(const QString &key) override;

private:
    std::shared_ptr<GRVInformation> informationFor(const std::shared_ptr<GRVIPod> &ipod) const;
};
