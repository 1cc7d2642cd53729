#include "GRVOpenPanel.h"

#include "DeviceGoneStopsModalRun.h"
#include "ModalRunRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

GRVOpenPanel::GRVOpenPanel(QWidget *parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Never the folder the program happened to be started from.
    setDirectory(QDir::homePath());
    applyMode();
    // What the user typed in the name field, told apart from what the chooser writes there for
    // a selection in its list.
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textEdited, this, [this](const QString &text) { m_typed = text; });
}

bool GRVOpenPanel::nameWasTyped() const
{
    const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return name && !name->text().isEmpty() && name->text() == m_typed;
}

std::unique_ptr<GRVOpenPanel> GRVOpenPanel::openPanel(QWidget *parent)
{
    DeviceGoneStopsModalRun::subscribe();
    return std::unique_ptr<GRVOpenPanel>(new GRVOpenPanel(parent));
}

void GRVOpenPanel::setCanChooseFiles(bool value)
{
    m_canChooseFiles = value;
    applyMode();
}

void GRVOpenPanel::setCanChooseDirectories(bool value)
{
    m_canChooseDirectories = value;
    applyMode();
}

void GRVOpenPanel::setAllowsMultipleSelection(bool value)
{
    m_multiple = value;
    applyMode();
}

void GRVOpenPanel::setAllowedFileTypes(const QStringList &extensions, const QString &label)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    if (patterns.isEmpty()) {
        setNameFilter(QString());
        return;
    }
    const QString list = patterns.join(QLatin1Char(' '));
    setNameFilter(label.isEmpty() ? list : QStringLiteral("%1 (%2)").arg(label, list));
}

void GRVOpenPanel::applyMode()
{
    // Qt's chooser picks either files or folders. With both allowed it runs as a file chooser
    // whose Open also takes folders (accept()).
    if (m_canChooseFiles || !m_canChooseDirectories) {
        setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        setOption(QFileDialog::ShowDirsOnly, false);
    } else {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
    }
}

void GRVOpenPanel::accept()
{
    // Qt's file chooser opens a selected folder instead of choosing it. A path the user typed
    // goes as in Qt's choosers (a folder's is gone into, a file's chosen): only folders
    // selected in the list are chosen.
    if (m_canChooseFiles && m_canChooseDirectories && !nameWasTyped()) {
        const QStringList chosen = selectedFiles();
        const bool allThere = !chosen.isEmpty() &&
            std::all_of(chosen.begin(), chosen.end(), [](const QString &path) { return QFileInfo::exists(path); });
        const bool anyFolder = std::any_of(chosen.begin(), chosen.end(),
                                           [](const QString &path) { return QFileInfo(path).isDir(); });
        if (allThere && anyFolder) {
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
}

int GRVOpenPanel::runModal()
{
    m_urls.clear();
    const int code = ModalRunRegistry::shared().exec(this);
    if (code == ModalRunRegistry::Stopped)
        return Stopped;
    if (code != QDialog::Accepted)
        return Cancel;
    m_urls = selectedUrls();
    return OK;
}
