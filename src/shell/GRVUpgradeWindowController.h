#pragma once

#include <QDialog>

#include <memory>

class GRVDesktop;
class GRVGeneralButton;
class GRVUpdateInfo;
class GRVUpdateLogDetail;
class GRVWhiteView;
class QLabel;
class QTextEdit;

// The update window: a waiting text while the check runs, then "up to date", "cannot check",
// or the new release's version and notes with skip, remind-later and install buttons. Install
// opens the download page in the browser; nothing is downloaded or run here.
class GRVUpgradeWindowController : public QDialog
{
    Q_OBJECT
public:
    explicit GRVUpgradeWindowController(GRVDesktop &desktop, QWidget *parent = nullptr);
    // Opens directly on a description.
    GRVUpgradeWindowController(GRVDesktop &desktop, std::shared_ptr<const GRVUpdateInfo> updateInfo,
                               QWidget *parent = nullptr);
    ~GRVUpgradeWindowController() override;

    // One report of the check: 0 up to date, 1 newer release, anything else cannot check.
    void updaterStatus(int status, std::shared_ptr<const GRVUpdateInfo> updateInfo);
    void skipThisver();
    void remindMeLater();
    void updateNow();

    // The text the window shows (plain text) and whether the three buttons are shown.
    QString shownText() const;
    bool buttonsShown() const;
    GRVGeneralButton *settingBtn() const { return m_settingBtn; }
    GRVGeneralButton *settingBtn1() const { return m_settingBtn1; }
    GRVGeneralButton *installBtn() const { return m_installBtn; }
    QString upGradeTitle() const;

    // "Version <program version>.<publish date>".
    static QString versionLine();
    // The notes for the user's language: the first entry in that language, else the first.
    static const GRVUpdateLogDetail *chosenNotes(const GRVUpdateInfo &info, const QString &language);
    // The language the notes are chosen for: the first "AppleLanguages" entry, else "en".
    static QString notesLanguage();
    // A fixed-size window titled with the product name, on a white background (the update and
    // About windows).
    static void setUpWhiteWindow(QDialog &window, const QSize &size);
    // The download page install opens.
    static QUrl downloadUrl(const GRVUpdateInfo *info);

private:
    void loadButton();
    void renderNotes();
    void setPlainText(const QString &text);

    GRVDesktop &m_desktop;
    std::shared_ptr<const GRVUpdateInfo> m_updateInfo;
    GRVWhiteView *m_contentView;
    GRVWhiteView *m_middleWhiteView;
    QTextEdit *m_textView;
    QLabel *m_upGradeTitle;
    QLabel *m_corvoImageView;
    GRVGeneralButton *m_settingBtn = nullptr;
    GRVGeneralButton *m_settingBtn1 = nullptr;
    GRVGeneralButton *m_installBtn = nullptr;
};
