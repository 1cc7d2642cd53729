/*
 * Drives one camera through libgphoto2: it opens a session for a model and port, then reads the
 * serial number, lists files or deletes one. The public calls that touch the session hold one
 * mutex throughout, so they run one at a time and a close waits for a running listing. Each call
 * lends its cancel condition to the session, where the library's callback polls it during long
 * transfers. Apart from opening and closing, the camera calls need an open session and fail with
 * BadParameters without one.
 */
#include "CameraDevice.h"

#include "CameraHandles.h"
#include "CameraLog.h"

#include <gphoto2/gphoto2-result.h>

#include <QRegularExpression>

namespace {
// Deeper folders than this are not walked: camera roll folders sit two or three levels down.
constexpr int kMaxFolderDepth = 8;
} // namespace

// The library objects of one open session and the state its callbacks use. The context keeps a raw
// pointer to this object, so it must stay at one address: it lives on the heap and only its
// unique_ptr is moved.
struct CameraDevice::Session {
    CameraPtr camera;
    GPContextPtr context;
    const CameraCancel *cancel = nullptr;   // the running call's
    QString lastMessage;                    // the driver's last error text

    // Sets the call's cancel condition for the duration of one call.
    struct CallScope {
        Session &session;
        CallScope(Session &s, const CameraCancel &cancel) : session(s)
        {
            session.cancel = &cancel;
            // Clears the old text so that an error reported by this call cannot carry the message
            // of an earlier one.
            session.lastMessage.clear();
        }
        // The cancel object belongs to the caller and may be gone after the call, so the pointer
        // must not stay behind.
        ~CallScope() { session.cancel = nullptr; }
    };

    // Called by the library during its work. With no cancel condition set, the work goes on.
    static GPContextFeedback cancelFunc(GPContext *, void *data)
    {
        const auto *session = static_cast<Session *>(data);
        return session->cancel && session->cancel->shouldStop() ? GP_CONTEXT_FEEDBACK_CANCEL
                                                                : GP_CONTEXT_FEEDBACK_OK;
    }
    static void errorFunc(GPContext *, const char *text, void *data)
    {
        // A later message replaces an earlier one, so a failure is reported with the last text the
        // driver gave.
        static_cast<Session *>(data)->lastMessage = QString::fromUtf8(text).trimmed();
    }
    // Returns an empty pointer when no context could be made; the caller must check it.
    static GPContextPtr makeContext(Session *session)
    {
        GPContextPtr context(gp_context_new());
        if (context) {
            gp_context_set_cancel_func(context.get(), &Session::cancelFunc, session);
            gp_context_set_error_func(context.get(), &Session::errorFunc, session);
        }
        return context;
    }
};

namespace {

// Avoids a double slash at the root: "/" and "DCIM" give "/DCIM", while "/DCIM" and "100" give
// "/DCIM/100".
QString joinFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

} // namespace

CameraDevice::CameraDevice(QString model, QString port) : m_model(std::move(model)), m_port(std::move(port)) {}

CameraDevice::~CameraDevice()
{
    // Takes the mutex, so destruction waits for a camera call still running in another thread.
    requestCloseSession();
}

// Empty until readSerialNumber has stored a number; closing the session does not clear it.
QString CameraDevice::serialNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_serialNumber;
}

// The answer may be out of date as soon as the lock is released, so the other calls check the
// session again under their own lock.
bool CameraDevice::hasOpenSession() const
{
    std::lock_guard lock(m_mutex);
    return m_session != nullptr;
}

