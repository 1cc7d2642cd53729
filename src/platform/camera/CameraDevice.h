#pragma once
#include "CameraCancel.h"
#include "CameraMediaFile.h"
#include "CameraResult.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// One camera seen by the device browser: its model (the driver's name, "Apple iPhone",
// "Directory Browse"), its port ("usb:001,005", "disk:/path") and, once read, its serial
// number. A session is the driver's connection to it; every call blocks on the camera, so
// use it off the GUI thread, one call at a time.
class CameraDevice {
public:
    CameraDevice(QString model, QString port);
    ~CameraDevice();
    CameraDevice(const CameraDevice &) = delete;
    CameraDevice &operator=(const CameraDevice &) = delete;

    QString name() const { return m_model; }
    QString port() const { return m_port; }
    // The serial number the camera reported; empty when it has none (the directory driver).
    QString serialNumber() const;

    bool hasOpenSession() const;
    CameraResult requestOpenSession(const CameraCancel &cancel = {});
    void requestCloseSession();

    // Reads the serial number: the "serialnumber" configuration value where the driver has one
    // (PTP), else the "Serial Number:" line of the summary. Needs an open session.
    CameraResult readSerialNumber(const CameraCancel &cancel = {});

    // Every file in every folder, depth first, folders and files in the camera's order.
    // Needs an open session.
    CameraResult mediaFiles(std::vector<CameraMediaFile> &files, const CameraCancel &cancel = {});
    CameraResult deleteFile(const CameraMediaFile &file, const CameraCancel &cancel = {});

    // The serial number in a camera summary text ("Serial Number: 0123...").
    static QString serialNumberFromSummary(const QString &summary);

private:
    struct Session;
    CameraResult listFolder(Session &session, const QString &folder, int depth,
                            std::vector<CameraMediaFile> &files, const CameraCancel &cancel);

    const QString m_model;
    const QString m_port;
    mutable std::mutex m_mutex;   // one call at a time
    std::unique_ptr<Session> m_session;
    QString m_serialNumber;
};
