#pragma once

#include <QFileDialog>
#include <QList>
#include <QUrl>

#include <memory>

// A modal file or folder chooser (Qt's own dialog, so it can be ended from outside), opening in
// the home folder unless told otherwise, that does not
// keep the user waiting when a device is unplugged: any "Device_DisConnected" stops the current
// modal run, and runModal() then returns Stopped with nothing chosen.
//
// With both files and folders allowed, a double click opens a folder and Open (or Return)
// chooses what is selected in the list, folders included; a path typed in the name field goes
// as in Qt's own choosers: Return on a folder's path goes into that folder, on a file's path
// chooses the file.
class GRVOpenPanel : public QFileDialog
{
    Q_OBJECT

public:
    enum Response { Cancel = 0, OK = 1, Stopped = -1000 };

    // Takes the unplug subscription if nobody has yet.
    static std::unique_ptr<GRVOpenPanel> openPanel(QWidget *parent = nullptr);

    void setCanChooseFiles(bool value);
    void setCanChooseDirectories(bool value);
    void setAllowsMultipleSelection(bool value);
    // File name extensions without the dot ("jpg", "png"), any case; empty allows every file.
    // The filter reads "label (*.jpg *.png)" (just the patterns without a label).
    void setAllowedFileTypes(const QStringList &extensions, const QString &label = {});
    void setDirectoryURL(const QUrl &url) { setDirectoryUrl(url); }

    // Runs the panel as the current modal run: OK, Cancel or Stopped.
    int runModal();
    // What was chosen by the last OK; empty after a cancel or a stop.
    QList<QUrl> URLs() const { return m_urls; }
    QUrl URL() const { return m_urls.value(0); }

public Q_SLOTS:
    void accept() override;

private:
    explicit GRVOpenPanel(QWidget *parent);
    void applyMode();
    // Whether the name field holds what the user typed there (not a selection's names).
    bool nameWasTyped() const;

    bool m_canChooseFiles = true;
    bool m_canChooseDirectories = false;
    bool m_multiple = false;
    QList<QUrl> m_urls;
    QString m_typed;
};
