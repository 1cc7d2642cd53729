#include "GRVMainWindowDialogs.h"

#include "GRVGeneralButton.h"
#include "GRVWhiteView.h"
#include "ShellLog.h"
#include "StringTable.h"
#include "Theme.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString localized(const char *key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}
} // namespace

GRVMainWindowDialogs::GRVMainWindowDialogs(QWidget *window, QWidget *panelHost)
    : m_window(window)
    , m_panelHost(panelHost)
{
}

GRVMainWindowDialogs::~GRVMainWindowDialogs() = default;

QMessageBox *GRVMainWindowDialogs::makeCloseQuestion(const QString &question)
{
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("CorvoPhoto"), question, QMessageBox::NoButton,
                                m_window);
    box->setObjectName(QStringLiteral("closeQuestion"));
    box->addButton(QStringLiteral("NO"), QMessageBox::RejectRole);
    box->setDefaultButton(box->addButton(QStringLiteral("YES"), QMessageBox::AcceptRole));
    return box;
}

bool GRVMainWindowDialogs::askToCloseWhileRunning(const QString &question)
{
    QMessageBox *box = makeCloseQuestion(question);
    box->exec();
    const bool yes = box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    box->deleteLater();
    return yes;
}

void GRVMainWindowDialogs::askToEject(const QString &question, std::function<void(bool)> answer)
{
    delete m_ejectPanel.data();
    // A shade over the shown page that takes every click, with the question in a panel.
    auto *shade = new QWidget(m_panelHost);
    shade->setObjectName(QStringLiteral("ejectQuestion"));
    shade->setGeometry(m_panelHost->rect());
    shade->setAutoFillBackground(true);
    QPalette palette = shade->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255, 200));
    shade->setPalette(palette);
    auto *panel = new GRVWhiteView(QRect((shade->width() - 380) / 2, (shade->height() - 150) / 2, 380, 150), shade);
    panel->setIsDrawFrame(true);
    auto *text = new QLabel(question, panel);
    text->setObjectName(QStringLiteral("ejectQuestionText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(Theme::helveticaNeue(14));
    text->setGeometry(20, 18, 340, 64);
    auto *no = new GRVGeneralButton(QRect(80, 100, 100, 30), QStringLiteral("btn_small"), localized("Confirm_Window_No"),
                                    panel);
    auto *yes = new GRVGeneralButton(QRect(200, 100, 100, 30), QStringLiteral("btn_smallBlun"),
                                     localized("Confirm_Window_Yes"), panel);
    yes->setIsDrawWhiteColor(true);
    yes->setAttributedTitle(localized("Confirm_Window_Yes"), Theme::helveticaNeue(13), Qt::white);
    no->setAttributedTitle(localized("Confirm_Window_No"), Theme::helveticaNeue(13), Qt::black);
    no->setObjectName(QStringLiteral("ejectNo"));
    yes->setObjectName(QStringLiteral("ejectYes"));
    auto finish = [this, shade, answer](bool result) {
        shade->hide();
        shade->deleteLater();
        answer(result);
    };
    QObject::connect(no, &QAbstractButton::clicked, shade, [finish] { finish(false); });
    QObject::connect(yes, &QAbstractButton::clicked, shade, [finish] { finish(true); });
    shade->show();
    shade->raise();
    m_ejectPanel = shade;
}

void GRVMainWindowDialogs::showUnlockAlert(const QString &udid, const QString &message, std::function<void()> onContinue)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("CorvoPhoto"), message, QMessageBox::NoButton,
                                m_window);
    box->setObjectName(QStringLiteral("unlockAlert_%1").arg(udid));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton *proceed = box->addButton(localized("Unlock_Device_Continue"), QMessageBox::AcceptRole);
    box->setDefaultButton(proceed);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, proceed, onContinue](QAbstractButton *button) {
        if (button == proceed)
            onContinue();
        Q_UNUSED(box)
    });
    box->open();
}

std::optional<QString> GRVMainWindowDialogs::askNewAlbumName()
{
    bool ok = false;
    const QString name = QInputDialog::getText(m_window, QStringLiteral("CorvoPhoto"), localized("AddNewAlbum"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return name;
}

std::optional<QString> GRVMainWindowDialogs::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(m_window, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

void GRVMainWindowDialogs::showWarningAlert(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("CorvoPhoto"), message, QMessageBox::Ok, m_window);
    box.exec();
}
