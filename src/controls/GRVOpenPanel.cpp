#include "GRVOpenPanel.h"

#include "DeviceGoneStopsModalRun.h"
#include "ModalRunRegistry.h"

GRVOpenPanel::GRVOpenPanel(QWidget *parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    applyMode();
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

void GRVOpenPanel::setAllowedFileTypes(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    setNameFilter(patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' ')));
}

void GRVOpenPanel::applyMode()
{
    // Qt's chooser picks either files or folders; files win when both are allowed.
    if (m_canChooseFiles || !m_canChooseDirectories) {
        setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        setOption(QFileDialog::ShowDirsOnly, false);
    } else {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
    }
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
