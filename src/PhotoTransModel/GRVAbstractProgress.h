#pragma once
#include "DeviceNotifications.h"
#include "OperationQueue.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class GRVResultSingleton;
class GRVTransferFiles;
class NotificationCenter;

// Base of every transfer run: its own serial queue, the device it works on, the stop and
// page-closed flags, the byte and item counters and the progress notifications. A run is
// started once; its body (doProgress) runs on the queue. An exception escaping the body ends
// the run with "Trans_Error". Subclasses must call waitForQueue() in their destructor.
class GRVAbstractProgress
{
public:
    using DeviceResolver = std::function<std::shared_ptr<GRVTransferFiles>(const QString &iPodKey)>;

    GRVAbstractProgress();
    // files: the device to work on; when none is given it is looked up by key.
    explicit GRVAbstractProgress(const QString &iPodKey, std::shared_ptr<GRVTransferFiles> files = {});
    virtual ~GRVAbstractProgress();
    GRVAbstractProgress(const GRVAbstractProgress &) = delete;
    GRVAbstractProgress &operator=(const GRVAbstractProgress &) = delete;

    // How a device key becomes the device of a run; the device pool unless set (tests).
    static void setDeviceResolver(DeviceResolver resolver);

    void startProgress();
    bool startProgressInCurrentThread();
    // Waits until the queued operations finished; false on time-out.
    [[nodiscard]] bool waitUntilFinished(int timeoutMs);
    bool isIdle() const { return m_processingQueue.isIdle(); }

    virtual bool beforeProgress() { return true; }
    virtual void doProgress() {}
    virtual void getGlobalVar() {}
    virtual void endSync();
    // From the user info of a file-copy progress notification: posts "Trans_FileProgress".
    virtual void fileCopyProgress(const QVariantMap &userInfo);

    // "Trans_Current_Message", unless the text is empty or the page was closed.
    void postMessage(const QString &message);

    bool threadBreak() const { return m_threadBreak; }
    // Stop (true): the run ends at its next safe point; a run that waits on the device ends its wait.
    virtual void setThreadBreak(bool stop) { m_threadBreak = stop; }
    bool isCloseView() const { return m_isCloseView; }
    void setIsCloseView(bool closed) { m_isCloseView = closed; }
    bool isSuspend() const { return m_isSuspend; }
    void setIsSuspend(bool suspend) { m_isSuspend = suspend; }
    bool isGeneralOperation() const { return m_isGeneralOperation; }
    void setIsGeneralOperation(bool general) { m_isGeneralOperation = general; }
    bool sendcomplete() const { return m_sendcomplete; }

    void calculateFileSize(quint32 size);
    void calculateItemSize(const QString &localPath);
    void calculateFolderSize(const QString &localFolder);
    void minusFolderSizeFormTotalSize(const QString &localFolder);
    // One tick of the progress clock: the rate from the bytes so far, then the time advances.
    void myTimerAction();

    QString iPodKey() const { return m_iPodKey; }
    std::shared_ptr<GRVTransferFiles> files() const { return m_files; }
    NotificationCenter &notificationCenter() const { return *m_nc; }
    void setNotificationCenter(NotificationCenter *center);
    GRVResultSingleton &transResult() const { return *m_transResult; }
    void setTransResult(GRVResultSingleton *log);
    // What the result log holds as not done (failed or left out), each as "name: reason": what
    // "Trans_Complete" carries as LeftOut.
    QStringList leftOutNotes() const;

    qint64 transTotalSize() const { return m_transTotalSize; }
    void setTransTotalSize(qint64 size) { m_transTotalSize = size; }
    qint64 transCopidByte() const { return m_transCopidByte; }
    double takeTime() const { return m_takeTime; }
    void setTakeTime(double seconds) { m_takeTime = seconds; }
    double transferRate() const { return m_transferRate; }
    void setTransferRate(double rate) { m_transferRate = rate; }
    int totalItemCount() const { return m_totalItemCount; }
    void setTotalItemCount(int n) { m_totalItemCount = n; }
    int currItemIndex() const { return m_currItemIndex; }
    void setCurrItemIndex(int i) { m_currItemIndex = i; }
    int successCount() const { return m_successCount; }
    int faildCount() const { return m_faildCount; }

protected:
    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {}) const;
    void postCounterProgress() const;
    void waitForQueue() { m_processingQueue.waitUntilAllOperationsAreFinished(); }
    void runBody(bool localizedErrorText);

    QString m_iPodKey;
    std::shared_ptr<GRVTransferFiles> m_files;
    NotificationCenter *m_nc;
    // Each run has a result log of its own: two devices' runs side by side never share one.
    std::unique_ptr<GRVResultSingleton> m_ownResult;
    GRVResultSingleton *m_transResult;

    double m_timeInterval = 0.5;
    qint64 m_transTotalSize = 0;
    qint64 m_transCopidByte = 0;
    qint64 m_currentFileSize = 0;
    qint64 m_currentFileCopidSize = 0;
    double m_totalTime = 0;
    double m_takeTime = 0;
    double m_transferRate = 0;
    std::atomic<int> m_totalItemCount{0};
    std::atomic<int> m_currItemIndex{0};
    int m_deviceImportNum = 0;
    int m_deviceExportNum = 0;
    std::atomic<int> m_successCount{0};
    int m_exsitCount = 0;
    std::atomic<int> m_faildCount{0};
    int m_ignoreCount = 0;
    QString m_convertCacheFolder;

    std::atomic<bool> m_threadBreak{false};
    std::atomic<bool> m_isCloseView{false};
    std::atomic<bool> m_isSuspend{false};
    bool m_isGeneralOperation = false;
    bool m_sendcomplete = false;

private:
    OperationQueue m_processingQueue{1, QStringLiteral("transfer")};
};