// Looks up the driver for the model and the entry for the port, joins both in a new camera and
// connects. The session is built in a local pointer and stored only after gp_camera_init succeeds,
// so each early return frees what was made and leaves the device without a session.
CameraResult CameraDevice::requestOpenSession(const CameraCancel &cancel)
{
    std::lock_guard lock(m_mutex);
    // Opening twice is no error: the existing session is kept, even if the cancel condition is
    // already met.
    if (m_session)
        return CameraResult::success(QStringLiteral("gp_camera_init"), m_port);
    // When the stop flag is set and the time limit has passed too, the result is Timeout.
    if (cancel.shouldStop())
        return CameraResult::failure(cancel.timedOut() ? CameraStatus::Timeout : CameraStatus::Cancelled,
                                     QStringLiteral("gp_camera_init"), m_port);

    auto session = std::make_unique<Session>();
    session->context = Session::makeContext(session.get());
    if (!session->context)
        return CameraResult::failure(CameraStatus::NoMemory, QStringLiteral("gp_context_new"), m_port);
    // Declared after the session, so on an early return the scope ends before the session it
    // refers to is freed.
    Session::CallScope scope(*session, cancel);
    GPContext *context = session->context.get();

    CameraAbilitiesList *rawAbilities = nullptr;
    int rc = gp_abilities_list_new(&rawAbilities);
    // Owned before the result is checked, so the error returns below free the list as well. The
    // port list and the camera are handled the same way.
    CameraAbilitiesListPtr abilitiesList(rawAbilities);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_abilities_list_new"), m_port);
    rc = gp_abilities_list_load(abilitiesList.get(), context);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_abilities_list_load"), m_port, session->lastMessage);
    const int modelIndex = gp_abilities_list_lookup_model(abilitiesList.get(), m_model.toUtf8().constData());
    // The lookup returns an index or a negative error code. GP_OK is 0, so index 0 is a valid
    // match.
    if (modelIndex < GP_OK)
        return CameraResult::fromGPhoto(GP_ERROR_MODEL_NOT_FOUND, QStringLiteral("gp_abilities_list_lookup_model"), m_model);
    CameraAbilities abilities;
    rc = gp_abilities_list_get_abilities(abilitiesList.get(), modelIndex, &abilities);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_abilities_list_get_abilities"), m_model);

    GPPortInfoList *rawPorts = nullptr;
    rc = gp_port_info_list_new(&rawPorts);
    GPPortInfoListPtr portList(rawPorts);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_port_info_list_new"), m_port);
    rc = gp_port_info_list_load(portList.get());
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_port_info_list_load"), m_port);
    // Also matches the generic "disk:" entry, which takes any folder after the colon.
    const int portIndex = gp_port_info_list_lookup_path(portList.get(), m_port.toUtf8().constData());
    if (portIndex < GP_OK)
        return CameraResult::fromGPhoto(GP_ERROR_UNKNOWN_PORT, QStringLiteral("gp_port_info_list_lookup_path"), m_port);
    // The port entry belongs to portList, which therefore has to live until the camera has been
    // given the port.
    GPPortInfo portInfo;
    rc = gp_port_info_list_get_info(portList.get(), portIndex, &portInfo);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_port_info_list_get_info"), m_port);

    Camera *rawCamera = nullptr;
    rc = gp_camera_new(&rawCamera);
    session->camera.reset(rawCamera);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_new"), m_port);
    // Abilities and port must be set before gp_camera_init, which would otherwise look for a
    // camera by itself.
    rc = gp_camera_set_abilities(session->camera.get(), abilities);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_set_abilities"), m_model);
    rc = gp_camera_set_port_info(session->camera.get(), portInfo);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_set_port_info"), m_port);
    // Connects to the device. The steps before it only load lists and fill in the camera object.
    rc = gp_camera_init(session->camera.get(), context);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_init"), m_model + QLatin1Char(' ') + m_port,
                                        session->lastMessage);
    qCInfo(lcCamera).noquote() << "session open:" << m_model << m_port;
    // Moves ownership but not the object, so the context's callback pointer and the scope's
    // reference stay valid.
    m_session = std::move(session);
    return CameraResult::success(QStringLiteral("gp_camera_init"), m_port);
}

// Does nothing without an open session, so it may be called repeatedly, and the destructor can
// call it in either state.
void CameraDevice::requestCloseSession()
{
    std::lock_guard lock(m_mutex);
    if (!m_session)
        return;
    {
        // The scope must end before the session it points into goes.
        const CameraCancel none;
        // The default condition has no stop flag and no time limit, so the library is not told to
        // break off the exit.
        Session::CallScope scope(*m_session, none);
        const int rc = gp_camera_exit(m_session->camera.get(), m_session->context.get());
        if (rc < GP_OK)
            qCWarning(lcCamera).noquote() << "gp_camera_exit failed:" << rc << m_port;
        else
            qCInfo(lcCamera).noquote() << "session closed:" << m_model << m_port;
    }
    // The session goes even if the exit failed, so a later open starts afresh.
    m_session.reset();
}

// Asks for the "serialnumber" setting first and, if that is missing or empty, searches the
// camera's summary text.
CameraResult CameraDevice::readSerialNumber(const CameraCancel &cancel)
{
    std::lock_guard lock(m_mutex);
    if (!m_session)
        return CameraResult::failure(CameraStatus::BadParameters, QStringLiteral("readSerialNumber"), m_port,
                                     QStringLiteral("no open session"));
    Session::CallScope scope(*m_session, cancel);
    Camera *camera = m_session->camera.get();
    GPContext *context = m_session->context.get();

    CameraWidget *rawWidget = nullptr;
    int rc = gp_camera_get_single_config(camera, "serialnumber", &rawWidget, context);
    CameraWidgetPtr widget(rawWidget);
    if (rc >= GP_OK && widget) {
        const char *value = nullptr;
        // The text belongs to the widget, so it is copied into a QString before the widget is
        // freed.
        if (gp_widget_get_value(widget.get(), &value) >= GP_OK && value && *value) {
            m_serialNumber = QString::fromUtf8(value).trimmed();
            return CameraResult::success(QStringLiteral("gp_camera_get_single_config"), m_port);
        }
    }
    CameraText summary;
    rc = gp_camera_get_summary(camera, &summary, context);
    if (rc == GP_ERROR_NOT_SUPPORTED) {
        // A camera without a summary (the folder camera) has no serial number to give: a
        // capability it lacks, not a failure worth a warning.
        return CameraResult::failure(CameraStatus::NotSupported, QStringLiteral("gp_camera_get_summary"), m_port,
                                     m_session->lastMessage, rc);
    }
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_get_summary"), m_port, m_session->lastMessage);
    // A summary without a serial number line stores an empty string and still counts as success,
    // so callers must check serialNumber() for empty.
    m_serialNumber = serialNumberFromSummary(QString::fromUtf8(summary.text));
    return CameraResult::success(QStringLiteral("gp_camera_get_summary"), m_port);
}

