#pragma once

#include <QDialog>

class GRVDesktop;
class QLabel;
class GRVLinkButton;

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

    GRVLinkButton *whatIsCorvoPhotoStr() const { return m_whatIsCorvoPhotoStr; }
    GRVLinkButton *faceBookTitle() const { return m_faceBookTitle; }
    GRVLinkButton *askForHelpStr() const { return m_askForHelpStr; }
    QString versionTitle() const;

private:
    void loadViewLable();
    void open(const char *key);

    GRVDesktop &m_desktop;
    QLabel *m_corvoImageVIew;
    QLabel *m_versionTitle;
    GRVLinkButton *m_whatIsCorvoPhotoStr = nullptr;
    GRVLinkButton *m_faceBookTitle = nullptr;
    GRVLinkButton *m_askForHelpStr = nullptr;
};
