#pragma once

#include <QDialog>

class GRVDesktop;
class QLabel;
class QPushButton;

// The About window: the logo, the program's version line and three links (what the product
// is, its social page, the contact page), each opened in the browser.
class GRVGRVShowAboutWindowController : public QDialog
{
    Q_OBJECT
public:
    explicit GRVGRVShowAboutWindowController(GRVDesktop &desktop, QWidget *parent = nullptr);

    void whatIsCorvoBtn();
    void faceBookBtn();
    void askForHelpBtn();

    QPushButton *whatIsCorvoPhotoStr() const { return m_whatIsCorvoPhotoStr; }
    QPushButton *faceBookTitle() const { return m_faceBookTitle; }
    QPushButton *askForHelpStr() const { return m_askForHelpStr; }
    QString versionTitle() const;

private:
    void loadViewLable();
    void open(const char *key);

    GRVDesktop &m_desktop;
    QLabel *m_corvoImageVIew;
    QLabel *m_versionTitle;
    QPushButton *m_whatIsCorvoPhotoStr = nullptr;
    QPushButton *m_faceBookTitle = nullptr;
    QPushButton *m_askForHelpStr = nullptr;
};