// Takes the first line that holds a serial number, in upper or lower case: "Serial Number:  A12 34
// " gives "A12 34". Inner blanks stay, while blanks and a carriage return at the end are left out.
// Without such a line the result is empty.
QString CameraDevice::serialNumberFromSummary(const QString &summary)
{
    static const QRegularExpression line(QStringLiteral("^[ \\t]*Serial[ \\t]*Number[ \\t]*:[ \\t]*(\\S[^\\r\\n]*?)[ \\t\\r]*$"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(summary);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Lists the whole camera from the root. Old entries are dropped first, and after a failure the
// vector holds the files found up to then.
CameraResult CameraDevice::mediaFiles(std::vector<CameraMediaFile> &files, const CameraCancel &cancel)
{
    std::lock_guard lock(m_mutex);
    files.clear();
    if (!m_session)
        return CameraResult::failure(CameraStatus::BadParameters, QStringLiteral("mediaFiles"), m_port,
                                     QStringLiteral("no open session"));
    Session::CallScope scope(*m_session, cancel);
    return listFolder(*m_session, QStringLiteral("/"), 0, files, cancel);
}

// Adds the files of one folder, then walks its subfolders depth first. The caller must hold the
// mutex and have a CallScope active, because the library calls here rely on its cancel condition
// and error text.
CameraResult CameraDevice::listFolder(Session &session, const QString &folder, int depth,
                                      std::vector<CameraMediaFile> &files, const CameraCancel &cancel)
{
    // Checked on entry to every folder, so a stop takes effect between folders as well as inside
    // the library calls.
    if (cancel.shouldStop())
        return CameraResult::failure(cancel.timedOut() ? CameraStatus::Timeout : CameraStatus::Cancelled,
                                     QStringLiteral("gp_camera_folder_list_files"), folder);
    const QByteArray folderBytes = folder.toUtf8();

    CameraList *rawList = nullptr;
    int rc = gp_list_new(&rawList);
    CameraListPtr list(rawList);
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_list_new"), folder);

    rc = gp_camera_folder_list_files(session.camera.get(), folderBytes.constData(), list.get(), session.context.get());
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_folder_list_files"), folder, session.lastMessage);
    for (int i = 0, n = gp_list_count(list.get()); i < n; ++i) {
        const char *name = nullptr;
        // An entry whose name cannot be read is skipped and does not fail the listing.
        if (gp_list_get_name(list.get(), i, &name) >= GP_OK && name)
            files.push_back(CameraMediaFile{folder, QString::fromUtf8(name)});
    }

    // The root has depth 0, so the files of a folder eight levels down are still listed but its
    // subfolders are not. Reaching the limit counts as success.
    if (depth >= kMaxFolderDepth)
        return CameraResult::success(QStringLiteral("gp_camera_folder_list_folders"), folder);
    // The list is used again for the folders; without the reset it could still hold the file
    // names.
    gp_list_reset(list.get());
    rc = gp_camera_folder_list_folders(session.camera.get(), folderBytes.constData(), list.get(), session.context.get());
    if (rc < GP_OK)
        return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_folder_list_folders"), folder, session.lastMessage);
    QStringList folders;
    for (int i = 0, n = gp_list_count(list.get()); i < n; ++i) {
        const char *name = nullptr;
        if (gp_list_get_name(list.get(), i, &name) >= GP_OK && name)
            folders << QString::fromUtf8(name);
    }
    for (const QString &sub : std::as_const(folders)) {
        CameraResult result = listFolder(session, joinFolder(folder, sub), depth + 1, files, cancel);
        // The first failure or cancellation ends the whole walk, passed up unchanged through each
        // level.
        if (!result.ok())
            return result;
    }
    return CameraResult::success(QStringLiteral("gp_camera_folder_list_files"), folder);
}

CameraResult CameraDevice::deleteFile(const CameraMediaFile &file, const CameraCancel &cancel)
{
    std::lock_guard lock(m_mutex);
    if (!m_session)
        return CameraResult::failure(CameraStatus::BadParameters, QStringLiteral("gp_camera_file_delete"), file.path(),
                                     QStringLiteral("no open session"));
    // Checked before the library is called, so a request that was already cancelled deletes
    // nothing.
    if (cancel.shouldStop())
        return CameraResult::failure(cancel.timedOut() ? CameraStatus::Timeout : CameraStatus::Cancelled,
                                     QStringLiteral("gp_camera_file_delete"), file.path());
    Session::CallScope scope(*m_session, cancel);
    // The temporary UTF-8 arrays live until the end of this statement, which covers the whole
    // call.
    const int rc = gp_camera_file_delete(m_session->camera.get(), file.folder.toUtf8().constData(),
                                         file.name.toUtf8().constData(), m_session->context.get());
    return CameraResult::fromGPhoto(rc, QStringLiteral("gp_camera_file_delete"), file.path(), m_session->lastMessage);
}
